#include "filters/dsp/nccf.h"

#include <cmath>

namespace pavilion::filters::dsp {

namespace {

// Variation at the level of rounding errors of a constant is no signal: a
// segment whose energy about its mean is below (1e-12 of its level)^2 per
// sample, or below 1e-30 per sample, is flat.
bool flat(double energy, double mean, int length) {
  const double level = 1e-12 * mean;
  return energy <= length * (level * level + 1e-30);
}

double mean_of(const double* x, int length) {
  double sum = 0.0;
  for (int i = 0; i < length; ++i) sum += x[i];
  return sum / length;
}

}  // namespace

double nccf_ballast(double sum, double sum_of_squares, double count, int frame_length,
                    double factor) {
  if (!(count > 0)) return 0.0;
  const double mean = sum / count;
  const double mean_square = std::max(sum_of_squares / count - mean * mean, 0.0);
  const double scaled = frame_length * mean_square;
  return scaled * scaled * factor;
}

Nccf::Nccf(int frame_length, int first_lag, int last_lag)
    : frame_length_(frame_length),
      first_lag_(first_lag),
      last_lag_(last_lag),
      a_(static_cast<std::size_t>(frame_length), 0.0) {}

void Nccf::compute(const double* frame, double ballast, double* out) {
  const int length = frame_length_;
  const double mean_a = mean_of(frame, length);
  double energy_a = 0.0;
  for (int i = 0; i < length; ++i) {
    const double a = frame[i] - mean_a;
    a_[static_cast<std::size_t>(i)] = a;
    energy_a += a * a;
  }
  const bool flat_a = flat(energy_a, mean_a, length);
  for (int m = first_lag_; m <= last_lag_; ++m) {
    double& value = out[m - first_lag_];
    value = 0.0;
    if (flat_a) continue;
    const double* b = frame + m;
    const double mean_b = mean_of(b, length);
    double inner = 0.0, energy_b = 0.0;
    for (int i = 0; i < length; ++i) {
      const double centred = b[i] - mean_b;
      inner += a_[static_cast<std::size_t>(i)] * centred;
      energy_b += centred * centred;
    }
    if (flat(energy_b, mean_b, length)) continue;
    const double denominator = std::sqrt(ballast + energy_a * energy_b);
    if (denominator > 0.0 && std::isfinite(denominator)) value = inner / denominator;
  }
}

}  // namespace pavilion::filters::dsp
