#include "surface_damage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "gdi/convert.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WEVO_SCAN_X86 1
#include <immintrin.h>
#endif

namespace wevo::gdi {
namespace {

std::int64_t Area(const RECT& r) {
  return std::int64_t{r.right - r.left} * std::int64_t{r.bottom - r.top};
}

RECT Bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Runs of changed columns closer than this are written as one: a few pixels converted again
// cost less than another run.
constexpr int kJoinColumns = 16;

// ---- Finding the columns that differ ------------------------------------------------------
//
// A row is compared in blocks of 32 bytes; only where a run of differing blocks begins and
// ends is the exact column looked for, eight bytes at a time.

constexpr int kBlock = 32;

// Between a scene's frames the caches go to other work, and a copy finds the canvas, the
// plane and the surface in memory. The canvas's rows run bottom-up, which the processor's own
// prefetching does not follow (it does follow the plane's): the canvas's rows this many ahead
// are asked for while a row is compared, and, where a row changed, the same columns of the
// surface's row as many ahead, about to be written (a moving sprite changes the rows below
// its first too).
constexpr int kAhead = 8;

void Prefetch(const std::uint8_t* row, int bytes) {
  for (int i = 0; i < bytes; i += 64) __builtin_prefetch(row + i);
  __builtin_prefetch(row + bytes - 1);
}
void PrefetchForWrite(const std::uint32_t* pixels, int count) {
  const auto* bytes = reinterpret_cast<const char*>(pixels);
  for (int i = 0; i < 4 * count; i += 64) __builtin_prefetch(bytes + i, 1);
}

std::uint64_t Word(const std::uint8_t* a, int at) {
  std::uint64_t x;
  std::memcpy(&x, a + at, 8);
  return x;
}

// The first and the last differing column of the 8 at `at`, whose words differ by d.
int FirstByte(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(d) / 8;
  return std::countl_zero(d) / 8;
}
int LastByte(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) return (63 - std::countl_zero(d)) / 8;
  return (63 - std::countr_zero(d)) / 8;
}

// The first (last) differing column of the block at `at`, which differs somewhere.
int FirstInBlock(const std::uint8_t* a, const std::uint8_t* b, int at) {
  for (int i = at;; i += 8) {
    if (const std::uint64_t d = Word(a, i) ^ Word(b, i); d != 0) return i + FirstByte(d);
  }
}
int LastInBlock(const std::uint8_t* a, const std::uint8_t* b, int at) {
  for (int i = at + kBlock - 8;; i -= 8) {
    if (const std::uint64_t d = Word(a, i) ^ Word(b, i); d != 0) return i + LastByte(d);
  }
}

bool BlockDiffersPortable(const std::uint8_t* a, const std::uint8_t* b) {
  return ((Word(a, 0) ^ Word(b, 0)) | (Word(a, 8) ^ Word(b, 8)) | (Word(a, 16) ^ Word(b, 16)) |
          (Word(a, 24) ^ Word(b, 24))) != 0;
}
bool FourDifferPortable(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t d = 0;
  for (int i = 0; i < 4 * kBlock; i += 8) d |= Word(a, i) ^ Word(b, i);
  return d != 0;
}

// Appends the runs of columns where rows a and b (w bytes) differ to `out` (up to `capacity`;
// past that the last run grows to the end of what differs); returns how many.
// Always inlined, so that the AVX2 version's comparison is inlined too.
template <bool (*BlockDiffers)(const std::uint8_t*, const std::uint8_t*),
          bool (*FourDiffer)(const std::uint8_t*, const std::uint8_t*)>
[[gnu::always_inline]] inline int ScanRow(const std::uint8_t* a, const std::uint8_t* b, int w, ColumnRun* out, int capacity) {
  int count = 0;
  auto add = [&](int left, int right) {
    if (count > 0 && left - out[count - 1].right < kJoinColumns) {
      out[count - 1].right = right;
    } else if (count == capacity) {
      out[count - 1].right = right;
    } else {
      out[count++] = ColumnRun{left, right};
    }
  };
  const int blocks_end = w / kBlock * kBlock;
  for (int at = 0; at < blocks_end;) {
    // Most of a frame is as it was: four blocks at once while they are all the same.
    if (at + 4 * kBlock <= blocks_end && !FourDiffer(a + at, b + at)) {
      at += 4 * kBlock;
      continue;
    }
    if (!BlockDiffers(a + at, b + at)) {
      at += kBlock;
      continue;
    }
    const int left = FirstInBlock(a, b, at);
    int last = at;
    for (at += kBlock; at < blocks_end && BlockDiffers(a + at, b + at); at += kBlock) last = at;
    add(left, LastInBlock(a, b, last) + 1);
  }
  for (int i = blocks_end; i < w; ++i) {  // the last columns, fewer than a block
    if (a[i] != b[i]) add(i, i + 1);
  }
  return count;
}

#ifdef WEVO_SCAN_X86
__attribute__((target("avx2"))) inline bool BlockDiffersAvx2(const std::uint8_t* a,
                                                      const std::uint8_t* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)) != -1;
}
__attribute__((target("avx2"))) inline bool FourDifferAvx2(const std::uint8_t* a,
                                                           const std::uint8_t* b) {
  __m256i same = _mm256_set1_epi8(-1);
  for (int i = 0; i < 4 * kBlock; i += kBlock) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi8(x, y));
  }
  return _mm256_movemask_epi8(same) != -1;
}

__attribute__((target("avx2"))) int ScanRowAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                int w, ColumnRun* out, int capacity) {
  return ScanRow<BlockDiffersAvx2, FourDifferAvx2>(a, b, w, out, capacity);
}
#endif

using RowScanner = int (*)(const std::uint8_t*, const std::uint8_t*, int, ColumnRun*, int);

// The conversion's path decides: a processor that has its AVX2 (or AVX-512) has AVX2 here.
RowScanner Scanner() {
#ifdef WEVO_SCAN_X86
  if (ConvertPath() != SimdPath::kPortable) return ScanRowAvx2;
#endif
  return ScanRow<BlockDiffersPortable, FourDifferPortable>;
}

// Grows rectangles from the changed runs of successive rows: a run that overlaps (or nearly
// touches) a rectangle that reached the row above extends it, any other run starts one.
class RectGrower {
 public:
  explicit RectGrower(DamageList& out) : out_(out) {}
  ~RectGrower() {
    for (std::size_t i = 0; i < count_; ++i) out_.Add(open_[i]);
  }
  RectGrower(const RectGrower&) = delete;
  RectGrower& operator=(const RectGrower&) = delete;

  void Add(int y, int left, int right) {
    for (std::size_t i = 0; i < count_; ++i) {
      RECT& r = open_[i];
      if ((r.bottom == y || r.bottom == y + 1) && left <= r.right + kJoinColumns &&
          right + kJoinColumns >= r.left) {
        r.left = std::min<LONG>(r.left, left);
        r.right = std::max<LONG>(r.right, right);
        r.bottom = y + 1;
        return;
      }
    }
    // Rectangles that did not reach the row above are finished.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      if (open_[i].bottom < y) {
        out_.Add(open_[i]);
      } else {
        open_[kept++] = open_[i];
      }
    }
    count_ = kept;
    if (count_ == open_.size()) {
      for (const RECT& r : open_) out_.Add(r);
      count_ = 0;
    }
    open_[count_++] = RECT{left, y, right, y + 1};
  }

 private:
  DamageList& out_;
  std::array<RECT, 16> open_{};
  std::size_t count_ = 0;
};

}  // namespace

// ---- DamageList -------------------------------------------------------------------------

void DamageList::Add(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  for (std::size_t i = 0; i < count_; ++i) {
    if (Contains(rects_[i], rect)) return;
  }
  std::array<RECT, kMaxDamage + 1> all{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (!Contains(rect, rects_[i])) all[n++] = rects_[i];
  }
  all[n++] = rect;
  if (n > rects_.size()) {
    // One too many: the pair whose bounding box adds the least area becomes that box.
    std::size_t best_i = 0, best_j = 1;
    std::int64_t best = INT64_MAX;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const std::int64_t extra = Area(Bounds(all[i], all[j])) - Area(all[i]) - Area(all[j]);
        if (extra < best) best = extra, best_i = i, best_j = j;
      }
    }
    all[best_i] = Bounds(all[best_i], all[best_j]);
    all[best_j] = all[--n];
  }
  std::copy_n(all.begin(), n, rects_.begin());
  count_ = n;
}

void DamageList::Take(SurfaceDamage& out) {
  std::copy_n(rects_.begin(), count_, out.rects.begin());
  out.count = count_;
  count_ = 0;
}

// ---- IndexPlane -------------------------------------------------------------------------

void IndexPlane::Reset(int width, int height) {
  width_ = width;
  height_ = height;
  indices_.clear();
  indices_.shrink_to_fit();
  known_.clear();
  known_.shrink_to_fit();
}

void IndexPlane::Forget(const RECT& rect) {
  if (known_.empty()) return;
  const int top = std::max<int>(rect.top, 0);
  const int bottom = std::min<int>(rect.bottom, height_);
  for (int y = top; y < bottom; ++y) {
    Run& k = known_[static_cast<std::size_t>(y)];
    if (k.right <= rect.left || rect.right <= k.left) continue;
    // What is left of the run on either side of the rectangle; the longer part stays known.
    const Run before{k.left, std::min<int>(k.right, rect.left)};
    const Run after{std::max<int>(k.left, rect.right), k.right};
    k = before.right - before.left >= after.right - after.left ? before : after;
    if (k.right <= k.left) k = Run{};
  }
}

void IndexPlane::Copy(std::span<const std::uint32_t, 256> table, const std::uint8_t* src,
                      std::ptrdiff_t src_step, std::uint32_t* dst, std::ptrdiff_t dst_step, int dx,
                      int dy, int w, int h, DamageList& damage) {
  if (w <= 0 || h <= 0) return;
  auto dst_row = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(dst) + dst_step * y) + dx;
  };
  if (indices_.empty()) {
    try {
      indices_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
      known_.assign(static_cast<std::size_t>(height_), Run{});
    } catch (const std::bad_alloc&) {
      Reset(width_, height_);
    }
  }
  if (indices_.empty()) {  // no plane: the whole block, all of it changed
    Convert8To32(table, src, src_step, dst_row(dy), dst_step, w, h);
    damage.Add(RECT{dx, dy, dx + w, dy + h});
    return;
  }
  if (!std::equal(table.begin(), table.end(), table_.begin())) {
    // Other colours: none of the pixels is known in terms of the new table.
    std::copy(table.begin(), table.end(), table_.begin());
    std::fill(known_.begin(), known_.end(), Run{});
  }
  const RowScanner scan = Scanner();
  RectGrower grower(damage);
  for (int j = 0; j < kAhead && j < h; ++j) {
    Prefetch(src + src_step * j, w);
  }
  for (int j = 0; j < h; ++j) {
    const int y = dy + j;
    const std::uint8_t* s = src + src_step * j;
    std::uint8_t* p = indices_.data() + static_cast<std::ptrdiff_t>(y) * width_ + dx;
    std::uint32_t* d = dst_row(y);
    Run& k = known_[static_cast<std::size_t>(y)];
    if (j + kAhead < h) {
      Prefetch(s + src_step * kAhead, w);
    }
    if (k.left <= dx && dx + w <= k.right) {
      // Known: only the runs of indices that differ from the last copy's.
      const int runs = scan(s, p, w, runs_.data(), static_cast<int>(runs_.size()));
      if (runs > 0 && j + kAhead < h) {
        const int first = runs_[0].left;
        PrefetchForWrite(dst_row(y + kAhead) + first,
                         runs_[static_cast<std::size_t>(runs - 1)].right - first);
      }
      for (int r = 0; r < runs; ++r) {
        const auto [a, b] = runs_[static_cast<std::size_t>(r)];
        Convert8To32(table, s + a, 0, d + a, 0, b - a, 1);
        std::memcpy(p + a, s + a, static_cast<std::size_t>(b - a));
        grower.Add(y, dx + a, dx + b);
      }
      continue;
    }
    Convert8To32(table, s, 0, d, 0, w, 1);
    std::memcpy(p, s, static_cast<std::size_t>(w));
    grower.Add(y, dx, dx + w);
    // The run known from before stays known where it joins this one.
    if (k.right < dx || dx + w < k.left || k.right <= k.left) {
      k = Run{dx, dx + w};
    } else {
      k = Run{std::min(k.left, dx), std::max(k.right, dx + w)};
    }
  }
}

}  // namespace wevo::gdi
