#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/frame_pool.h"
#include "engine/stream_reader.h"
#include "engine/stream_writer.h"

namespace pavilion::engine {

// A named connection point of a filter. An output pin of one filter connects
// to an input pin of another; frames then travel through the stream of the
// input pin's reader. Pins are always created and held through shared
// pointers (std::make_shared<FloatPin>(...)).
//
// A pin created with a name and a direction only is flexible: its shape
// (dimension and channel names) is settled from its neighbours when the
// engine is built, and it connects regardless of shape. A pin created with a
// shape is fixed and connects only to a compatible pin.
//
// FloatPin connects only to FloatPin and BytePin only to BytePin (double
// dispatch through dispatch_connect / accept_*_pin).
class Pin : public std::enable_shared_from_this<Pin> {
 public:
  enum Direction : std::int32_t { Input = 0, Output = 1 };

  Pin(std::string name, Direction direction);
  Pin(std::string name, Direction direction, int dimension, std::vector<std::string> channelNames);
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  virtual ~Pin();

  // Connects this pin to another of the opposite direction and the same
  // kind. A failed connection returns false and changes nothing.
  virtual bool connect(const std::weak_ptr<Pin>& other);
  virtual bool connect(Pin& other);

  Direction direction() const { return direction_; }
  bool isInput() const { return direction_ == Input; }
  bool isOutput() const { return direction_ == Output; }
  int dimension() const { return dimension_; }
  const std::vector<std::string>& channel_names() const { return channel_names_; }
  const std::string& name() const { return name_; }
  bool flexible() const { return flexible_; }

  // The reader of an input pin (null on an output pin).
  StreamReader* reader() const { return reader_.get(); }
  // The writer of a connected output pin (null otherwise).
  StreamWriter* writer() const { return writer_.get(); }

  std::weak_ptr<Pin> peer() const { return peer_; }
  bool hasLivePeer() const { return !peer_.expired(); }

  void set_shape(int dimension, std::vector<std::string> channelNames);
  void copy_shape_from(const Pin& other);
  // Assigns this pin's channel names to `list` when it has any.
  void channel_names_into(std::vector<std::string>& list) const;
  // The shape test of connections: dimensions may differ only when the two
  // name lists have equal length; a pin without names accepts any such
  // shape; otherwise every name of this pin must equal the other's name at
  // the same position. Not symmetric.
  bool is_compatible(const Pin& other) const;

  // Cuts the link to the peer on both sides. An output pin whose link is
  // cut also drops its writer, so a stream is never fed by a pin that is no
  // longer its peer.
  void unlink();

  // A frame of this pin's shape holding `values`, or null when the count is
  // not the pin's dimension. Frames come from the pin's pool and go back to
  // it when destroyed: after the first steps, making a frame allocates
  // nothing (except through the vector overload, whose vector the caller
  // has already allocated).
  FramePtr make_frame(std::span<const float> values) const;
  FramePtr make_frame(std::vector<float>&& values) const;
  // A frame of `dimension` copies of `value`.
  FramePtr make_filled_frame(float value) const;
  // The pool this pin's frames come from.
  FramePool& framePool() const { return *pool_; }

  // Hands a frame to the connected input; without a writer the frame is
  // destroyed. Returns true when a stream took it.
  bool write(FramePtr frame);

  // The kind check of `connect`: the pin asks `other` to accept a pin of its
  // own kind; the accepting pin links the two.
  virtual bool dispatch_connect(Pin& other) = 0;
  virtual bool accept_byte_pin(Pin& initiator);
  virtual bool accept_float_pin(Pin& initiator);

 protected:
  // Makes this pin and `initiator` each other's peers and gives the output
  // one of the two a writer on the input one's stream.
  void link(Pin& initiator);

 private:
  Direction direction_;
  int dimension_ = 0;
  std::vector<std::string> channel_names_;
  std::string name_;
  std::unique_ptr<StreamReader> reader_;
  std::unique_ptr<StreamWriter> writer_;
  std::weak_ptr<Pin> peer_;
  std::shared_ptr<FramePool> pool_ = FramePool::create();
  bool flexible_;
};

// The pin kind of all filter data.
class FloatPin : public Pin {
 public:
  using Pin::Pin;

  bool dispatch_connect(Pin& other) override;
  bool accept_float_pin(Pin& initiator) override;
};

// The pin kind of the user data that goes from the source to the emitter;
// its frames are ByteFrames of `dimension` bytes.
class BytePin : public Pin {
 public:
  using Pin::Pin;

  // A byte frame holding `bytes`, or null when the count is not the pin's
  // dimension.
  FramePtr makeByteFrame(std::span<const std::uint8_t> bytes) const;

  bool dispatch_connect(Pin& other) override;
  bool accept_byte_pin(Pin& initiator) override;
};

using PinPtr = std::shared_ptr<Pin>;

}  // namespace pavilion::engine
