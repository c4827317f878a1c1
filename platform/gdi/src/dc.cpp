// Device contexts, selection, object queries and deletion.
#include <algorithm>
#include <cstring>
#include <new>

#include "objects.h"

using wevo::gdi::Bitmap;
using wevo::gdi::Dc;
using wevo::gdi::DcKind;
using wevo::gdi::ObjectKind;
using wevo::gdi::Palette;

namespace {

// Shared by the three public ways to make a DC. A memory DC starts with the shared stock bitmap
// selected; the other kinds start with none. Every failure comes back as a null handle, so callers
// need only one test.
HDC NewDc(DcKind kind) {
  try {
    if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kCreateDc)) return nullptr;
    auto dc = std::make_shared<Dc>(
        kind, kind == DcKind::kMemory ? wevo::gdi::StockDefaultBitmap() : nullptr,
        wevo::gdi::StockDefaultPalette());
    // The stock bitmap can itself be null when its pixels could not be allocated. Refusing the DC
    // here means a new memory DC has a bitmap to draw on.
    if (kind == DcKind::kMemory && dc->bitmap == nullptr) return nullptr;
    return wevo::gdi::ToHandle<HDC>(wevo::gdi::Register(std::move(dc)));
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the DC: no DC
  }
}

// Unregister sets an object's stored handle to 0, so an object that was deleted while still
// selected yields null here, not a stale handle.
HGDIOBJ HandleOf(const std::shared_ptr<wevo::gdi::GdiObject>& object) {
  return object == nullptr ? nullptr : reinterpret_cast<HGDIOBJ>(object->handle());
}

}  // namespace

// The source DC is only checked, and nothing is copied from it. A null hdc is accepted, while a
// non-null one that finds no DC fails the call.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && wevo::gdi::LookupDc(hdc) == nullptr) return nullptr;
  if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kCreateCompatibleDc)) {
    return nullptr;
  }
  return NewDc(DcKind::kMemory);
}

// Dropping the table's reference normally destroys the DC, and ~Dc then clears the holder of its
// bitmap so that another DC can select it.
BOOL DeleteDC(HDC hdc) {
  if (wevo::gdi::LookupDc(hdc) == nullptr) return FALSE;
  return wevo::gdi::Unregister(hdc) ? TRUE : FALSE;
}

// Only bitmaps can be selected, and only into memory DCs; other objects give null and leave the DC
// as it was. On success the result is the handle of the bitmap that was replaced, which callers
// can select again later.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = wevo::gdi::LookupDc(hdc);
  auto object = wevo::gdi::Lookup(h);
  if (dc == nullptr || object == nullptr) return nullptr;
  if (wevo::gdi::testing::Fails(wevo::gdi::testing::Operation::kSelectObject)) return nullptr;
  switch (object->kind()) {
    case ObjectKind::kBitmap: {
      if (dc->dc_kind() != DcKind::kMemory) return nullptr;
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      // This must come before the holder test: a bitmap already selected here has this DC as its
      // holder and would otherwise be refused.
      if (bitmap == dc->bitmap) return h;
      if (bitmap->holder() != nullptr) return nullptr;  // another DC holds it
      std::shared_ptr<Bitmap> previous = std::move(dc->bitmap);
      // The old bitmap is released before the new one is recorded. A stock bitmap has no holder,
      // so the test leaves it alone.
      if (previous != nullptr && previous->holder() == dc.get()) previous->set_holder(nullptr);
      // Stock bitmaps get no holder because many memory DCs have the same one selected at once.
      // Other bitmaps belong to one DC at a time.
      if (!bitmap->stock()) bitmap->set_holder(dc.get());
      dc->bitmap = std::move(bitmap);
      return HandleOf(previous);  // a previous bitmap deleted while selected is freed here
    }
    default:
      return nullptr;
  }
}

// The DC keeps its reference, so the caller gets a handle to look at, not one to delete. Screen
// and window DCs are created without a bitmap and give null for OBJ_BITMAP.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = wevo::gdi::LookupDc(hdc);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_BITMAP:
      return HandleOf(dc->bitmap);
    case OBJ_PAL:
      return HandleOf(dc->palette);
    default:
      return nullptr;
  }
}

DWORD GetObjectType(HGDIOBJ h) {
  auto object = wevo::gdi::Lookup(h);
  if (object == nullptr) return 0;
  switch (object->kind()) {
    case ObjectKind::kBitmap:
      return OBJ_BITMAP;
    case ObjectKind::kPalette:
      return OBJ_PAL;
    case ObjectKind::kBrush:
      return OBJ_BRUSH;
    case ObjectKind::kDc:
      // Screen and window DCs both report OBJ_DC; only memory DCs are told apart.
      return std::static_pointer_cast<Dc>(object)->dc_kind() == DcKind::kMemory ? OBJ_MEMDC
                                                                                : OBJ_DC;
  }
  return 0;
}

int GetObject(HGDIOBJ h, int cb, LPVOID pv) {
  auto object = wevo::gdi::Lookup(h);
  if (object == nullptr) return 0;
  // A null pv asks for the size needed. A buffer that is too small gets nothing written and the
  // result is 0, so a structure is never partly filled.
  const auto give = [&](const void* data, std::size_t size) -> int {
    if (pv == nullptr) return static_cast<int>(size);
    if (cb < 0 || static_cast<std::size_t>(cb) < size) return 0;
    std::memcpy(pv, data, size);
    return static_cast<int>(size);
  };
  switch (object->kind()) {
    case ObjectKind::kBitmap: {
      const auto& bitmap = static_cast<const Bitmap&>(*object);
      BITMAP bm{};
      bm.bmWidth = bitmap.width();
      bm.bmHeight = bitmap.height();
      bm.bmWidthBytes = static_cast<LONG>(bitmap.stride());
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(bitmap.bpp());
      // Only DIB sections expose their pixel address. Other bitmaps report null even though they
      // have a pixel block.
      bm.bmBits = bitmap.dib_section() ? bitmap.bits() : nullptr;
      return give(&bm, sizeof bm);
    }
    case ObjectKind::kPalette: {
      // A palette answers with its entry count as a WORD, not with the entries: the stock palette
      // gives 20 and a size of 2 bytes.
      const WORD count = static_cast<WORD>(static_cast<const Palette&>(*object).entries().size());
      return give(&count, sizeof count);
    }
    case ObjectKind::kBrush:
    case ObjectKind::kDc:
      return 0;
  }
  return 0;
}

// DCs are refused and must go through DeleteDC. Stock objects report success but stay registered.
// A bitmap that is still selected loses its handle at once, while its pixels live until the DC
// lets go of it.
BOOL DeleteObject(HGDIOBJ h) {
  auto object = wevo::gdi::Lookup(h);
  if (object == nullptr || object->kind() == ObjectKind::kDc) return FALSE;
  if (object->stock()) return TRUE;
  return wevo::gdi::Unregister(h) ? TRUE : FALSE;
}

namespace wevo::gdi {

HDC CreateScreenDC() { return NewDc(DcKind::kScreen); }

// ---- Window surfaces ----------------------------------------------------------------------

namespace {
// The sign tests come first because a negative int would turn into a huge unsigned value. The
// product is taken in 64 bits: 65536 by 65536 needs 2^34 bytes, which would wrap to 0 in 32.
bool SurfaceSizeOk(int width, int height) {
  return width > 0 && height > 0 &&
         std::uint64_t{4} * static_cast<std::uint64_t>(width) *
                 static_cast<std::uint64_t>(height) <=
             kMaxPixelBytes;
}
}  // namespace

std::unique_ptr<WindowSurface> WindowSurface::Create(int width, int height) {
  try {
    if (!SurfaceSizeOk(width, height)) return nullptr;
    auto data = std::make_shared<SurfaceData>();
    data->width = width;
    data->height = height;
    data->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    data->indices.Reset(width, height);
    return std::unique_ptr<WindowSurface>(new WindowSurface(std::move(data)));
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the surface: none
  }
}

WindowSurface::WindowSurface(std::shared_ptr<SurfaceData> data) : data_(std::move(data)) {}

WindowSurface::~WindowSurface() = default;

// Keeps the overlapping top-left part and zeroes the rest. From 100x50 to 80x60, 50 rows of 80
// pixels are copied and the last 10 rows stay 0.
bool WindowSurface::Resize(int width, int height) {
  if (!SurfaceSizeOk(width, height)) return false;
  // Built before any member changes, so an allocation that throws leaves the old surface intact.
  std::vector<std::uint32_t> pixels(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const int keep_w = std::min(width, data_->width);
  const int keep_h = std::min(height, data_->height);
  for (int y = 0; y < keep_h; ++y) {
    std::copy_n(data_->pixels.begin() + static_cast<std::ptrdiff_t>(y) * data_->width, keep_w,
                pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  data_->pixels = std::move(pixels);
  data_->width = width;
  data_->height = height;
  data_->area = RECT{};
  data_->damage.Clear();
  data_->indices.Reset(width, height);
  // Has to follow the new width and height, since Damage clips to them. It marks the whole surface
  // and runs the damage callback.
  data_->Damage(RECT{0, 0, width, height});
  return true;
}

int WindowSurface::width() const { return data_->width; }
int WindowSurface::height() const { return data_->height; }

// The view points straight into the pixel vector. Resize replaces that buffer, so views must be
// fetched again afterwards.
PixelView WindowSurface::Pixels() const {
  return PixelView{data_->pixels.data(), data_->width, data_->height,
                   static_cast<std::ptrdiff_t>(data_->width) * 4};
}

HDC WindowSurface::CreateDC(POINT origin, const RECT& clip) {
  HDC hdc = NewDc(DcKind::kWindow);
  auto dc = LookupDc(hdc);
  if (dc == nullptr) return nullptr;
  // The DC refers to the surface weakly: it may outlive the WindowSurface, and ResolveTarget then
  // finds nothing to draw on.
  dc->surface = data_;
  dc->origin = origin;
  // The clip is in surface coordinates; ResolveTarget cuts it to the surface bounds at each use,
  // so it may reach outside them.
  dc->system_clip = clip;
  return hdc;
}

// Reading also clears, so a second call with no drawing in between reports an empty area.
SurfaceDamage WindowSurface::TakeDamage() {
  SurfaceDamage out;
  out.area = data_->area;
  data_->area = RECT{};
  data_->damage.Take(out);
  return out;
}

bool WindowSurface::HasDamage() const { return !IsRectEmpty(&data_->area); }

void WindowSurface::AddDamage(const RECT& rect) { data_->Damage(rect); }

// An empty function turns notification off, because Drawn tests the callback before calling it.
void WindowSurface::SetDamageCallback(std::function<void(const RECT&)> callback) {
  data_->on_damage = std::move(callback);
}

}  // namespace wevo::gdi
