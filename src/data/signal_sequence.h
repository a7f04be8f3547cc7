#pragma once
// A time series of evenly spaced samples of one signal, such as recorded
// sound. An event keeps its signals in a list of their own.

#include <cstddef>
#include <vector>

#include "data/time_series.h"

namespace pavilion::data {

class Signal : public TimeSeries {
 public:
  ~Signal() override = default;

  // Samples per second.
  virtual double sampleRate() const = 0;
  virtual std::size_t sampleCount() const = 0;
  // A copy of every sample as a 32-bit float.
  virtual std::vector<float> floatSamples() const = 0;

  // sampleCount samples at sampleRate, in milliseconds.
  double duration() const override;

 protected:
  Signal() = default;
  Signal(const Signal& other) = default;
};

}  // namespace pavilion::data
