#include "user/idle_pacer.h"

#include <algorithm>

namespace wevo::user {

void IdlePacer::TickRead(std::uint32_t ticks) {
  last_read_ = ticks;
  have_read_ = true;
  if (awaiting_round_read_) {
    round_read_ = ticks;
    have_round_read_ = true;
    awaiting_round_read_ = false;
  }
}

void IdlePacer::Found() {
  previous_empty_ = false;
  awaiting_round_read_ = false;
  round_after_sleep_ = false;
}

void IdlePacer::Presented() {
  if (!previous_empty_) return;  // a repaint inside a frame, or no frame at all
  relearn_ = false;
  if (in_frame_ && have_round_read_) {
    // Unsigned, so that a frame across the tick count's wrap measures right.
    std::uint32_t length = round_read_ - frame_start_;
    if (count_ == kHistory) {
      // The frame ran with the history full: it may have slept toward `learned`.
      const std::uint32_t learned = *std::min_element(lengths_.begin(), lengths_.end());
      if (length < learned) {
        // A shorter limit. Stopping at the first reading after a sleep, the program may have
        // stopped sooner with rounds: the next frame measures it afresh.
        relearn_ = round_after_sleep_;
        unverified_ = 0;
      } else if (went_on_ - frame_start_ + 1 >= learned) {
        unverified_ = 0;  // it went on a tick before the learned end: the limit is no shorter
      } else {
        // Its limit is at most `length`, perhaps shorter than learned. A sleep that woke past
        // the learned end tells no more than that.
        ++unverified_;
        if (round_after_sleep_) length = learned;
      }
    }
    lengths_[next_] = length;
    lateness_[next_] = late_;
    next_ = (next_ + 1) % kHistory;
    count_ = std::min(count_ + 1, kHistory);
  }
  in_frame_ = have_read_;
  frame_start_ = last_read_;
  have_round_read_ = false;
  round_after_sleep_ = false;
  late_ = 0;
  verify_ = unverified_ + 1 >= kVerifyEvery;
}

void IdlePacer::NoteEmpty() {
  previous_empty_ = true;
  awaiting_round_read_ = true;
  round_after_sleep_ = false;
  if (have_read_) went_on_ = last_read_;
}

void IdlePacer::EmptyNoWait() { NoteEmpty(); }

std::uint32_t IdlePacer::EmptyWait(std::uint32_t now) {
  NoteEmpty();
  if (!in_frame_ || relearn_ || count_ < kHistory) return 1;
  const std::uint32_t shortest = *std::min_element(lengths_.begin(), lengths_.end());
  const std::uint32_t margin =
      (verify_ ? 1 : 0) + *std::max_element(lateness_.begin(), lateness_.end());
  if (shortest <= margin) return 1;
  const std::uint32_t wake = frame_start_ + (shortest - margin);
  // Signed difference: a wake-up already passed (or far behind, across the wrap) is none.
  const auto left = static_cast<std::int32_t>(wake - now);
  if (left <= 1) return 1;
  round_after_sleep_ = true;
  wake_ = wake;
  return static_cast<std::uint32_t>(left);
}

void IdlePacer::Woke(std::uint32_t now) {
  if (!round_after_sleep_) return;
  const auto late = static_cast<std::int32_t>(now - wake_);
  if (late > 0) late_ = std::max(late_, static_cast<std::uint32_t>(late));
}

}  // namespace wevo::user
