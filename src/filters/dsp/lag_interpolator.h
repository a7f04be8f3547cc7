#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// Band-limited interpolation of a function sampled at rate R (samples
// 0 … N-1 at times j / R) at arbitrary times h_k: a windowed sinc of cutoff
// c reaching `zeros` half-periods of the cutoff each way. The weights of
// every point are computed at construction; `resample` is then one short dot
// product per point.
class LagInterpolator {
 public:
  // A cutoff above R/2 is lowered to R/2 with a warning in the log.
  // Throws std::runtime_error for a negative time, a time past N / R, or a
  // point whose window holds no sample.
  LagInterpolator(const std::vector<double>& times, int samples, double rate, double cutoff,
                  int zeros);

  // out[k] = the interpolated value at times[k]; `in` holds N samples.
  void resample(const double* in, double* out) const;

  int points() const { return static_cast<int>(first_.size()); }
  int samples() const { return samples_; }

 private:
  int samples_;
  std::vector<int> first_;  // lo_k
  std::vector<int> start_;  // where point k's weights begin in weights_
  std::vector<double> weights_;
};

}  // namespace pavilion::filters::dsp
