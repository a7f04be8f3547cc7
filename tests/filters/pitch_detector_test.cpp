/*
 * Feeds 16 kHz audio to a pitch detector in steps of 160 samples and checks when a pitch comes
 * out, how close it is and which settings are refused. The helpers cut a signal into steps, run
 * each through a harness and collect one number per step, with NaN where nothing was written, so
 * an index into the result is a step number counted from 0. Most checks skip the first steps,
 * since the detector decides a frame only after later audio has arrived. The test of reset keeps
 * one harness for both runs, so that the same detector carries on.
 */
#include "filters/pitch_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/filter_harness.h"
#include "support/configured_filter.h"
#include "support/hard_audio.h"
#include "support/voiced_signal.h"

namespace pavilion::filters {
namespace {

// Each 10 ms step's pitch, or NaN for a step that wrote none.
std::vector<double> pitches(test::FilterHarness& harness, const std::vector<double>& audio) {
  std::vector<double> out;
  // Samples after the last whole step are not fed: 400 samples give two steps. Adding to the
  // index, not subtracting from the unsigned size, keeps audio shorter than one step from wrapping
  // around.
  for (std::size_t at = 0; at + 160 <= audio.size(); at += 160) {
    harness.feed("audio", std::vector<float>(audio.begin() + at, audio.begin() + at + 160));
    harness.step();
    auto frame = harness.take("pitch");
    out.push_back(frame ? frame->values.at(0) : std::nan(""));
  }
  return out;
}

std::vector<double> pitches(PitchDetector& detector, const std::vector<double>& audio) {
  test::FilterHarness harness(detector);
  return pitches(harness, audio);
}

// Takes a copy because nth_element reorders it. The values must not be empty; for an even count
// the upper of the two middle values is returned, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

TEST(PitchDetector, HasItsPinsAndDefaults) {
  PitchDetector detector;
  ASSERT_TRUE(detector.valid());
  ASSERT_EQ(detector.inputs().size(), 1u);
  EXPECT_EQ(detector.inputs()[0]->name(), "audio");
  EXPECT_EQ(detector.inputs()[0]->dimension(), 160);
  ASSERT_EQ(detector.outputs().size(), 1u);
  EXPECT_EQ(detector.outputs()[0]->name(), "pitch");
  EXPECT_EQ(detector.outputs()[0]->channel_names(), std::vector<std::string>{"pitch"});
  EXPECT_EQ(detector.path().extension(), "rt_pitch");
  // This default is the ten-frame wait that moves the first pitch from step 4 to step 14.
  EXPECT_EQ(detector.settings().maxLatency, 10);
}

// Analysis frame t needs downsampled samples up to 40 t + 182 (4 steps in),
// and is decided 10 frames later: the first pitch comes on step 14.
TEST(PitchDetector, DecidesFromStep14OnAndSilenceGivesTheHighestPitch) {
  PitchDetector detector;
  const auto out = pitches(detector, std::vector<double>(160 * 30, 0.0));
  for (int s = 0; s < 14; ++s) EXPECT_TRUE(std::isnan(out[s])) << s;
  for (int s = 14; s < 30; ++s) EXPECT_NEAR(out[s], 400.0, 1e-3) << s;
}

TEST(PitchDetector, WithoutLatencyDecidesAsSoonAsAFrameIsAnalysed) {
  test::ConfiguredFilter<PitchDetector> filters("rt_pitch");
  auto detector = filters.load(R"(max_latency="0")");
  ASSERT_NE(detector, nullptr);
  const auto out = pitches(*detector, std::vector<double>(160 * 6, 0.0));
  // Each step adds 40 downsampled samples. After step 3 there are 160, short of the 182 that the
  // first frame needs; after step 4 there are 200.
  EXPECT_TRUE(std::isnan(out[3]));
  EXPECT_FALSE(std::isnan(out[4]));
}

TEST(PitchDetector, ATwoHundredHertzToneSettlesNearTwoHundred) {
  PitchDetector detector;
  std::vector<double> tone(16000);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.3 * std::sin(2 * 3.141592653589793 * 200 * i / 16000.0);
  const auto out = pitches(detector, tone);
  // The first 40 steps, 0.4 s, are left for the track to settle; after that each pitch must lie
  // within 2 Hz.
  for (std::size_t s = 40; s < out.size(); ++s) EXPECT_NEAR(out[s], 200.0, 200.0 * 0.01) << s;
}

// Every case gives a finite pitch in the searched range on every step from
// step 14 on, and no exception; voice gives its own pitch, and silence or a
// constant keeps the pitch it had (the highest searched before any voice).
TEST(PitchDetector, SilenceClippingOffsetConstantAndLevelChangesGiveSoundPitches) {
  constexpr double kSeconds = 1.5;
  for (const auto& c : test::hardAudio(kSeconds)) {
    // A new detector for each case, because a silent signal keeps the earlier pitch and would
    // otherwise show the previous case's voice.
    PitchDetector detector;
    std::vector<double> out;
    ASSERT_NO_THROW(out = pitches(detector, c.samples)) << c.name;
    std::vector<double> voiced;
    for (std::size_t s = 14; s < out.size(); ++s) {
      ASSERT_TRUE(std::isfinite(out[s])) << c.name << " step " << s;
      ASSERT_GE(out[s], 50.0) << c.name << " step " << s;
      ASSERT_LE(out[s], 400.0 + 1e-3) << c.name << " step " << s;
      // The median leaves out the steps before 30, where the track may still be moving away from
      // its starting pitch.
      if (s >= 30) voiced.push_back(out[s]);
    }
    if (c.name == "silence" || c.name == "constant") {
      for (double p : voiced) EXPECT_NEAR(p, 400.0, 1e-3) << c.name;
    } else {
      // The median lets fewer than half of the steps stray, for example around a level change,
      // while the range checks above still hold for each step.
      EXPECT_NEAR(median(voiced), test::kHardVoiceF0, test::kHardVoiceF0 * 0.01) << c.name;
    }
    if (c.name == "voice then silence") {
      // The silent half keeps the voice's last pitch.
      for (std::size_t s = out.size() / 2 + 20; s < out.size(); ++s)
        EXPECT_NEAR(out[s], test::kHardVoiceF0, test::kHardVoiceF0 * 0.02) << s;
    }
  }
}

TEST(PitchDetector, NonFiniteSamplesDoNotSpoilTheTrack) {
  auto audio = test::voicedSignal({{{0.0, 180.0}}}, 1.0, 16000);
  // Both bad samples fall in step 31, which covers samples 4960 to 5119. The check starts at step
  // 60, so it shows that the track recovers and that no NaN stays in the detector's state.
  audio[5000] = std::nan("");
  audio[5001] = INFINITY;
  PitchDetector detector;
  const auto out = pitches(detector, audio);
  for (std::size_t s = 60; s < out.size(); ++s) EXPECT_NEAR(out[s], 180.0, 180.0 * 0.02) << s;
}

TEST(PitchDetector, DroppedStepsWriteDroppedZerosAndResetStartsOver) {
  const auto audio = test::voicedSignal({{{0.0, 120.0}, {0.5, 240.0}}}, 0.5, 16000);
  PitchDetector detector;
  detector.setAllowFrameDropping(true);
  test::FilterHarness harness(detector);
  const auto first = pitches(harness, audio);

  // The last argument marks the frame as dropped. Its loud constant samples must not reach the
  // output, which is a zero frame that is itself marked as dropped.
  harness.feed("audio", std::vector<float>(160, 0.7f), true);
  harness.step();
  auto dropped = harness.take("pitch");
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, std::vector<float>{0.0f});

  detector.reset();
  // The same audio after a reset has to give exactly equal values, so anything left over from the
  // first run or the dropped step would show.
  const auto again = pitches(harness, audio);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t s = 0; s < first.size(); ++s) {
    // NaN is unequal to itself, so steps without a pitch need their own check.
    if (std::isnan(first[s])) {
      EXPECT_TRUE(std::isnan(again[s])) << s;
    } else {
      EXPECT_EQ(again[s], first[s]) << s;
    }
  }
}

TEST(PitchDetector, RefusesSettingsThatCannotWorkWithALoggedReason) {
  // Each pair holds the attributes and the quoted setting name that the logged reason has to
  // contain. When two settings contradict each other the name shows which one is blamed: a minimum
  // of 300 with a maximum of 200 is reported against "max_f0".
  const std::pair<const char*, const char*> cases[] = {
      {R"(input_sample_frequency="44100.5")", "\"input_sample_frequency\""},
      {R"(input_sample_frequency="0")", "\"input_sample_frequency\""},
      {R"(operating_sample_frequency="32000")", "\"operating_sample_frequency\""},
      {R"(basic_frame_length_ms="0")", "\"basic_frame_length_ms\""},
      {R"(frame_shift_ms="2000")", "\"frame_shift_ms\""},
      {R"(min_f0="0")", "\"min_f0\""},
      {R"(min_f0="300" max_f0="200")", "\"max_f0\""},
      {R"(max_f0="1500")", "\"max_f0\""},
      {R"(pitch_delta="0")", "\"pitch_delta\""},
      {R"(pitch_delta="0.00001")", "\"pitch_delta\""},
      {R"(max_latency="-1")", "\"max_latency\""},
      {R"(max_latency="100000")", "\"max_latency\""},
      {R"(penalty_factor="-1")", "\"penalty_factor\""},
      {R"(soft_min_f0="inf")", "\"soft_min_f0\""},
      {R"(ballast="nan")", "\"ballast\""},
  };
  test::ConfiguredFilter<PitchDetector> filters("rt_pitch");
  for (const auto& [attributes, reason] : cases)
    filters.expectRefused(attributes, "PitchDetector: ", reason);
}

}  // namespace
}  // namespace pavilion::filters
