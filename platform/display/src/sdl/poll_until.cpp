/*
 * Sleeps on one descriptor through ppoll on the systems named below and through poll, in whole
 * milliseconds, elsewhere. Without poll.h it answers kNone at once, so kNone does not prove that
 * the deadline has come.
 */
#include "sdl/poll_until.h"

#include <algorithm>
#include <cerrno>

#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <poll.h>
#include <time.h>
#define WEVO_PPOLL 1
#elif __has_include(<poll.h>)
#include <poll.h>
#include <climits>
#define WEVO_POLL 1
#endif

namespace wevo::display::sdl {

#if defined(WEVO_PPOLL) || defined(WEVO_POLL)

Input PollUntil(int fd, Deadline deadline) {
  using namespace std::chrono;
  if (fd < 0) return Input::kNone;  // poll would skip it and wait out the whole time
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    // Each turn after a signal measures the time left anew, so repeated signals do not lengthen
    // the wait.
    int ready = 0;
    if (deadline == kNoDeadline) {
      ready = poll(&p, 1, -1);
    } else {
      const Deadline now = steady_clock::now();
      const nanoseconds left = deadline > now ? duration_cast<nanoseconds>(deadline - now)
                                              : nanoseconds::zero();
#if defined(WEVO_PPOLL)
      // The timespec takes seconds and nanoseconds apart: 1.25 s left becomes 1 and 250000000.
      const seconds whole = duration_cast<seconds>(left);
      const timespec timeout{static_cast<time_t>(whole.count()),
                             static_cast<long>((left - whole).count())};
      ready = ppoll(&p, 1, &timeout, nullptr);
#else
      // Whole milliseconds only: round up, so that the wait never ends before the deadline.
      const auto ms = duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1));
      // With 2.1 ms left `ms` is 3; exactly 2 ms stays 2.
      ready = poll(&p, 1, static_cast<int>(std::min<long long>(ms.count(), INT_MAX)));
#endif
    }
    // A hang-up outranks input: POLLIN together with POLLHUP gives kGone.
    if (ready > 0) return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? Input::kGone
                                                                            : Input::kSome;
    if (ready == 0 || errno != EINTR) return Input::kNone;
  }
}

#else

Input PollUntil(int, Deadline) { return Input::kNone; }

#endif

}  // namespace wevo::display::sdl
