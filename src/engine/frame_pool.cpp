/*
 * Recycles frames: acquire hands out an idle frame or a new one, and the frame's deleter brings it
 * back through giveBack, which empties it for the next user.
 */
#include "engine/frame_pool.h"

namespace pavilion::engine {

void FrameRecycler::operator()(Frame* frame) const noexcept {
  if (frame == nullptr) return;
  if (pool)
    pool->giveBack(frame);
  else
    delete frame;
}

std::shared_ptr<FramePool> FramePool::create() { return std::shared_ptr<FramePool>(new FramePool()); }

FramePool::~FramePool() {
  for (Frame* frame : idle_) delete frame;
}

FramePtr FramePool::acquire() {
  Frame* frame = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      frame = idle_.back();
      idle_.pop_back();
    }
  }
  if (frame == nullptr) frame = new ByteFrame();
  // The deleter shares ownership of the pool, so the pool outlives its frames in use and its
  // destructor has only idle ones to delete.
  return FramePtr(frame, FrameRecycler(shared_from_this()));
}

void FramePool::giveBack(Frame* frame) noexcept {
  // Clearing keeps the vector's capacity, so refilling to the same width needs no allocation.
  frame->values.clear();
  if (auto* bytes = dynamic_cast<ByteFrame*>(frame)) bytes->bytes.clear();
  frame->dropped = false;
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) {
      try {
        idle_.push_back(frame);
        return;
      } catch (...) {
        // No room to keep it: it is deleted below.
      }
    }
  }
  delete frame;
}

std::size_t FramePool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

}  // namespace pavilion::engine
