/*
 * Picks the widest vector path the processor supports, unless the WEVO_SIMD environment variable
 * names another supported one.
 */
#include "kernel/simd.h"

#include <cstdlib>
#include <string_view>

namespace wevo::kernel {

// These names are also the values WEVO_SIMD is compared with, case included.
const char* SimdPathName(SimdPath path) {
  switch (path) {
    case SimdPath::kAvx2:
      return "avx2";
    case SimdPath::kAvx512:
      return "avx512";
    default:
      return "portable";
  }
}

bool SimdPathSupported(SimdPath path) {
  switch (path) {
    case SimdPath::kPortable:
      return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case SimdPath::kAvx2:
      return __builtin_cpu_supports("avx2");
    case SimdPath::kAvx512:
      // All four are required: AVX-512F without VBMI falls back to AVX2 at best.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
#endif
    default:
      return false;
  }
}

SimdPath ChosenSimdPath() {
  // Initialised once, on the first call; later changes to the environment have no effect.
  static const SimdPath chosen = [] {
    if (const char* name = std::getenv("WEVO_SIMD")) {
      for (SimdPath p : {SimdPath::kPortable, SimdPath::kAvx2, SimdPath::kAvx512}) {
        if (std::string_view(name) == SimdPathName(p) && SimdPathSupported(p)) return p;
      }
    }
    // Widest first. An unknown or unsupported name also ends up here: "avx512" on an AVX2-only
    // machine gives kAvx2.
    for (SimdPath p : {SimdPath::kAvx512, SimdPath::kAvx2}) {
      if (SimdPathSupported(p)) return p;
    }
    return SimdPath::kPortable;
  }();
  return chosen;
}

}  // namespace wevo::kernel
