// frame_anchor: the least SDL2 program that animates as a scene does: a window with a software
// surface of Wevo's outer content size, and 50 times a second a 64 x 64 square that moves by a
// few pixels, presented as the two rectangles it left and entered, with one sleep per frame to
// the next frame's start. bench/scenes measures its processor use beside Wevo's, so that what a
// frame costs on that machine for SDL, the window system and the kernel's wake-ups alone is
// there to read Wevo's figure against.
//
// It runs until its window is closed or a signal ends it.
#include <SDL.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kWidth = 324;
constexpr int kHeight = 343;
constexpr int kSide = 64;
constexpr long kFrameNs = 20'000'000;

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "frame_anchor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("frame anchor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "frame_anchor: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const Uint32 sky = SDL_MapRGB(surface->format, 0x40, 0x80, 0xC0);
  const Uint32 square = SDL_MapRGB(surface->format, 0xF0, 0xE0, 0x20);
  SDL_FillRect(surface, nullptr, sky);
  SDL_UpdateWindowSurface(window);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  SDL_Rect at{0, 0, kSide, kSide};
  int dx = 3, dy = 2;
  for (long frame = 0;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
    }
    const SDL_Rect left = at;
    if (at.x + dx < 0 || at.x + dx + kSide > kWidth) dx = -dx;
    if (at.y + dy < 0 || at.y + dy + kSide > kHeight) dy = -dy;
    at.x += dx;
    at.y += dy;
    SDL_FillRect(surface, &left, sky);
    SDL_FillRect(surface, &at, square);
    const SDL_Rect parts[] = {left, at};
    SDL_UpdateWindowSurfaceRects(window, parts, 2);

    next.tv_nsec += kFrameNs;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
