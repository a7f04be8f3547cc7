#pragma once
// A deliberately plain MFCC of one analysis window, written from the usual
// definition of the speech-recognition front end (DC removal, raw log energy,
// pre-emphasis, povey window, direct DFT, triangular mel banks from 20 Hz to
// the Nyquist frequency, log, orthonormal DCT-II, sinusoidal lifter). It
// shares no code with the filters and is slow on purpose.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pavilion::test {

struct ReferenceMfccOptions {
  double sample_rate = 16000;
  int fftSize = 512;
  int numMel = 23;
  int numCeps = 13;
  double preemph = 0.97;
  double lifter = 22;
};

inline double referenceMel(double hz) { return 1127.0 * std::log1p(hz / 700.0); }

// frame: the raw window of samples (DC offset still in it).
inline std::vector<double> referenceMfcc(std::vector<double> frame,
                                          const ReferenceMfccOptions& o = {}) {
  const double pi = std::numbers::pi;
  const int w = static_cast<int>(frame.size());
  double mean = 0;
  for (double s : frame) mean += s;
  mean /= w;
  double energy = 0;
  for (double& s : frame) {
    s -= mean;
    energy += s * s;
  }

  for (int i = w - 1; i > 0; --i) frame[i] -= o.preemph * frame[i - 1];
  frame[0] -= o.preemph * frame[0];
  for (int i = 0; i < w; ++i)
    frame[i] *= std::pow(0.5 - 0.5 * std::cos(2 * pi * i / (w - 1)), 0.85);

  const int half = o.fftSize / 2;
  std::vector<double> power(half);
  for (int k = 0; k < half; ++k) {
    double re = 0, im = 0;
    for (int n = 0; n < w; ++n) {
      re += frame[n] * std::cos(2 * pi * k * n / o.fftSize);
      im -= frame[n] * std::sin(2 * pi * k * n / o.fftSize);
    }
    power[k] = re * re + im * im;
  }

  const double low = referenceMel(20), high = referenceMel(o.sample_rate / 2);
  const double step = (high - low) / (o.numMel + 1);
  std::vector<double> logMel(o.numMel);
  for (int b = 0; b < o.numMel; ++b) {
    const double left = low + b * step, centre = left + step, right = centre + step;
    double sum = 0;
    for (int k = 0; k < half; ++k) {
      const double m = referenceMel(k * o.sample_rate / o.fftSize);
      if (m <= left || m >= right) continue;
      sum +=
          power[k] * (m <= centre ? (m - left) / (centre - left) : (right - m) / (right - centre));
    }
    logMel[b] = std::log(std::max(sum, 1e-20));
  }

  std::vector<double> ceps(o.numCeps);
  for (int k = 0; k < o.numCeps; ++k) {
    double c = 0;
    for (int n = 0; n < o.numMel; ++n) c += logMel[n] * std::cos(pi / o.numMel * (n + 0.5) * k);
    c *= std::sqrt((k == 0 ? 1.0 : 2.0) / o.numMel);
    ceps[k] = c * (1 + 0.5 * o.lifter * std::sin(pi * k / o.lifter));
  }
  ceps[0] = std::log(std::max(energy, 1e-20));
  return ceps;
}

}  // namespace pavilion::test
