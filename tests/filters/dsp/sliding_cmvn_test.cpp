/*
 * Checks running means and mean squares that start from a prior and follow a sequence of
 * two-dimensional frames, comparing them with sums taken directly over the frames in the window.
 * update() moves the statistics on, normalise() applies whatever they hold at that moment, and
 * reset() brings back the prior and the starting window. The order of calls therefore matters:
 * normalising before the first update uses the prior alone. The remaining tests cover mismatched
 * dimensions and the limits on window sizes and stored history.
 */
#include "filters/dsp/sliding_cmvn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace pavilion::filters::dsp {
namespace {

// Frame k of a deterministic, non-constant two-dimensional sequence.
std::vector<double> frame(int k) { return {std::sin(0.7 * k) + 0.1 * k, std::cos(1.3 * k) * 3.0}; }

// The first list holds means and the second mean squares, not variances.
const Statistics kPrior({2.0, -1.0}, {5.0, 4.0});

TEST(Statistics, RefusesToAddStatisticsOfAnotherDimension) {
  Statistics stats(2);
  // The exception is caught by hand because its exact text is compared, including the trailing
  // line break.
  try {
    stats.add(1.0, Statistics(3));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Dimension of given statistics does not match.\n");
  }
}

TEST(SlidingCmvn, FadesThePriorOutOverMinWindowFrames) {
  SlidingCmvn cmvn(kPrior, 600, 10000);
  const auto x1 = frame(1);
  cmvn.update(x1.data());
  for (int i = 0; i < 2; ++i) {
    // One frame takes 1/600 of the weight from the prior. A prior mean of 2 thus contributes
    // 599/600 * 2, about 1.9967, and the frame adds x / 600.
    EXPECT_NEAR(cmvn.running().mean()[i], 599.0 / 600 * kPrior.mean()[i] + x1[i] / 600, 1e-12);
    EXPECT_NEAR(cmvn.running().meansq()[i], 599.0 / 600 * kPrior.meansq()[i] + x1[i] * x1[i] / 600,
                1e-12);
  }

  // Frame 1 has already been passed to update(), so the sums start with it and the loop continues
  // at 2. After 600 frames the prior has no weight left and a plain average must result.
  std::vector<double> sum(x1), sumsq{x1[0] * x1[0], x1[1] * x1[1]};
  for (int k = 2; k <= 600; ++k) {
    const auto x = frame(k);
    cmvn.update(x.data());
    for (int i = 0; i < 2; ++i) {
      sum[i] += x[i];
      sumsq[i] += x[i] * x[i];
    }
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(cmvn.running().mean()[i], sum[i] / 600, 1e-9);
    EXPECT_NEAR(cmvn.running().meansq()[i], sumsq[i] / 600, 1e-9);
  }
}

// Small windows show the three regimes: fade-out (3 frames), growing mean
// (up to 7 frames), then the mean of the last 7 frames.
TEST(SlidingCmvn, GrowsAndThenSlidesOverTheLastMaxWindowFrames) {
  SlidingCmvn cmvn(kPrior, 3, 7);
  std::vector<std::vector<double>> seen;
  for (int k = 0; k < 25; ++k) {
    seen.push_back(frame(k));
    cmvn.update(seen.back().data());
    // With fewer than 3 frames the prior still carries weight, so a plain average would not match.
    if (seen.size() < 3) continue;
    // The window grows with the input and then stays at 7. After frame 9, ten frames have been
    // seen and the average covers frames 3 to 9.
    const std::size_t n = std::min<std::size_t>(seen.size(), 7);
    for (int i = 0; i < 2; ++i) {
      double mean = 0, meansq = 0;
      for (std::size_t j = seen.size() - n; j < seen.size(); ++j) {
        mean += seen[j][i] / n;
        meansq += seen[j][i] * seen[j][i] / n;
      }
      EXPECT_NEAR(cmvn.running().mean()[i], mean, 1e-9) << "after frame " << k;
      EXPECT_NEAR(cmvn.running().meansq()[i], meansq, 1e-9) << "after frame " << k;
    }
  }
  EXPECT_EQ(cmvn.window(), 7);

  cmvn.reset();
  EXPECT_EQ(cmvn.window(), 3);
  // Compared without tolerance: reset() must restore the prior's exact values, with no rounding
  // left over from earlier updates.
  EXPECT_EQ(cmvn.running().mean(), kPrior.mean());
  EXPECT_EQ(cmvn.running().meansq(), kPrior.meansq());
}

TEST(SlidingCmvn, NormalisesMeanAndOptionallyVariance) {
  SlidingCmvn cmvn(kPrior, 3, 7);
  const double x[2] = {4.0, 1.0};
  double y[2];
  // No update has been made, so the prior's means are subtracted: 4 - 2 = 2 and 1 - (-1) = 2.
  cmvn.normalise(x, false, y);
  EXPECT_DOUBLE_EQ(y[0], 2.0);
  EXPECT_DOUBLE_EQ(y[1], 2.0);
  cmvn.normalise(x, true, y);
  EXPECT_NEAR(y[0], 2.0 / 1.0, 1e-7);             // variance 5 - 4
  EXPECT_NEAR(y[1], 2.0 / std::sqrt(3.0), 1e-7);  // variance 4 - 1

  // Identical frames once the prior is gone: zero variance, floored, outputs 0.
  for (int k = 0; k < 3; ++k) cmvn.update(x);
  cmvn.normalise(x, true, y);
  EXPECT_NEAR(y[0], 0.0, 1e-6);
  EXPECT_NEAR(y[1], 0.0, 1e-6);
  EXPECT_TRUE(std::isfinite(y[0]) && std::isfinite(y[1]));
}

TEST(SlidingCmvn, RefusesWindowsThatCannotWork) {
  // The pairs cover a minimum of zero, a minimum above the maximum and a negative minimum.
  for (auto [min_window, max_window] : {std::pair{0, 0}, {0, 100}, {600, 10}, {-1, 5}})
    EXPECT_THROW(SlidingCmvn(kPrior, min_window, max_window), std::runtime_error)
        << min_window << " " << max_window;
}

TEST(SlidingCmvn, BoundsTheWindowAndItsHistory) {
  // At most an hour of frames (360000), and at most 2^23 stored values.
  const std::pair<int, int> refused[] = {{600, 360001}, {600, 2'000'000'000}, {360001, 360001}};
  for (auto [min_window, max_window] : refused) {
    try {
      SlidingCmvn cmvn(kPrior, min_window, max_window);
      ADD_FAILURE() << max_window << " accepted";
    } catch (const std::runtime_error& e) {
      // The message must name the setting at fault, so that a refusal for another reason does not
      // pass.
      EXPECT_NE(std::string(e.what()).find("\"max_window\""), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(SlidingCmvn(kPrior, 600, 360000));
  // 360000 frames of 24 values are beyond the history's limit; 349525 are within.
  EXPECT_THROW(SlidingCmvn(Statistics(24), 600, 360000), std::runtime_error);
  // 349525 * 24 = 8388600 values, just under 2^23 = 8388608; one more frame would exceed it.
  EXPECT_NO_THROW(SlidingCmvn(Statistics(24), 600, 349525));
}

}  // namespace
}  // namespace pavilion::filters::dsp
