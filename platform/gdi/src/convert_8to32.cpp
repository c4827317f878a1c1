// 8-bit to 32-bit conversion through a colour table, in three versions that give the same
// pixels: a portable loop, an AVX2 loop with 256-bit stores, and AVX-512 byte permutes
// (VBMI) that look the table up as four 256-byte planes held in registers.

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gdi/convert.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WEVO_CONVERT_X86 1
#include <immintrin.h>
#endif

namespace wevo::gdi {
namespace {

using Kernel = void (*)(std::span<const std::uint32_t, 256>, const std::uint8_t*, std::ptrdiff_t,
                        std::uint32_t*, std::ptrdiff_t, int, int) noexcept;

std::uint32_t* RowAt(std::uint32_t* dst, std::ptrdiff_t step, int row) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(dst) + step * row);
}

void ConvertPortable(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
                     std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step,
                     int width, int height) noexcept {
  const std::uint32_t* t = table.data();
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = src + src_step * row;
    std::uint32_t* d = RowAt(dst, dst_step, row);
    int i = 0;
    // Eight indices per load keep the loop on the table loads and the stores.
    for (; i + 8 <= width; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, s + i, sizeof v);
      for (int k = 0; k < 8; ++k) d[i + k] = t[(v >> (8 * k)) & 0xFF];
    }
    for (; i < width; ++i) d[i] = t[s[i]];
  }
}

#ifdef WEVO_CONVERT_X86

// Four table entries for the four indices in v, in one register.
__attribute__((target("avx2"))) inline __m128i Quad(const int* t, std::uint32_t v) {
  __m128i q = _mm_cvtsi32_si128(t[v & 0xFF]);
  q = _mm_insert_epi32(q, t[(v >> 8) & 0xFF], 1);
  q = _mm_insert_epi32(q, t[(v >> 16) & 0xFF], 2);
  return _mm_insert_epi32(q, t[v >> 24], 3);
}

// Gathers measure slower than scalar table loads on some processors with AVX2 (AMD's among
// them), so this path loads the entries one by one and stores eight pixels at a time.
__attribute__((target("avx2"))) void ConvertAvx2(std::span<const std::uint32_t, 256> table,
                                                 const std::uint8_t* src, std::ptrdiff_t src_step,
                                                 std::uint32_t* dst, std::ptrdiff_t dst_step,
                                                 int width, int height) noexcept {
  const int* t = reinterpret_cast<const int*>(table.data());
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = src + src_step * row;
    std::uint32_t* d = RowAt(dst, dst_step, row);
    int i = 0;
    for (; i + 8 <= width; i += 8) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, s + i, 4);
      std::memcpy(&hi, s + i + 4, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                          _mm256_set_m128i(Quad(t, hi), Quad(t, lo)));
    }
    for (; i < width; ++i) d[i] = table[s[i]];
  }
}

#define WEVO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

// One byte plane of the table (blue, green, red or the top byte), 256 entries in four
// registers.
struct Plane {
  __m512i q0, q1, q2, q3;
};

WEVO_AVX512 inline Plane LoadPlane(const std::uint8_t* p) {
  return {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), _mm512_loadu_si512(p + 128),
          _mm512_loadu_si512(p + 192)};
}

// 64 lookups: the low seven bits choose within each half of the plane, the top bit the half.
WEVO_AVX512 inline __m512i Lookup(const Plane& p, __m512i idx, __mmask64 upper) {
  return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(p.q0, idx, p.q1),
                                _mm512_permutex2var_epi8(p.q2, idx, p.q3));
}

// The table as planes, and the index order that the interleave needs.
struct Tables {
  Plane blue, green, red, top;
  __m512i top_fill;
  __m512i reorder;
  bool top_constant;
};

// Converts `count` (1 to 64) pixels.
WEVO_AVX512 inline void Convert64(const Tables& t, const std::uint8_t* s, std::uint32_t* d,
                                  int count) {
  const __mmask64 in = _bzhi_u64(~0ULL, static_cast<unsigned>(count));
  const __m512i idx =
      _mm512_maskz_permutexvar_epi8(~0ULL, t.reorder, _mm512_maskz_loadu_epi8(in, s));
  const __mmask64 upper = _mm512_movepi8_mask(idx);
  const __m512i b = Lookup(t.blue, idx, upper);
  const __m512i g = Lookup(t.green, idx, upper);
  const __m512i r = Lookup(t.red, idx, upper);
  const __m512i a = t.top_constant ? t.top_fill : Lookup(t.top, idx, upper);
  const __m512i bg_lo = _mm512_unpacklo_epi8(b, g);
  const __m512i bg_hi = _mm512_unpackhi_epi8(b, g);
  const __m512i ra_lo = _mm512_unpacklo_epi8(r, a);
  const __m512i ra_hi = _mm512_unpackhi_epi8(r, a);
  const __m512i out[4] = {_mm512_unpacklo_epi16(bg_lo, ra_lo), _mm512_unpackhi_epi16(bg_lo, ra_lo),
                          _mm512_unpacklo_epi16(bg_hi, ra_hi), _mm512_unpackhi_epi16(bg_hi, ra_hi)};
  if (count == 64) {
    for (int k = 0; k < 4; ++k) _mm512_storeu_si512(d + 16 * k, out[k]);
    return;
  }
  for (int k = 0; k < 4 && 16 * k < count; ++k) {
    const unsigned n = static_cast<unsigned>(count - 16 * k);
    _mm512_mask_storeu_epi32(d + 16 * k, static_cast<__mmask16>(_bzhi_u32(0xFFFF, n)), out[k]);
  }
}

WEVO_AVX512 void ConvertAvx512(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
                               std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step,
                               int width, int height) noexcept {
  // The table's bytes regrouped as planes, sixteen entries at a time.
  alignas(64) std::uint8_t planes[4][256];
  for (int c = 0; c < 16; ++c) {
    const __m512i entries = _mm512_loadu_si512(table.data() + 16 * c);
    for (int b = 0; b < 4; ++b) {
      _mm_store_si128(
          reinterpret_cast<__m128i*>(planes[b] + 16 * c),
          _mm512_maskz_cvtepi32_epi8(
              0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, entries, static_cast<unsigned>(8 * b))));
    }
  }
  const __m512i top_first = _mm512_set1_epi8(static_cast<char>(planes[3][0]));
  bool top_constant = true;
  for (int q = 0; q < 4; ++q) {
    top_constant = top_constant &&
                   _mm512_cmpneq_epi8_mask(_mm512_load_si512(planes[3] + 64 * q), top_first) == 0;
  }
  // The byte and word interleaves work inside 128-bit lanes. Loading the indices in this
  // order puts the 64 results back in pixel order: lane L of output register k then holds
  // pixels 16k + 4L to 16k + 4L + 3.
  alignas(64) std::uint8_t order[64];
  for (int lane = 0; lane < 4; ++lane)
    for (int k = 0; k < 4; ++k)
      for (int s = 0; s < 4; ++s)
        order[16 * lane + 4 * k + s] = static_cast<std::uint8_t>(16 * k + 4 * lane + s);
  const Tables t{LoadPlane(planes[0]),
                 LoadPlane(planes[1]),
                 LoadPlane(planes[2]),
                 LoadPlane(planes[3]),
                 top_first,
                 _mm512_load_si512(order),
                 top_constant};
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = src + src_step * row;
    std::uint32_t* d = RowAt(dst, dst_step, row);
    // Up to the first 64-byte boundary of the destination first: a store that straddles two
    // cache lines costs about two.
    const auto misalign = reinterpret_cast<std::uintptr_t>(d) & 63;
    int i = misalign == 0 ? 0 : static_cast<int>((64 - misalign) / 4);
    if (i > width) i = width;
    if (i > 0) Convert64(t, s, d, i);
    for (; i + 64 <= width; i += 64) Convert64(t, s + i, d + i, 64);
    if (i < width) Convert64(t, s + i, d + i, width - i);
  }
}

#endif  // WEVO_CONVERT_X86

Kernel KernelFor(SimdPath path) {
  switch (path) {
#ifdef WEVO_CONVERT_X86
    case SimdPath::kAvx2:
      return ConvertAvx2;
    case SimdPath::kAvx512:
      return ConvertAvx512;
#endif
    default:
      return ConvertPortable;
  }
}

struct Choice {
  SimdPath path;
  Kernel kernel;
};

Choice& Current() {
  static Choice choice = [] {
    const SimdPath p = kernel::ChosenSimdPath();
    return Choice{p, KernelFor(p)};
  }();
  return choice;
}

}  // namespace

void Convert8To32(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
                  std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step, int width,
                  int height) noexcept {
  if (width <= 0 || height <= 0) return;
  Current().kernel(table, src, src_step, dst, dst_step, width, height);
}

SimdPath ConvertPath() { return Current().path; }

bool SetConvertPath(SimdPath path) {
  if (!SimdPathSupported(path)) return false;
  Current() = Choice{path, KernelFor(path)};
  return true;
}

}  // namespace wevo::gdi
