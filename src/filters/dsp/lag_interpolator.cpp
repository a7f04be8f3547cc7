/*
 * Turns each requested time into a run of precomputed weights over the samples around it, so that
 * resampling needs no trigonometry. The runs lie end to end in one array, with the first sample
 * and the first weight of each point kept beside it. Points near either end of the signal use just
 * the samples that exist, and their weights are not rescaled.
 */
#include "filters/dsp/lag_interpolator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "logging/log.h"

namespace pavilion::filters::dsp {

LagInterpolator::LagInterpolator(const std::vector<double>& times, int samples, double rate,
                                 double cutoff, int zeros)
    : samples_(samples) {
  if (cutoff > rate / 2) {
    PAV_LOG(Warning) << "WARNING: The filter cutoff must be lower than the Nyquist frequency."
                     << "  Correcting specified value (" << cutoff << ") to " << rate / 2;
    cutoff = rate / 2;
  }
  const double pi = std::numbers::pi;
  // A cutoff of 1000 Hz and one zero give 0.0005 s each way; at 4000 Hz, the time 0.0011 s then
  // uses samples 3 to 6.
  const double halfWidth = zeros * 0.5 / cutoff;
  for (const double h : times) {
    if (h < 0) throw std::runtime_error("ERROR: Negative sample indices are not allowed.\n");
    if (h > samples / rate)
      throw std::runtime_error(
          "ERROR: Sample indices that exceed the range of the input signal are not allowed.\n");
    const int lo = std::max(0, static_cast<int>(std::ceil((h - halfWidth) * rate)));
    const int hi = std::min(samples - 1, static_cast<int>(std::floor((h + halfWidth) * rate)));
    if (hi < lo)
      throw std::runtime_error(
          "ERROR: Could not establish a valid signal interval for all points.\n");
    first_.push_back(lo);
    start_.push_back(static_cast<int>(weights_.size()));
    for (int j = 0; j <= hi - lo; ++j) {
      const double v = h - (lo + j) / rate;
      double weight = 0.0;
      // Rounding in lo and hi can admit a sample just outside the window, where the raised cosine
      // would start to rise again.
      if (std::abs(v) > halfWidth) {
        weight = 0.0;
      } else if (v == 0.0) {
        // The limit of the formula below as v goes to 0, where it would divide 0 by 0.
        weight = 2 * cutoff / rate;
      } else {
        weight = std::sin(2 * pi * cutoff * v) * (1 + std::cos(pi * v / halfWidth)) / 2 /
                 (pi * v) / rate;
      }
      weights_.push_back(weight);
    }
  }
  // The closing entry lets resample read start_[k + 1] for the last point too.
  start_.push_back(static_cast<int>(weights_.size()));
}

void LagInterpolator::resample(const double* in, double* out) const {
  for (std::size_t k = 0; k < first_.size(); ++k) {
    const double* x = in + first_[k];
    double sum = 0.0;
    for (int j = start_[k]; j < start_[k + 1]; ++j)
      sum += weights_[static_cast<std::size_t>(j)] * x[j - start_[k]];
    out[k] = sum;
  }
}

}  // namespace pavilion::filters::dsp
