/*
 * Locks the weak target for one push, so the stream cannot vanish midway.
 */
#include "engine/stream_writer.h"

namespace pavilion::engine {

bool StreamWriter::write(FramePtr frame) {
  if (!frame) return false;
  auto stream = target_.lock();
  if (!stream) return false;
  stream->push(std::move(frame));
  return true;
}

}  // namespace pavilion::engine
