/*
 * Turns 32-bit frames into an animated GIF through giflib, with one colour table shared by the
 * whole picture. Create opens the output, Start fixes the size and the program's colours, AddFrame
 * encodes one picture at a time, and Finish closes the stream and commits the file, in that order.
 * The table stays open to new colours until the first AddFrame, which fills its free entries and
 * then writes the header; from then on it must not change, because the file already holds it.
 * Later frames are compared with previous_ and stored as the rectangle that changed. A failure
 * sets failed_, and the calls after it return false.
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
  // Both limits matter: a short table leaves the remaining entries free, and a longer one is cut
  // at 256, the most that an 8-bit index can reach.
  const std::size_t n = std::min<std::size_t>(table.size(), entries_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t colour = table[i] & 0x00FFFFFFu;
    entries_[i] = colour;
    // For a table of red, red, blue, Find gives 0 for red and 2 for blue. Entry 1 goes to the free
    // list, followed by 3 to 255, and after the reversal below Add hands out 1 first.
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
  // kUsed sets a bit above the 24 colour bits, so that black is stored as 0x01000000 and cannot be
  // mistaken for an empty slot, which is 0.
  const std::uint32_t key = (colour & 0x00FFFFFFu) | kUsed;
  // Linear probing, wrapping at the end of the table. The loop needs an empty slot to stop at for
  // an absent colour, and there is one: at most 256 of the 1024 slots are filled, and keys are not
  // removed.
  for (std::size_t slot = SlotOf(colour & 0x00FFFFFFu);; slot = (slot + 1) % kSlots) {
    if (keys_[slot] == key) return values_[slot];
    if (keys_[slot] == 0) return std::nullopt;
  }
}

// The colour must have its top byte clear and must not be in the table yet; both callers mask it
// and ask Find first. A second copy of a key would take a slot for nothing, since Find stops at
// the first.
void ColourMap::Insert(std::uint32_t colour, std::uint8_t index) {
  std::size_t slot = SlotOf(colour);
  while (keys_[slot] != 0) slot = (slot + 1) % kSlots;
  keys_[slot] = colour | kUsed;
  values_[slot] = index;
}

bool ColourMap::Add(std::uint32_t colour) {
  colour &= 0x00FFFFFFu;
  if (Find(colour)) return true;
  // With no entry left the map stays as it was, and the caller falls back on Nearest.
  if (free_.empty()) return false;
  const std::uint8_t index = free_.back();
  free_.pop_back();
  // The entry may still hold a repeated colour from the program's table. Overwriting it harms no
  // lookup, because the hash table points that colour at its earlier entry.
  entries_[index] = colour;
  Insert(colour, index);
  return true;
}

// Searches all 256 entries, free ones included. A free entry that was never filled holds black,
// and WriteHeader writes it as black too, so choosing it still shows the colour that was measured.
// The largest distance, 3 * 255 * 255 = 195075, fits a long.
std::uint8_t ColourMap::Nearest(std::uint32_t colour) const {
  auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int i = 0; i < 256; ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = channel(colour, shift) - channel(entries_[i], shift);
      distance += d * d;
    }
    // The strict comparison keeps the lowest index among equals.
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// ---- GifWriter -----------------------------------------------------------------------------

namespace {

std::string GifError(int code) {
  // GifErrorString returns null for a code it does not know, and a std::string must not be built
  // from null.
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// giflib's output: the bytes go to the OutputFile; a short count tells giflib that it failed.
int PutBytes(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* output = static_cast<tools::OutputFile*>(gif->UserData);
  return size > 0 && output->Write(bytes, static_cast<std::size_t>(size)) ? size : 0;
}

// The stride counts bytes, hence the step through char. It may be negative, for a view whose rows
// run upwards in memory; pixels then points at the top row all the same.
const std::uint32_t* Row(const display::PixelView& view, int y) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(view.pixels) +
                                                y * view.stride_bytes);
}

}  // namespace

std::unique_ptr<GifWriter> GifWriter::Create(const std::string& path, std::string* error) {
  std::unique_ptr<tools::OutputFile> output = tools::OutputFile::Open(path, error);
  if (output == nullptr) return nullptr;
  int gif_error = 0;
  // giflib keeps the raw OutputFile pointer as its UserData for PutBytes. Moving the unique_ptr
  // into the writer below does not move the object, so the pointer stays good.
  GifFileType* gif = EGifOpen(output.get(), PutBytes, &gif_error);
  if (gif == nullptr) {
    *error = "cannot write " + path + ": " + GifError(gif_error);
    return nullptr;
  }
  return std::unique_ptr<GifWriter>(new GifWriter(path, std::move(output), gif));
}

GifWriter::GifWriter(std::string path, std::unique_ptr<tools::OutputFile> output, GifFileType* gif)
    : path_(std::move(path)),
      output_(std::move(output)),
      gif_(gif),
      map_(std::span<const std::uint32_t>()) {}

bool GifWriter::Start(int width, int height, std::span<const std::uint32_t> table) {
  if (failed_) return false;
  // width_ is 0 until Start has succeeded and at least 1 afterwards, so it doubles as the started
  // flag here and in AddFrame.
  if (width_ != 0) return Fail("started twice", 0);
  // GIF stores the screen's width and height in 16 bits each, which gives the limit of 65535.
  if (width < 1 || height < 1 || width > 65535 || height > 65535 || table.size() > 256) {
    return Fail("frames of " + std::to_string(width) + " x " + std::to_string(height) + " with " +
                    std::to_string(table.size()) + " colours",
                0);
  }
  width_ = width;
  height_ = height;
  map_ = ColourMap(table);
  previous_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  line_.assign(static_cast<std::size_t>(width), 0);
  return true;
}

GifWriter::~GifWriter() {
  // Closing writes the trailer into the buffer; without Finish the output drops it.
  if (gif_ != nullptr) {
    // This runs before the members are destroyed, so output_ still exists when giflib writes
    // through it. After Finish, gif_ is null and nothing is closed twice.
    int ignored = 0;
    EGifCloseFile(gif_, &ignored);
  }
}

// Always returns false, so that a caller can fail and return in one statement. A gif_error of 0
// means that giflib has no reason to add.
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

// Called from the first AddFrame, once map_ has its final colours. The order of the calls is the
// order of the blocks in the file.
bool GifWriter::WriteHeader() {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = map_.Entries()[i];
    // The casts keep the low eight bits, so 0x00112233 becomes 0x11, 0x22, 0x33.
    colours[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                  static_cast<GifByteType>(c)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (map == nullptr) return Fail("out of memory", 0);
  // Extensions belong to GIF89a. The version has to be chosen before the screen descriptor,
  // because that call writes the signature as well.
  EGifSetGifVersion(gif_, true);
  const int ok = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
  // giflib keeps a copy of its own of the map, so ours is freed whether or not the write
  // succeeded.
  GifFreeMapObject(map);
  if (ok == GIF_ERROR) return Fail("screen descriptor", gif_->Error);
  // NETSCAPE2.0: loop for ever (a loop count of 0).
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The first byte is the sub-block's number; the other two are the loop count, low byte first.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    return Fail("loop extension", gif_->Error);
  }
  return true;
}

std::uint8_t GifWriter::IndexOf(std::uint32_t colour) {
  colour &= 0x00FFFFFFu;
  // Neighbouring pixels are often equal, and this spares them the lookup and above all the search
  // in Nearest. The cached answer stays right because map_ no longer changes once pixels are being
  // encoded.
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

bool GifWriter::AddFrame(const display::PixelView& frame) {
  if (failed_ || finished_ || gif_ == nullptr) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": the file is closed";
    return false;
  }
  if (width_ == 0) return Fail("a frame before its size", 0);
  // The stride must be a multiple of 4 because rows are read as 32-bit pixels, and its size
  // without the sign must cover a row, or reading one would run into the next.
  if (frame.pixels == nullptr || frame.width != width_ || frame.height != height_ ||
      frame.stride_bytes % 4 != 0 ||
      (frame.stride_bytes < 0 ? -frame.stride_bytes : frame.stride_bytes) < width_ * 4) {
    return Fail("a frame of the wrong size", 0);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
  display::Rect r{0, 0, width_, height_};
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
    // Ties are broken by the colour's value. Without that, equal counts would follow the hash
    // map's order, and the same frame could give a different table.
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (const auto& [colour, count] : by_count) {
      // The colours here are all absent from the map, so false can only mean that no entry is
      // free, and the rest would fail too.
      if (!map_.Add(colour)) break;
    }
    if (!WriteHeader()) return false;
  } else {
    // An inverted rectangle, so that the first changed row sets all four sides through min and
    // max. If pixels 2 to 5 of row 3 are the only change, the result is left 2, top 3, right 6,
    // bottom 4; right and bottom lie one past the end.
    r = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* row = Row(frame, y);
      const std::uint32_t* before = previous_.data() + static_cast<std::size_t>(y) * width_;
      // A quick way past identical rows. It compares the unused top byte too, so a row that gets
      // through may still show the same colours.
      if (std::memcmp(row, before, row_bytes) == 0) continue;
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

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
  control.UserInputFlag = false;
  control.DelayTime = 2;  // centiseconds
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR) {
    return Fail("frame " + std::to_string(frames_), gif_->Error);
  }
  const int w = r.right - r.left;
  // The null colour map makes the image use the global one from the header.
  if (EGifPutImageDesc(gif_, r.left, r.top, w, r.bottom - r.top, false, nullptr) == GIF_ERROR) {
    return Fail("frame " + std::to_string(frames_), gif_->Error);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* row = Row(frame, y);
    // line_ has room for a whole row, and w is never more than that.
    for (int x = 0; x < w; ++x) line_[x] = IndexOf(row[r.left + x]);
    if (EGifPutLine(gif_, line_.data(), w) == GIF_ERROR) {
      return Fail("frame " + std::to_string(frames_), gif_->Error);
    }
    // Keeps the frame's own colours, not the ones shown, so a pixel stored as its nearest colour
    // does not count as changed in the next frame. Copying whole rows is enough: outside the
    // rectangle the colours already agree.
    std::memcpy(previous_.data() + static_cast<std::size_t>(y) * width_, row, row_bytes);
  }
  ++frames_;
  return true;
}

bool GifWriter::Finish() {
  if (failed_) return false;
  if (finished_) return true;
  if (frames_ == 0) return Fail("no frames", 0);
  int gif_error = 0;
  // Clearing gif_ first keeps the destructor from closing it again, and makes a later AddFrame
  // fail.
  GifFileType* gif = std::exchange(gif_, nullptr);
  if (EGifCloseFile(gif, &gif_error) == GIF_ERROR) return Fail("closing", gif_error);
  // Commit has to follow the close, which sends the trailer through PutBytes.
  if (!output_->Commit()) return Fail("closing", 0);
  finished_ = true;
  return true;
}

}  // namespace wevo::record
