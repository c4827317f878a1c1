// KeyCopy.cpp : colour-key block copy, portable and with AVX2 and AVX-512
//
// Every version computes each destination byte as (src != key ? src : dst). The vector
// versions cover the end of a row with one last vector that overlaps the previous one:
// recomputing a byte that already holds its result gives the same result again.

#include "KeyCopy.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KEYCOPY_X86 1
#include <immintrin.h>
#endif

namespace {

typedef void (*KEYCOPYPROC)(BYTE*, std::ptrdiff_t, const BYTE*, std::ptrdiff_t, int, int, BYTE);

// The plain form of the rule, used for rows too narrow for a vector.
void KeyCopyRowBytes(BYTE* pDst, const BYTE* pSrc, int nCols, BYTE byKey) {
  for (int i = 0; i < nCols; i++)
    if (pSrc[i] != byKey) pDst[i] = pSrc[i];
}

#if defined(__GNUC__) || defined(__clang__)

// The compiler's generic vectors: SSE2 on any x86-64, NEON on ARM, plain code elsewhere.
typedef BYTE VEC16 __attribute__((vector_size(16)));

inline void KeyCopy16(BYTE* pDst, const BYTE* pSrc, VEC16 vKey) {
  VEC16 vSrc, vDst;
  // memcpy allows any alignment, which the rows need not have; dereferencing a VEC16 pointer would
  // require 16-byte alignment.
  std::memcpy(&vSrc, pSrc, 16);
  std::memcpy(&vDst, pDst, 16);
  // The comparison yields 0xFF in a byte that equals the key and 0 elsewhere. With key 0, source
  // bytes 5, 0 and destination bytes 9, 9, the mask is 00, FF and the result 5, 9.
  VEC16 vKeep = (VEC16)(vSrc == vKey);
  vDst = (vSrc & ~vKeep) | (vDst & vKeep);
  std::memcpy(pDst, &vDst, 16);
}

void KeyCopyPortable(BYTE* pDst, std::ptrdiff_t nDstStep, const BYTE* pSrc, std::ptrdiff_t nSrcStep,
                     int nRows, int nCols, BYTE byKey) {
  VEC16 vKey;
  std::memset(&vKey, byKey, sizeof(vKey));
  for (int nRow = 0; nRow < nRows; nRow++, pDst += nDstStep, pSrc += nSrcStep) {
    // On a row this narrow, the overlapping last vector would start before the row.
    if (nCols < 16) {
      KeyCopyRowBytes(pDst, pSrc, nCols, byKey);
      continue;
    }
    int i = 0;
    for (; i + 16 <= nCols; i += 16) KeyCopy16(pDst + i, pSrc + i, vKey);
    // For 40 columns the loop covers 0 to 31 and this vector 24 to 39.
    if (i < nCols) KeyCopy16(pDst + nCols - 16, pSrc + nCols - 16, vKey);
  }
}

#else

void KeyCopyPortable(BYTE* pDst, std::ptrdiff_t nDstStep, const BYTE* pSrc, std::ptrdiff_t nSrcStep,
                     int nRows, int nCols, BYTE byKey) {
  for (int nRow = 0; nRow < nRows; nRow++, pDst += nDstStep, pSrc += nSrcStep)
    KeyCopyRowBytes(pDst, pSrc, nCols, byKey);
}

#endif

#ifdef KEYCOPY_X86

// The target attribute lets this compile without AVX2 enabled for the whole file, so it may run
// only on a processor that has it. SetKeyCopyPath tests for that before it switches.
__attribute__((target("avx2"))) inline void KeyCopy32(BYTE* pDst, const BYTE* pSrc, __m256i vKey) {
  __m256i vSrc = _mm256_loadu_si256((const __m256i*)pSrc);
  __m256i vDst = _mm256_loadu_si256((const __m256i*)pDst);
  __m256i vKeep = _mm256_cmpeq_epi8(vSrc, vKey);
  // The blend takes its second operand where the mask's top bit is set, so the destination byte
  // stays where the source equals the key.
  _mm256_storeu_si256((__m256i*)pDst, _mm256_blendv_epi8(vSrc, vDst, vKeep));
}

__attribute__((target("avx2"))) inline void KeyCopy16Sse(BYTE* pDst, const BYTE* pSrc,
                                                         __m128i vKey) {
  __m128i vSrc = _mm_loadu_si128((const __m128i*)pSrc);
  __m128i vDst = _mm_loadu_si128((const __m128i*)pDst);
  __m128i vKeep = _mm_cmpeq_epi8(vSrc, vKey);
  _mm_storeu_si128((__m128i*)pDst, _mm_blendv_epi8(vSrc, vDst, vKeep));
}

__attribute__((target("avx2"))) void KeyCopyAvx2(BYTE* pDst, std::ptrdiff_t nDstStep,
                                                 const BYTE* pSrc, std::ptrdiff_t nSrcStep,
                                                 int nRows, int nCols, BYTE byKey) {
  const __m256i vKey = _mm256_set1_epi8((char)byKey);
  const __m128i vKey16 = _mm_set1_epi8((char)byKey);
  for (int nRow = 0; nRow < nRows; nRow++, pDst += nDstStep, pSrc += nSrcStep) {
    // For 50 columns the loop covers 0 to 31 and the last vector 18 to 49.
    if (nCols >= 32) {
      int i = 0;
      for (; i + 32 <= nCols; i += 32) KeyCopy32(pDst + i, pSrc + i, vKey);
      if (i < nCols) KeyCopy32(pDst + nCols - 32, pSrc + nCols - 32, vKey);
    } else if (nCols >= 16) {
      // Two vectors cover 16 to 31 columns: for 20 they span 0 to 15 and 4 to 19, and for 16 they
      // coincide.
      KeyCopy16Sse(pDst, pSrc, vKey16);
      KeyCopy16Sse(pDst + nCols - 16, pSrc + nCols - 16, vKey16);
    } else
      KeyCopyRowBytes(pDst, pSrc, nCols, byKey);
  }
}

#define KEYCOPY_AVX512_TARGET __attribute__((target("avx512f,avx512bw,bmi2")))

KEYCOPY_AVX512_TARGET void KeyCopyAvx512(BYTE* pDst, std::ptrdiff_t nDstStep, const BYTE* pSrc,
                                         std::ptrdiff_t nSrcStep, int nRows, int nCols,
                                         BYTE byKey) {
  const __m512i vKey = _mm512_set1_epi8((char)byKey);
  const int nFull = nCols & ~63;
  // The mask has one bit per leftover byte. 150 columns give nFull = 128 and a mask of the low 22
  // bits; a multiple of 64 gives 0, which skips the tail.
  const __mmask64 mTail = _bzhi_u64(~0ULL, (unsigned)(nCols & 63));
  for (int nRow = 0; nRow < nRows; nRow++, pDst += nDstStep, pSrc += nSrcStep) {
    int i = 0;
    for (; i < nFull; i += 64) {
      __m512i vSrc = _mm512_loadu_si512(pSrc + i);
      // The mask selects the bytes that differ from the key, so the store leaves the others alone
      // and the destination need not be loaded.
      _mm512_mask_storeu_epi8(pDst + i, _mm512_cmpneq_epi8_mask(vSrc, vKey), vSrc);
    }
    if (mTail) {
      // Masked-off bytes are neither read nor written.
      __m512i vSrc = _mm512_maskz_loadu_epi8(mTail, pSrc + i);
      // Bytes beyond the tail were loaded as 0 and would differ from any other key. Limiting the
      // comparison to mTail keeps them from being written past the row.
      _mm512_mask_storeu_epi8(pDst + i, _mm512_mask_cmpneq_epi8_mask(mTail, vSrc, vKey), vSrc);
    }
  }
}

#endif  // KEYCOPY_X86

// The platform's names for the paths: one choice for the process (WEVO_SIMD).
wevo::kernel::SimdPath PlatformPath(KEYCOPYPATH path) {
  switch (path) {
    case KEYCOPY_AVX2:
      return wevo::kernel::SimdPath::kAvx2;
    case KEYCOPY_AVX512:
      return wevo::kernel::SimdPath::kAvx512;
    default:
      return wevo::kernel::SimdPath::kPortable;
  }
}

BOOL IsSupported(KEYCOPYPATH path) { return wevo::kernel::SimdPathSupported(PlatformPath(path)); }

// Without KEYCOPY_X86 the AVX cases are not compiled and every path gets the portable routine.
KEYCOPYPROC ProcFor(KEYCOPYPATH path) {
  switch (path) {
#ifdef KEYCOPY_X86
    case KEYCOPY_AVX2:
      return KeyCopyAvx2;
    case KEYCOPY_AVX512:
      return KeyCopyAvx512;
#endif
    default:
      return KeyCopyPortable;
  }
}

// The inverse of PlatformPath; a platform path with no routine of its own here becomes portable.
KEYCOPYPATH InitialPath() {
  switch (wevo::kernel::ChosenSimdPath()) {
    case wevo::kernel::SimdPath::kAvx2:
      return KEYCOPY_AVX2;
    case wevo::kernel::SimdPath::kAvx512:
      return KEYCOPY_AVX512;
    default:
      return KEYCOPY_PORTABLE;
  }
}

// Path and routine are replaced together, so GetKeyCopyPath names the path whose routine KeyCopy
// runs.
struct KEYCOPYCHOICE {
  KEYCOPYPATH path;
  KEYCOPYPROC pfn;
};

KEYCOPYCHOICE& Choice() {
  // The initializer runs once, at the first use, which may be a call to GetKeyCopyPath as well as
  // a copy. SetKeyCopyPath writes through the returned reference.
  static KEYCOPYCHOICE choice = [] {
    KEYCOPYPATH path = InitialPath();
    return KEYCOPYCHOICE{path, ProcFor(path)};
  }();
  return choice;
}

}  // namespace

void KeyCopy(BYTE* pDst, std::ptrdiff_t nDstStep, const BYTE* pSrc, std::ptrdiff_t nSrcStep,
             int nRows, int nCols, BYTE byKey) {
  // The routines rely on positive counts: the AVX-512 one, for example, would turn a negative
  // nCols into a tail mask with bits set.
  if (nRows <= 0 || nCols <= 0) return;
  Choice().pfn(pDst, nDstStep, pSrc, nSrcStep, nRows, nCols, byKey);
}

KEYCOPYPATH GetKeyCopyPath() { return Choice().path; }

BOOL IsKeyCopyPathSupported(KEYCOPYPATH path) { return IsSupported(path); }

BOOL SetKeyCopyPath(KEYCOPYPATH path) {
  // Tested before the choice is touched, so a refused path leaves the current routine in use.
  if (!IsSupported(path)) return FALSE;
  Choice() = KEYCOPYCHOICE{path, ProcFor(path)};
  return TRUE;
}

LPCSTR GetKeyCopyPathName(KEYCOPYPATH path) {
  return wevo::kernel::SimdPathName(PlatformPath(path));
}
