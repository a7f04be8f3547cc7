#pragma once
// Material for tests of recorded takes processed offline: an engine whose
// one pass-through filter records MFCC frames (node 2, "filter_1") and sends
// them on to the emitter as motion, and a voiced tone to feed it.

#include <cmath>
#include <cstddef>
#include <vector>

namespace pavilion::test {

inline constexpr const char* kRecordingEngine = R"(<engine>
  <filters>
    <filter type="rt_mfcc"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,input</connection>
    <connection>2,output,3,motion</connection>
  </connections>
</engine>)";

// A 220 Hz tone with an overtone, a little noise and a slow swell, `seconds`
// long at `rate`.
inline std::vector<float> voicedTone(int rate, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double swell = 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
    samples[i] = static_cast<float>(
        swell * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 1250 * t)) +
        0.01 * (static_cast<double>((i * 7919) % 101) / 50.0 - 1.0));
  }
  return samples;
}

}  // namespace pavilion::test
