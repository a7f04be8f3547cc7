#pragma once
// A voiced, speech-like test signal: a gliding fundamental with harmonics
// shaped by two formants, under a syllable-rate envelope with short pauses.

#include <cmath>
#include <numbers>
#include <vector>

namespace pavilion::test {

inline std::vector<float> speechLikeSignal(int sampleRate, double seconds) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const auto count = static_cast<std::size_t>(sampleRate * seconds);
  std::vector<float> samples(count);
  double phase = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / sampleRate;
    const double f0 = 130.0 + 30.0 * std::sin(kTwoPi * 0.7 * t);
    phase += kTwoPi * f0 / sampleRate;
    double value = 0.0;
    for (int h = 1; h * f0 < 3400.0 && h * f0 < 0.45 * sampleRate; ++h) {
      const double f = h * f0;
      const double formants = std::exp(-std::pow((f - 500.0) / 300.0, 2.0)) +
                              0.5 * std::exp(-std::pow((f - 1500.0) / 400.0, 2.0)) + 0.05;
      value += formants * std::sin(h * phase) / h;
    }
    // Four syllables per second, the fourth quarter of each second silent.
    const double syllable = std::sin(std::numbers::pi * std::fmod(4.0 * t, 1.0));
    const double pause = std::fmod(t, 1.0) < 0.75 ? 1.0 : 0.0;
    samples[n] = static_cast<float>(0.3 * value * syllable * pause);
  }
  return samples;
}

}  // namespace pavilion::test
