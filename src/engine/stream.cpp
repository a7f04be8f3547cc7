#include "engine/stream.h"

namespace pavilion::engine {

void Stream::push(FramePtr frame) {
  if (!frame) return;
  std::lock_guard lock(mutex_);
  frames_.push(std::move(frame));
}

void Stream::pop(FramePtr& into) {
  FramePtr oldest;
  {
    std::lock_guard lock(mutex_);
    if (frames_.empty()) return;
    oldest = frames_.pop();
  }
  // The previous frame is destroyed outside the lock.
  into = std::move(oldest);
}

std::size_t Stream::size() const {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

}  // namespace pavilion::engine
