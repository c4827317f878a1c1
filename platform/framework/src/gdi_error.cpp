/*
 * Reports GDI failures through AfxThrowResourceException, so the call never returns.
 */
#include "gdi_error.h"

#include "framework/exception.h"

namespace wevo::framework {
[[noreturn]] void ThrowGdiResourceError() { AfxThrowResourceException(); }
}  // namespace wevo::framework
