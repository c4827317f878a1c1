// The handle table, the object kinds, stock objects and colour matching.
#include "objects.h"

#include <algorithm>
#include <limits>
#include <new>

namespace wevo::gdi {
namespace {

// Indexed by the numeric value of ObjectKind, so a new kind needs a place here too. Stock objects
// are not counted.
std::array<int, 4> g_live_counts{};

int& LiveCount(ObjectKind kind) { return g_live_counts[static_cast<std::size_t>(kind)]; }

// A handle is (generation << kSlotBits) | (slot + 1). Generations start at 1, so no handle
// is a small integer (FillRect's system-colour brushes are 1 to 31) and a freed slot's old
// handles never name the slot's next object.
constexpr int kSlotBits = 20;
// The low 20 bits hold slot + 1, which limits the table to 1048575 slots.
constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;
constexpr std::uintptr_t kMaxGeneration = std::numeric_limits<std::uintptr_t>::max() >> kSlotBits;

// A null object marks a free slot. The generation outlives the object, which is how old handles
// are recognised.
struct Slot {
  std::uintptr_t generation = 1;
  std::shared_ptr<GdiObject> object;
};

struct HandleTable {
  std::vector<Slot> slots;
  std::vector<std::size_t> free_slots;
};

// Never destroyed: wrappers in static storage may still delete their objects at exit.
HandleTable& Table() {
  static HandleTable& table = *new HandleTable;
  return table;
}

// Handle 0x300005 splits into generation 3 and index 5, so it names slots[4] if that slot is at
// generation 3 and occupied. Index 0 covers the null handle. The pointer is good only until
// Register grows the vector.
Slot* SlotOf(const void* handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  const std::uintptr_t index = value & kSlotMask;
  const std::uintptr_t generation = value >> kSlotBits;
  auto& slots = Table().slots;
  if (index == 0 || index > slots.size()) return nullptr;
  Slot& slot = slots[index - 1];
  if (slot.generation != generation || slot.object == nullptr) return nullptr;
  return &slot;
}

// The largest possible sum is 3 * 255 * 255 = 195075, well inside an int.
std::uint32_t Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
}

// Linear search by squared RGB distance, with the accessors hiding the different field names of
// the two table types. An empty table gives CLR_INVALID, which callers must not use as an index.
// For RGB(130, 130, 130) in kStaticColors, entry 12 wins with a distance of 12.
template <typename Entry, typename Red, typename Green, typename Blue>
UINT Nearest(std::span<const Entry> table, COLORREF color, Red red, Green green, Blue blue) {
  if (table.empty()) return CLR_INVALID;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  std::uint32_t best_distance = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint32_t d = Distance(r, g, b, red(table[i]), green(table[i]), blue(table[i]));
    if (d < best_distance) {  // strictly less: the lowest index wins ties, exact or not
      best_distance = d;
      best = static_cast<UINT>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// The stock palette copies these in order, so a position here is also a palette index there.
constexpr std::array<PALETTEENTRY, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

}  // namespace

int LiveObjectCount(ObjectKind kind) { return LiveCount(kind); }

// Constructor and destructor test the same flag, so the counts stay balanced.
GdiObject::GdiObject(ObjectKind kind, bool stock) : kind_(kind), stock_(stock) {
  if (!stock_) ++LiveCount(kind_);
}

GdiObject::~GdiObject() {
  if (!stock_) --LiveCount(kind_);
}

// ---- Bitmaps ----------------------------------------------------------------------------

std::shared_ptr<Bitmap> Bitmap::Create(int width, int height, int bpp,
                                       std::span<const RGBQUAD> colors, bool dib_section,
                                       bool stock) {
  if (width <= 0 || height <= 0) return nullptr;
  if (bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  const std::uint64_t stride =
      DibStride(static_cast<std::uint64_t>(bpp), static_cast<std::uint64_t>(width));
  // Both factors are below 2^32, so the product fits in 64 bits.
  const std::uint64_t size = stride * static_cast<std::uint64_t>(height);
  // The size is checked while still 64-bit, before it is handed to calloc.
  if (stride == 0 || size > kMaxPixelBytes) return nullptr;
  // calloc zeroes the pixels, so a new 8-bit bitmap is filled with index 0. Failure shows as null,
  // not as an exception.
  std::unique_ptr<BYTE, FreeDeleter> bits(static_cast<BYTE*>(std::calloc(size, 1)));
  if (bits == nullptr) return nullptr;
  std::vector<RGBQUAD> table;
  if (bpp == 8) {
    // The table has 256 entries whatever the caller passes, so every possible pixel byte has a
    // colour. Missing entries stay black and extra ones are dropped.
    table.assign(256, RGBQUAD{});
    std::copy_n(colors.begin(), std::min(colors.size(), table.size()), table.begin());
  }
  return std::make_shared<Bitmap>(width, height, bpp, static_cast<std::size_t>(stride),
                                  std::move(bits), std::move(table), dib_section, stock);
}

Bitmap::Bitmap(int width, int height, int bpp, std::size_t stride,
               std::unique_ptr<BYTE, FreeDeleter> bits, std::vector<RGBQUAD> colors,
               bool dib_section, bool stock)
    : GdiObject(ObjectKind::kBitmap, stock),
      width_(width),
      height_(height),
      bpp_(bpp),
      stride_(stride),
      bits_(std::move(bits)),
      colors_(std::move(colors)),
      dib_section_(dib_section) {}

PixelRef Bitmap::Pixels() const {
  // Rows are stored bottom-up: the top row is the last one in the block.
  PixelRef ref;
  // With 3 rows and a stride of 8, the top row starts at byte 16 and a step of -8 leads down to
  // the bottom row at byte 0.
  ref.top_row = bits_.get() + (static_cast<std::size_t>(height_) - 1) * stride_;
  ref.row_step = -static_cast<std::ptrdiff_t>(stride_);
  ref.width = width_;
  ref.height = height_;
  ref.bpp = bpp_;
  ref.colors = colors_;
  return ref;
}

// ---- Window surfaces ----------------------------------------------------------------------

PixelRef SurfaceData::Pixels() {
  // Unlike bitmaps, surfaces are stored top-down, so the first row is at the start and the step is
  // positive.
  PixelRef ref;
  ref.top_row = reinterpret_cast<BYTE*>(pixels.data());
  ref.row_step = static_cast<std::ptrdiff_t>(width) * 4;
  ref.width = width;
  ref.height = height;
  ref.bpp = 32;
  return ref;
}

// Clips to the surface and ignores a rectangle that lies fully outside. Forget and Add run before
// Drawn, so the callback sees the records already updated.
void SurfaceData::Damage(const RECT& rect) {
  const RECT bounds{0, 0, width, height};
  RECT clipped;
  if (!IntersectRect(&clipped, &rect, &bounds)) return;
  damage.Add(clipped);
  indices.Forget(clipped);
  Drawn(clipped);
}

// Grows the bounding area and notifies, without clipping or touching the damage record; Damage
// passes it a clipped rectangle. An area of {0,0,10,10} joined with {20,5,30,15} becomes
// {0,0,30,15}.
void SurfaceData::Drawn(const RECT& rect) {
  UnionRect(&area, &area, &rect);
  if (on_damage) {
    auto callback = on_damage;  // the callback may replace itself
    callback(rect);
  }
}

// ---- DCs --------------------------------------------------------------------------------

Dc::Dc(DcKind dc_kind, std::shared_ptr<Bitmap> bitmap_in, std::shared_ptr<Palette> palette_in)
    : GdiObject(ObjectKind::kDc, false),
      bitmap(std::move(bitmap_in)),
      palette(std::move(palette_in)),
      dc_kind_(dc_kind) {}

// Without this a bitmap that outlives the DC would keep a dangling holder and could not be
// selected again.
Dc::~Dc() {
  if (bitmap != nullptr && bitmap->holder() == this) bitmap->set_holder(nullptr);
}

// Turns a DC into pixels plus a clip. Screen DCs, memory DCs without a bitmap and window DCs whose
// surface is gone have no target, so callers must handle nullopt.
std::optional<Target> ResolveTarget(const Dc& dc) {
  Target target;
  switch (dc.dc_kind()) {
    case DcKind::kScreen:
      return std::nullopt;
    case DcKind::kMemory:
      if (dc.bitmap == nullptr) return std::nullopt;
      target.pixels = dc.bitmap->Pixels();
      target.clip = RECT{0, 0, dc.bitmap->width(), dc.bitmap->height()};
      break;
    case DcKind::kWindow: {
      // The locked pointer is kept in the target, so the surface data cannot vanish while the
      // target is in use.
      target.surface = dc.surface.lock();
      if (target.surface == nullptr) return std::nullopt;
      target.pixels = target.surface->Pixels();
      target.origin = dc.origin;
      const RECT bounds{0, 0, target.surface->width, target.surface->height};
      // If the two do not overlap the clip is empty, but a target is still returned.
      IntersectRect(&target.clip, &dc.system_clip, &bounds);
      break;
    }
  }
  return target;
}

// ---- The handle table ---------------------------------------------------------------------

std::uintptr_t Register(std::shared_ptr<GdiObject> object) {
  auto& table = Table();
  std::size_t index;
  if (!table.free_slots.empty()) {
    // The reused slot already carries the generation that Unregister raised, so the new handle
    // differs from the previous one.
    index = table.free_slots.back();
    table.free_slots.pop_back();
  } else {
    // index + 1 has to fit in the low bits of the handle.
    if (table.slots.size() >= kSlotMask) return 0;  // the table is full
    // Room for every slot on the free list too, so that Unregister never allocates (it runs
    // in destructors). Without memory for either: no handle.
    try {
      table.free_slots.reserve(table.slots.size() + 1);
      table.slots.emplace_back();
    } catch (const std::bad_alloc&) {
      return 0;
    }
    index = table.slots.size() - 1;
  }
  Slot& slot = table.slots[index];
  // The first object in slot 0 gets (1 << 20) | 1 = 0x100001.
  const std::uintptr_t handle = (slot.generation << kSlotBits) | (index + 1);
  object->set_handle(handle);
  slot.object = std::move(object);
  return handle;
}

// Returns a shared reference, so the object stays alive for the caller even if its handle is
// unregistered meanwhile.
std::shared_ptr<GdiObject> Lookup(const void* handle) {
  Slot* slot = SlotOf(handle);
  return slot == nullptr ? nullptr : slot->object;
}

bool Unregister(const void* handle) {
  Slot* slot = SlotOf(handle);
  if (slot == nullptr) return false;
  // Moved to a local so that the destructor runs on return, once the slot is free and the table
  // consistent again.
  auto object = std::move(slot->object);
  slot->object.reset();
  // A DC may still hold the object; the zero makes later queries through that DC return null
  // instead of a dead handle.
  object->set_handle(0);
  // Wraps to 1, not 0, so handles never become small integers.
  slot->generation = slot->generation == kMaxGeneration ? 1 : slot->generation + 1;
  Table().free_slots.push_back(static_cast<std::size_t>(slot - Table().slots.data()));
  return true;  // `object` goes now unless a DC still holds it
}

// ---- Stock objects ------------------------------------------------------------------------

std::span<const PALETTEENTRY, 20> StaticColors() { return kStaticColors; }

namespace {
template <typename T>
std::shared_ptr<T> RegisterStock(std::shared_ptr<T> object) {
  Register(object);
  return object;
}
}  // namespace

// Made on first use and then shared by every memory DC: one 8-bit pixel with a black and white
// table.
std::shared_ptr<Bitmap> StockDefaultBitmap() {
  static const std::shared_ptr<Bitmap> bitmap = [] {
    const std::array<RGBQUAD, 2> black_white{{{0, 0, 0, 0}, {255, 255, 255, 0}}};
    return RegisterStock(Bitmap::Create(1, 1, 8, black_white, false, true));
  }();
  return bitmap;
}

std::shared_ptr<Palette> StockDefaultPalette() {
  static const std::shared_ptr<Palette> palette = RegisterStock(std::make_shared<Palette>(
      std::vector<PALETTEENTRY>(kStaticColors.begin(), kStaticColors.end()), true));
  return palette;
}

// ---- Colours ------------------------------------------------------------------------------

UINT NearestIndex(std::span<const RGBQUAD> table, COLORREF color) {
  return Nearest(
      table, color, [](const RGBQUAD& q) { return int{q.rgbRed}; },
      [](const RGBQUAD& q) { return int{q.rgbGreen}; },
      [](const RGBQUAD& q) { return int{q.rgbBlue}; });
}

// Only the three colour bytes count; peFlags plays no part in the match.
UINT NearestIndex(std::span<const PALETTEENTRY> table, COLORREF color) {
  return Nearest(
      table, color, [](const PALETTEENTRY& e) { return int{e.peRed}; },
      [](const PALETTEENTRY& e) { return int{e.peGreen}; },
      [](const PALETTEENTRY& e) { return int{e.peBlue}; });
}

std::uint32_t ColorToPixel(const Target& target, COLORREF color) {
  const PixelRef& px = target.pixels;
  // The mask drops the top byte of the COLORREF, leaving plain RGB for the match. The result is a
  // table index, not a colour.
  if (px.bpp == 8) return NearestIndex(px.colors, color & 0x00FFFFFFu);
  const std::uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // COLORREF keeps red in the low byte and pixels keep blue there, so the two are swapped:
  // RGB(255, 128, 0) is 0x000080FF and becomes 0x00FF8000.
  return (r << 16) | (g << 8) | b;  // 24 and 32 bits
}

COLORREF PixelToColor(const PixelRef& pixels, std::uint32_t value) {
  if (pixels.bpp == 8) {
    // An index past the end of the colour table reads as black.
    if (value >= pixels.colors.size()) return 0;
    const RGBQUAD& q = pixels.colors[value];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  return RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
             static_cast<BYTE>(value));
}

}  // namespace wevo::gdi
