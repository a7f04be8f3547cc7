#pragma once
// Synthetic voiced speech with a known pitch: a harmonic series (amplitude
// 1/h, up to 90 % of the Nyquist frequency) following an f0 contour that
// glides log-linearly between given points, optionally with white Gaussian
// noise at a given signal-to-noise ratio.
//
//   const test::F0Contour contour{{{0.0, 120.0}, {1.0, 300.0}}};
//   const auto audio = test::voicedSignal(contour, 1.5, 16000, 10.0, 7);

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace pavilion::test {

struct F0Contour {
  // (time in s, f0 in Hz), in time order; constant before the first point
  // and after the last.
  std::vector<std::pair<double, double>> points;

  double at(double t) const {
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const auto& [t1, f1] = points[i];
      const auto& [t0, f0] = points[i - 1];
      if (t <= t1) return f0 * std::pow(f1 / f0, (t - t0) / (t1 - t0));
    }
    return points.back().second;
  }
};

inline constexpr double kNoNoise = std::numeric_limits<double>::infinity();

inline std::vector<double> voicedSignal(const F0Contour& contour, double seconds, int rate,
                                         double snrDb = kNoNoise, unsigned seed = 1,
                                         double amplitude = 0.3) {
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<double> out(count, 0.0);
  const double top = 0.45 * rate;
  double phase = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double f0 = contour.at(static_cast<double>(n) / rate);
    double value = 0.0;
    for (int h = 1; h * f0 < top; ++h) value += std::sin(h * phase) / h;
    out[n] = amplitude * 0.5 * value;
    phase = std::fmod(phase + 2 * std::numbers::pi * f0 / rate, 2 * std::numbers::pi);
  }
  if (std::isfinite(snrDb)) {
    double power = 0.0;
    for (double v : out) power += v * v;
    power /= static_cast<double>(count);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, std::sqrt(power / std::pow(10.0, snrDb / 10.0)));
    for (double& v : out) v += noise(random);
  }
  return out;
}

}  // namespace pavilion::test
