/*
 * Checks how a stream of samples is cut into overlapping windows when the hop between windows is
 * not a whole number of samples. Sample rate and frame shift are turned into a window length, a
 * rounded hop and a periodic correction, and the tests feed fixed-size chunks and compare where
 * the windows start with exact arithmetic. Samples are pushed first and windows then cut until
 * none is ready.
 */
#include "realtime/filters/dsp/framer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "realtime/filters/mfcc_settings.h"

namespace pavilion::realtime {
namespace {

Framer framer_for(const MfccSettings& s) {
  return Framer(s.window_length(), s.hop_length(), s.hop_remainder_millionths());
}

// With samples x[i] = i * i, a DC-free window starting at s has
// w[1] - w[0] = (s + 1)^2 - s^2 = 2s + 1, which tells where it was cut.
std::vector<long> window_starts(Framer& framer, int samples_per_push, int pushes) {
  std::vector<long> starts;
  std::vector<double> chunk(static_cast<std::size_t>(samples_per_push));
  std::vector<double> window;
  long next = 0;
  for (int p = 0; p < pushes; ++p) {
    // The counter runs on across pushes, so the samples stay i * i over chunk borders. A window
    // cut at 221 has the difference 443, and (443 - 1) / 2 gives back 221.
    for (auto& v : chunk) {
      v = static_cast<double>(next) * static_cast<double>(next);
      ++next;
    }
    framer.push(chunk.data(), samples_per_push);
    while (framer.cut(window)) starts.push_back(std::lround((window[1] - window[0] - 1) / 2));
  }
  return starts;
}

// A shift of 10 ms at 22050 Hz is 220.5 samples. A hop of 221 with a correction of -1 every second
// window gives 441 samples per pair, so the starts run 0, 221, 441, 662 without drifting.
TEST(Framer, AlternatesHopsOf221And220At22050Hz) {
  MfccSettings settings;
  settings.sample_rate = 22050;
  Framer framer = framer_for(settings);
  EXPECT_EQ(framer.window_length(), 551);
  EXPECT_EQ(framer.hop_length(), 221);
  EXPECT_EQ(framer.correction(), -1);
  EXPECT_EQ(framer.period(), 2);

  const auto starts = window_starts(framer, 220, 40);
  ASSERT_GE(starts.size(), 30u);
  for (std::size_t k = 0; k < starts.size(); ++k)
    EXPECT_EQ(starts[k], (k / 2) * 441 + (k % 2) * 221) << "window " << k;
}

// Here 15 ms is 330.75 samples, and 4 * 330.75 = 1323.
TEST(Framer, Keeps330Point75SampleHopsOnAverageWith15Ms) {
  MfccSettings settings;
  settings.sample_rate = 22050;
  settings.frame_shift_ms = 15;
  Framer framer = framer_for(settings);
  EXPECT_EQ(framer.hop_length(), 331);
  EXPECT_EQ(framer.correction(), -1);
  EXPECT_EQ(framer.period(), 4);

  const auto starts = window_starts(framer, 220, 60);
  ASSERT_GE(starts.size(), 36u);
  // Three hops of 331 then one of 330: 1323 samples every four windows.
  for (std::size_t k = 0; k < starts.size(); ++k)
    EXPECT_EQ(starts[k], long(k / 4) * 1323 + long(k % 4) * 331) << "window " << k;
}

// The default window is 400 samples and the hop 160. Two pushes give 320 samples, too few; the
// third gives 480, enough for one window, while the next would need 560. Removing the mean from a
// constant signal leaves zeros.
TEST(Framer, CutsTheFirstWindowOnceItsLastSampleArrivedAndRemovesDc) {
  Framer framer = framer_for(MfccSettings{});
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
}  // namespace pavilion::realtime
