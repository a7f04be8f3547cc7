#include "transport/packet_sequencer.h"

#include <algorithm>

namespace pavilion::transport {

PacketSequencer::PacketSequencer(std::int64_t max_gap, int confirmations)
    : max_gap_(std::max<std::int64_t>(max_gap, 0)), confirmations_(std::max(confirmations, 1)) {}

void PacketSequencer::reset() {
  taken_ = false;
  last_index_ = 0;
  last_position_ = 0;
  run_next_ = -1;
  run_length_ = 0;
}

PacketSequencer::Placement PacketSequencer::take(std::int64_t index, std::int64_t lost) {
  Placement placement;
  placement.position = taken_ ? last_position_ + lost + 1 : 0;
  placement.lost = taken_ ? lost : 0;
  taken_ = true;
  last_index_ = index;
  last_position_ = placement.position;
  run_next_ = -1;
  run_length_ = 0;
  return placement;
}

PacketSequencer::Placement PacketSequencer::place(std::uint32_t frame_index) {
  const std::int64_t index = frame_index;
  if (!taken_) return take(index, 0);
  if (index == last_index_) return {.verdict = Verdict::Duplicate};

  if (run_length_ > 0 && index == run_next_) {
    ++run_length_;
    ++run_next_;
    if (run_length_ < confirmations_) return {.verdict = Verdict::Unconfirmed};
    Placement placement = take(index, confirmations_ - 1);
    placement.followed = true;
    return placement;
  }

  const std::int64_t distance = index - last_index_;
  if (distance > 0 && distance - 1 <= max_gap_) return take(index, distance - 1);
  if (distance < 0 && -distance <= max_gap_) return {.verdict = Verdict::Late};

  // Far from the stream: the first of a possible new numbering.
  run_next_ = index + 1;
  run_length_ = 1;
  if (confirmations_ == 1) {
    Placement placement = take(index, 0);
    placement.followed = true;
    return placement;
  }
  return {.verdict = Verdict::Unconfirmed};
}

}  // namespace pavilion::transport
