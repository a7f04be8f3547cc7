/*
 * Feeds audio to the energy detector in steps of 160 samples and compares its output with a sum of
 * squares computed directly from the same samples. The framer gathers the steps into overlapping
 * windows of 400 samples by default, so the first outputs appear only once enough audio has
 * arrived. Helper functions turn a run into one value per step and compute the reference energy of
 * a window. Other tests cover dropped input, a shift that does not match the step size, reset and
 * refused settings.
 */
#include "filters/energy_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/filter_harness.h"
#include "support/configured_filter.h"
#include "support/hard_audio.h"
#include "support/voiced_signal.h"

namespace pavilion::filters {
namespace {

// Each 10 ms step's energy value, or NaN for a step that wrote none.
std::vector<double> energies(EnergyDetector& detector, const std::vector<double>& audio) {
  test::FilterHarness harness(detector);
  std::vector<double> out;
  for (std::size_t at = 0; at + 160 <= audio.size(); at += 160) {
    harness.feed("audio", std::vector<float>(audio.begin() + at, audio.begin() + at + 160));
    harness.step();
    auto frame = harness.take("energy");
    // A step without output still gets an entry, so the index in the result equals the step
    // number.
    out.push_back(frame ? frame->values.at(0) : std::nan(""));
  }
  return out;
}

// The sum of squares of samples start … start + 399 less their mean.
double directEnergy(const std::vector<double>& audio, std::size_t start) {
  double mean = 0.0;
  // The detector receives its samples as float, so the reference rounds them the same way before
  // summing in double; otherwise the comparison would include the conversion error.
  for (std::size_t i = start; i < start + 400; ++i) mean += static_cast<float>(audio[i]);
  mean /= 400;
  double sum = 0.0;
  for (std::size_t i = start; i < start + 400; ++i) {
    const double v = static_cast<float>(audio[i]) - mean;
    sum += v * v;
  }
  return sum;
}

TEST(EnergyDetector, HasItsPinsAndDefaults) {
  EnergyDetector detector;
  ASSERT_TRUE(detector.valid());
  ASSERT_EQ(detector.inputs().size(), 1u);
  EXPECT_EQ(detector.inputs()[0]->name(), "audio");
  EXPECT_EQ(detector.inputs()[0]->dimension(), 160);
  ASSERT_EQ(detector.outputs().size(), 1u);
  EXPECT_EQ(detector.outputs()[0]->name(), "energy");
  EXPECT_EQ(detector.outputs()[0]->dimension(), 1);
  EXPECT_EQ(detector.outputs()[0]->channel_names(), std::vector<std::string>{"energy"});
  EXPECT_EQ(detector.path().extension(), "rt_energy");
  // At 16 kHz these are a 25 ms window and a 10 ms hop.
  EXPECT_EQ(detector.framer()->windowLength(), 400);
  EXPECT_EQ(detector.framer()->hopLength(), 160);
}

// Step n >= 2 measures the window of samples 160 (n - 2) … 160 (n - 2) + 399.
TEST(EnergyDetector, EqualsTheSumOfSquaresOfTheDcRemovedWindow) {
  auto cases = test::hardAudio(0.6);
  const test::F0Contour glide{{{0.0, 90.0}, {0.6, 300.0}}};
  cases.push_back({"noisy glide", test::voicedSignal(glide, 0.6, 16000, 10.0, 4)});
  for (const auto& c : cases) {
    EnergyDetector detector;
    const auto out = energies(detector, c.samples);
    // Two steps bring 320 samples, too few for a window of 400. The third brings the total to 480,
    // and the first window is complete.
    ASSERT_TRUE(std::isnan(out[0]) && std::isnan(out[1])) << c.name;
    for (std::size_t n = 2; n < out.size(); ++n) {
      const double expected = directEnergy(c.samples, 160 * (n - 2));
      ASSERT_TRUE(std::isfinite(out[n])) << c.name << " step " << n;
      // The tolerance is relative, but the floor of 1e-3 keeps it at 1e-8 or more, so near-silent
      // windows are not held to an impossibly small error.
      ASSERT_NEAR(out[n], expected, 1e-5 * std::max(expected, 1e-3)) << c.name << " step " << n;
    }
  }
}

// Ten whole periods of 400 Hz fill the window.
TEST(EnergyDetector, ASineFillingTheWindowGivesHalfItsSquaredAmplitudePerSample) {
  std::vector<double> sine(1600);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.4 * std::sin(2 * std::numbers::pi * 400 * i / 16000.0);
  EnergyDetector detector;
  const auto out = energies(detector, sine);
  // A period is 16000 / 400 = 40 samples, so the window holds whole periods wherever it starts.
  // Their mean is zero, removing it changes nothing, and the expected energy is 400 * 0.16 / 2 =
  // 32.
  EXPECT_NEAR(out.back(), 400 * 0.4 * 0.4 / 2, 1e-3);
}

TEST(EnergyDetector, HonoursAFractionalShiftAndDroppedSteps) {
  test::ConfiguredFilter<EnergyDetector> filters("rt_energy");
  auto detector = filters.load(R"(frame_shift_ms="12.5" frame_width_ms="25")");
  ASSERT_NE(detector, nullptr);
  // 12.5 ms at 16 kHz is 200 samples, which is not a multiple of the 160-sample step.
  EXPECT_EQ(detector->framer()->hopLength(), 200);
  EXPECT_DOUBLE_EQ(detector->frameShiftMs(), 12.5);

  detector->setAllowFrameDropping(true);
  test::FilterHarness harness(*detector);
  harness.feed("audio", std::vector<float>(160, 0.5f), true);
  harness.step();
  auto dropped = harness.take("energy");
  // A dropped input produces an output at once, although no window could be full after a single
  // step. The frame is marked as dropped and holds a zero.
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, std::vector<float>{0.0f});
  EXPECT_EQ(detector->framer()->pushed(), 0);  // the dropped audio was not used
}

TEST(EnergyDetector, ResetStartsOver) {
  EnergyDetector detector;
  test::FilterHarness harness(detector);
  for (int s = 0; s < 3; ++s) {
    harness.feed("audio", std::vector<float>(160, s * 0.1f));
    harness.step();
  }
  // Three steps are enough for a first window, so this shows that the detector held audio before
  // the reset.
  ASSERT_NE(harness.take("energy"), nullptr);
  detector.reset();
  EXPECT_EQ(detector.framer()->pushed(), 0);
  harness.feed("audio", std::vector<float>(160, 1.0f));
  harness.step();
  // After the reset, one step supplies 160 of the 400 samples needed. Had the earlier 480 been
  // kept, the total of 640 would have completed the second window, samples 160 to 559, and an
  // energy would appear.
  EXPECT_EQ(harness.take("energy"), nullptr);
}

TEST(EnergyDetector, RefusesSettingsThatCannotWorkWithALoggedReason) {
  // Each entry pairs attributes with the quoted setting name that the logged reason must contain.
  // The NaN case matters because comparisons with NaN are false, so a plain check for values that
  // are too small or too large would let it through.
  const std::pair<const char*, const char*> cases[] = {
      {R"(sample_rate="500")", "\"sample_rate\""},
      {R"(sample_rate="400000")", "\"sample_rate\""},
      {R"(frame_width_ms="0")", "\"frame_width_ms\""},
      {R"(frame_width_ms="5000")", "\"frame_width_ms\""},
      {R"(frame_shift_ms="-10")", "\"frame_shift_ms\""},
      {R"(frame_shift_ms="0.01")", "\"frame_shift_ms\""},  // no sample at 16 kHz
      {R"(frame_shift_ms="nan")", "\"frame_shift_ms\""},
  };
  test::ConfiguredFilter<EnergyDetector> filters("rt_energy");
  for (const auto& [attributes, reason] : cases)
    filters.expectRefused(attributes, "EnergyDetector: ", reason);
}

}  // namespace
}  // namespace pavilion::filters
