#include "gdi_error.h"

#include <new>

namespace wevo::framework {
// Stands in for the class library's resource exception until that lands.
[[noreturn]] void ThrowGdiResourceError() { throw std::bad_alloc(); }
}  // namespace wevo::framework
