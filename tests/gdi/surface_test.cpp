// Window surfaces: DCs with an origin and a clip, damage, and the surface going away.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gdi/convert.h"
#include "gdi_fixture.h"

namespace wevo::gdi::test {
namespace {

using SurfaceTest = GdiTest;

std::uint32_t At(const WindowSurface& s, int x, int y) {
  const PixelView v = s.Pixels();
  return v.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(v.stride_bytes / 4) +
                  static_cast<std::size_t>(x)];
}

// Fills r (the DC's coordinates) white, or black.
int White(HDC dc, RECT r) { return FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); }
int Black(HDC dc, RECT r) { return FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT)); }

TEST_F(SurfaceTest, CreateRefusesBadSizes) {
  EXPECT_EQ(WindowSurface::Create(0, 10), nullptr);
  EXPECT_EQ(WindowSurface::Create(10, -1), nullptr);
  EXPECT_EQ(WindowSurface::Create(1 << 16, 1 << 16), nullptr);
  auto s = WindowSurface::Create(3, 2);
  ASSERT_NE(s, nullptr);
  const PixelView v = s->Pixels();
  EXPECT_EQ(v.width, 3);
  EXPECT_EQ(v.height, 2);
  EXPECT_EQ(v.stride_bytes, 12);
  EXPECT_FALSE(s->Resize(0, 0));
  EXPECT_EQ(s->width(), 3);
}

TEST_F(SurfaceTest, ADcDrawsAtItsOriginInsideItsClip) {
  auto s = WindowSurface::Create(10, 10);
  // A client area at (2, 3), 5 × 4, clipped to a paint rectangle of its lower half.
  HDC dc = s->CreateDC(POINT{2, 3}, RECT{2, 5, 7, 7});
  const RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  EXPECT_EQ(At(*s, 2, 5), 0x00FFFFFFu);
  EXPECT_EQ(At(*s, 6, 6), 0x00FFFFFFu);
  EXPECT_EQ(At(*s, 2, 4), 0u);
  EXPECT_EQ(At(*s, 7, 6), 0u);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(SurfaceTest, DrawingIsRecordedAsDamageAndReported) {
  auto s = WindowSurface::Create(8, 8);
  std::vector<RECT> reported;
  s->SetDamageCallback([&](const RECT& r) { reported.push_back(r); });
  HDC dc = s->CreateDC(POINT{1, 1}, RECT{0, 0, 8, 8});
  EXPECT_FALSE(s->HasDamage());
  White(dc, RECT{0, 0, 2, 2});
  Black(dc, RECT{4, 5, 14, 15});   // clipped to the surface
  Black(dc, RECT{20, 20, 22, 22});  // nothing drawn, nothing reported
  ASSERT_EQ(reported.size(), 2u);
  const RECT first{1, 1, 3, 3}, second{5, 6, 8, 8}, both{1, 1, 8, 8};
  EXPECT_TRUE(Same(reported[0], first));
  EXPECT_TRUE(Same(reported[1], second));
  RECT damage = s->TakeDamage().area;
  EXPECT_TRUE(Same(damage, both));
  EXPECT_FALSE(s->HasDamage());
  damage = s->TakeDamage().area;
  EXPECT_TRUE(IsRectEmpty(&damage));

  s->AddDamage(RECT{-5, -5, 2, 2});
  damage = s->TakeDamage().area;
  const RECT clipped{0, 0, 2, 2};
  EXPECT_TRUE(Same(damage, clipped));
  // A callback may remove itself.
  s->SetDamageCallback([&](const RECT&) { s->SetDamageCallback({}); });
  White(dc, RECT{0, 0, 1, 1});
  White(dc, RECT{0, 0, 1, 1});
  DeleteDC(dc);
}

TEST_F(SurfaceTest, EightBitCanvasReachesTheWindowThroughItsTable) {
  Info info = GreyInfo(4, 4);
  info.colors[5] = RGBQUAD{0x33, 0x22, 0x11, 0};
  Dib canvas = MakeDib(info);
  std::fill_n(canvas.bits, 16, BYTE{5});
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, canvas.bitmap);
  auto s = WindowSurface::Create(6, 6);
  HDC client = s->CreateDC(POINT{2, 2}, RECT{2, 2, 6, 6});
  EXPECT_TRUE(BitBlt(client, 0, 0, 4, 4, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(At(*s, 2, 2), 0x00112233u);
  EXPECT_EQ(At(*s, 5, 5), 0x00112233u);
  EXPECT_EQ(At(*s, 1, 1), 0u);
  // And back: reading from a window DC.
  Dib copy = MakeDib(MakeInfo(2, 2, 32));
  HDC mem32 = CreateCompatibleDC(nullptr);
  SelectObject(mem32, copy.bitmap);
  EXPECT_TRUE(BitBlt(mem32, 0, 0, 2, 2, client, -1, -1, SRCCOPY));  // only (1,1) is inside
  const auto* copied = reinterpret_cast<const std::uint32_t*>(copy.bits);  // bottom-up
  EXPECT_EQ(copied[1], 0x00112233u);  // (1, 1)
  EXPECT_EQ(copied[2], 0u);           // (0, 0)
  DeleteDC(mem32);
  DeleteObject(copy.bitmap);
  DeleteDC(client);
  DeleteDC(mem);
  DeleteObject(canvas.bitmap);
}

// A canvas drawn whole each frame and copied onto a window: the surface reports as changed
// only what differs from the last copy, and its pixels are right whatever else drew there.
class DamageTest : public GdiTest {
 protected:
  // An odd width: rows padded, runs ending mid-word.
  explicit DamageTest(int width = 61) : width_(width) {}

  const int width_;
  static constexpr int kH = 47;
  static constexpr POINT kOrigin{3, 2};

  void SetUp() override {
    Info info = GreyInfo(width_, kH);
    for (int i = 0; i < 256; ++i) {
      info.colors[static_cast<std::size_t>(i)] =
          RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    }
    canvas_ = MakeDib(info);
    canvas_table_ = Table(info);
    for (auto& c : info.colors) std::swap(c.rgbBlue, c.rgbGreen);
    other_ = MakeDib(info);
    other_table_ = Table(info);
    mem_ = CreateCompatibleDC(nullptr);
    SelectObject(mem_, canvas_.bitmap);
    surface_ = WindowSurface::Create(width_ + 6, kH + 4);
    client_ = surface_->CreateDC(kOrigin, RECT{kOrigin.x, kOrigin.y, kOrigin.x + width_,
                                               kOrigin.y + kH});
  }
  void TearDown() override {
    DeleteDC(client_);
    DeleteDC(mem_);
    DeleteObject(canvas_.bitmap);
    DeleteObject(other_.bitmap);
    surface_.reset();
    GdiTest::TearDown();
  }

  BYTE& Index(const Dib& dib, int x, int y) {  // bottom-up rows of DibStride bytes
    return dib.bits[static_cast<std::size_t>(kH - 1 - y) * ((width_ + 3) / 4 * 4) +
                    static_cast<std::size_t>(x)];
  }
  std::vector<std::uint32_t> Snapshot() const {
    const PixelView v = surface_->Pixels();
    return {v.pixels, v.pixels + static_cast<std::size_t>(v.width) * v.height};
  }

  // Copies `from` onto the client and checks: the client shows it exactly, every pixel that
  // changed lies in a damage rectangle, all of them inside what was drawn. Returns the area
  // of the damage rectangles.
  long CopyAndCheck(const Dib& from) {
    const std::vector<std::uint32_t> before = Snapshot();
    SelectObject(mem_, from.bitmap);
    EXPECT_TRUE(BitBlt(client_, 0, 0, width_, kH, mem_, 0, 0, SRCCOPY));
    const SurfaceDamage damage = surface_->TakeDamage();
    const RECT drawn{kOrigin.x, kOrigin.y, kOrigin.x + width_, kOrigin.y + kH};
    EXPECT_TRUE(Same(damage.area, drawn));
    long area = 0;
    for (const RECT& r : damage.Rects()) {
      RECT inside;
      EXPECT_TRUE(IntersectRect(&inside, &r, &damage.area) && Same(inside, r));
      area += (r.right - r.left) * (r.bottom - r.top);
    }
    const std::vector<std::uint32_t> after = Snapshot();
    const std::array<std::uint32_t, 256>& table = &from == &other_ ? other_table_ : canvas_table_;
    int wrong = 0, unreported = 0;
    for (int y = 0; y < kH + 4; ++y) {
      for (int x = 0; x < width_ + 6; ++x) {
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width_ + 6) +
            static_cast<std::size_t>(x);
        const POINT p{x, y};
        if (PtInRect(&drawn, p) && after[at] != table[Index(from, x - kOrigin.x, y - kOrigin.y)])
          ++wrong;
        if (after[at] != before[at] &&
            std::none_of(damage.Rects().begin(), damage.Rects().end(),
                         [&](const RECT& r) { return PtInRect(&r, p) != 0; }))
          ++unreported;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that do not show the canvas";
    EXPECT_EQ(unreported, 0) << "pixels that changed outside the damage rectangles";
    SelectObject(mem_, canvas_.bitmap);
    return area;
  }

  static std::array<std::uint32_t, 256> Table(const Info& info) {
    std::array<std::uint32_t, 256> t{};
    for (std::size_t i = 0; i < 256; ++i) {
      const RGBQUAD& q = info.colors[i];
      t[i] = (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    }
    return t;
  }

  Dib canvas_, other_;
  std::array<std::uint32_t, 256> canvas_table_{}, other_table_{};
  HDC mem_ = nullptr;
  std::unique_ptr<WindowSurface> surface_;
  HDC client_ = nullptr;
};

TEST_F(DamageTest, OnlyWhatMovedIsDamage) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < width_; ++x) Index(canvas_, x, y) = static_cast<BYTE>(x * 7 + y * 3);
  EXPECT_EQ(CopyAndCheck(canvas_), long{width_} * kH) << "a first copy changes everything";
  EXPECT_EQ(CopyAndCheck(canvas_), 0) << "the same picture again changes nothing";

  // Two single pixels far apart: two rectangles of one pixel each, not their bounding box.
  ++Index(canvas_, 1, 2);
  ++Index(canvas_, 58, 44);
  EXPECT_EQ(CopyAndCheck(canvas_), 2);

  // A sprite-sized block in the middle of a row of words.
  for (int y = 10; y < 20; ++y)
    for (int x = 21; x < 33; ++x) Index(canvas_, x, y) ^= 0x55;
  EXPECT_EQ(CopyAndCheck(canvas_), 12 * 10);

  // Pixels drawn by other means are put back, and reported, by the next copy.
  const RECT fill{5, 5, 30, 9};
  FillRect(client_, &fill, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  surface_->TakeDamage();
  EXPECT_GE(CopyAndCheck(canvas_), 25 * 4);
  EXPECT_EQ(CopyAndCheck(canvas_), 0);

  // The same indices through another colour table change every pixel.
  std::memcpy(other_.bits, canvas_.bits, static_cast<std::size_t>((width_ + 3) / 4 * 4) * kH);
  EXPECT_EQ(CopyAndCheck(other_), long{width_} * kH);
  EXPECT_EQ(CopyAndCheck(canvas_), long{width_} * kH);

  // A new size: everything again.
  ASSERT_TRUE(surface_->Resize(width_ + 6, kH + 4));
  surface_->TakeDamage();
  Black(client_, RECT{0, 0, width_, kH});
  surface_->TakeDamage();
  EXPECT_EQ(CopyAndCheck(canvas_), long{width_} * kH);
}

// Random edits on rows of 61 bytes, and of 333: several times the 128 bytes that the search for
// changes passes over at once where nothing changed, with runs of changes across several of its
// 32-byte blocks. Through each path that this processor runs (the scan's is the conversion's),
// as the tests' names say: only those are instantiated.
class RandomEdits : public DamageTest,
                    public ::testing::WithParamInterface<std::tuple<int, SimdPath>> {
 protected:
  RandomEdits() : DamageTest(std::get<0>(GetParam())) {}
  void TearDown() override {
    SetConvertPath(saved_);
    DamageTest::TearDown();
  }
  const SimdPath saved_ = ConvertPath();
};

TEST_P(RandomEdits, AreAlwaysShownAndReported) {
  ASSERT_TRUE(SetConvertPath(std::get<1>(GetParam())));
  std::mt19937 random(20261216);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    switch (below(4)) {
      case 0:
      case 1: {  // blocks of the canvas change, as sprites moving
        for (int n = below(5); n > 0; --n) {
          const int x = below(width_), y = below(kH), w = 1 + below(width_ / 3), h = 1 + below(20);
          const BYTE v = static_cast<BYTE>(below(256));
          for (int j = y; j < std::min(kH, y + h); ++j)
            for (int i = x; i < std::min(width_, x + w); ++i) Index(canvas_, i, j) = v;
        }
        break;
      }
      case 2: {  // something else draws on the window (a menu, text)
        const int x = below(width_ + 6), y = below(kH + 4);
        const RECT r{x, y, x + 1 + below(30), y + 1 + below(30)};
        HDC whole = surface_->CreateDC(POINT{0, 0}, RECT{0, 0, width_ + 6, kH + 4});
        FillRect(whole, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        DeleteDC(whole);
        surface_->TakeDamage();
        break;
      }
      default:  // nothing changes
        break;
    }
    CopyAndCheck(below(10) == 0 ? other_ : canvas_);
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

std::vector<SimdPath> RunnablePaths() {
  std::vector<SimdPath> paths;
  for (SimdPath p : {SimdPath::kPortable, SimdPath::kAvx2, SimdPath::kAvx512})
    if (SimdPathSupported(p)) paths.push_back(p);
  return paths;
}

INSTANTIATE_TEST_SUITE_P(Damage, RandomEdits,
                         ::testing::Combine(::testing::Values(61, 333),
                                            ::testing::ValuesIn(RunnablePaths())),
                         [](const auto& info) {
                           return "width" + std::to_string(std::get<0>(info.param)) + "_" +
                                  SimdPathName(std::get<1>(info.param));
                         });

TEST_F(SurfaceTest, ADcOutlivingItsSurfaceIsHarmless) {
  auto s = WindowSurface::Create(4, 4);
  HDC dc = s->CreateDC(POINT{0, 0}, RECT{0, 0, 4, 4});
  Dib dib = MakeDib(GreyInfo(4, 4));
  HDC mem = CreateCompatibleDC(dc);
  SelectObject(mem, dib.bitmap);
  s.reset();
  EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(mem, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
  const RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 0);
  EXPECT_EQ(RealizePalette(dc), 20u);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteDC(mem);
  DeleteObject(dib.bitmap);
}

TEST_F(SurfaceTest, ADamageCallbackMayDestroyTheSurface) {
  auto s = WindowSurface::Create(4, 4);
  HDC dc = s->CreateDC(POINT{0, 0}, RECT{0, 0, 4, 4});
  s->SetDamageCallback([&](const RECT&) { s.reset(); });
  EXPECT_NE(White(dc, RECT{0, 0, 4, 4}), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(White(dc, RECT{0, 0, 4, 4}), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(SurfaceTest, ResizeKeepsTheOverlap) {
  auto s = WindowSurface::Create(2, 2);
  HDC dc = s->CreateDC(POINT{0, 0}, RECT{0, 0, 100, 100});
  White(dc, RECT{0, 0, 2, 2});
  s->TakeDamage();
  ASSERT_TRUE(s->Resize(3, 1));
  EXPECT_EQ(At(*s, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(*s, 1, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(*s, 2, 0), 0u);
  RECT damage = s->TakeDamage().area;
  const RECT all{0, 0, 3, 1};
  EXPECT_TRUE(Same(damage, all));
  Black(dc, RECT{0, 0, 100, 100});  // clipped to the new size
  EXPECT_EQ(At(*s, 2, 0), 0u);
  DeleteDC(dc);
}

TEST_F(SurfaceTest, TheScreenIsAReferenceDevice) {
  HDC screen = CreateScreenDC();
  EXPECT_EQ(White(screen, RECT{0, 0, 1, 1}), 0);
  HDC mem = CreateCompatibleDC(screen);
  EXPECT_NE(mem, nullptr);
  DeleteDC(mem);
  DeleteDC(screen);
}

}  // namespace
}  // namespace wevo::gdi::test
