// How the GDI wrappers report that a GDI object or DC cannot be had: the class library's
// resource exception.
#pragma once

namespace wevo::framework {
[[noreturn]] void ThrowGdiResourceError();
}  // namespace wevo::framework
