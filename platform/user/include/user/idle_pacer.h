// How long PeekMessage may sleep on an empty queue.
//
// A program that paces its frames polls: after each frame it reads the tick count, then peeks,
// idles and reads the tick count again until enough time has passed. Every round that finds the
// queue empty and the time not yet up ends as the one before it did, and input wakes a sleeping
// PeekMessage at once; so the rounds between two tick readings whose outcome is already known
// can be slept through. The pacer learns, frame by frame, after how many milliseconds past the
// frame's start reading the program stops polling, and lets the first empty peeks of a frame
// sleep until a margin before the earliest time it stopped in the last frames. From there the
// rounds go on a millisecond at a time, so every reading the program acts on is one it would
// have made: it still sees the first tick past its limit, and with a limit shorter than before
// it stops at the first reading after the sleep, which tells the pacer to learn again.
//
// The margin is one millisecond, plus as many as a sleep has recently overslept: a busy machine
// wakes a long sleep late, and the millisecond rounds then take over sooner.
//
// Frames are told apart by what the queue sees: a frame starts at a peek that presents what was
// drawn when the queue's previous look found it empty (the program drew, then read the tick
// count, then peeked); its start is the last tick count read before it, and it ends at the
// first reading after its last empty peek. A present that follows a message (a repaint) starts
// no frame. Without tick readings (another tick source) nothing is learned and every empty peek
// waits its one millisecond.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wevo::user {

class IdlePacer {
 public:
  // Frames of history needed before the pacer lets a peek sleep longer.
  static constexpr std::size_t kHistory = 4;

  // The tick count that GetTickCount returned.
  void TickRead(std::uint32_t ticks);
  // A look at the queue found a message (PeekMessage or GetMessage).
  void Found();
  // A look at the queue presented what was drawn into a window, before looking for messages.
  void Presented();
  // A look at the queue found it empty at tick `now` and may wait: how many milliseconds it may
  // sleep (at least 1), woken earlier by input.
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

  bool in_frame_ = false;
  std::uint32_t frame_start_ = 0;
  bool slept_this_frame_ = false;
  std::uint32_t wake_ = 0;  // where this frame's sleep ended
  bool relearn_ = false;    // the next frame sleeps no longer than a millisecond
  std::uint32_t late_ = 0;  // how far past its end this frame's sleep woke

  std::array<std::uint32_t, kHistory> lengths_{};  // recent frames: last reading - start
  std::array<std::uint32_t, kHistory> lateness_{};  // and how late their sleeps woke
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace wevo::user
