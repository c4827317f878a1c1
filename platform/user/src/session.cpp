// The session: the display the windowing layer runs on, and its native windows and input.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "display/display.h"
#include "kernel/trace.h"
#include "state.h"

namespace wevo::user {

void StopWindows();
void ReleaseAllDCs();
void DestroyAllIcons();
void ForgetHelpRequests();
void UnregisterAllClasses();

// Takes over a session, ending a running one first. `display` must not be null: Started() judges
// by it, and the tick source calls through it.
void Start(std::shared_ptr<display::Front> display) {
  if (Started()) Stop();
  Session& s = session();
  s.display = std::move(display);
  s.pacer = IdlePacer();
  display::Front* d = s.display.get();
  // The source holds a plain pointer, while the session's shared pointer keeps the display alive.
  // Each read through it is reported to the pacer; Now() asks the display directly and is not.
  kernel::SetTickSource([d] {
    const DWORD ticks = static_cast<DWORD>(d->Ticks());
    session().pacer.TickRead(ticks);
    return ticks;
  });
}

void Stop() {
  Session& s = session();
  StopWindows();
  ReleaseAllDCs();
  DestroyAllIcons();
  UnregisterAllClasses();
  ForgetHelpRequests();
  s.creation_hook = nullptr;
  s.windows_created = 0;
  // Must come before the display is let go, since the tick source still points to it.
  kernel::SetTickSource(nullptr);
  s.display.reset();
}

bool Started() { return session().display != nullptr; }

// Fixed, whatever the size of the real display.
SIZE ScreenSize() { return {1024, 768}; }

namespace native {
namespace {

display::Front* D() { return session().display.get(); }

}  // namespace

// Returns 0 on failure. `error` is set only when the display refuses, not when there is no
// display.
NativeId CreateNativeWindow(int width, int height, const std::string& title, std::string* error) {
  if (D() == nullptr) return 0;
  TRACE_SPAN("native_create");
  NativeId id = D()->NewWindow(title, width, height);
  if (id == 0 && error != nullptr) *error = "the display refused a window";
  return id;
}

void DestroyNativeWindow(NativeId id) {
  if (D() != nullptr) D()->DestroyWindow(id);
}

void ShowNativeWindow(NativeId id, bool show) {
  if (D() == nullptr) return;
  TRACE_SPAN("native_show");
  if (show) {
    // A window system may refuse the window only now (SDL's is made at its first show): the
    // program cannot go on without it.
    if (!D()->Show(id)) {
      std::string_view why = D()->Refusal();
      if (why.empty()) why = "cannot open a window: the window system refused it";
      // The length is passed because a string_view need not end in a null character.
      std::fprintf(stderr, "Wevo: %.*s\n", static_cast<int>(why.size()), why.data());
      ::PostQuitMessage(1);
    }
  } else {
    D()->Hide(id);
  }
}

void ResizeNativeWindow(NativeId id, int width, int height) {
  TRACE_SPAN("native_resize");
  if (D() != nullptr) D()->Resize(id, width, height);
}

void SetNativeIcon(NativeId id, const std::vector<IconImage>& images) {
  if (D() == nullptr || images.empty()) return;
  TRACE_SPAN("native_icon");
  // The views point into the pixels of `images` without copying them, so `images` must stay
  // unchanged until SetIcon returns.
  std::vector<display::IconImage> views;
  for (const auto& image : images) {
    views.push_back({image.width, image.height, std::span<const std::uint32_t>(image.argb)});
  }
  D()->SetIcon(id, views);
}

void DescribeNativeMenu(NativeId id, const display::MenuDescription& menu) {
  if (D() != nullptr) D()->DescribeMenu(id, menu);
}

std::optional<display::Event> PollInput() {
  // A zero wait takes what is due without counting as a busy-wait step.
  if (D() == nullptr) return std::nullopt;
  return D()->WaitEvent(0);
}

std::optional<display::Event> WaitInput(int timeout_ms) {
  if (D() == nullptr) return std::nullopt;
  // Any negative timeout means no limit, as in GetMessage's call with -1.
  auto timeout = timeout_ms < 0 ? display::kWaitForever : static_cast<std::uint32_t>(timeout_ms);
  if (kernel::TraceOn()) {
    kernel::TraceWaiting(timeout == display::kWaitForever ? kernel::kTraceForever : timeout);
  }
  return D()->WaitEvent(timeout);
}

std::optional<display::Event> WaitInputUntil(DWORD tick) {
  if (D() == nullptr) return std::nullopt;
  if (kernel::TraceOn()) {
    // The signed difference holds across the tick counter's wrap: tick 5 seen from 0xFFFFFFFB
    // leaves 10, while tick 100 seen from 103 gives -3, traced as no wait.
    const auto left = static_cast<std::int32_t>(tick - D()->Ticks());
    kernel::TraceWaiting(left > 0 ? static_cast<std::uint32_t>(left) : 0);
  }
  return D()->WaitEventUntil(static_cast<std::uint32_t>(tick));
}

// Without a display the kernel's tick count stands in, so message times can be had outside a
// session too.
DWORD Now() { return D() != nullptr ? D()->Ticks() : GetTickCount(); }

}  // namespace native
}  // namespace wevo::user
