// The instruction sets that the vector code (the platform's pixel conversion, the program's
// colour-key copy) is written for, and the one choice among them for the process.
#pragma once

namespace wevo::kernel {

enum class SimdPath { kPortable, kAvx2, kAvx512 };

// "portable", "avx2" or "avx512".
const char* SimdPathName(SimdPath path);
// Whether this processor and this build run `path`: AVX2, or AVX-512 F, BW and VBMI with BMI2.
bool SimdPathSupported(SimdPath path);
// The path for the process, chosen at the first call: the one that the environment variable
// WEVO_SIMD names when the processor runs it, else the fastest that it runs.
SimdPath ChosenSimdPath();

}  // namespace wevo::kernel
