// How long PeekMessage may sleep on an empty queue.
//
// A program that paces its frames polls the tick count and the queue until its frame's time is
// up. The pacer learns each frame's length (from its start to the first tick reading after
// its last empty peek) and lets the first empty peeks of a frame sleep to the tick where the
// shortest of the last kHistory frames ended, less a margin of the recent lateness of its
// sleeps; input still wakes a sleeping peek at once, and after a sleep the rounds go on a
// tick at a time, so every tick reading the program acts on is one it would have made without
// the sleep. A frame that ends right where its sleep put it cannot show that the program's
// limit has shrunk, so at most kVerifyEvery - 1 of them in a row pass before one sleeps a tick
// short of the learned end; a program that then stops has a shorter limit, and the next frame
// is measured afresh. A frame starts at a peek that presents what was drawn after an empty
// look; a present that follows a message (a repaint) starts none. Without tick readings
// nothing is learned and every empty peek waits its one millisecond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wevo::user {

class IdlePacer {
 public:
  // Frames of history needed before the pacer lets a peek sleep longer.
  static constexpr std::size_t kHistory = 4;
  // At most this many frames in a row end where a sleep to the learned end put them before one
  // checks that the limit has not shrunk.
  static constexpr std::size_t kVerifyEvery = 8;

  // The tick count that GetTickCount returned.
  void TickRead(std::uint32_t ticks);
  // A look at the queue found a message (PeekMessage or GetMessage).
  void Found();
  // A look at the queue presented what was drawn into a window, before looking for messages.
  void Presented();
  // A look at the queue found it empty at tick `now` and may wait: how many milliseconds it may
  // sleep (at least 1), woken earlier by input. A wait of n ends as tick now + n begins.
  std::uint32_t EmptyWait(std::uint32_t now);
  // A look that found the queue empty and will not wait.
  void EmptyNoWait();
  // A sleep longer than a millisecond that EmptyWait allowed has ended, at tick `now`.
  void Woke(std::uint32_t now);

 private:
  void NoteEmpty();

  std::uint32_t last_read_ = 0;
  bool have_read_ = false;
  bool previous_empty_ = false;  // the queue's last look found it empty
  bool awaiting_round_read_ = false;
  std::uint32_t round_read_ = 0;  // the first reading after the frame's latest empty look
  bool have_round_read_ = false;
  bool round_after_sleep_ = false;  // and that look slept longer than a millisecond
  std::uint32_t went_on_ = 0;       // the latest reading after which the program looked again

  bool in_frame_ = false;
  std::uint32_t frame_start_ = 0;
  bool verify_ = false;         // this frame's sleep stops a tick short of the learned end
  std::uint32_t wake_ = 0;      // where this frame's sleep ended
  bool relearn_ = false;        // the next frame sleeps no longer than a millisecond
  std::uint32_t late_ = 0;      // how far past its end this frame's sleep woke
  std::size_t unverified_ = 0;  // frames in a row that did not show their limit was as learned

  std::array<std::uint32_t, kHistory> lengths_{};  // recent frames: last reading - start
  std::array<std::uint32_t, kHistory> lateness_{};  // and how late their sleeps woke
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace wevo::user
