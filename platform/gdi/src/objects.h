// The drawing layer's objects and the handle table that names them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/surface.h"
#include "gdi/testing.h"
#include "surface_damage.h"

namespace wevo::gdi {

// The largest pixel block a bitmap or surface may have, in MiB. The fuzzing build lowers it:
// a header of a few bytes may ask for the largest block, and zeroing (and, under the
// sanitizers, poisoning) hundreds of MiB for each input would leave little time for the rest.
#ifndef WEVO_MAX_PIXEL_MIB
#define WEVO_MAX_PIXEL_MIB 256
#endif
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{WEVO_MAX_PIXEL_MIB} << 20;

// Bytes per row of a bitmap: ((bits × width + 31) / 32) × 4, in 64 bits.
constexpr std::uint64_t DibStride(std::uint64_t bits, std::uint64_t width) {
  return (bits * width + 31) / 32 * 4;
}

// A view of the pixels of a bitmap or a window surface. Row y counts from the top.
struct PixelRef {
  BYTE* top_row = nullptr;
  std::ptrdiff_t row_step = 0;  // negative for bottom-up rows
  int width = 0;
  int height = 0;
  int bpp = 0;
  std::span<const RGBQUAD> colors;  // 2^bpp entries for bpp ≤ 8, else empty

  BYTE* Row(int y) const { return top_row + static_cast<std::ptrdiff_t>(y) * row_step; }
};

class GdiObject {
 public:
  GdiObject(ObjectKind kind, bool stock);
  virtual ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  ObjectKind kind() const { return kind_; }
  bool stock() const { return stock_; }
  // The object's handle while it has one; 0 once it was deleted.
  std::uintptr_t handle() const { return handle_; }
  void set_handle(std::uintptr_t handle) { handle_ = handle; }

 private:
  ObjectKind kind_;
  bool stock_;
  std::uintptr_t handle_ = 0;
};

class Dc;

struct FreeDeleter {
  void operator()(BYTE* p) const { std::free(p); }
};

class Bitmap : public GdiObject {
 public:
  // A zero-filled bitmap of 8, 24 or 32 bits; null when the size or depth cannot be
  // represented or memory is short. colors: up to 256 entries for 8 bits (the rest black).
  static std::shared_ptr<Bitmap> Create(int width, int height, int bpp,
                                        std::span<const RGBQUAD> colors, bool dib_section,
                                        bool stock = false);

  Bitmap(int width, int height, int bpp, std::size_t stride,
         std::unique_ptr<BYTE, FreeDeleter> bits, std::vector<RGBQUAD> colors, bool dib_section,
         bool stock);

  int width() const { return width_; }
  int height() const { return height_; }
  int bpp() const { return bpp_; }
  std::size_t stride() const { return stride_; }
  BYTE* bits() const { return bits_.get(); }
  bool dib_section() const { return dib_section_; }
  std::span<const RGBQUAD> colors() const { return colors_; }
  PixelRef Pixels() const;

  // The memory DC holding the bitmap, if any (stock bitmaps are never recorded).
  const Dc* holder() const { return holder_; }
  void set_holder(const Dc* dc) { holder_ = dc; }

 private:
  int width_;
  int height_;
  int bpp_;
  std::size_t stride_;
  std::unique_ptr<BYTE, FreeDeleter> bits_;
  std::vector<RGBQUAD> colors_;
  bool dib_section_;
  const Dc* holder_ = nullptr;
};

class Palette : public GdiObject {
 public:
  Palette(std::vector<PALETTEENTRY> entries, bool stock)
      : GdiObject(ObjectKind::kPalette, stock), entries_(std::move(entries)) {}
  std::span<const PALETTEENTRY> entries() const { return entries_; }

 private:
  std::vector<PALETTEENTRY> entries_;
};

class Brush : public GdiObject {
 public:
  Brush(COLORREF color, bool stock) : GdiObject(ObjectKind::kBrush, stock), color_(color) {}
  COLORREF color() const { return color_; }

 private:
  COLORREF color_;
};

// What a window surface shares with the DCs that draw on it.
struct SurfaceData {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  RECT area{};            // drawn since the last look
  DamageList damage;      // where that changed the pixels
  IndexPlane indices;     // the palette indices behind pixels that 8-bit copies put there
  std::function<void(const RECT&)> on_damage;

  PixelRef Pixels();
  // Drawn and damaged, by anything but an 8-bit copy through `indices`; clipped to the
  // surface; calls on_damage.
  void Damage(const RECT& rect);
  // Drawn (inside the surface), with the damage left to whoever drew it (an 8-bit copy through
  // `indices` damages only where the indices differ from the last such copy's); calls on_damage.
  void Drawn(const RECT& rect);
};

enum class DcKind { kMemory, kWindow, kScreen };

class Dc : public GdiObject {
 public:
  Dc(DcKind dc_kind, std::shared_ptr<Bitmap> bitmap, std::shared_ptr<Palette> palette);
  ~Dc() override;

  DcKind dc_kind() const { return dc_kind_; }

  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Palette> palette;
  bool background_palette = false;

  // Window DCs: the surface, the device point of logical (0, 0), and the clip in surface
  // coordinates that the window layer sets.
  std::weak_ptr<SurfaceData> surface;
  POINT origin{};
  RECT system_clip{};

 private:
  DcKind dc_kind_;
};

// Where a DC's drawing goes: the pixels, the origin, and the clip in device coordinates.
struct Target {
  PixelRef pixels;
  POINT origin{};
  RECT clip{};                           // inside the pixels; may be empty
  std::shared_ptr<SurfaceData> surface;  // kept alive for the operation; null for bitmaps
};
// nullopt for the screen and for a window DC whose surface is gone.
std::optional<Target> ResolveTarget(const Dc& dc);

// ---- The handle table ---------------------------------------------------------------------

std::uintptr_t Register(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> Lookup(const void* handle);
// Frees the slot; a DC holding the object keeps it alive. FALSE for a dead handle.
bool Unregister(const void* handle);

template <typename T>
std::shared_ptr<T> LookupAs(const void* handle, ObjectKind kind) {
  auto object = Lookup(handle);
  if (object == nullptr || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}
inline std::shared_ptr<Dc> LookupDc(const void* h) { return LookupAs<Dc>(h, ObjectKind::kDc); }
inline std::shared_ptr<Palette> LookupPalette(const void* h) {
  return LookupAs<Palette>(h, ObjectKind::kPalette);
}
inline std::shared_ptr<Brush> LookupBrush(const void* h) {
  return LookupAs<Brush>(h, ObjectKind::kBrush);
}

template <typename H>
H ToHandle(std::uintptr_t value) {
  return reinterpret_cast<H>(value);
}

// ---- Stock objects ------------------------------------------------------------------------

std::shared_ptr<Bitmap> StockDefaultBitmap();
std::shared_ptr<Palette> StockDefaultPalette();
std::span<const PALETTEENTRY, 20> StaticColors();

// ---- Colours ------------------------------------------------------------------------------

// The lowest index of an exact match, else of the smallest squared distance.
UINT NearestIndex(std::span<const RGBQUAD> table, COLORREF color);
UINT NearestIndex(std::span<const PALETTEENTRY> table, COLORREF color);
// A COLORREF as a pixel value of the target's format.
std::uint32_t ColorToPixel(const Target& target, COLORREF color);
COLORREF PixelToColor(const PixelRef& pixels, std::uint32_t value);

}  // namespace wevo::gdi
