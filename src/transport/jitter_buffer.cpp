/*
 * Weighs running totals of milliseconds to decide each step.
 */
#include "transport/jitter_buffer.h"

#include <algorithm>

namespace pavilion::transport {

JitterBuffer::Step JitterBuffer::advance(double stepMs) {
  const double received = receivedMs_.load();
  if (!started_) {
    started_ = received - playedMs_ > depthMs_;
    if (!started_) return Step::Buffering;
  }
  if (requestedMs_ - playedMs_ > starvationMs_) return Step::Starved;
  // With 4 ms unplayed, a 10 ms step plays 4; the 6 ms gap to requestedMs_ lasts until reset.
  playedMs_ += std::min(stepMs, std::max(received - playedMs_, 0.0));
  requestedMs_ += stepMs;
  return Step::Playing;
}

void JitterBuffer::reset() {
  receivedMs_.store(0.0);
  started_ = false;
  playedMs_ = 0.0;
  requestedMs_ = 0.0;
}

}  // namespace pavilion::transport
