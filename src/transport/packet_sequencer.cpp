#include "transport/packet_sequencer.h"

#include <algorithm>

namespace pavilion::transport {

PacketSequencer::PacketSequencer(std::int64_t maxGap, int confirmations)
    : maxGap_(std::max<std::int64_t>(maxGap, 0)), confirmations_(std::max(confirmations, 1)) {}

void PacketSequencer::reset() {
  taken_ = false;
  lastIndex_ = 0;
  lastPosition_ = 0;
  runNext_ = -1;
  runLength_ = 0;
}

PacketSequencer::Placement PacketSequencer::take(std::int64_t index, std::int64_t lost) {
  Placement placement;
  placement.position = taken_ ? lastPosition_ + lost + 1 : 0;
  placement.lost = taken_ ? lost : 0;
  taken_ = true;
  lastIndex_ = index;
  lastPosition_ = placement.position;
  runNext_ = -1;
  runLength_ = 0;
  return placement;
}

PacketSequencer::Placement PacketSequencer::place(std::uint32_t frameIndex) {
  const std::int64_t index = frameIndex;
  if (!taken_) return take(index, 0);
  if (index == lastIndex_) return {.verdict = Verdict::Duplicate};

  if (runLength_ > 0 && index == runNext_) {
    ++runLength_;
    ++runNext_;
    if (runLength_ < confirmations_) return {.verdict = Verdict::Unconfirmed};
    Placement placement = take(index, confirmations_ - 1);
    placement.followed = true;
    return placement;
  }

  const std::int64_t distance = index - lastIndex_;
  if (distance > 0 && distance - 1 <= maxGap_) return take(index, distance - 1);
  if (distance < 0 && -distance <= maxGap_) return {.verdict = Verdict::Late};

  // Far from the stream: the first of a possible new numbering.
  runNext_ = index + 1;
  runLength_ = 1;
  if (confirmations_ == 1) {
    Placement placement = take(index, 0);
    placement.followed = true;
    return placement;
  }
  return {.verdict = Verdict::Unconfirmed};
}

}  // namespace pavilion::transport
