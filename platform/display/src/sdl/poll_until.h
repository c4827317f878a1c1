// Waiting for input on a file descriptor until a moment of the steady clock, the clock that
// the display's tick count reads.
#pragma once

#include <chrono>

namespace wevo::display::sdl {

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();  // no limit
inline constexpr Deadline kNoWait{};                      // a look, no wait

// What a look at a connection found.
enum class Input {
  kNone,  // nothing (the deadline came first)
  kSome,  // input to read
  kGone,  // the other end hung up, or the connection failed
};

// Waits until `fd` has input or the steady clock reaches `deadline`. The time left is taken
// from the clock just before the wait, to the nanosecond: a wait for the tick that begins at
// `deadline` ends as that tick begins, not a whole number of milliseconds after a call made
// in the middle of one. A signal does not cut the wait short. kNone at the deadline, and at
// once for a negative descriptor or a poll that fails.
Input PollUntil(int fd, Deadline deadline);

}  // namespace wevo::display::sdl
