#include "filters/dsp/framer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <stdexcept>
#include <vector>

#include "filters/dsp/mfcc_settings.h"

namespace pavilion::filters::dsp {
namespace {

Framer framerFor(const MfccSettings& s) {
  return Framer(s.windowLength(), s.hopLength(), s.hopRemainderMillionths());
}

// With samples x[i] = i * i, a DC-free window starting at s has
// w[1] - w[0] = (s + 1)^2 - s^2 = 2s + 1, which tells where it was cut.
std::vector<long> windowStarts(Framer& framer, int samplesPerPush, int pushes) {
  std::vector<long> starts;
  std::vector<double> chunk(static_cast<std::size_t>(samplesPerPush));
  std::vector<double> window;
  long next = 0;
  for (int p = 0; p < pushes; ++p) {
    for (auto& v : chunk) {
      v = static_cast<double>(next) * static_cast<double>(next);
      ++next;
    }
    framer.push(chunk.data(), samplesPerPush);
    while (framer.cut(window)) starts.push_back(std::lround((window[1] - window[0] - 1) / 2));
  }
  return starts;
}

// Hops of a fractional number of samples: whole hops of `hop` samples, one
// sample shorter once per `period` windows, so that every `period` windows
// advance by exactly `cycle` samples.
struct HopCase {
  const char* name;
  int sample_rate;
  int frameShiftMs;
  int hop;
  int correction;
  int period;
  long cycle;
};

void PrintTo(const HopCase& c, std::ostream* out) { *out << c.name; }

class FramerHops : public ::testing::TestWithParam<HopCase> {};

TEST_P(FramerHops, KeepTheAverageHopOverEachPeriod) {
  const HopCase& c = GetParam();
  MfccSettings settings;
  settings.sample_rate = c.sample_rate;
  settings.frameShiftMs = c.frameShiftMs;
  Framer framer = framerFor(settings);
  EXPECT_EQ(framer.hopLength(), c.hop);
  EXPECT_EQ(framer.correction(), c.correction);
  EXPECT_EQ(framer.period(), c.period);

  const auto starts = windowStarts(framer, 220, 60);
  ASSERT_GE(starts.size(), 30u);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const long whole = static_cast<long>(k) / c.period;
    const long within = static_cast<long>(k) % c.period;
    EXPECT_EQ(starts[k], whole * c.cycle + within * c.hop) << "window " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Framer, FramerHops,
    ::testing::Values(
        // 220.5 samples: 221, then 220.
        HopCase{"TenMsAt22050Hz", 22050, 10, 221, -1, 2, 441},
        // 330.75 samples: three hops of 331, then one of 330.
        HopCase{"FifteenMsAt22050Hz", 22050, 15, 331, -1, 4, 1323},
        // A whole number of samples: no correction.
        HopCase{"TenMsAt16000Hz", 16000, 10, 160, 0, 1, 160}),
    [](const ::testing::TestParamInfo<HopCase>& info) { return std::string(info.param.name); });

TEST(Framer, HasTheWindowOf25MsAt22050Hz) {
  MfccSettings settings;
  settings.sample_rate = 22050;
  EXPECT_EQ(framerFor(settings).windowLength(), 551);
}

TEST(Framer, CutsTheFirstWindowOnceItsLastSampleArrivedAndRemovesDc) {
  Framer framer = framerFor(MfccSettings{});
  std::vector<double> step(160, 5.0), window;
  framer.push(step.data(), 160);
  framer.push(step.data(), 160);
  EXPECT_FALSE(framer.cut(window));
  framer.push(step.data(), 160);
  ASSERT_TRUE(framer.cut(window));
  EXPECT_EQ(window, std::vector<double>(400, 0.0));
  EXPECT_FALSE(framer.cut(window));
  EXPECT_EQ(framer.next_start(), 160);

  framer.reset();
  EXPECT_EQ(framer.pushed(), 0);
  EXPECT_EQ(framer.next_start(), 0);
  EXPECT_FALSE(framer.cut(window));
}

TEST(Framer, RefusesWindowsAndHopsWithoutSamples) {
  // A hop of 0 would cut the same window for ever.
  EXPECT_THROW(Framer(400, 0, 0), std::invalid_argument);
  EXPECT_THROW(Framer(400, -160, 0), std::invalid_argument);
  EXPECT_THROW(Framer(0, 160, 0), std::invalid_argument);
  EXPECT_NO_THROW(Framer(1, 1, 0));
}

}  // namespace
}  // namespace pavilion::filters::dsp
