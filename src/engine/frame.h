#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pavilion::engine {

// One time step of one pin: one float per channel. Frames are owned by one
// holder at a time (a stream's queue, a reader, or the filter code building
// or consuming one) and move between them by ownership.
struct Frame {
  Frame() = default;
  explicit Frame(std::vector<float> v) : values(std::move(v)) {}
  Frame(const Frame&) = default;
  Frame& operator=(const Frame&) = default;
  virtual ~Frame() = default;

  // Set on the frames a filter writes instead of real output when it skips a
  // time step.
  bool dropped = false;
  std::vector<float> values;
};

// The frame of a byte pin: raw bytes (the host's user data) that travel
// unchanged from the source to the emitter. Its float values stay empty.
struct ByteFrame : Frame {
  ByteFrame() = default;
  explicit ByteFrame(std::vector<std::uint8_t> b) : bytes(std::move(b)) {}
  std::vector<std::uint8_t> bytes;
};

class FramePool;

// The deleter of frames: a frame taken from a pool goes back to it; any
// other frame (one made with std::make_unique, as tests do) is deleted.
struct FrameRecycler {
  FrameRecycler() = default;
  explicit FrameRecycler(std::shared_ptr<FramePool> owner) : pool(std::move(owner)) {}
  // Frames made with std::make_unique convert to FramePtr.
  template <class T>
  FrameRecycler(std::default_delete<T>) {}  // NOLINT(google-explicit-constructor)
  void operator()(Frame* frame) const noexcept;

  std::shared_ptr<FramePool> pool;
};

using FramePtr = std::unique_ptr<Frame, FrameRecycler>;

// The bytes a frame carries: those of a byte frame, nothing for a float frame
// (for example the zero placeholder a step makes when no frame arrived).
inline std::span<const std::uint8_t> frameBytes(const Frame& frame) {
  if (auto* bytes = dynamic_cast<const ByteFrame*>(&frame)) return bytes->bytes;
  return {};
}

}  // namespace pavilion::engine
