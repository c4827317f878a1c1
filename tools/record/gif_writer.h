// Animated GIF output for the recorder: 32-bit frames stored through one global colour map,
// each as the smallest rectangle that changed since the frame before, 2 cs apart, looping.
// Inside that rectangle a frame either gives every pixel or leaves the pixels that did not
// change transparent, whichever codes smaller; every frame stays in place for the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/display.h"
#include "output_file.h"

struct GifFileType;

namespace wevo::record {

// A colour map of 256 entries 0x00RRGGBB and the way back from colours to indices. A colour
// maps to the first entry that holds it, so an entry that repeats an earlier one is never
// used by a picture and is free for a colour of our own (the menu bar's, say).
class ColourMap {
 public:
  // `table`: the program's colour table, at most 256 entries; the rest are free.
  explicit ColourMap(std::span<const std::uint32_t> table);

  // The index that shows `colour` exactly, if there is one.
  std::optional<std::uint8_t> Find(std::uint32_t colour) const;
  // Gives `colour` a free entry (or finds the one it has); false when none is free.
  bool Add(std::uint32_t colour);
  // The entry closest to `colour` (squared RGB distance; the first of equals), never a
  // reserved one.
  std::uint8_t Nearest(std::uint32_t colour) const;
  // Takes a free entry for the caller's own use: Find, Nearest and Add never give it, so no
  // picture stored through the map shows it. None when no entry is free.
  std::optional<std::uint8_t> Reserve();
  const std::array<std::uint32_t, 256>& Entries() const { return entries_; }
  int FreeEntries() const { return static_cast<int>(free_.size()); }

 private:
  static constexpr std::size_t kSlots = 1024;  // open addressing, at most 256 keys
  static std::size_t SlotOf(std::uint32_t colour) {
    return (colour * 2654435761u) >> 22;  // the top 10 bits
  }
  void Insert(std::uint32_t colour, std::uint8_t index);

  std::array<std::uint32_t, 256> entries_{};
  std::vector<std::uint8_t> free_;            // free entries, last one taken first
  std::array<bool, 256> reserved_{};
  std::array<std::uint32_t, kSlots> keys_{};  // colour | kUsed
  std::array<std::uint8_t, kSlots> values_{};
  static constexpr std::uint32_t kUsed = 0x01000000u;
};

class GifWriter {
 public:
  // Opens `path` as a tools::OutputFile: a regular file appears only when Finish succeeds
  // (the destructor leaves it as it was otherwise); standard output ("-"), a FIFO or a device
  // is written through. Null (and `error` set) when the file cannot be opened.
  static std::unique_ptr<GifWriter> Create(const std::string& path, std::string* error);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Sets the frames' size (1 to 65535 each) and the colour table (at most 256 entries
  // 0x00RRGGBB), once, before the first frame. False, with error(), otherwise.
  bool Start(int width, int height, std::span<const std::uint32_t> table);
  // Adds a frame of width × height pixels. The first frame is stored whole and gives the
  // colours that the table lacks free entries; a colour that finds no entry is stored as its
  // nearest (counted in ApproximatedPixels). Each later frame is the rectangle that changed,
  // coded both whole and with its unchanged pixels as the transparent index; the smaller goes
  // into the file. The transparent index is an entry the map reserves after the first frame,
  // or, when none is free, one that none of the frame's changed pixels needs. False, with
  // error(), when writing failed or the view has the wrong size; after a failure every call
  // fails.
  bool AddFrame(const wevo::PixelView& frame);
  // Ends the file (a regular one takes its name). False, with error(), when that failed.
  bool Finish();

  int Frames() const { return frames_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint64_t ApproximatedPixels() const { return approximated_; }
  int TransparentFrames() const { return transparent_frames_; }  // stored with transparency
  std::uintmax_t Bytes() const { return output_->Size(); }  // written so far
  const ColourMap& Map() const { return map_; }
  const std::string& error() const { return error_; }

 private:
  GifWriter(std::string path, std::unique_ptr<tools::OutputFile> output, GifFileType* gif);
  bool Fail(const std::string& what, int gif_error);
  bool WriteHeader();
  std::uint8_t IndexOf(std::uint32_t colour);
  // Codes one image (its control block and descriptor, then the rows of `indices`) at the end
  // of pending_; false, with error(), when giflib fails.
  bool Encode(const wevo::Rect& r, std::uint8_t* indices, int transparent);
  bool Flush(std::size_t from, std::size_t to);  // pending_[from, to) into the file
  friend int PutPending(GifFileType* gif, const unsigned char* bytes, int size);

  std::string path_;
  std::unique_ptr<tools::OutputFile> output_;
  GifFileType* gif_;  // null once closed; writes to pending_
  std::vector<unsigned char> pending_;  // what giflib coded and the file has not had yet
  int width_ = 0;     // 0 until Start
  int height_ = 0;
  ColourMap map_;
  std::vector<std::uint32_t> previous_;  // the frame before, as stored
  std::vector<std::uint8_t> whole_;       // the damage rectangle's indices, row by row
  std::vector<std::uint8_t> keyed_;       // the same with its unchanged pixels transparent
  std::optional<std::uint8_t> reserved_;  // the map's entry for transparency, if it had one
  std::uint32_t last_colour_ = 0;  // one-entry cache in front of the map
  std::uint8_t last_index_ = 0;
  bool last_valid_ = false;
  int frames_ = 0;
  int transparent_frames_ = 0;
  std::uint64_t approximated_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace wevo::record
