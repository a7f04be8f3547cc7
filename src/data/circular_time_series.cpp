/*
 * Stores each channel as a ring of slots, addressed by a running frame count taken modulo the
 * capacity. appendFrame writes and advances the count; setTime turns a time into a read slot and a
 * fraction, which sample blends. Appending does not move the read position, so setTime has to
 * follow before the slot it points to is reused. slots_ and newest_ must keep the shape of the
 * channel list.
 */
#include "data/circular_time_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavilion::data {

CircularTimeSeries::CircularTimeSeries(const std::vector<std::string>& channelNames, std::int32_t capacity,
                                       double rate)
    : RegularTimeSeries(Deferred{}), capacity_(std::max<std::int32_t>(capacity, 1)) {
  path() = resources::ResourcePath();
  acceptSampleRate(rate);
  slots_.reserve(channelNames.size() * static_cast<std::size_t>(capacity_));
  // Inside the constructor this call reaches this class's own addChannel, which adds one zeroed
  // ring per name within the reserved space.
  for (const auto& name : channelNames) addChannel(name);
  path().addExtension("rts");
}

void CircularTimeSeries::appendFrame(std::span<const double> values, std::int32_t gap) {
  const std::size_t channels = channelCount();
  const bool empty = appended_ == 0;
  const std::int64_t gapFrames = std::max<std::int32_t>(gap, 0);
  if (!empty && gapFrames > 0) {
    const std::int32_t slot = slotOf(appended_ - 1);
    // Copied out first, because a long gap can wrap round and overwrite this slot while later gap
    // frames still interpolate from it.
    for (std::size_t c = 0; c < channels; ++c) newest_[c] = stored(c, slot);
  }
  // Frames that later frames of this call would replace at once are only
  // counted.
  const std::int64_t total = gapFrames + 1;
  // With capacity 4 and gap 9, total is 10 and skipped is 6: the count jumps by 6 and only frames
  // 7 to 10 are written.
  const std::int64_t skipped = std::max<std::int64_t>(0, total - capacity_);
  appended_ += skipped;
  const double steps = static_cast<double>(total);
  for (std::int64_t i = skipped + 1; i <= total; ++i) {
    const std::int32_t slot = slotOf(appended_);
    const bool interpolated = i < total && !empty;
    for (std::size_t c = 0; c < channels; ++c) {
      const double v = c < values.size() ? values[c] : 0.0;
      // From a newest value of 2 to v = 8 with gap 2, the frames become 4, 6 and then exactly 8.
      stored(c, slot) = interpolated ? newest_[c] + (v - newest_[c]) * (static_cast<double>(i) / steps) : v;
    }
    ++appended_;
  }
}

double CircularTimeSeries::duration() const {
  return appended_ > 0 ? static_cast<double>(appended_ - 1) * period() : 0.0;
}

void CircularTimeSeries::setTime(double ms) {
  if (appended_ > 0) {
    // Negative or not a number: the start.
    ms = std::min(ms > 0.0 ? ms : 0.0, duration());
    const double position = ms / period();
    const double whole = std::floor(position);
    auto frame = static_cast<std::int64_t>(whole);
    double fraction = position - whole;
    const std::int64_t newest = appended_ - 1;
    // With capacity 50 and 120 frames appended, frames 70 to 119 are held; a seek to frame 60
    // reads frame 70 with fraction 0.
    const std::int64_t oldestHeld = std::max<std::int64_t>(0, appended_ - capacity_);
    if (frame >= newest) {
      frame = newest;
      fraction = 0.0;
    }
    if (frame < oldestHeld) {
      frame = oldestHeld;
      fraction = 0.0;
    }
    readFrame_ = frame;
    readFraction_ = fraction;
    readSlot_ = slotOf(frame);
  }
  NumericalTimeSeries::setTime(ms);
}

double CircularTimeSeries::sample(std::size_t channel) const {
  if (channel >= channelCount() || readSlot_ < 0) return 0.0;
  const double here = stored(channel, readSlot_);
  // The slot after the newest frame holds no later frame, so there is nothing to blend towards.
  if (readSlot_ == latest()) return here;
  const std::int32_t next = readSlot_ + 1 == capacity_ ? 0 : readSlot_ + 1;
  return here + (stored(channel, next) - here) * readFraction_;
}

double CircularTimeSeries::value(std::size_t channel, std::int32_t index) const {
  if (channel >= channelCount() || index < 0) return 0.0;
  return stored(channel, index % capacity_);
}

void CircularTimeSeries::setValue(std::size_t channel, std::int32_t index, double value) {
  if (channel >= channelCount() || index < 0) return;
  stored(channel, index % capacity_) = value;
}

std::int32_t CircularTimeSeries::length() const {
  // The count is 64-bit, so it is capped before the narrowing cast.
  return static_cast<std::int32_t>(std::min<std::int64_t>(appended_, std::numeric_limits<std::int32_t>::max()));
}

resources::FileStatus CircularTimeSeries::save() { return resources::StatusWriteFailed; }

std::size_t CircularTimeSeries::addChannel(const std::string& name) {
  // The new ring goes at the end, so existing channels keep their offsets; frames appended earlier
  // read as 0 in it.
  slots_.resize(slots_.size() + static_cast<std::size_t>(capacity_), 0.0);
  newest_.push_back(0.0);
  return RegularTimeSeries::addChannel(name);
}

void CircularTimeSeries::removeChannel(std::size_t channel) {
  if (channel >= channelCount()) return;
  // The later rings move down by one channel, matching the index shift in newest_. The bounds
  // check has to come first, as erase needs a valid range.
  const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(channel * static_cast<std::size_t>(capacity_));
  slots_.erase(first, first + capacity_);
  newest_.erase(newest_.begin() + static_cast<std::ptrdiff_t>(channel));
  RegularTimeSeries::removeChannel(channel);
}

void CircularTimeSeries::clearChannels() {
  slots_.clear();
  newest_.clear();
  RegularTimeSeries::clearChannels();
}

void CircularTimeSeries::reset() {
  appended_ = 0;
  readSlot_ = -1;
  readFraction_ = 0.0;
  readFrame_ = 0;
  setTime(0.0);
}

std::int32_t CircularTimeSeries::oldest() const {
  if (appended_ == 0) return -1;
  // Once the ring has wrapped, the next slot to be overwritten is the oldest: 120 frames in 50
  // slots give slot 20, where frame 70 lies.
  return appended_ <= capacity_ ? 0 : slotOf(appended_);
}

std::int32_t CircularTimeSeries::latest() const { return appended_ == 0 ? -1 : slotOf(appended_ - 1); }

}  // namespace pavilion::data
