#pragma once
// A time series of named numerical channels, sampled at its current time:
//
//   series.setTime(250.0);
//   double jaw = series.sample(0);  // channel 0 at 250 ms
//
// The player drives a rig's scalars from its motion series
// (transport/rig_bindings.h); the series itself knows no rig.

#include <cstddef>
#include <string>
#include <vector>

#include "data/time_series.h"

namespace pavilion::data {

class NumericalTimeSeries : public TimeSeries {
 public:
  ~NumericalTimeSeries() override = default;

  // Appends a channel and returns its index.
  virtual std::size_t addChannel(const std::string& name);
  // Ignored for an index out of range.
  virtual void removeChannel(std::size_t channel);
  virtual void clearChannels();
  // The channel's value at the current time; 0 for a channel out of range.
  virtual double sample(std::size_t channel) const = 0;

  std::size_t channelCount() const { return names_.size(); }
  // Throws std::out_of_range for a channel out of range.
  const std::string& channelName(std::size_t channel) const { return names_.at(channel); }
  const std::vector<std::string>& channelNames() const { return names_; }

  // Adds "#duration", the duration, "#num_channels" and the channel count.
  void print(std::ostream& out) const override;

 protected:
  NumericalTimeSeries() = default;
  NumericalTimeSeries(const NumericalTimeSeries& other) = default;

 private:
  std::vector<std::string> names_;
};

}  // namespace pavilion::data
