#pragma once
// A fixed-capacity regular series that keeps the newest `capacity` frames in
// a circle and can be read at any time with interpolation: the player's
// motion buffer. Appending, seeking and reading allocate nothing.
//
//   CircularTimeSeries buffer(names, 50, 100.0);    // 0.5 s at 100 frames/s
//   buffer.appendFrame(frame);                      // frame 0, 1, ...
//   buffer.appendFrame(frame, 2);                   // two lost frames filled in
//   buffer.setTime(played_ms);                      // seek; bound rigs follow
//   double jaw = buffer.sample(0);                  // value at the read position
//
// Absolute frame n (counting appended frames from 0) lives in slot
// n mod capacity until `capacity` later frames have replaced it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/regular_time_series.h"

namespace pavilion::data {

class CircularTimeSeries : public RegularTimeSeries {
 public:
  // A capacity below 1 is taken as 1; an invalid rate is logged, makes the
  // series invalid and is replaced by RegularTimeSeries::kDefaultSampleRate.
  CircularTimeSeries(const std::vector<std::string>& channelNames, std::int32_t capacity, double rate);
  CircularTimeSeries(const CircularTimeSeries& other) = default;
  ~CircularTimeSeries() override = default;

  // Appends `values` (channel j takes values[j], 0 when there are fewer).
  // With gap > 0 it is preceded by gap frames: copies of `values` when the
  // series is empty, otherwise frames interpolated linearly from the newest
  // frame x, frame i (1 … gap) = x + i/(gap + 1)·(values − x).
  void appendFrame(std::span<const double> values, std::int32_t gap = 0) override;
  using RegularTimeSeries::appendFrame;
  // (appended − 1)·period; 0 when empty.
  double duration() const override;
  // Seeks: t is clamped to 0 … duration(); the read position becomes frame
  // ⌊t / period⌋ and the fraction the rest, but never a frame older than
  // the oldest one still held. Then drives the bound scalars.
  void setTime(double ms) override;
  // At the read position: 0 before any seek; the stored value at the newest
  // frame; otherwise interpolated between the read slot and the next slot.
  double sample(std::size_t channel) const override;
  // The stored value of slot index mod capacity; 0 for a channel out of
  // range or a negative index.
  double value(std::size_t channel, std::int32_t index) const override;
  // Writes slot index mod capacity; ignored for a channel out of range or a
  // negative index.
  void setValue(std::size_t channel, std::int32_t index, double value) override;
  // Frames appended since construction or reset (at most 2^31 − 1).
  std::int32_t length() const override;
  // Saving a circular buffer is not supported.
  resources::FileStatus save() override;

  std::size_t addChannel(const std::string& name) override;
  void removeChannel(std::size_t channel) override;
  void clearChannels() override;

  // Empties the buffer and seeks to 0.
  void reset();

  std::int32_t capacity() const { return capacity_; }
  // Slots of the oldest and the newest frame; -1 when empty.
  std::int32_t oldest() const;
  std::int32_t latest() const;
  // The read position: slot (-1 before a seek on a non-empty series),
  // fraction in [0, 1) and absolute frame number.
  std::int32_t readSlot() const { return readSlot_; }
  double readFraction() const { return readFraction_; }
  std::int64_t readFrame() const { return readFrame_; }
  std::int64_t appended() const { return appended_; }

 private:
  double stored(std::size_t channel, std::int32_t slot) const {
    return slots_[channel * static_cast<std::size_t>(capacity_) + static_cast<std::size_t>(slot)];
  }
  double& stored(std::size_t channel, std::int32_t slot) {
    return slots_[channel * static_cast<std::size_t>(capacity_) + static_cast<std::size_t>(slot)];
  }
  std::int32_t slotOf(std::int64_t frame) const { return static_cast<std::int32_t>(frame % capacity_); }

  std::int32_t capacity_;
  // Channel-major: channel c's circle is slots_[c·capacity … (c+1)·capacity).
  std::vector<double> slots_;
  // The newest frame while gap frames are interpolated from it.
  std::vector<double> newest_;
  std::int64_t appended_ = 0;
  std::int32_t readSlot_ = -1;
  double readFraction_ = 0.0;
  std::int64_t readFrame_ = 0;
};

}  // namespace pavilion::data
