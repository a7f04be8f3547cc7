#pragma once

#include <memory>

#include "engine/frame.h"
#include "engine/stream.h"

namespace pavilion::engine {

// The sending end of a connection, owned by an output pin. It refers to the
// receiving reader's stream weakly: once the receiver is gone, frames are
// discarded silently.
class StreamWriter {
 public:
  explicit StreamWriter(std::weak_ptr<Stream> target) : target_(std::move(target)) {}
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;
  virtual ~StreamWriter() = default;

  // Hands the frame to the target stream. Returns true when the stream took
  // it; otherwise (no stream, or a null frame) the frame is destroyed.
  bool write(FramePtr frame);

 private:
  std::weak_ptr<Stream> target_;
};

}  // namespace pavilion::engine
