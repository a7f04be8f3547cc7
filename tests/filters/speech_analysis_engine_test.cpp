// A speech recording through an engine with the whole analysis front end:
// source -> splitter -> MFCC -> CMVN, plus the energy and the pitch
// detectors on the same audio, each output recorded by a pass-through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "filters/dsp/pitch_tracker.h"
#include "filters/energy_detector.h"
#include "filters/pitch_detector.h"
#include "support/speech_features_engine.h"
#include "support/speech_sample.h"
#include "filters/splitter.h"
#include "engine/offline_runner.h"

namespace pavilion::filters {
namespace {

constexpr const char* kAnalysisEngine = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_energy"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_pitch"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>2,mfcc,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,input</connection>
    <connection>1,output_1,5,audio</connection>
    <connection>5,energy,6,input</connection>
    <connection>1,output_2,7,audio</connection>
    <connection>7,pitch,8,input</connection>
  </connections>
</engine>)";

TEST(SpeechAnalysisEngine, RunsSpeechThroughMfccCmvnEnergyAndPitch) {
  engine::ResourceManager::registerFilter<Splitter>("rt_split");
  engine::ResourceManager::registerFilter<EnergyDetector>("rt_energy");
  engine::ResourceManager::registerFilter<PitchDetector>("rt_pitch");
  test::SpeechFeaturesResources resources(20, 100, kAnalysisEngine);
  auto engine = resources.buildEngine();
  ASSERT_NE(engine, nullptr);
  const auto speech = test::loadSpeech16k();
  std::vector<float> samples(speech.begin(), speech.end());

  const auto recordings = engine::runOffline(*engine, samples, 16000);
  ASSERT_EQ(recordings.size(), 3u);
  const data::RegularTimeSeries& normalised = *recordings[0].series;
  const data::RegularTimeSeries& energy = *recordings[1].series;
  const data::RegularTimeSeries& pitch = *recordings[2].series;
  EXPECT_EQ(recordings[1].filterIndex, 5u);
  EXPECT_EQ(recordings[2].filterIndex, 7u);

  // The features and the energy from the third step on, the pitch from the
  // fifteenth (the last step padded).
  const std::size_t steps = (samples.size() + 159) / 160;
  samples.resize(steps * 160, 0.0f);
  ASSERT_EQ(normalised.length(), static_cast<std::int32_t>(steps - 2));
  ASSERT_EQ(energy.length(), static_cast<std::int32_t>(steps - 2));
  ASSERT_EQ(pitch.length(), static_cast<std::int32_t>(steps - 14));
  ASSERT_EQ(energy.channelCount(), 1u);
  ASSERT_EQ(pitch.channelCount(), 1u);

  for (std::int32_t n = 0; n < energy.length(); ++n) {
    double mean = 0.0;
    for (std::size_t i = 0; i < 400; ++i) mean += samples[160 * n + i];
    mean /= 400;
    double expected = 0.0;
    for (std::size_t i = 0; i < 400; ++i)
      expected += (samples[160 * n + i] - mean) * (samples[160 * n + i] - mean);
    ASSERT_NEAR(energy.value(0, n), expected, 1e-3 * std::max(expected, 1e-4)) << "frame " << n;
  }

  // The engine's pitch is the tracker's on the same audio.
  dsp::PitchTracker tracker{dsp::PitchSettings{}};
  std::vector<double> expectedPitch;
  for (std::size_t at = 0; at < samples.size(); at += 160) {
    const std::vector<double> step(samples.begin() + at, samples.begin() + at + 160);
    if (tracker.push(step)) expectedPitch.push_back(tracker.pitch());
  }
  ASSERT_EQ(expectedPitch.size(), static_cast<std::size_t>(pitch.length()));
  std::size_t voiced = 0;
  for (std::int32_t n = 0; n < pitch.length(); ++n) {
    ASSERT_NEAR(pitch.value(0, n), expectedPitch[n], 1e-3 * expectedPitch[n]) << "frame " << n;
    // Frames loud enough to be speech carry a speaking voice's pitch (pitch
    // frame n spans the audio of energy frames n to n + 2).
    if (n + 1 < energy.length() && energy.value(0, n + 1) > 1.0) {
      ++voiced;
      EXPECT_GT(pitch.value(0, n), 60.0) << n;
      EXPECT_LT(pitch.value(0, n), 300.0) << n;
    }
  }
  EXPECT_GT(voiced, 50u);
}

}  // namespace
}  // namespace pavilion::filters
