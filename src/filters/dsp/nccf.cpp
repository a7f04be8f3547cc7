/*
 * Measures how well the start of a frame matches itself at a range of delays, with a ballast that
 * pulls weak matches towards 0. The caller derives the ballast from its running sums and passes it
 * in with the frame. The opening segment is centred once into a buffer the object owns, so one
 * object must not serve two calls at once.
 */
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

double meanOf(const double* x, int length) {
  double sum = 0.0;
  for (int i = 0; i < length; ++i) sum += x[i];
  return sum / length;
}

}  // namespace

double nccfBallast(double sum, double sumOfSquares, double count, int frameLength,
                    double factor) {
  if (!(count > 0)) return 0.0;
  const double mean = sum / count;
  const double meanSquare = std::max(sumOfSquares / count - mean * mean, 0.0);
  // Squaring an energy gives the ballast the units of the energy product it joins. With 100
  // samples, mean square 0.01 and factor 7000, scaled is 1 and the ballast 7000.
  const double scaled = frameLength * meanSquare;
  return scaled * scaled * factor;
}

Nccf::Nccf(int frameLength, int firstLag, int lastLag)
    : frameLength_(frameLength),
      firstLag_(firstLag),
      lastLag_(lastLag),
      a_(static_cast<std::size_t>(frameLength), 0.0) {}

void Nccf::compute(const double* frame, double ballast, double* out) {
  const int length = frameLength_;
  const double meanA = meanOf(frame, length);
  double energyA = 0.0;
  for (int i = 0; i < length; ++i) {
    const double a = frame[i] - meanA;
    a_[static_cast<std::size_t>(i)] = a;
    energyA += a * a;
  }
  const bool flatA = flat(energyA, meanA, length);
  for (int m = firstLag_; m <= lastLag_; ++m) {
    double& value = out[m - firstLag_];
    // Set first so that the skips below leave a defined value.
    value = 0.0;
    if (flatA) continue;
    const double* b = frame + m;
    const double meanB = meanOf(b, length);
    double inner = 0.0, energyB = 0.0;
    for (int i = 0; i < length; ++i) {
      const double centred = b[i] - meanB;
      inner += a_[static_cast<std::size_t>(i)] * centred;
      energyB += centred * centred;
    }
    if (flat(energyB, meanB, length)) continue;
    const double denominator = std::sqrt(ballast + energyA * energyB);
    // An overflowed or NaN denominator fails this test and the lag keeps its 0.
    if (denominator > 0.0 && std::isfinite(denominator)) value = inner / denominator;
  }
}

}  // namespace pavilion::filters::dsp
