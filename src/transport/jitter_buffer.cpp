#include "transport/jitter_buffer.h"

#include <algorithm>

namespace pavilion::transport {

JitterBuffer::Step JitterBuffer::advance(double step_ms) {
  const double received = received_ms_.load();
  if (!started_) {
    started_ = received - played_ms_ > depth_ms_;
    if (!started_) return Step::Buffering;
  }
  if (requested_ms_ - played_ms_ > starvation_ms_) return Step::Starved;
  played_ms_ += std::min(step_ms, std::max(received - played_ms_, 0.0));
  requested_ms_ += step_ms;
  return Step::Playing;
}

void JitterBuffer::reset() {
  received_ms_.store(0.0);
  started_ = false;
  played_ms_ = 0.0;
  requested_ms_ = 0.0;
}

}  // namespace pavilion::transport
