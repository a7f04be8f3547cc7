/*
 * Links output pins to input pins and makes the frames they carry. connect checks the directions
 * and, when both shapes are fixed, their compatibility; the other pin then accepts or refuses this
 * pin's kind, and an accepting pin calls link. link gives the output a writer on the stream of the
 * input's reader, which is where write sends frames, and unlink takes it away again. Nothing here
 * locks peers, writers or shapes.
 */
#include "engine/pin.h"

#include <algorithm>

namespace pavilion::engine {

Pin::Pin(std::string name, Direction direction)
    : direction_(direction), name_(std::move(name)), flexible_(true) {
  if (isInput()) reader_ = std::make_unique<StreamReader>(false);
}

Pin::Pin(std::string name, Direction direction, int dimension, std::vector<std::string> channelNames)
    : direction_(direction),
      dimension_(dimension),
      channel_names_(std::move(channelNames)),
      name_(std::move(name)),
      flexible_(false) {
  if (isInput()) reader_ = std::make_unique<StreamReader>(false);
}

Pin::~Pin() = default;

bool Pin::connect(const std::weak_ptr<Pin>& other) {
  auto pin = other.lock();
  return pin && connect(*pin);
}

bool Pin::connect(Pin& other) {
  if (&other == this || direction_ == other.direction_) return false;
  // One flexible side is enough to skip the shape test. The test runs from the calling pin, so for
  // two fixed pins the result can depend on which one calls connect.
  if (!flexible_ && !other.flexible_ && !is_compatible(other)) return false;
  return dispatch_connect(other);
}

void Pin::set_shape(int dimension, std::vector<std::string> channelNames) {
  dimension_ = dimension;
  channel_names_ = std::move(channelNames);
}

void Pin::copy_shape_from(const Pin& other) {
  if (&other == this) return;
  dimension_ = other.dimension_;
  channel_names_ = other.channel_names_;
}

void Pin::channel_names_into(std::vector<std::string>& list) const {
  if (!channel_names_.empty()) list = channel_names_;
}

bool Pin::is_compatible(const Pin& other) const {
  if (dimension_ != other.dimension_ && channel_names_.size() != other.channel_names_.size()) return false;
  if (channel_names_.empty()) return true;
  // With equal dimensions, names {a, b} accept {a, b, c}, but not the other way round.
  if (other.channel_names_.size() < channel_names_.size()) return false;
  for (std::size_t i = 0; i < channel_names_.size(); ++i) {
    if (channel_names_[i] != other.channel_names_[i]) return false;
  }
  return true;
}

void Pin::unlink() {
  if (auto peer = peer_.lock()) {
    peer->peer_.reset();
    if (peer->isOutput()) peer->writer_.reset();
  }
  peer_.reset();
  if (isOutput()) writer_.reset();
}

void Pin::link(Pin& initiator) {
  // This must come before peer_ is set. When the same two pins are connected again it clears both
  // ends; otherwise initiator.unlink() would find this pin as its old peer and wipe the new peer_.
  unlink();
  peer_ = initiator.weak_from_this();
  initiator.unlink();
  initiator.peer_ = weak_from_this();
  Pin& input = isInput() ? *this : initiator;
  Pin& output = isInput() ? initiator : *this;
  output.writer_ = std::make_unique<StreamWriter>(input.reader_->stream_handle());
}

bool Pin::accept_byte_pin(Pin&) { return false; }
bool Pin::accept_float_pin(Pin&) { return false; }

FramePtr Pin::make_frame(std::span<const float> values) const {
  if (values.size() != static_cast<std::size_t>(dimension_)) return nullptr;
  FramePtr frame = pool_->acquire();
  frame->values.assign(values.begin(), values.end());
  return frame;
}

FramePtr Pin::make_frame(std::vector<float>&& values) const {
  if (values.size() != static_cast<std::size_t>(dimension_)) return nullptr;
  FramePtr frame = pool_->acquire();
  // The caller's buffer replaces the one the pooled frame had kept.
  frame->values = std::move(values);
  return frame;
}

FramePtr Pin::make_filled_frame(float value) const {
  FramePtr frame = pool_->acquire();
  // A negative dimension gives an empty frame; cast directly, -1 would become a huge count.
  frame->values.assign(static_cast<std::size_t>(std::max(dimension_, 0)), value);
  return frame;
}

bool Pin::write(FramePtr frame) {
  return writer_ && writer_->write(std::move(frame));
}

bool FloatPin::dispatch_connect(Pin& other) { return other.accept_float_pin(*this); }

bool FloatPin::accept_float_pin(Pin& initiator) {
  link(initiator);
  return true;
}

bool BytePin::dispatch_connect(Pin& other) { return other.accept_byte_pin(*this); }

bool BytePin::accept_byte_pin(Pin& initiator) {
  link(initiator);
  return true;
}

FramePtr BytePin::makeByteFrame(std::span<const std::uint8_t> bytes) const {
  if (bytes.size() != static_cast<std::size_t>(dimension())) return nullptr;
  FramePtr frame = framePool().acquire();
  // The cast relies on the pool handing out ByteFrames only.
  static_cast<ByteFrame&>(*frame).bytes.assign(bytes.begin(), bytes.end());
  return frame;
}

}  // namespace pavilion::engine
