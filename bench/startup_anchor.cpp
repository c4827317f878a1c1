// startup_anchor: the least SDL2 program that shows a window with a software surface of Wevo's
// outer content size (324 x 343) and presents it once. bench/scenes starts it beside Wevo, on
// the same display and alternately, so that Wevo's start-up is read against what SDL and the
// window system cost on that machine at that moment.
//
// With WEVO_TRACE naming a file it appends "present <start_ns> <duration_ns>" there (the
// monotonic clock, as Wevo's trace), once the present has returned. Then it waits for its
// window to be closed, or for a signal.
#include <SDL.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kWidth = 324;
constexpr int kHeight = 343;

std::uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

int main(int, char**) {
  // A software window surface, as Wevo asks for.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "startup_anchor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("anchor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
  if (window == nullptr) {
    std::fprintf(stderr, "startup_anchor: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const std::uint64_t start = NowNs();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr ||
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x40, 0x80, 0xC0)) != 0 ||
      SDL_UpdateWindowSurface(window) != 0) {
    std::fprintf(stderr, "startup_anchor: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  const std::uint64_t end = NowNs();
  if (const char* path = std::getenv("WEVO_TRACE"); path != nullptr && *path != '\0') {
    // Without its line the start-up goes unmeasured: say so, rather than wait to be closed.
    std::FILE* trace = std::fopen(path, "a");
    const bool written =
        trace != nullptr &&
        std::fprintf(trace, "present %" PRIu64 " %" PRIu64 "\n", start, end - start) > 0;
    if ((trace != nullptr && std::fclose(trace) != 0) || !written) {
      std::fprintf(stderr, "startup_anchor: cannot write %s: %s\n", path, std::strerror(errno));
      SDL_DestroyWindow(window);
      SDL_Quit();
      return 1;
    }
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
