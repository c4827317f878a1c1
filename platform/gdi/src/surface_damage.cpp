#include "surface_damage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "gdi/convert.h"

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

// Which bytes of word k (8 columns from column 8k; fewer at the row's end) differ between the
// two rows: nonzero bytes of the result, in memory order.
std::uint64_t WordDifference(const std::uint8_t* a, const std::uint8_t* b, int k, int width) {
  std::uint64_t x = 0, y = 0;
  const int at = 8 * k;
  if (at + 8 <= width) {
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
  } else {
    std::memcpy(&x, a + at, static_cast<std::size_t>(width - at));
    std::memcpy(&y, b + at, static_cast<std::size_t>(width - at));
  }
  return x ^ y;
}

// The first and the last byte of a word that differs, in memory order.
int FirstByte(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(d) / 8;
  } else {
    return std::countl_zero(d) / 8;
  }
}
int LastByte(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) {
    return (63 - std::countl_zero(d)) / 8;
  } else {
    return (63 - std::countr_zero(d)) / 8;
  }
}

// Runs of changed columns closer than this are written as one: a few pixels converted again
// cost less than another run.
constexpr int kJoinColumns = 16;
constexpr int kJoinWords = kJoinColumns / 8;

// Grows rectangles from the changed runs of successive rows: a run that overlaps (or nearly
// touches) a rectangle that reached the row above extends it, any other run starts one.
class RectGrower {
 public:
  explicit RectGrower(ChangedArea& out) : out_(out) {}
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
  ChangedArea& out_;
  std::array<RECT, 16> open_{};
  std::size_t count_ = 0;
};

}  // namespace

// ---- ChangedArea ------------------------------------------------------------------------

void ChangedArea::Add(const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  for (std::size_t i = 0; i < count_; ++i) {
    if (Contains(rects_[i], rect)) return;
  }
  std::array<RECT, SurfaceDamage::kMaxChanged + 1> all{};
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

void ChangedArea::Take(SurfaceDamage& out) {
  std::copy_n(rects_.begin(), count_, out.changed.begin());
  out.changed_count = count_;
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
                      int dy, int w, int h, ChangedArea& changed) {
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
    changed.Add(RECT{dx, dy, dx + w, dy + h});
    return;
  }
  if (!std::equal(table.begin(), table.end(), table_.begin())) {
    // Other colours: none of the pixels is known in terms of the new table.
    std::copy(table.begin(), table.end(), table_.begin());
    std::fill(known_.begin(), known_.end(), Run{});
  }
  RectGrower grower(changed);
  for (int j = 0; j < h; ++j) {
    const int y = dy + j;
    const std::uint8_t* s = src + src_step * j;
    std::uint8_t* p = indices_.data() + static_cast<std::ptrdiff_t>(y) * width_ + dx;
    std::uint32_t* d = dst_row(y);
    Run& k = known_[static_cast<std::size_t>(y)];
    if (k.left <= dx && dx + w <= k.right) {
      // Known: only the runs of indices that differ from the last copy's. Most rows of a
      // frame are as they were, which the library's comparison finds fastest.
      if (std::memcmp(s, p, static_cast<std::size_t>(w)) == 0) continue;
      // Word by word: a run starts at the first byte that differs and ends at the last one
      // before more than kJoinWords words that do not.
      const int words = (w + 7) / 8;
      for (int word = 0; word < words;) {
        std::uint64_t diff = WordDifference(s, p, word, w);
        if (diff == 0) {
          ++word;
          continue;
        }
        const int a = 8 * word + FirstByte(diff);
        int last = word;
        std::uint64_t last_diff = diff;
        for (++word; word < words && word - last <= kJoinWords; ++word) {
          diff = WordDifference(s, p, word, w);
          if (diff != 0) last = word, last_diff = diff;
        }
        const int b = 8 * last + LastByte(last_diff) + 1;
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
