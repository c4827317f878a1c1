/*
 * Builds an animated GIF through giflib, whose output is collected in memory so that a frame can
 * be coded twice and only the smaller coding kept. The first frame given to AddFrame completes the
 * colour map and writes the header; from then on the map's colours are fixed. Later frames are
 * compared with previous_, cut to the rectangle that changed, mapped to indices, coded into
 * pending_ and flushed to the output file. The calls must come in the order Create, Start,
 * AddFrame, Finish. A failure reported through Fail is latched, and later calls then return false.
 */
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace wevo::record {

// ---- ColourMap -----------------------------------------------------------------------------

ColourMap::ColourMap(std::span<const std::uint32_t> table) {
  // Entries past the table stay black and go on the free list. With a table of FF0000, 00FF00,
  // FF0000, entry 2 is a repeat, so the list is 2, 3 and so on to 255, and after the reversal the
  // first Add takes entry 2.
  const std::size_t n = std::min<std::size_t>(table.size(), entries_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t colour = table[i] & 0x00FFFFFFu;
    entries_[i] = colour;
    if (Find(colour)) {
      free_.push_back(static_cast<std::uint8_t>(i));  // a repeat: never chosen by Find
    } else {
      Insert(colour, static_cast<std::uint8_t>(i));
    }
  }
  for (std::size_t i = n; i < entries_.size(); ++i) free_.push_back(static_cast<std::uint8_t>(i));
  // Take the lowest free entries first.
  std::reverse(free_.begin(), free_.end());
}

std::optional<std::uint8_t> ColourMap::Find(std::uint32_t colour) const {
  // kUsed keeps black (key 0x01000000) apart from an empty slot (0). Keys are never removed and at
  // most 256 of the 1024 slots fill, so a probe meets either the colour or an empty slot, and the
  // empty slot proves that the colour is absent.
  const std::uint32_t key = (colour & 0x00FFFFFFu) | kUsed;
  for (std::size_t slot = SlotOf(colour & 0x00FFFFFFu);; slot = (slot + 1) % kSlots) {
    if (keys_[slot] == key) return values_[slot];
    if (keys_[slot] == 0) return std::nullopt;
  }
}

void ColourMap::Insert(std::uint32_t colour, std::uint8_t index) {
  std::size_t slot = SlotOf(colour);
  while (keys_[slot] != 0) slot = (slot + 1) % kSlots;
  keys_[slot] = colour | kUsed;
  values_[slot] = index;
}

bool ColourMap::Add(std::uint32_t colour) {
  colour &= 0x00FFFFFFu;
  if (Find(colour)) return true;
  if (free_.empty()) return false;
  const std::uint8_t index = free_.back();
  free_.pop_back();
  entries_[index] = colour;
  Insert(colour, index);
  return true;
}

// Scans entries_ rather than the hash, so free entries take part with the colour they hold. The
// strict comparison keeps the lowest index among equals. For 102030 against 100000 the distance is
// 0 + 32² + 48² = 3328.
std::uint8_t ColourMap::Nearest(std::uint32_t colour) const {
  auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int i = 0; i < 256; ++i) {
    if (reserved_[i]) continue;
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = channel(colour, shift) - channel(entries_[i], shift);
      distance += d * d;
    }
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

std::optional<std::uint8_t> ColourMap::Reserve() {
  if (free_.empty()) return std::nullopt;
  const std::uint8_t index = free_.back();
  free_.pop_back();
  reserved_[index] = true;
  return index;
}

// ---- GifWriter -----------------------------------------------------------------------------

namespace {

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "giflib error " + std::to_string(code);
}

const std::uint32_t* Row(const wevo::PixelView& view, int y) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(view.pixels) +
                                                y * view.stride_bytes);
}

}  // namespace

// giflib's output: the bytes wait in pending_ until the writer knows which of them to keep.
int PutPending(GifFileType* gif, const GifByteType* bytes, int size) {
  // giflib compares the returned count with the size it passed and takes a difference as a write
  // error. Real output errors show up later, when Flush hands the bytes to the file.
  auto* writer = static_cast<GifWriter*>(gif->UserData);
  if (size <= 0) return 0;
  writer->pending_.insert(writer->pending_.end(), bytes, bytes + size);
  return size;
}

std::unique_ptr<GifWriter> GifWriter::Create(const std::string& path, std::string* error) {
  std::unique_ptr<tools::OutputFile> output = tools::OutputFile::Open(path, error);
  if (output == nullptr) return nullptr;
  int gif_error = 0;
  GifFileType* gif = EGifOpen(nullptr, PutPending, &gif_error);
  if (gif == nullptr) {
    *error = "cannot write " + path + ": " + GifError(gif_error);
    return nullptr;
  }
  auto writer = std::unique_ptr<GifWriter>(new GifWriter(path, std::move(output), gif));
  // PutPending finds its writer through this pointer, so it must be set before giflib codes
  // anything. The writer lives on the heap and cannot be copied, which keeps the address valid
  // until the handle is closed.
  gif->UserData = writer.get();
  return writer;
}

GifWriter::GifWriter(std::string path, std::unique_ptr<tools::OutputFile> output, GifFileType* gif)
    : path_(std::move(path)),
      output_(std::move(output)),
      gif_(gif),
      map_(std::span<const std::uint32_t>()) {}

bool GifWriter::Start(int width, int height, std::span<const std::uint32_t> table) {
  if (failed_) return false;
  if (width_ != 0) return Fail("started twice", 0);
  if (width < 1 || height < 1 || width > 65535 || height > 65535 || table.size() > 256) {
    return Fail("frames of " + std::to_string(width) + " x " + std::to_string(height) + " with " +
                    std::to_string(table.size()) + " colours",
                0);
  }
  width_ = width;
  height_ = height;
  map_ = ColourMap(table);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  previous_.assign(pixels, 0);
  whole_.assign(pixels, 0);
  keyed_.assign(pixels, 0);
  return true;
}

GifWriter::~GifWriter() {
  // Closing codes the trailer into pending_, which only Finish passes on.
  if (gif_ != nullptr) {
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
  }
}

bool GifWriter::Fail(const std::string& what, int gif_error) {
  failed_ = true;
  // A failed write has its own reason (a full disk, a closed pipe), better than giflib's.
  if (!output_->error().empty()) {
    error_ = output_->error();
    return false;
  }
  error_ = "cannot write " + path_ + ": " + what;
  if (gif_error != 0) error_ += ": " + GifError(gif_error);
  return false;
}

bool GifWriter::WriteHeader() {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = map_.Entries()[i];
    colours[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                  static_cast<GifByteType>(c)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (map == nullptr) return Fail("out of memory", 0);
  // Selects GIF89a, which the extensions need. The screen descriptor call writes the signature, so
  // the version has to be set before it. giflib copies the map, which is why it can be freed at
  // once.
  EGifSetGifVersion(gif_, true);
  const int ok = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
  GifFreeMapObject(map);
  if (ok == GIF_ERROR) return Fail("screen descriptor", gif_->Error);
  // NETSCAPE2.0: loop for ever (a loop count of 0).
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Fail("loop extension", gif_->Error);
  }
  return Flush(0, pending_.size());
}

bool GifWriter::Flush(std::size_t from, std::size_t to) {
  const bool ok = output_->Write(pending_.data() + from, to - from);
  // Clears everything, not just the range written: this discards the coding that lost and lets the
  // next frame start at offset 0.
  pending_.clear();
  return ok || Fail("frame " + std::to_string(frames_), 0);
}

// Each call starts a new image with its own LZW stream, and giflib flushes the last codes with the
// final row. Two calls in a row therefore leave two independent byte ranges, and AddFrame can drop
// either.
bool GifWriter::Encode(const wevo::Rect& r, std::uint8_t* indices, int transparent) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
  control.UserInputFlag = false;
  control.DelayTime = 2;  // centiseconds
  control.TransparentColor = transparent;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, r.left, r.top, w, h, false, nullptr) == GIF_ERROR) {
    return Fail("frame " + std::to_string(frames_), gif_->Error);
  }
  for (int y = 0; y < h; ++y) {
    if (EGifPutLine(gif_, indices + static_cast<std::size_t>(y) * w, w) == GIF_ERROR) {
      return Fail("frame " + std::to_string(frames_), gif_->Error);
    }
  }
  return true;
}

std::uint8_t GifWriter::IndexOf(std::uint32_t colour) {
  colour &= 0x00FFFFFFu;
  if (last_valid_ && colour == last_colour_) return last_index_;
  std::optional<std::uint8_t> index = map_.Find(colour);
  if (!index) {
    index = map_.Nearest(colour);
    ++approximated_;
  }
  last_colour_ = colour;
  last_index_ = *index;
  last_valid_ = true;
  return *index;
}

bool GifWriter::AddFrame(const wevo::PixelView& frame) {
  if (failed_ || finished_ || gif_ == nullptr) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": the file is closed";
    return false;
  }
  if (width_ == 0) return Fail("a frame before its size", 0);
  if (frame.pixels == nullptr || frame.width != width_ || frame.height != height_ ||
      frame.stride_bytes % 4 != 0 ||
      (frame.stride_bytes < 0 ? -frame.stride_bytes : frame.stride_bytes) < width_ * 4) {
    return Fail("a frame of the wrong size", 0);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
  wevo::Rect r{0, 0, width_, height_};
  if (frames_ == 0) {
    // Colours that the table lacks take its free entries, the most frequent first, so that
    // as few pixels as possible are left to their nearest colour.
    std::unordered_map<std::uint32_t, std::size_t> missing;
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* row = Row(frame, y);
      for (int x = 0; x < width_; ++x) {
        if (!map_.Find(row[x])) ++missing[row[x] & 0x00FFFFFFu];
      }
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> by_count(missing.begin(), missing.end());
    // Equal counts are ordered by colour, because the hash map's own order is unspecified and
    // would otherwise decide which colours get entries.
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (const auto& [colour, count] : by_count) {
      if (!map_.Add(colour)) break;
    }
    // The header holds the global colour table, so it can only be written after the last Add.
    // Reserving afterwards gives real colours precedence over transparency, and the reserved
    // entry's stored colour does not matter because no pixel shows it.
    if (!WriteHeader()) return false;
    reserved_ = map_.Reserve();
  } else {
    // Starts inside out so that the first changed row sets all four sides; if no row changes it
    // stays empty. Rows run downwards, so bottom is simply the latest changed row plus one.
    r = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* row = Row(frame, y);
      const std::uint32_t* before = previous_.data() + static_cast<std::size_t>(y) * width_;
      if (std::memcmp(row, before, row_bytes) == 0) continue;
      // Both scans stop at the row's ends instead of running past them. If pixels 3 and 7 of a row
      // differ, left is 3 and right is 7, and the half-open rectangle spans 3 to 8.
      int left = 0;
      while (((row[left] ^ before[left]) & 0x00FFFFFFu) == 0 && left < width_ - 1) ++left;
      int right = width_ - 1;
      while (((row[right] ^ before[right]) & 0x00FFFFFFu) == 0 && right > left) --right;
      if (((row[left] ^ before[left]) & 0x00FFFFFFu) == 0) continue;  // only the top byte
      r.left = std::min(r.left, left);
      r.right = std::max(r.right, right + 1);
      r.top = std::min(r.top, y);
      r.bottom = y + 1;
    }
    // Nothing changed: a single pixel that stays as it was keeps the frame's place in time.
    if (r.Empty()) r = {0, 0, 1, 1};
  }

  // The rectangle's indices, whole and with what did not change left to the frame before;
  // `needed` marks the indices of the pixels that changed.
  const int w = r.right - r.left;
  std::array<bool, 256> needed{};
  std::uint8_t* whole = whole_.data();
  std::uint8_t* changes = keyed_.data();  // 1 for a pixel that changed, until keyed_ is made
  bool any_unchanged = false;
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* row = Row(frame, y) + r.left;
    const std::uint32_t* before = previous_.data() + static_cast<std::size_t>(y) * width_ + r.left;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t index = IndexOf(row[x]);
      *whole++ = index;
      const bool changed = frames_ == 0 || ((row[x] ^ before[x]) & 0x00FFFFFFu) != 0;
      needed[index] = needed[index] || changed;
      any_unchanged = any_unchanged || !changed;
      *changes++ = changed;
    }
  }
  // Transparency: the reserved entry, which nothing shows; else any index this frame's
  // changed pixels do not need.
  int transparent = NO_TRANSPARENT_COLOR;
  if (any_unchanged) {
    if (reserved_ && !needed[*reserved_]) {
      transparent = *reserved_;
    } else {
      // With a full map, an index that shows a real colour can serve: unchanged pixels are about
      // to be replaced by it and changed ones do not use it. If the changed pixels use all 256,
      // only the whole coding is made.
      const auto free = std::find(needed.begin(), needed.end(), false);
      if (free != needed.end()) transparent = static_cast<int>(free - needed.begin());
    }
  }

  const std::size_t count =
      static_cast<std::size_t>(w) * static_cast<std::size_t>(r.bottom - r.top);
  if (!Encode(r, whole_.data(), NO_TRANSPARENT_COLOR)) return false;
  // pending_ was empty before the first coding, so whole_end is both its length and the start of
  // the second. If the whole one takes 900 bytes and both take 1540, the keyed one takes 640, and
  // bytes 900 to 1540 are kept. A tie keeps the whole coding.
  const std::size_t whole_end = pending_.size();
  bool keyed_smaller = false;
  if (transparent != NO_TRANSPARENT_COLOR) {
    for (std::size_t i = 0; i < count; ++i) {
      keyed_[i] = keyed_[i] != 0 ? whole_[i] : static_cast<std::uint8_t>(transparent);
    }
    if (!Encode(r, keyed_.data(), transparent)) return false;
    keyed_smaller = pending_.size() - whole_end < whole_end;
  }
  if (!(keyed_smaller ? Flush(whole_end, pending_.size()) : Flush(0, whole_end))) return false;
  transparent_frames_ += keyed_smaller;
  // Updated only after the write succeeded. Outside the rectangle the colours already match, so
  // copying inside it brings the stored frame up to date.
  for (int y = r.top; y < r.bottom; ++y) {
    std::memcpy(previous_.data() + static_cast<std::size_t>(y) * width_ + r.left,
                Row(frame, y) + r.left, static_cast<std::size_t>(w) * 4);
  }
  ++frames_;
  return true;
}

bool GifWriter::Finish() {
  if (failed_) return false;
  if (finished_) return true;
  if (frames_ == 0) return Fail("no frames", 0);
  int gif_error = 0;
  // Clearing gif_ before closing keeps the destructor from closing the same handle again, even
  // when this call fails.
  GifFileType* gif = std::exchange(gif_, nullptr);
  if (EGifCloseFile(gif, &gif_error) == GIF_ERROR) return Fail("closing", gif_error);
  if (!Flush(0, pending_.size()) || !output_->Commit()) return Fail("closing", 0);
  finished_ = true;
  return true;
}

}  // namespace wevo::record
