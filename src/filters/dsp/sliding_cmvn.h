#pragma once

#include <cstdint>
#include <vector>

#include "filters/dsp/statistics.h"
#include "engine/ring_buffer.h"

namespace pavilion::filters::dsp {

// Mean and variance normalisation over a sliding window of past frames. It
// starts from global prior statistics and fades them out over the first
// min_window frames; the statistics are then the mean of every frame seen,
// and from max_window frames on the mean of the last max_window frames.
class SlidingCmvn {
 public:
  // An hour of 10 ms frames.
  static constexpr int kMaxWindow = 360000;
  // The history holds max_window frames: at most 2^23 values (64 MiB).
  static constexpr std::int64_t kMaxHistoryValues = std::int64_t{1} << 23;

  // Throws std::runtime_error unless 1 <= min_window <= max_window <=
  // kMaxWindow and max_window x dimension <= kMaxHistoryValues.
  SlidingCmvn(Statistics prior, int minWindow, int maxWindow);

  int dimension() const { return prior_.dimension(); }
  const Statistics& running() const { return running_; }
  int window() const { return window_; }

  // Adds x (dimension() values) to the statistics.
  void update(const double* x);
  // y = x - mean, divided by the standard deviation when normalize_variance.
  void normalise(const double* x, bool normalizeVariance, double* y) const;
  // Back to the prior and an empty history.
  void reset();

 private:
  Statistics prior_;
  Statistics running_;
  int minWindow_;
  int maxWindow_;
  int window_;
  engine::RingBuffer<double> history_;
};

}  // namespace pavilion::filters::dsp
