#pragma once
// A sequence that can be positioned at a time in milliseconds.

#include <memory>

#include "data/sequence.h"

namespace pavilion::data {

class TimeSeries : public Sequence {
 public:
  TimeSeries() = default;
  TimeSeries(const TimeSeries& other) = default;
  ~TimeSeries() override = default;

  // Positions the series at `ms`.
  virtual void setTime(double ms) { currentTime_ = ms; }
  // Milliseconds covered by the data.
  virtual double duration() const = 0;
  // A copy moved later in time by `ms` (earlier when negative); null when
  // the class cannot shift.
  virtual std::unique_ptr<TimeSeries> shifted(double ms) const = 0;

  double currentTime() const { return currentTime_; }

 private:
  double currentTime_ = 0.0;
};

}  // namespace pavilion::data
