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
}

void IdlePacer::Presented() {
  if (!previous_empty_) return;  // a repaint inside a frame, or no frame at all
  if (in_frame_ && have_round_read_) {
    // Stopping at the very reading where the sleep ended: the limit may be shorter than
    // learned, and the sleep may have hidden how much. The next frame measures it afresh.
    relearn_ = slept_this_frame_ && round_read_ == wake_;
    // Unsigned, so that a frame across the tick count's wrap measures right.
    lengths_[next_] = round_read_ - frame_start_;
    lateness_[next_] = late_;
    next_ = (next_ + 1) % kHistory;
    count_ = std::min(count_ + 1, kHistory);
  } else {
    relearn_ = false;
  }
  in_frame_ = have_read_;
  frame_start_ = last_read_;
  have_round_read_ = false;
  slept_this_frame_ = false;
  late_ = 0;
}

void IdlePacer::NoteEmpty() {
  previous_empty_ = true;
  awaiting_round_read_ = true;
}

void IdlePacer::EmptyNoWait() { NoteEmpty(); }

std::uint32_t IdlePacer::EmptyWait(std::uint32_t now) {
  NoteEmpty();
  if (!in_frame_ || relearn_ || count_ < kHistory) return 1;
  const std::uint32_t shortest = *std::min_element(lengths_.begin(), lengths_.end());
  const std::uint32_t margin = 1 + *std::max_element(lateness_.begin(), lateness_.end());
  if (shortest <= margin) return 1;
  const std::uint32_t wake = frame_start_ + (shortest - margin);
  // Signed difference: a wake-up already passed (or far behind, across the wrap) is none.
  const auto left = static_cast<std::int32_t>(wake - now);
  if (left <= 1) return 1;
  slept_this_frame_ = true;
  wake_ = wake;
  return static_cast<std::uint32_t>(left);
}

void IdlePacer::Woke(std::uint32_t now) {
  if (!slept_this_frame_) return;
  const auto late = static_cast<std::int32_t>(now - wake_);
  if (late > 0) late_ = std::max(late_, static_cast<std::uint32_t>(late));
}

}  // namespace wevo::user
