#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// The ballast of the normalised cross-correlation: (L * ms)^2 * factor, ms
// being the mean square of the signal so far about its mean (taken as 0
// when rounding makes it negative). It keeps quiet frames from reaching
// high correlations.
double nccfBallast(double sum, double sumOfSquares, double count, int frameLength,
                    double factor);

// The normalised cross-correlation function of one analysis frame: for each
// lag m in firstLag … lastLag, with A = the frame's first L samples and
// B = the L samples from m on, each less its own mean,
// nccf[m] = sum(A B) / sqrt(ballast + sum(A^2) sum(B^2)).
//
// A segment without variation (digital silence or a constant value, up to
// rounding) correlates with nothing: its lags give 0, as does a zero
// denominator, so a flat frame never divides by zero.
class Nccf {
 public:
  Nccf(int frameLength, int firstLag, int lastLag);

  // `frame` holds frameLength + lastLag samples; `out` receives
  // lastLag - firstLag + 1 values.
  void compute(const double* frame, double ballast, double* out);

  int frameLength() const { return frameLength_; }
  int firstLag() const { return firstLag_; }
  int lastLag() const { return lastLag_; }
  int lags() const { return lastLag_ - firstLag_ + 1; }

 private:
  int frameLength_;
  int firstLag_;
  int lastLag_;
  std::vector<double> a_;
};

}  // namespace pavilion::filters::dsp
