// KeyCopy.h : the colour-key block copy behind CKeySprite::BlitKeyed
//
// One routine per instruction set, all giving the same bytes as the plain loop
//     for each row: for each i: if (src[i] != key) dst[i] = src[i];
// The path is the platform's one choice for the process (the fastest that the processor
// supports, unless the environment variable WEVO_SIMD names another: "portable", "avx2",
// "avx512"), taken at the first call.

#pragma once

#include <framework.h>

#include <cstddef>

enum KEYCOPYPATH {
  KEYCOPY_PORTABLE,
  KEYCOPY_AVX2,
  KEYCOPY_AVX512,
};

// Copies nRows rows of nCols bytes from pSrc to pDst, leaving every destination byte whose
// source byte equals byKey as it is. nSrcStep and nDstStep are the byte distances from one
// row start to the next (negative when walking a bottom-up DIB down the picture).
// No clipping and no test of the arguments: the caller keeps both blocks inside their
// images, and the blocks do not overlap. Nothing happens unless nRows and nCols are positive.
void KeyCopy(BYTE* pDst, std::ptrdiff_t nDstStep, const BYTE* pSrc, std::ptrdiff_t nSrcStep,
             int nRows, int nCols, BYTE byKey);

KEYCOPYPATH GetKeyCopyPath();
BOOL IsKeyCopyPathSupported(KEYCOPYPATH path);
// Forces a path (benchmarks, tests); FALSE, changing nothing, when it is not supported.
BOOL SetKeyCopyPath(KEYCOPYPATH path);
LPCSTR GetKeyCopyPathName(KEYCOPYPATH path);
