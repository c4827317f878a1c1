#include "sdl/wait.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "display/backend.h"

namespace wevo::display::sdl {
namespace {

// SDL does some of its work on a timer inside its pump (focus changes that it holds back a
// moment, for one): with a quiet connection the pump still runs at a look this long after
// the last, and a wait longer than this wakes for it.
constexpr std::uint64_t kPumpIntervalMs = 50;

// On X11 that timed work follows input: SDL holds a focus change back 200 ms (only after a
// change of display mode, which Wevo never makes), and an input method answers the keys it
// was given. Once the connection has been quiet this long there is none left, and the pump
// runs only for input: an idle window sleeps until something happens instead of waking 20
// times a second. (Wayland's keys repeat on the pump's timer, with no input while a key is
// held: there the pump keeps its interval.)
constexpr std::uint64_t kX11TimedWorkMs = 300;

// Where millisecond `ms` of Milliseconds() begins.
Deadline TickStart(std::uint64_t ms) { return Deadline(std::chrono::milliseconds(ms)); }

}  // namespace

std::uint64_t Milliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::optional<SDL_Event> Waiter::Next(std::uint64_t end) {
  return connection_.Valid() ? NextOnConnection(end) : NextThroughSdl(end);
}

// Waits on the connection and pumps SDL's events only when the connection has input (or the
// pump is due). Once a look at the connection has found nothing, and nothing has been sent on
// it since, the socket alone can bring input: while the connection stays quiet a check costs
// nothing and a wait is one poll, which ends as the tick it waits for begins.
std::optional<SDL_Event> Waiter::NextOnConnection(std::uint64_t end) {
  const bool forever = end == kNoEnd;
  for (;;) {
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return e;
    const std::uint64_t now = Milliseconds();
    const bool timed_work =
        connection_.kind != Connection::Kind::kX11 || now < last_input_ + kX11TimedWorkMs;
    const std::uint64_t pump_due = timed_work ? last_pump_ + kPumpIntervalMs : kNoEnd;
    if (now >= pump_due) {
      Pump();
      continue;
    }
    if (!quiet_) {
      const Input taken = TakeInput(connection_);
      if (taken == Input::kGone) Lost();
      if (taken == Input::kSome) {
        PumpInput();
        continue;
      }
    }
    quiet_ = true;
    if (!forever && now >= end) return std::nullopt;
    // A wait no longer than the pump's interval is not cut short for it: a pump that falls
    // due meanwhile runs at the next look, an interval late at most. A longer wait (or one
    // without end) wakes for the pump when it falls due.
    const bool long_wait = forever || end - now > kPumpIntervalMs;
    const std::uint64_t until = long_wait ? std::min(pump_due, end) : end;
    switch (PollInput(connection_, until == kNoEnd ? kNoDeadline : TickStart(until))) {
      case Input::kNone: break;
      case Input::kSome: PumpInput(); break;
      case Input::kGone: Lost();
    }
  }
}

// Any other window system (or a build without its client library): SDL's own wait. It counts
// whole milliseconds from wherever in one it starts, and may end just before the end: then it
// waits again for the rest.
std::optional<SDL_Event> Waiter::NextThroughSdl(std::uint64_t end) {
  SDL_Event e;
  if (end == kNoEnd) {
    if (SDL_WaitEvent(&e) != 0) return e;
    return std::nullopt;  // SDL failed; do not spin on it
  }
  for (;;) {
    const std::uint64_t now = Milliseconds();
    const std::uint64_t left = now >= end ? 0 : end - now;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::uint64_t>(left, INT_MAX))) != 0) {
      return e;
    }
    if (Milliseconds() >= end) return std::nullopt;
  }
}

void Waiter::Pump() {
  SDL_PumpEvents();
  last_pump_ = Milliseconds();
  quiet_ = false;
}

void Waiter::PumpInput() {
  Pump();
  last_input_ = last_pump_;
}

// The one place where the wait learns that the window system's connection is gone. Nothing
// more will come on it, and a poll of a hung-up socket returns at once: the process ends.
void Waiter::Lost() { ConnectionLost(LostReason(connection_)); }

}  // namespace wevo::display::sdl
