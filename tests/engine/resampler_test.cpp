// The polyphase resampler: its ratio reduction, taps and history.
#include "engine/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "support/log_capture.h"

namespace pavilion::engine {
namespace {

struct RatioCase {
  int inputRate;
  std::int64_t step;
  std::int64_t phases;
};

class ResamplerRatio : public testing::TestWithParam<RatioCase> {};

TEST_P(ResamplerRatio, ReducesTheRatioAndGivesOneFramePerFrame) {
  const auto& c = GetParam();
  Resampler resampler(c.inputRate, 16000, std::min(16000, c.inputRate) * 0.5, 1);
  EXPECT_EQ(resampler.step(), c.step);
  EXPECT_EQ(resampler.phases(), c.phases);
  for (std::size_t phase = 0; phase < static_cast<std::size_t>(c.phases); ++phase) {
    EXPECT_FALSE(resampler.taps(phase).empty()) << "phase " << phase;
  }
  // 10 ms in gives 10 ms out, from the very first frame on.
  const std::vector<double> frame(static_cast<std::size_t>(c.inputRate / 100), 0.5);
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(resampler.process(frame), 160 * i) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(SupportedRates, ResamplerRatio,
                         testing::Values(RatioCase{8000, 1, 2}, RatioCase{12000, 3, 4}, RatioCase{16000, 1, 1},
                                         RatioCase{24000, 3, 2}, RatioCase{32000, 2, 1},
                                         RatioCase{48000, 3, 1}));

TEST(Resampler, FortyEightKilohertzUsesFiveSymmetricTaps) {
  Resampler resampler(48000, 16000, 8000, 1);
  const auto& taps = resampler.taps(0);
  ASSERT_EQ(taps.size(), 5u);
  EXPECT_EQ(resampler.phaseOffset(0), 4);
  EXPECT_DOUBLE_EQ(taps[2], 2.0 * 8000 / 48000);
  EXPECT_NEAR(taps[0], taps[4], 1e-15);
  EXPECT_NEAR(taps[1], taps[3], 1e-15);
  // Output m weighs inputs 3m - 4 to 3m: an impulse at input 7 reaches only
  // output 3 (centre tap); one at input 6 reaches output 2 (last tap) and
  // output 3 (second tap).
  std::vector<double> impulse(480, 0.0);
  impulse[7] = 1.0;
  impulse[15] = 1.0;
  resampler.process(impulse);
  const auto out = resampler.output_at(0);
  ASSERT_EQ(out.size(), 160u);
  EXPECT_DOUBLE_EQ(out[3], taps[2]);
  EXPECT_EQ(out[2], 0.0);
  EXPECT_EQ(out[4], 0.0);
  EXPECT_DOUBLE_EQ(out[5], taps[4]);  // input 15 = 3*5 - 4 + 4
  EXPECT_DOUBLE_EQ(out[6], taps[1]);  // input 15 = 3*6 - 4 + 1
}

TEST(Resampler, EightKilohertzInterpolatesHalfwayPoints) {
  Resampler resampler(8000, 16000, 4000, 1);
  // Phase 0 lies halfway between two inputs: two taps of 1/pi (the raised
  // cosine window halves the sinc there). Phase 1 falls on an input.
  ASSERT_EQ(resampler.taps(0).size(), 2u);
  EXPECT_NEAR(resampler.taps(0)[0], 1 / M_PI, 1e-12);
  EXPECT_NEAR(resampler.taps(0)[1], 1 / M_PI, 1e-12);
  ASSERT_EQ(resampler.taps(1).size(), 1u);
  EXPECT_DOUBLE_EQ(resampler.taps(1)[0], 1.0);
  const std::vector<double> ramp{1, 2, 3};
  EXPECT_EQ(resampler.process(ramp), 6);
  const auto out = resampler.output_at(0);
  const std::vector<double> expected{1 / M_PI, 1, 3 / M_PI, 2, 5 / M_PI, 3};
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
}

TEST(Resampler, TooHighCutoffIsLoweredWithAWarning) {
  test::QuietRun run;
  Resampler resampler(8000, 16000, 6000, 1);
  EXPECT_EQ(run.messages(),
            std::vector<std::string>{
                "WARNING: the specified cutoff frequency is too high! Lowering it to 4000"});
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
  EXPECT_EQ(resampler.cutoff(), 4000);
}

TEST(Resampler, OutputsOutsideTheHistoryAreRefused) {
  Resampler resampler(48000, 16000, 8000, 1);
  const std::vector<double> frame(480, 0.25);
  for (int i = 0; i < 10; ++i) resampler.process(frame);
  // 1600 outputs made; the history was trimmed to its newest ones.
  EXPECT_FALSE(resampler.output_at(1599).empty());
  test::QuietRun run;
  EXPECT_TRUE(resampler.output_at(0).empty());
  EXPECT_TRUE(resampler.output_at(1600).empty());
  const std::string& out = run.records();
  EXPECT_NE(out.find("WARNING: out_buffer_offset_ is "), std::string::npos) << out;
  EXPECT_NE(out.find(", attempted to access 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find(", attempted to access 1600\n"), std::string::npos) << out;
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
}

}  // namespace
}  // namespace pavilion::engine
