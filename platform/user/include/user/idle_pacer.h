// How long PeekMessage may sleep on an empty queue.
//
// A program that paces its frames polls: after each frame it reads the tick count, then peeks,
// idles and reads the tick count again until enough time has passed. Every round that finds the
// queue empty and the time not yet up ends as the one before it did, and input wakes a sleeping
// PeekMessage at once; so the rounds between two tick readings whose outcome is already known
// can be slept through. The pacer learns, frame by frame, after how many milliseconds past the
// frame's start reading the program stops polling (the frame's length), and lets the first
// empty peeks of a frame sleep to the tick where the shortest of the last frames ended, less a
// margin. After a sleep the rounds go on a tick at a time.
//
// What a sleep keeps: while the program's limit stays as learned, every reading it acts on is
// one it would have made with rounds of a millisecond. The readings a sleep skips are ones at
// which it would have gone on; the first reading past its limit is the tick where the frame
// ends, as before. A limit that has grown shows at once: the program goes on after the sleep,
// and the rounds measure the frame. A limit that has shrunk does not show when a sleep reaches
// the learned end: the program stops at that reading with either limit. So a frame that ends
// at the first reading after a sleep to the learned end verifies nothing, and after
// kVerifyEvery - 1 such frames in a row the next one sleeps to a tick before the learned end:
// a program that goes on there has the limit it had; one that stops there has a shorter one,
// and the frame after it sleeps no longer than a millisecond, so that it is measured afresh. A
// limit that shrinks is thus found within kVerifyEvery frames (later only while sleeps wake
// late), none of which ends later than the old limit would have, and from the frame after
// them on the frames end at the new limit again. FrameWait's limit never changes: it pays one
// wake-up per frame, and one more every kVerifyEvery-th frame.
//
// The margin is as many milliseconds as a sleep has overslept in the last frames (0 while they
// wake on time at their tick), plus the verifying frame's one: a busy machine wakes a long
// sleep late, and the rounds then take over sooner. A sleep that wakes late ends its frame late
// by as much.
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
