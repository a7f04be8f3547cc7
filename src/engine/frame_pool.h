#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/frame.h"

namespace pavilion::engine {

// Frames handed out for reuse. A pin takes its frames from its own pool;
// a frame that is destroyed anywhere (a reader moving on, a stream being
// cleared, a filter dropping one) goes back to the pool it came from, keeping
// the capacity of its values and bytes, so that once the frames in flight
// have been made the engine's steps make no new ones.
//
// Pooled frames are ByteFrames, so one pool serves float and byte pins
// alike; a float pin's frames simply carry no bytes.
//
// Thread-safe: frames are taken on a producer's thread and given back on a
// consumer's. A pool lives as long as its longest-living frame.
class FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  // At most this many idle frames are kept; more are deleted when given back.
  static constexpr std::size_t kMaxIdle = 4096;

  static std::shared_ptr<FramePool> create();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  ~FramePool();

  // An idle frame (or a new one) with no values, no bytes, not dropped.
  FramePtr acquire();
  // Takes a frame back (called by FrameRecycler).
  void giveBack(Frame* frame) noexcept;
  std::size_t idle() const;

 private:
  FramePool() = default;

  mutable std::mutex mutex_;
  std::vector<Frame*> idle_;
};

}  // namespace pavilion::engine
