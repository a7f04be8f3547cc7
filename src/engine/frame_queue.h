#pragma once

#include <boost/circular_buffer.hpp>
#include <cstddef>

#include "engine/frame.h"

namespace pavilion::engine {

// A first-in first-out queue of frames on a ring that only grows: once it
// has held as many frames as a graph keeps in flight, pushing and popping
// allocate nothing. Not thread-safe (Stream adds the lock).
class FrameQueue {
 public:
  explicit FrameQueue(std::size_t capacity = 16) : ring_(capacity) {}

  void push(FramePtr frame) {
    if (ring_.full()) ring_.set_capacity(ring_.capacity() * 2 + 1);
    ring_.push_back(std::move(frame));
  }
  // Moves the oldest frame out; null when empty.
  FramePtr pop() {
    if (ring_.empty()) return nullptr;
    FramePtr oldest = std::move(ring_.front());
    ring_.pop_front();
    return oldest;
  }
  bool empty() const { return ring_.empty(); }
  std::size_t size() const { return ring_.size(); }
  void clear() { ring_.clear(); }

 private:
  boost::circular_buffer<FramePtr> ring_;
};

}  // namespace pavilion::engine
