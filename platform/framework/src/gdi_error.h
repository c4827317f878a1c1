// How the GDI wrappers report that a GDI object or DC cannot be had.
#pragma once

namespace wevo::framework {
[[noreturn]] void ThrowGdiResourceError();
}  // namespace wevo::framework
