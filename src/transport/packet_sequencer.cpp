/*
 * Maps frame indexes to timeline positions by their signed distance from the last packet taken.
 * place sends near indexes to take or behind and distant ones to far, which calls take itself once
 * a run is confirmed. take moves the head and marks skipped positions as not arrived; behind reads
 * those marks to tell a refill from a late packet.
 */
#include "transport/packet_sequencer.h"

#include <algorithm>

namespace pavilion::transport {

namespace {

// Clock readings closer than this count as equal.
constexpr double kClockSlackMs = 1e-6;

}  // namespace

// maxGap_ + 1 slots give the head and the maxGap_ positions behind it a slot each, without
// overlap.
PacketSequencer::PacketSequencer(std::int64_t maxGap, int confirmations, double quietMs)
    : maxGap_(std::max<std::int64_t>(maxGap, 0)),
      confirmations_(std::max(confirmations, 1)),
      quietMs_(std::max(quietMs, 0.0)),
      arrived_(static_cast<std::size_t>(maxGap_ + 1), false) {}

// arrived_ may keep old marks: take writes every position from 0 on before behind can read it.
void PacketSequencer::reset() {
  taken_ = false;
  lastIndex_ = 0;
  lastPosition_ = 0;
  lastHeardMs_ = 0.0;
  runNext_ = -1;
  runLength_ = 0;
}

PacketSequencer::Placement PacketSequencer::take(std::int64_t index, std::int64_t lost, double nowMs) {
  Placement placement;
  // After position 4 with 2 lost, the packet gets position 7, and 5 and 6 are marked open to a
  // refill.
  placement.position = taken_ ? lastPosition_ + lost + 1 : 0;
  placement.lost = taken_ ? lost : 0;
  for (std::int64_t k = std::max(placement.lost - maxGap_, std::int64_t{1}); k <= placement.lost; ++k)
    arrived(placement.position - k) = false;
  arrived(placement.position) = true;
  taken_ = true;
  lastIndex_ = index;
  lastPosition_ = placement.position;
  lastHeardMs_ = nowMs;
  runNext_ = -1;
  runLength_ = 0;
  return placement;
}

PacketSequencer::Placement PacketSequencer::behind(std::int64_t distance, double nowMs) {
  const std::int64_t position = lastPosition_ + distance;
  if (position < 0 || arrived(position)) return {.verdict = Verdict::Late};
  arrived(position) = true;
  lastHeardMs_ = nowMs;
  return {.verdict = Verdict::Refill, .position = position};
}

// Far from the stream: part of a possible new numbering, followed once the
// run is long enough and the old stream has stopped.
PacketSequencer::Placement PacketSequencer::far(std::int64_t index, double nowMs) {
  if (runLength_ > 0 && index == runNext_) {
    ++runLength_;
  } else {
    runLength_ = 1;
  }
  runNext_ = index + 1;
  const bool stopped = nowMs - lastHeardMs_ + kClockSlackMs >= quietMs_;
  if (runLength_ < confirmations_ || !stopped) return {.verdict = Verdict::Unconfirmed};
  // With 3 confirmations, indexes 0, 1 and 2 give a run of 3 at index 2, and the two dropped
  // before it count as lost.
  Placement placement = take(index, std::min(runLength_ - 1, maxGap_), nowMs);
  placement.followed = true;
  return placement;
}

PacketSequencer::Placement PacketSequencer::place(std::uint32_t frameIndex, double nowMs) {
  const std::int64_t index = frameIndex;
  if (!taken_) return take(index, 0, nowMs);
  if (index == lastIndex_) return {.verdict = Verdict::Duplicate};
  // Tested before the distance: with the last index at 40 and maxGap_ 30, a run from 0 reaches 10,
  // which would otherwise pass for a packet behind.
  if (runLength_ > 0 && index == runNext_) return far(index, nowMs);

  const std::int64_t distance = index - lastIndex_;
  if (distance > 0 && distance - 1 <= maxGap_) return take(index, distance - 1, nowMs);
  if (distance < 0 && -distance <= maxGap_) return behind(distance, nowMs);
  return far(index, nowMs);
}

}  // namespace pavilion::transport
