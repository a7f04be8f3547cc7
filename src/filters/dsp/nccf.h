#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// The ballast of the normalised cross-correlation: (L * ms)^2 * factor, ms
// being the mean square of the signal so far about its mean (taken as 0
// when rounding makes it negative). It keeps quiet frames from reaching
// high correlations.
double nccf_ballast(double sum, double sum_of_squares, double count, int frame_length,
                    double factor);

// The normalised cross-correlation function of one analysis frame: for each
// lag m in first_lag … last_lag, with A = the frame's first L samples and
// B = the L samples from m on, each less its own mean,
// nccf[m] = sum(A B) / sqrt(ballast + sum(A^2) sum(B^2)).
//
// A segment without variation (digital silence or a constant value, up to
// rounding) correlates with nothing: its lags give 0, as does a zero
// denominator, so a flat frame never divides by zero.
class Nccf {
 public:
  Nccf(int frame_length, int first_lag, int last_lag);

  // `frame` holds frame_length + last_lag samples; `out` receives
  // last_lag - first_lag + 1 values.
  void compute(const double* frame, double ballast, double* out);

  int frame_length() const { return frame_length_; }
  int first_lag() const { return first_lag_; }
  int last_lag() const { return last_lag_; }
  int lags() const { return last_lag_ - first_lag_ + 1; }

 private:
  int frame_length_;
  int first_lag_;
  int last_lag_;
  std::vector<double> a_;
};

}  // namespace pavilion::filters::dsp
