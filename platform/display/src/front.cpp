// The front: every check and clip of the display, once, before its backend hears of a call.
#include "display/display.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/backend.h"
#include "pixels.h"
#include "table.h"

namespace wevo::display {
namespace {

// Both ends are inclusive: 1 and kMaxWindowSize pass. NewWindow and Resize ask this first, so the
// backend never gets a size outside that range from them.
bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxWindowSize && height <= kMaxWindowSize;
}

}  // namespace

Front::Front(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
Front::~Front() = default;

std::string_view Front::Name() const { return backend_->Name(); }

// The pointer leads into windows_ itself, so it must not be used after DestroyWindow has erased
// the entry.
Front::Window* Front::Find(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowId Front::NewWindow(std::string_view title, int width, int height) {
  if (!ValidSize(width, height)) return kNoWindow;
  // The id is used up even if the backend then refuses the window; the entry is made only on
  // success, so a refusal leaves nothing to undo.
  const WindowId id = next_id_++;
  if (!backend_->NewWindow(id, title, width, height)) return kNoWindow;
  windows_[id] = {width, height, false, {}};
  return id;
}

bool Front::DestroyWindow(WindowId window) {
  // Erasing first also tells whether the id was known: a second destroy returns false without
  // reaching the backend. Events still queued for the window are dropped by Next.
  if (windows_.erase(window) == 0) return false;
  backend_->DestroyWindow(window);
  return true;
}

bool Front::Show(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr || !backend_->Show(window)) return false;
  w->visible = true;
  return true;
}

std::string_view Front::Refusal() const { return backend_->Refusal(); }

bool Front::Hide(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  backend_->Hide(window);
  w->visible = false;
  return true;
}

bool Front::Resize(WindowId window, int width, int height) {
  Window* w = Find(window);
  if (w == nullptr || !ValidSize(width, height)) return false;
  w->width = width;
  w->height = height;
  backend_->Resize(window, width, height);
  // A hidden window gets no expose here. The area stays kWholeContent until Next cuts it to the
  // size at delivery: after resizes to 300 × 200 and then 200 × 100, both exposes carry the 200 ×
  // 100 size.
  if (w->visible) {
    Event e;
    e.type = EventType::kExpose;
    e.window = window;
    e.time = Ticks();
    e.area = kWholeContent;
    queued_.push_back(std::move(e));
  }
  return true;
}

bool Front::SetIcon(WindowId window, std::span<const IconImage> images) {
  if (Find(window) == nullptr || !ValidIconImages(images)) return false;
  return backend_->SetIcon(window, images);
}

bool Front::DescribeMenu(WindowId window, const MenuDescription& menu) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  MenuDescription m = menu;
  const auto within = [](int i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; };
  // The order of these repairs matters, as each relies on the one before. With selected 5 and a
  // bar of 3, selected becomes -1 and the menu closed, which empties the items, which in turn puts
  // any highlighted out of range.
  if (!within(m.selected, m.bar.size())) {
    m.selected = -1;
    m.open = false;
  }
  if (!m.open) m.items.clear();
  if (!within(m.highlighted, m.items.size()) ||
      m.items[static_cast<std::size_t>(m.highlighted)].separator) {
    m.highlighted = -1;
  }
  if (m.selected >= 0) m.chosen.clear();
  // Compared after the repairs, so descriptions that differ only in dropped parts do not reach the
  // backend again.
  if (m == w->menu) return true;
  w->menu = std::move(m);
  backend_->DescribeMenu(window, w->menu);
  return true;
}

bool Front::Present(WindowId window, const PixelView& surface, const Rect& area,
                    std::span<const Rect> damage) {
  const Window* w = Find(window);
  if (w == nullptr || !surface.Valid()) return false;
  const Rect shown = Intersect(Intersect(area, {0, 0, surface.width, surface.height}),
                               {0, 0, w->width, w->height});
  // Nothing to show counts as success, and the backend is not called.
  if (shown.Empty()) return true;
  // The first element starts as the whole shown area. With more than kMaxDamage rectangles that
  // one stands for them all, since ClipDamage writes to this array without a bounds check;
  // otherwise ClipDamage overwrites it.
  std::array<Rect, kMaxDamage> clipped{shown};
  return backend_->Present(window, surface, shown,
                           damage.size() > kMaxDamage ? std::span<const Rect>(clipped.data(), 1)
                                                      : ClipDamage(damage, shown, clipped));
}

// Events made by the front go before the backend's. `end` is an absolute time, so going round
// again after a dropped event does not lengthen the wait.
std::optional<Event> Front::Next(std::uint64_t end) {
  for (;;) {
    std::optional<Event> e;
    if (!queued_.empty()) {
      e = std::move(queued_.front());
      queued_.pop_front();
    } else {
      e = backend_->Wait(end);
      if (!e) return std::nullopt;
    }
    const Window* w = Find(e->window);
    if (w == nullptr) continue;  // its window has gone
    if (e->type == EventType::kExpose) {
      e->area = Intersect(e->area, {0, 0, w->width, w->height});
      if (e->area.Empty()) continue;
    }
    return e;
  }
}

std::optional<Event> Front::WaitEvent(std::uint32_t timeout_ms) {
  if (timeout_ms == kWaitForever) return Next(kNoEnd);
  return Next(backend_->Milliseconds() + timeout_ms);
}

std::optional<Event> Front::WaitEventUntil(std::uint32_t tick) {
  // The millisecond whose low 32 bits are `tick`, from now on; now for one already gone.
  const std::uint64_t now = backend_->Milliseconds();
  // Unsigned subtraction carries across the wrap: from 0xFFFFFFF0 to tick 0x10 leaves 32 ms. A
  // tick 5 ms ago gives 0xFFFFFFFB, in the upper half, and so counts as gone.
  const std::uint32_t left = tick - static_cast<std::uint32_t>(now);
  return Next(now + (left >= 0x80000000u ? 0 : left));
}

namespace {

std::string& ProgramName() {
  static std::string name;
  return name;
}

}  // namespace

void SetProgramName(std::string_view program) { ProgramName() = program; }

void ConnectionLost(std::string_view reason) {
  const std::string& program = ProgramName();
  // The precision bounds the read, as a string_view need not end in a null.
  std::fprintf(stderr, "%s%slost the connection to the display (%.*s)\n", program.c_str(),
               program.empty() ? "" : ": ", static_cast<int>(reason.size()), reason.data());
  // Unwinding would run the program's loops and destructors against a connection that is
  // gone (and on X11 the loss is found inside Xlib, which must not get control back): the
  // process ends here, with what it wrote flushed.
  std::fflush(nullptr);
  std::_Exit(1);
}

std::uint32_t Front::Ticks() { return static_cast<std::uint32_t>(backend_->Milliseconds()); }

}  // namespace wevo::display
