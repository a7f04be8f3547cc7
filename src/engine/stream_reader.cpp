/*
 * Passes frames from a shared queue to one filter, a frame per step: is_ready gates the step, and
 * advance makes the next frame current for the filter to read, take or replace.
 */
#include "engine/stream_reader.h"

namespace pavilion::engine {

StreamReader::StreamReader(bool synchronised)
    : stream_(std::make_shared<Stream>()), synchronised_(synchronised) {}

void StreamReader::advance() {
  if (stream_->size() > 0) {
    stream_->pop(current_);
    if (current_) return;
  }
  current_ = placeholders_->acquire();
}

void StreamReader::take(FramePtr& into) {
  if (current_) into = std::move(current_);
}

void StreamReader::replace_current(FramePtr frame) { current_ = std::move(frame); }

bool StreamReader::is_ready() {
  const bool queued = stream_->size() > 0;
  if (synchronised_ || primed_) return queued;
  // The first call that finds a frame primes the reader; until then it answers true even with
  // nothing queued.
  primed_ = queued;
  return true;
}

void StreamReader::clear() {
  current_.reset();
  primed_ = false;
  FramePtr discarded;
  while (stream_->size() > 0) stream_->pop(discarded);
}

}  // namespace pavilion::engine
