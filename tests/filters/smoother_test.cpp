/*
 * Checks a smoother that replaces each frame by the newest point of a polynomial fitted to the
 * recent frames, channel by channel, with results below zero raised to zero. The expected values
 * come from an independent least-squares solution, while the smoother works with weights computed
 * once its shapes are settled. Most tests push frames through a harness and compare output n with
 * input n. Until the window is full, the first frame counts as repeated into the past, so the
 * early steps have defined values as well.
 */
#include "filters/smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "filters/dsp/causal_polynomial_fit.h"
#include "support/filter_harness.h"
#include "support/configured_filter.h"

namespace pavilion::filters {
namespace {

// The value at the newest frame of the least-squares polynomial of degree
// `order` through window[i] at time -0.1 i, from the normal equations
// (A^T A) c = A^T y solved by Gaussian elimination with partial pivoting.
double directFit(const std::vector<double>& window, int order) {
  // A polynomial of degree order has order + 1 coefficients. The window needs at least that many
  // values, or the system has no single solution and a pivot below becomes zero.
  const int n = order + 1;
  std::vector<std::vector<double>> m(n, std::vector<double>(n + 1, 0.0));
  for (std::size_t i = 0; i < window.size(); ++i) {
    const double t = -0.1 * static_cast<double>(i);
    for (int r = 0; r < n; ++r) {
      // For the newest value t is 0, and pow(0, 0) is 1, so that value counts in the constant term
      // and in no other.
      for (int c = 0; c < n; ++c) m[r][c] += std::pow(t, r) * std::pow(t, c);
      m[r][n] += std::pow(t, r) * window[i];
    }
  }
  for (int col = 0; col < n; ++col) {
    // Swapping in the row with the largest entry keeps the divisor away from zero. The powers of
    // small times differ widely in size, so dividing by a tiny entry would magnify rounding
    // errors.
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    // Clears the column above the pivot as well as below it, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double factor = m[r][col] / m[col][col];
      for (int c = col; c <= n; ++c) m[r][c] -= factor * m[col][c];
    }
  }
  // At time 0 all powers but the constant one vanish, so the fitted value is the first coefficient
  // alone. With order 0 and the window 1, 2, 6 the sums are 3 and 9, and the result is the mean,
  // 3.
  return m[0][n] / m[0][0];
}

// Drives a smoother and returns each step's output.
std::vector<std::vector<float>> smooth(Smoother& smoother,
                                       const std::vector<std::vector<float>>& frames) {
  test::FilterHarness harness(smoother);
  std::vector<std::vector<float>> out;
  for (const auto& frame : frames) {
    harness.feed("rough_input", frame);
    harness.step();
    auto result = harness.take("smoothed_output");
    // A step without output adds an empty vector, which keeps the results in line with the input
    // frames.
    out.push_back(result ? result->values : std::vector<float>{});
  }
  return out;
}

TEST(Smoother, HasItsPinsAndDefaults) {
  Smoother smoother;
  ASSERT_TRUE(smoother.valid());
  EXPECT_EQ(smoother.order(), 2);
  EXPECT_EQ(smoother.numFrames(), 30);
  ASSERT_EQ(smoother.inputs().size(), 1u);
  EXPECT_EQ(smoother.inputs()[0]->name(), "rough_input");
  EXPECT_TRUE(smoother.inputs()[0]->flexible());
  ASSERT_EQ(smoother.outputs().size(), 1u);
  EXPECT_EQ(smoother.outputs()[0]->name(), "smoothed_output");
  EXPECT_EQ(smoother.path().extension(), "rt_smooth");
  EXPECT_TRUE(smoother.weights().empty());  // computed when the shapes settle
}

TEST(Smoother, EqualsADirectLeastSquaresFitOfTheWindow) {
  struct Case {
    int order;
    int frames;
  };
  // Where the frames are just order + 1, as in {1, 2} and {2, 3}, the curve passes through every
  // point and the result is the newest input itself. The longer windows really smooth.
  const Case cases[] = {{0, 1}, {0, 7}, {1, 2}, {1, 10}, {2, 3}, {2, 30}, {3, 12}, {5, 40}};
  test::ConfiguredFilter<Smoother> filters("rt_smooth");
  std::mt19937 random(3);
  std::normal_distribution<double> jitter(0.0, 0.4);
  for (const auto& c : cases) {
    auto smoother = filters.load("order=\"" + std::to_string(c.order) + "\" num_frames=\"" +
                                 std::to_string(c.frames) + "\"");
    ASSERT_NE(smoother, nullptr) << c.order << "/" << c.frames;
    // Two channels: a noisy curve that dips below 0 now and then, and a
    // noisy level.
    std::vector<std::vector<float>> frames;
    // Runs well past a full window, for example 110 steps for 30 frames, so both the filling and
    // the sliding of the history are compared.
    for (int n = 0; n < 3 * c.frames + 20; ++n)
      frames.push_back({static_cast<float>(0.5 + std::sin(0.2 * n) + jitter(random)),
                        static_cast<float>(3.0 + jitter(random))});
    const auto out = smooth(*smoother, frames);
    for (std::size_t n = 0; n < frames.size(); ++n) {
      ASSERT_EQ(out[n].size(), 2u);
      for (int ch = 0; ch < 2; ++ch) {
        // A young history reads as its first frame repeated.
        std::vector<double> window;
        // The comparison comes before the subtraction because n is unsigned. At step 2 of a
        // 7-frame window, ages 0, 1 and 2 read frames 2, 1 and 0, and ages 3 to 6 read frame 0
        // again.
        for (int age = 0; age < c.frames; ++age)
          window.push_back(frames[n >= static_cast<std::size_t>(age) ? n - age : 0][ch]);
        // The fit can dip below zero where the smoother's output can't, so the expected value is
        // clamped the same way.
        const double expected = std::max(directFit(window, c.order), 0.0);
        ASSERT_NEAR(out[n][ch], expected, 1e-6 * std::max(1.0, std::abs(expected)))
            << "order " << c.order << ", " << c.frames << " frames, step " << n << ", channel "
            << ch;
      }
    }
  }
}

TEST(Smoother, WeightsReproducePolynomialsUpToTheOrder) {
  const auto weights = dsp::causalPolynomialWeights(2, 30);
  ASSERT_EQ(weights.size(), 30u);
  for (int power = 0; power <= 2; ++power) {
    double sum = 0.0;
    // The fit has to return 1, t and t squared unchanged. At time 0 these are 1, 0 and 0, which is
    // what the weighted sums must give.
    for (int i = 0; i < 30; ++i) sum += weights[i] * std::pow(-0.1 * i, power);
    EXPECT_NEAR(sum, power == 0 ? 1.0 : 0.0, 1e-9) << power;
  }
  // A constant fitted to eight values is their mean, so each weight is one eighth.
  for (double w : dsp::causalPolynomialWeights(0, 8)) EXPECT_NEAR(w, 1.0 / 8, 1e-12);
}

TEST(Smoother, RampsWithoutLagNegativesAsZeroAndDroppedStepsLeaveTheHistory) {
  Smoother smoother;  // order 2 over 30 frames
  smoother.setAllowFrameDropping(true);
  test::FilterHarness harness(smoother);
  // Shapes settle as in an engine: one channel in, one out.
  harness.connect("rough_input");
  // The order matters: the input shape comes first, is then passed on to the output, and only then
  // does prepare compute the weights, before any frame is fed.
  smoother.inputs()[0]->set_shape(1, {});
  smoother.propagate_dimensions();
  smoother.prepare();
  ASSERT_EQ(smoother.weights().size(), 30u);
  // A ramp from -1 upwards: 0 while negative, then exact once the history is full.
  for (int n = 0; n < 40; ++n) {
    const float value = -1.0f + 0.1f * n;
    harness.feed("rough_input", {value});
    harness.step();
    auto out = harness.take("smoothed_output");
    ASSERT_NE(out, nullptr);
    if (value < 0) {
      EXPECT_EQ(out->values[0], 0.0f) << n;
    }
    // From step 29 on all 30 values in the window belong to the ramp and none is a repeat of the
    // first. The exact result also shows that negative inputs enter the history unchanged and only
    // the output is raised to zero: the window at step 29 still holds the values from -1 up.
    if (n >= 29) {
      EXPECT_NEAR(out->values[0], value, 1e-5) << n;
    }
  }
  // A dropped step writes a dropped zero frame and leaves the history alone:
  // the ramp goes on as if it had not happened.
  harness.feed("rough_input", {100.0f}, true);
  harness.step();
  auto dropped = harness.take("smoothed_output");
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, std::vector<float>{0.0f});
  // The last ramp value was 2.9, so 3.0 is the next one. Had the dropped 100, or a zero in its
  // place, entered the history, the fit would miss it.
  harness.feed("rough_input", {3.0f});
  harness.step();
  EXPECT_NEAR(harness.take("smoothed_output")->values[0], 3.0f, 1e-5);
}

TEST(Smoother, ResetForgetsTheHistory) {
  Smoother smoother;
  test::FilterHarness harness(smoother);
  for (float v : {1.0f, 5.0f, 9.0f}) {
    harness.feed("rough_input", {v});
    harness.step();
    harness.take("smoothed_output");
  }
  smoother.reset();
  harness.feed("rough_input", {2.0f});
  harness.step();
  EXPECT_NEAR(harness.take("smoothed_output")->values[0], 2.0f, 1e-6);  // a fresh history of 2s
}

TEST(Smoother, SilenceClippingOffsetAndLevelChangesGiveSoundValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    float (*value)(int);
  };
  const Case cases[] = {
      {"silence", [](int) { return 0.0f; }},
      {"clipping", [](int n) { return (n / 3) % 2 ? 1.0f : -1.0f; }},
      {"DC offset", [](int n) { return 0.5f + 0.01f * static_cast<float>(std::sin(0.3 * n)); }},
      {"40 dB level change", [](int n) { return n < 50 ? 0.01f : 1.0f; }},
  };
  for (const auto& c : cases) {
    Smoother smoother;
    std::vector<std::vector<float>> frames;
    // 100 frames leave the level change at frame 50 more than one 30-frame window behind by the
    // end.
    for (int n = 0; n < 100; ++n) frames.push_back({c.value(n)});
    const auto out = smooth(smoother, frames);
    for (std::size_t n = 0; n < out.size(); ++n) {
      ASSERT_EQ(out[n].size(), 1u) << c.name;
      EXPECT_TRUE(std::isfinite(out[n][0])) << c.name << " " << n;
      EXPECT_GE(out[n][0], 0.0f) << c.name << " " << n;
    }
    // After the window has passed, a steady input comes out steady.
    if (std::string(c.name) == "40 dB level change") {
      // Frame 45 comes before the jump, so its window holds only 0.01. The window of frame 99
      // covers frames 70 to 99, all 1.0.
      EXPECT_NEAR(out[45][0], 0.01f, 1e-6);
      EXPECT_NEAR(out[99][0], 1.0f, 1e-5);
    }
    if (std::string(c.name) == "silence") {
      EXPECT_EQ(out[99][0], 0.0f);
    }
  }
}

TEST(Smoother, RefusesWindowsTooShortForTheOrderAndBadSettingsWithALoggedReason) {
  // A fit needs at least order + 1 frames, and a window that is too short is blamed on
  // "num_frames". Order 11 comes with 50 frames, so there the window is long enough and the order
  // itself is refused.
  const std::pair<const char*, const char*> cases[] = {
      {R"(order="2" num_frames="2")", "\"num_frames\""},
      {R"(order="3" num_frames="1")", "\"num_frames\""},
      {R"(num_frames="0")", "\"num_frames\""},
      {R"(num_frames="1001")", "\"num_frames\""},
      {R"(order="-1")", "\"order\""},
      {R"(order="11" num_frames="50")", "\"order\""},
  };
  test::ConfiguredFilter<Smoother> filters("rt_smooth");
  for (const auto& [attributes, reason] : cases)
    filters.expectRefused(attributes, "Smoother: ", reason);
  // Three frames are the fewest that order 2 allows, which shows that the limit refuses nothing it
  // should accept.
  EXPECT_NE(filters.load(R"(order="2" num_frames="3")"), nullptr);
}

}  // namespace
}  // namespace pavilion::filters
