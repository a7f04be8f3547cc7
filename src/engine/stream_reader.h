#pragma once

#include <memory>

#include "engine/frame.h"
#include "engine/frame_pool.h"
#include "engine/stream.h"

namespace pavilion::engine {

// The receiving end of a connection, owned by an input pin. It owns the
// stream frames arrive in and the frame its filter is working on.
//
// Everything but `clear` is called only by the thread running the owning
// filter's step; `clear` runs while the engine is stopped.
class StreamReader {
 public:
  explicit StreamReader(bool synchronised = false);
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  virtual ~StreamReader() = default;

  // Pops the oldest queued frame into the current frame, or, when nothing is
  // queued, makes the current frame an empty placeholder (no values, not
  // dropped) from the reader's own pool.
  void advance();
  // The current frame, or null; ownership stays with the reader.
  Frame* current() const { return current_.get(); }
  // Moves the current frame into `into` and leaves the reader without one;
  // does nothing when there is no current frame.
  void take(FramePtr& into);
  void replace_current(FramePtr frame);

  // Whether the input lets its filter step. A synchronised (or primed) input
  // is ready exactly while frames are queued. An unsynchronised input does
  // not hold its filter back until it first finds a frame queued; from then
  // on it behaves as a synchronised one, until `clear`.
  bool is_ready();
  // Drops the current frame and every queued frame and un-primes the reader.
  void clear();

  std::weak_ptr<Stream> stream_handle() const { return stream_; }
  std::size_t queued() const { return stream_->size(); }

  bool synchronised() const { return synchronised_; }
  void setSynchronised(bool value) { synchronised_ = value; }
  bool primed() const { return primed_; }

 private:
  std::shared_ptr<Stream> stream_;
  std::shared_ptr<FramePool> placeholders_ = FramePool::create();
  FramePtr current_;
  bool synchronised_;
  bool primed_ = false;
};

}  // namespace pavilion::engine
