#pragma once
// A multi-channel series sampled at a fixed rate: one vector of values per
// channel, all of the same length. Filters record into it while recorded
// material is run through an engine.

#include <cstdint>
#include <string>
#include <vector>

#include "resources/component.h"

namespace pavilion {

class RegularTimeSeries : public Component {
 public:
  // No channels, no samples.
  explicit RegularTimeSeries(double sampleRate = 100.0);
  // One empty channel per name.
  RegularTimeSeries(const std::vector<std::string>& channelNames, double sampleRate);

  // Appends an empty channel (padded with zeros to the current length) and
  // returns its index.
  std::size_t addChannel(const std::string& name);
  std::size_t channelCount() const { return names_.size(); }
  const std::string& channelName(std::size_t channel) const { return names_.at(channel); }
  const std::vector<std::string>& channelNames() const { return names_; }

  double sampleRate() const { return sampleRate_; }
  // Milliseconds between two samples.
  double period() const { return 1000.0 / sampleRate_; }
  // Samples per channel.
  std::int32_t length() const { return length_; }
  double duration() const { return length_ * period(); }
  double timeOfIndex(std::int32_t index) const { return index * 1000.0 / sampleRate_; }

  // 0 outside the ranges.
  double value(std::size_t channel, std::int32_t index) const;
  // Ignored outside the ranges.
  void setValue(std::size_t channel, std::int32_t index, double value);

  // Appends one sample to every channel: channel j takes values[j], or 0
  // when there are fewer values; values beyond the channel count are
  // ignored. With interpolatedCount n > 0 and samples already present, n
  // samples interpolated between the last sample and the new one come
  // first; with no samples yet the new one is appended n + 1 times.
  void appendFrame(const std::vector<double>& values, std::int32_t interpolatedCount = 0);

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<double>> data_;
  double sampleRate_;
  std::int32_t length_ = 0;
};

}  // namespace pavilion
