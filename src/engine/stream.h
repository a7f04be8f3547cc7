#pragma once

#include <cstddef>
#include <mutex>

#include "engine/frame.h"
#include "engine/frame_queue.h"

namespace pavilion::engine {

// A thread-safe, unbounded first-in first-out queue of frames (its ring grows
// while needed and is then reused). It is created
// and owned (through a shared pointer) by the reader of an input pin; writers
// refer to it weakly.
class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // Appends a frame, taking ownership. A null frame is ignored.
  void push(FramePtr frame);
  // Moves the oldest frame into `into` (destroying what it held) and removes
  // it from the queue; does nothing when the queue is empty.
  void pop(FramePtr& into);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  FrameQueue frames_;
};

}  // namespace pavilion::engine
