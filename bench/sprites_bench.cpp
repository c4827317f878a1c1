// Per-frame cost of the Free Move scene: our erase, keyed render and DrawAll (with the
// whole-canvas copy to a 32-bit window surface) on each instruction-set path, the same work
// done with SDL2's surface blitter, and the memory bound of that work. The last line gives
// the best path's DrawAll against SDL2 and against the memory bound.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KeyCopy.h"
#include "KeySprite.h"
#include "SpriteList.h"
#include "gdi/convert.h"
#include "gdi/surface.h"
#include "pictures.h"

#ifndef WEVO_RES_DIR
// Used when the build defines no directory. It is relative, so the pictures are then looked for
// from where the benchmark is started.
#define WEVO_RES_DIR "res"
#endif

namespace {

using wevo::bench::kBackground;
using wevo::bench::kSprite1;
using wevo::bench::kSprite2;
using wevo::bench::kSprite3;
using wevo::gdi::SimdPath;

// As many frames as one run of the scene. Each frame counter below wraps at this number, which
// keeps it a valid index into the placements.
constexpr int kFrames = 2000;
// The lattice spans 92 to 256 on both axes, inside the 320-pixel canvas. SpriteBytes writes the
// same 92 out as a literal, so the two must change together.
constexpr int kLatticeAt = 92;

// ---- The Free Move placements ----------------------------------------------------------

struct Placement {
  int x1, y1, f1;  // the butterfly behind the lattice
  int x2, y2, f2;  // the one in front, at half speed
};

// The scene's motion with a fixed seed: legs of random diagonal steps, clamped to the
// 320 × 320 canvas for 50 × 50 frames.
std::vector<Placement> FreeMovePlacements() {
  // In order: down and right, up and left, up and right, down and left. The starting indices 0 and
  // 1 send the butterflies towards each other from opposite corners.
  static const int steps[4][2] = {{2, 2}, {-2, -2}, {2, -2}, {-2, 2}};
  // The seed fixes the whole path, so results from different runs and from different drawing code
  // are for the same frames.
  std::srand(1);
  int x1 = 10, y1 = 10, s1 = 0, x2 = 260, y2 = 260, s2 = 1, f2 = 0;
  // 270 is 320 - 50, the last position at which a frame still fits. SpriteBytes copies blocks
  // without clipping and relies on this range to stay inside its buffers.
  auto clamp = [](int v) { return std::max(0, std::min(v, 270)); };
  std::vector<Placement> out;
  for (int n = 0; n < kFrames; ++n) {
    x1 += steps[s1][0];
    y1 += steps[s1][1];
    // Drawn after the step, so frame 17 still moves along the old leg and frame 18 is the first of
    // the new one. A full leg is 18 steps of 2 pixels, 36 pixels unless the edge stops it.
    if (n % 18 == 17) s1 = std::rand() % 4;
    x1 = clamp(x1);
    y1 = clamp(y1);
    // On odd frames x2, y2 and f2 keep their values. The direction drawn at n = 8 first acts at n
    // = 10 and lasts for the nine even frames up to 26, 18 pixels in all.
    if (n % 2 == 0) {
      x2 += steps[s2][0];
      y2 += steps[s2][1];
      if (n % 18 == 8) s2 = std::rand() % 4;
      x2 = clamp(x2);
      y2 = clamp(y2);
      // Sampled on even frames only, so it can lag behind the other butterfly's: at n = 3 that one
      // already shows frame 1, this one changes at n = 4.
      f2 = (n / 3) % 9;
    }
    out.push_back({x1, y1, (n / 3) % 9, x2, y2, f2});
  }
  return out;
}

// Computed on the first call and kept, so all the benchmarks walk through one and the same
// sequence.
const std::vector<Placement>& Placements() {
  static const std::vector<Placement> p = FreeMovePlacements();
  return p;
}

// ---- Paths -------------------------------------------------------------------------------

struct Path {
  // Becomes the last part of the benchmark names; main builds the same name again to find the
  // result.
  const char* name;
  KEYCOPYPATH key;
  SimdPath convert;
};

const Path kPaths[] = {{"portable", KEYCOPY_PORTABLE, SimdPath::kPortable},
                       {"avx2", KEYCOPY_AVX2, SimdPath::kAvx2},
                       {"avx512", KEYCOPY_AVX512, SimdPath::kAvx512}};

// True only when both the keyed copy and the conversion to 32 bits accept the path. If the first
// refuses, the second is not asked, so after a false the caller must not measure.
bool Select(const Path& p) {
  return SetKeyCopyPath(p.key) && wevo::gdi::SetConvertPath(p.convert);
}

// ---- Our scene, as the program sets it up ----------------------------------------------

class OurScene {
 public:
  // Follows BeginScene's order, with an in-memory window surface in place of the client DC: images
  // are selected before the sprites are bound, and the canvas is reset before anything is drawn.
  OurScene() {
    background_.LoadFromResource(kBackground);
    canvas_.LoadFromResource(kBackground);
    // A COLORREF holds blue, green and red from the high byte down, so 0x00FFFF00 is RGB(0, 255,
    // 255), the frame window's KEY_COLOR.
    sprite1_.LoadSprite(kSprite1, 9, 0x00FFFF00);
    sprite2_.LoadSprite(kSprite2, 9, 0x00FFFF00);
    sprite3_.LoadSprite(kSprite3, 1, 0x00FFFF00);
    surface_ = wevo::gdi::WindowSurface::Create(320, 320);
    window_.Attach(surface_->CreateDC(POINT{0, 0}, RECT{0, 0, 320, 320}));
    back_dc_.CreateCompatibleDC(&window_);
    canvas_dc_.CreateCompatibleDC(&window_);
    old_back_ = ::SelectObject(back_dc_.GetSafeHdc(), background_.m_hObject);
    old_canvas_ = ::SelectObject(canvas_dc_.GetSafeHdc(), canvas_.m_hObject);
    for (CKeySprite* s : {&sprite1_, &sprite2_, &sprite3_}) s->Bind(&canvas_dc_, &back_dc_);
    canvas_dc_.BitBlt(0, 0, background_.m_nWidth, background_.m_nHeight, &back_dc_, 0, 0,
                      SRCCOPY);
    list_.AddSorted(&sprite1_, 0);
    list_.AddSorted(&sprite3_, 1);
    list_.AddSorted(&sprite2_, 2);
    old_palette_ = ::SelectPalette(window_.GetSafeHdc(),
                                   static_cast<HPALETTE>(canvas_.m_palette.m_hObject), FALSE);
    ::RealizePalette(window_.GetSafeHdc());
    // The lattice stands still, so it is placed once here and Place moves the butterflies alone.
    sprite3_.SetPosition(kLatticeAt, kLatticeAt, 0);
    // Frame 0 is drawn before timing starts. The loops begin with frame 1 and so have an earlier
    // frame to erase.
    Place(0);
    list_.DrawAll(&window_);
  }

  // The images and the palette leave the DCs before the members that own them are destroyed, and
  // the window DC is deleted while its surface still exists.
  ~OurScene() {
    ::SelectPalette(window_.GetSafeHdc(), static_cast<HPALETTE>(old_palette_), TRUE);
    list_.RemoveAll();
    ::SelectObject(back_dc_.GetSafeHdc(), old_back_);
    ::SelectObject(canvas_dc_.GetSafeHdc(), old_canvas_);
    back_dc_.DeleteDC();
    canvas_dc_.DeleteDC();
    window_.DeleteDC();
  }

  // n must lie in 0 to kFrames - 1; the index is not checked.
  void Place(int n) {
    const Placement& p = Placements()[static_cast<std::size_t>(n)];
    sprite1_.SetPosition(p.x1, p.y1, p.f1);
    sprite2_.SetPosition(p.x2, p.y2, p.f2);
  }
  // Erase of all: the rectangles the sprites covered in the frame before.
  void EraseAll() {
    for (CKeySprite* s : {&sprite1_, &sprite3_, &sprite2_}) s->Erase();
  }
  // For loops that call EraseAll by itself: call this before Place, while m_rcPos still holds the
  // frame about to be erased.
  void RememberPlaces() {
    for (CKeySprite* s : {&sprite1_, &sprite3_, &sprite2_}) s->m_rcLast = s->m_rcPos;
  }
  // Back to front, the same order as the list's priorities 0, 1 and 2, so that overlaps come out
  // alike.
  void RenderAll() {
    for (CKeySprite* s : {&sprite1_, &sprite3_, &sprite2_}) s->Render();
  }
  void DrawAll() { list_.DrawAll(&window_); }
  const std::uint32_t* window_pixels() const { return surface_->Pixels().pixels; }

 private:
  CDibBitmap background_, canvas_;
  CKeySprite sprite1_, sprite2_, sprite3_;
  CSpriteList list_;
  std::unique_ptr<wevo::gdi::WindowSurface> surface_;
  CDC window_, back_dc_, canvas_dc_;
  HGDIOBJ old_back_ = nullptr, old_canvas_ = nullptr, old_palette_ = nullptr;
};

// Each pass remembers frame n, moves the sprites to n + 1 and then erases the places of n. After
// frame 1999 the sequence starts again at 0.
void OursErase(benchmark::State& state) {
  OurScene scene;
  int n = 0;
  for (auto _ : state) {
    scene.RememberPlaces();
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.EraseAll();
  }
  benchmark::ClobberMemory();
}

// Render alone: nothing is erased between frames, so the sprites are drawn over what earlier
// passes left on the canvas. The path is selected before the scene is built, and a refusal skips
// the benchmark.
void OursRender(benchmark::State& state, Path path) {
  if (!Select(path)) return state.SkipWithError("processor lacks this path");
  OurScene scene;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.RenderAll();
  }
  benchmark::ClobberMemory();
}

void OursDrawAll(benchmark::State& state, Path path) {
  if (!Select(path)) return state.SkipWithError("processor lacks this path");
  OurScene scene;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.DrawAll();
    // Makes a window pixel count as used, so the compiler must keep the drawing that produced it.
    benchmark::DoNotOptimize(scene.window_pixels()[0]);
  }
}

// DrawAll as a scene's frame meets it: 20 ms after the last, with the caches taken by others.
// Between frames (not timed) another 48 MB is read and written, more than the last level
// cache holds; a fixed number of frames, for that takes far longer than the frame.
void OursDrawAllCold(benchmark::State& state, Path path) {
  if (!Select(path)) return state.SkipWithError("processor lacks this path");
  OurScene scene;
  // 48 << 17 is 6,291,456 elements of 8 bytes, which makes 48 MB.
  std::vector<std::uint64_t> other(std::size_t{48} << 17);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint64_t& v : other) v += 1;
    // Forces the increments out to memory here, so that none of that work can be moved into the
    // timed part.
    benchmark::ClobberMemory();
    state.ResumeTiming();
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.DrawAll();
    benchmark::DoNotOptimize(scene.window_pixels()[0]);
  }
}

// ---- The same work with SDL2's surfaces ----------------------------------------------------

class SdlScene {
 public:
  SdlScene() {
    const std::vector<std::uint8_t>& bg = wevo::bench::PackedDib(kBackground);
    palette_ = SDL_AllocPalette(256);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
      // The colour table follows the 40-byte header, four bytes an entry in the order blue, green,
      // red, reserved; entry 2 starts at byte 48. SDL_Color takes red first, hence q[2], q[1],
      // q[0].
      const std::uint8_t* q = bg.data() + 40 + 4 * i;
      colours[i] = SDL_Color{q[2], q[1], q[0], 255};
    }
    SDL_SetPaletteColors(palette_, colours, 0, 256);
    background_ = Make8(kBackground);
    canvas_ = Make8(kBackground);
    sprite1_ = Make8(kSprite1);
    sprite2_ = Make8(kSprite2);
    sprite3_ = Make8(kSprite3);
    // For an 8-bit surface the key is a palette index, not a colour: pixels of value 254 are left
    // out of the blit.
    for (SDL_Surface* s : {sprite1_, sprite2_, sprite3_}) SDL_SetColorKey(s, SDL_TRUE, 254);
    window_ = SDL_CreateRGBSurfaceWithFormat(0, 320, 320, 32, SDL_PIXELFORMAT_XRGB8888);
    // Rendered without DrawAll, because last_ holds no rectangles until Remember has run once and
    // EraseAll would read it.
    Place(0);
    RenderAll();
    Remember();
  }
  ~SdlScene() {
    for (SDL_Surface* s : {background_, canvas_, sprite1_, sprite2_, sprite3_, window_})
      SDL_FreeSurface(s);
    SDL_FreePalette(palette_);
  }

  // The array order is the drawing order, back to front. Frames lie side by side in the strip, so
  // frame 8 is read from x = 400.
  void Place(int n) {
    const Placement& p = Placements()[static_cast<std::size_t>(n)];
    layers_[0] = {sprite1_, SDL_Rect{p.f1 * 50, 0, 50, 50}, SDL_Rect{p.x1, p.y1, 50, 50}};
    layers_[1] = {sprite3_, SDL_Rect{0, 0, 164, 164}, SDL_Rect{kLatticeAt, kLatticeAt, 164, 164}};
    layers_[2] = {sprite2_, SDL_Rect{p.f2 * 50, 0, 50, 50}, SDL_Rect{p.x2, p.y2, 50, 50}};
  }
  void Remember() {
    for (int i = 0; i < 3; ++i) last_[i] = layers_[i].dst;
  }
  void EraseAll() {
    for (SDL_Rect r : last_) {
      // SDL writes the clipped rectangle back into the destination argument, so a copy is passed.
      // RenderAll does the same to keep layers_ intact for Remember.
      SDL_Rect d = r;
      SDL_BlitSurface(background_, &r, canvas_, &d);
    }
  }
  void RenderAll() {
    for (Layer& l : layers_) {
      SDL_Rect d = l.dst;
      SDL_BlitSurface(l.sprite, &l.src, canvas_, &d);
    }
  }
  // All erasing comes before any rendering; otherwise erasing one sprite would wipe out part of
  // another already drawn there. Remember comes after EraseAll, which still needs the previous
  // places.
  void DrawAll() {
    EraseAll();
    RenderAll();
    Remember();
    SDL_BlitSurface(canvas_, nullptr, window_, nullptr);
  }
  const void* window_pixels() const { return window_->pixels; }

 private:
  // An 8-bit surface holding a picture's pixels top-down, with the shared palette.
  SDL_Surface* Make8(unsigned id) {
    // Width and height are at bytes 4 and 8 of the header. The row loop takes the height as
    // positive, which bottom-up rows imply.
    const std::vector<std::uint8_t>& dib = wevo::bench::PackedDib(id);
    std::int32_t w, h;
    std::memcpy(&w, dib.data() + 4, 4);
    std::memcpy(&h, dib.data() + 8, 4);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_SetSurfacePalette(s, palette_);
    // DIB rows are padded to a multiple of four bytes: a 450-pixel strip has a stride of 452,
    // while 164 and 320 stay as they are.
    const int stride = (w + 3) / 4 * 4;
    // 1024 is 256 colour entries of four bytes.
    const std::uint8_t* rows = dib.data() + 40 + 1024;
    // Turns the picture over: with h = 50, surface row 0 comes from stored row 49. The surface has
    // its own pitch, so rows are copied one at a time.
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch,
                  rows + (h - 1 - y) * stride, static_cast<std::size_t>(w));
    return s;
  }

  struct Layer {
    SDL_Surface* sprite;
    SDL_Rect src;
    SDL_Rect dst;
  };
  SDL_Palette* palette_ = nullptr;
  SDL_Surface *background_, *canvas_, *sprite1_, *sprite2_, *sprite3_, *window_;
  Layer layers_[3];
  SDL_Rect last_[3];
};

void SdlErase(benchmark::State& state) {
  SdlScene scene;
  int n = 0;
  for (auto _ : state) {
    scene.Remember();
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.EraseAll();
  }
}

void SdlRender(benchmark::State& state) {
  SdlScene scene;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.RenderAll();
  }
}

// Steps through the same frames as OursDrawAll, with the same work inside the timed loop, so the
// two times can be divided.
void SdlDrawAll(benchmark::State& state) {
  SdlScene scene;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    scene.Place(n);
    scene.DrawAll();
    benchmark::DoNotOptimize(static_cast<const std::uint8_t*>(scene.window_pixels())[0]);
  }
}

// ---- The memory bound --------------------------------------------------------------------

// The bytes a frame must move at the least: the erased and the rendered blocks copied row
// by row with memcpy, and 320 × 320 32-bit pixels stored once.
struct Buffers {
  std::vector<std::uint8_t> background = std::vector<std::uint8_t>(320 * 320, 1);
  std::vector<std::uint8_t> canvas = std::vector<std::uint8_t>(320 * 320, 2);
  // 452 is the padded stride of a 450-pixel strip. One strip serves both butterflies.
  std::vector<std::uint8_t> strip = std::vector<std::uint8_t>(452 * 50, 3);
  std::vector<std::uint8_t> lattice = std::vector<std::uint8_t>(164 * 164, 4);
  std::vector<std::uint32_t> window = std::vector<std::uint32_t>(320 * 320);
};

void CopyBlock(std::uint8_t* dst, int dst_stride, const std::uint8_t* src, int src_stride,
               int w, int h) {
  for (int y = 0; y < h; ++y)
    std::memcpy(dst + y * dst_stride, src + y * src_stride, static_cast<std::size_t>(w));
}

// Erases at the previous frame's places, then copies the sprites in at the current ones. Each half
// moves 2 × 2,500 + 26,896 = 31,896 bytes, 63,792 together.
void SpriteBytes(Buffers& b, int n) {
  // Adding kFrames - 1 instead of subtracting 1 keeps the index from going negative: n = 0 gives
  // 1999.
  const Placement& last = Placements()[static_cast<std::size_t>((n + kFrames - 1) % kFrames)];
  const Placement& p = Placements()[static_cast<std::size_t>(n)];
  std::uint8_t* c = b.canvas.data();
  const std::uint8_t* bg = b.background.data();
  CopyBlock(c + last.y1 * 320 + last.x1, 320, bg + last.y1 * 320 + last.x1, 320, 50, 50);
  CopyBlock(c + 92 * 320 + 92, 320, bg + 92 * 320 + 92, 320, 164, 164);
  CopyBlock(c + last.y2 * 320 + last.x2, 320, bg + last.y2 * 320 + last.x2, 320, 50, 50);
  CopyBlock(c + p.y1 * 320 + p.x1, 320, b.strip.data() + p.f1 * 50, 452, 50, 50);
  CopyBlock(c + 92 * 320 + 92, 320, b.lattice.data(), 164, 164, 164);
  CopyBlock(c + p.y2 * 320 + p.x2, 320, b.strip.data() + p.f2 * 50, 452, 50, 50);
}

// The C library's memset is the fastest plain store pass the machine has.
void StoreWindow(Buffers& b, std::uint32_t v) {
  // memset repeats a single byte, so only the low eight bits of v matter. The pass stores 320 ×
  // 320 × 4 = 409,600 bytes.
  std::memset(b.window.data(), static_cast<int>(v & 0xFF), b.window.size() * sizeof(std::uint32_t));
}

void MemorySpriteBytes(benchmark::State& state) {
  Buffers b;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    SpriteBytes(b, n);
    benchmark::ClobberMemory();
  }
}

void MemoryStoreWindow(benchmark::State& state) {
  Buffers b;
  std::uint32_t v = 0;
  for (auto _ : state) {
    StoreWindow(b, ++v);
    benchmark::ClobberMemory();
  }
}

// Both parts in one loop; this is the figure that the report divides by.
void MemoryBound(benchmark::State& state) {
  Buffers b;
  int n = 0;
  for (auto _ : state) {
    n = (n + 1) % kFrames;
    SpriteBytes(b, n);
    StoreWindow(b, static_cast<std::uint32_t>(n));
    benchmark::ClobberMemory();
  }
}

// ---- Report ------------------------------------------------------------------------------

// The console table, and the fastest repetition of each benchmark kept for the ratios. The
// ratios use processor time, which other processes on a shared machine disturb far less than
// elapsed time.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Keeps the measured repetitions and passes over aggregates such as mean and median, and
      // benchmarks that were skipped with an error.
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      std::string name = r.benchmark_name();
      // Cuts a repetition suffix, so that "ours/drawall/avx2/repeats:5" is stored under the name
      // main looks up.
      if (auto cut = name.find("/repeats:"); cut != std::string::npos) name.resize(cut);
      const double t = r.GetAdjustedCPUTime();
      auto [it, fresh] = best_.try_emplace(name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
  }
  // NaN for a benchmark that did not run, for example one left out by a filter. It compares false
  // with everything, so the search for the best path passes it over, and a ratio with it prints as
  // nan.
  double Best(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
  }
  const std::map<std::string, double>& best() const { return best_; }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the benchmarks run, since both scenes take their pictures from the resource
  // table that this fills.
  const std::string pictures = wevo::bench::LoadPictures(WEVO_RES_DIR);
  // No subsystem is started: the SDL scene draws between surfaces in memory and needs no display.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("pictures", pictures);

  // Also sets the unit that GetAdjustedCPUTime reports in, which the table at the end states as
  // microseconds.
  auto unit = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
  unit(benchmark::RegisterBenchmark("ours/erase_all", OursErase));
  for (const Path& p : kPaths) {
    unit(benchmark::RegisterBenchmark((std::string("ours/render_all/") + p.name).c_str(),
                                      OursRender, p));
    // The report looks up "ours/drawall/" followed by the path's name, so a change here must be
    // made there too.
    unit(benchmark::RegisterBenchmark((std::string("ours/drawall/") + p.name).c_str(),
                                      OursDrawAll, p));
    unit(benchmark::RegisterBenchmark((std::string("ours/drawall_cold/") + p.name).c_str(),
                                      OursDrawAllCold, p)
             ->Iterations(100));
  }
  unit(benchmark::RegisterBenchmark("sdl2/erase_all", SdlErase));
  unit(benchmark::RegisterBenchmark("sdl2/render_all", SdlRender));
  unit(benchmark::RegisterBenchmark("sdl2/drawall", SdlDrawAll));
  unit(benchmark::RegisterBenchmark("memory/memcpy_sprite_bytes", MemorySpriteBytes));
  unit(benchmark::RegisterBenchmark("memory/store_320x320x32", MemoryStoreWindow));
  unit(benchmark::RegisterBenchmark("memory/bound", MemoryBound));

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  SDL_Quit();

  // The fastest path's DrawAll, each benchmark at its fastest repetition.
  std::string best_path;
  // Any measured time is below infinity, so the first path that ran is taken and later ones
  // replace it only when faster.
  double best = std::numeric_limits<double>::infinity();
  std::printf("\nfastest repetition of each, processor microseconds per frame:\n");
  for (const auto& [name, t] : reporter.best()) std::printf("  %-30s %9.3f\n", name.c_str(), t);
  for (const Path& p : kPaths) {
    const double t = reporter.Best(std::string("ours/drawall/") + p.name);
    if (t < best) {
      best = t;
      best_path = p.name;
    }
  }
  const double sdl = reporter.Best("sdl2/drawall");
  const double memory = reporter.Best("memory/bound");
  std::printf("best path: %s (pictures: %s)\n", best_path.c_str(), pictures.c_str());
  // Below 1 means less processor time than the divisor: 20 against SDL's 40 microseconds prints
  // 0.500.
  std::printf("drawall_vs_sdl=%.3f drawall_vs_memory=%.3f\n", best / sdl, best / memory);
  return 0;
}
