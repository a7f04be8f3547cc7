#pragma once
// Audio that analysis filters must survive with sound answers: digital
// silence, full-scale clipped voice, a DC offset, a constant value, a sudden
// 40 dB level change, and voice followed by digital silence. All at
// 16 kHz, `seconds` long, the voice a 150 Hz harmonic series.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/voiced_signal.h"

namespace pavilion::test {

inline constexpr double kHardVoiceF0 = 150.0;

struct HardAudio {
  std::string name;
  std::vector<double> samples;
};

inline std::vector<HardAudio> hardAudio(double seconds) {
  const F0Contour voiceF0{{{0.0, kHardVoiceF0}}};
  const auto voice = voicedSignal(voiceF0, seconds, 16000);
  const std::size_t n = voice.size();
  std::vector<HardAudio> cases;
  cases.push_back({"silence", std::vector<double>(n, 0.0)});
  HardAudio clipped{"clipping", voice};
  for (double& v : clipped.samples) v = std::clamp(v * 20.0, -1.0, 1.0);  // square-ish, full scale
  cases.push_back(clipped);
  HardAudio offset{"DC offset", voice};
  for (double& v : offset.samples) v += 0.5;
  cases.push_back(offset);
  cases.push_back({"constant", std::vector<double>(n, 0.25)});
  HardAudio jump{"40 dB level change", voice};
  for (std::size_t i = n / 3; i < 2 * n / 3; ++i) jump.samples[i] *= 0.01;
  cases.push_back(jump);
  HardAudio pause{"voice then silence", voice};
  for (std::size_t i = n / 2; i < n; ++i) pause.samples[i] = 0.0;
  cases.push_back(pause);
  return cases;
}

}  // namespace pavilion::test
