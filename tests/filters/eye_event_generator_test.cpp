// The blink and microdart generators driven frame by frame: the event curve
// from the muscle's timing, what they refuse to be built from, the
// log-normal intervals and how the input's activity speeds them up or
// stops them, alternating microdarts, and seeded runs that repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "filters/eye_character.h"
#include "support/filter_harness.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using filters::BlinkGenerator;
using filters::EyeEventGenerator;
using filters::MicrodartGenerator;

// Drives the blink and microdart generators through configuration, timing and bad input. Each test
// builds a character from the eye entries, loads a generator from it and, where timing over many
// frames matters, steps it with an EventDriver, which records the output of every frame and the
// frames at which events began. One frame is 10 ms, so intervals in frames convert to seconds by a
// factor of 0.01. The generator carries its countdown and running mean of activity from one run of
// a driver to the next, so the order of runs within a test matters.
std::string blinkConfiguration(const std::string& attributes) {
  return "<rt_blink_gen pavilion_version=\"51\" " + attributes + "/>";
}

// Steps the generator with `activity` per frame; the frames (counted from
// the driver's start) at which events started.
class EventDriver {
 public:
  // Holds references only, so the generator must outlive the driver.
  explicit EventDriver(filters::EyeEventGenerator& generator) : generator_(generator), harness_(generator) {}

  std::vector<long> run(long frames, const std::function<float(long)>& activity) {
    std::vector<long> starts;
    // count_ is not reset between calls, so the activity function sees the frame number since the
    // driver was made, and the returned starts index directly into outputs().
    for (long i = 0; i < frames; ++i, ++count_) {
      harness_.feed("input_motion", {activity(count_), 0.0f});
      harness_.step();
      auto frame = harness_.take("output_motion");
      // A missing frame is stored as NaN, which keeps outputs_ aligned with count_ and fails later
      // comparisons.
      outputs_.push_back(frame ? frame->values.at(0) : std::numeric_limits<float>::quiet_NaN());
      // Read after the step, since it reports on the frame just made.
      if (generator_.timer().eventStarted()) starts.push_back(count_);
    }
    return starts;
  }
  const std::vector<float>& outputs() const { return outputs_; }

 private:
  filters::EyeEventGenerator& generator_;
  FilterHarness harness_;
  long count_ = 0;
  std::vector<float> outputs_;
};

TEST(EyeEventGenerator, BlinkCurveFollowsTheMuscleTiming) {
  ExpressionCharacter character({}, eyeEntries());
  auto blink = loadGenerator<filters::BlinkGenerator>(character, "rt_blink_gen");
  ASSERT_NE(blink, nullptr);
  const auto& curve = blink->curve();
  // The curve closes over frames 0 to 40, opens until 80 and rests at zero until 130. Without skew
  // the halfway point of closing, frame 20, lies at 0.5.
  ASSERT_EQ(curve.size(), 130u);  // (400 close + 400 open + 500 gap) / 10
  EXPECT_DOUBLE_EQ(curve[0], 0.0);
  EXPECT_NEAR(curve[20], 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(curve[40], 1.0);
  for (std::size_t i = 80; i < curve.size(); ++i) EXPECT_DOUBLE_EQ(curve[i], 0.0) << i;
  for (std::size_t i = 1; i <= 40; ++i) EXPECT_GT(curve[i], curve[i - 1]) << i;
}

TEST(EyeEventGenerator, RefusedWithAReason) {
  struct Case {
    const char* type;
    std::map<std::string, std::string> replaced;
    std::string configuration;
    const char* logged;
  };
  // eyeMuscles returns a new map each time, so erasing a muscle leaves the other cases untouched.
  auto without = [](const char* muscle) {
    auto muscles = eyeMuscles();
    muscles.erase(muscle);
    return eyeRigXml(muscles);
  };
  // Limits are tried from both sides of zero and at the edge: a mean of exactly 10 ms is refused
  // as well.
  const Case cases[] = {
      {"rt_blink_gen",
       {{"face.ctr", without("blink")}},
       "",
       "BlinkGenerator: the rig has no muscle \"blink\""},
      {"rt_dart_gen",
       {{"face.ctr", without("microdart")}},
       "",
       "MicrodartGenerator: the rig has no muscle"},
      {"rt_blink_gen",
       {{"face.ctr", "<control_rig"}},
       "",
       "BlinkGenerator: Control rig failed to load"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_mean=\"0\""),
       "mean interval must be above 10 ms"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_mean=\"-300\""),
       "mean interval must be above"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_mean=\"10\""),
       "mean interval must be above"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_stddev=\"0\""),
       "deviation must be above 0"},
      {"rt_dart_gen",
       {},
       "<rt_dart_gen pavilion_version=\"51\" gaze_interval_stddev=\"-1\"/>",
       "deviation must be above 0"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_min=\"-5\""),
       "blink_interval_min must be"},
      {"rt_blink_gen",
       {},
       blinkConfiguration("blink_interval_min=\"1e9\""),
       "longer than a minute"},
      {"rt_blink_gen", {}, "<rt_blink_gen", "BlinkGenerator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    ExpressionCharacter character({}, eyeEntries(c.replaced));
    CapturedLog log;
    // The generator class is a template argument and must be known at compile time, so the type
    // name picks one of two calls.
    const bool blink = std::string(c.type) == "rt_blink_gen";
    const bool built =
        blink ? loadGenerator<filters::BlinkGenerator>(character, c.type, c.configuration) != nullptr
              : loadGenerator<filters::MicrodartGenerator>(character, c.type, c.configuration) != nullptr;
    EXPECT_FALSE(built);
    const std::string& text = log.finish();
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
  }
}

// With a constant input the interval runs at its normal pace, so the gaps
// between blinks are the log-normal samples (to within a frame).
TEST(EyeEventGenerator, BlinkIntervalsFollowTheConfiguredLogNormal) {
  ExpressionCharacter character({{"random_seed.uint", "1234\n"}}, eyeEntries());
  auto blink = loadGenerator<filters::BlinkGenerator>(
      character, "rt_blink_gen",
      blinkConfiguration(
          "blink_interval_mean=\"4000\" blink_interval_stddev=\"1000\" blink_interval_min=\"0\""));
  ASSERT_NE(blink, nullptr);
  EventDriver driver(*blink);
  // 600000 frames are 6000 s, or about 1500 intervals at a mean of 4 s. The blink curve itself
  // lasts 1.3 s, more than four sigma below the middle of the distribution in logarithms, so it
  // hardly ever holds a blink back.
  const auto starts = driver.run(600000, [](long) { return 0.3f; });
  ASSERT_GT(starts.size(), 1000u);
  std::vector<double> logs;
  // Starts at 1 because the wait before the first blink is not a gap between two blinks. A gap of
  // 400 frames is 4 s and gives a logarithm of 1.386.
  for (std::size_t i = 1; i < starts.size(); ++i)
    logs.push_back(std::log((starts[i] - starts[i - 1]) * 0.01));
  const double mean =
      std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(logs.size());
  double square = 0.0;
  for (double l : logs) square += (l - mean) * (l - mean);
  // Divides by one less than the count because the mean was estimated from the same samples.
  const double spread = std::sqrt(square / static_cast<double>(logs.size() - 1));
  // Turns the configured mean m and deviation s into log-normal parameters: sigma squared is
  // ln((s/m)^2 + 1), here with s/m = 0.25. Half of it is taken from ln(m), since a log-normal's
  // mean lies above exp(mu).
  const double sigma = std::sqrt(std::log(0.25 * 0.25 + 1.0));  // 0.2462
  const double mu = std::log(4.0) - sigma * sigma / 2.0;        // 1.3560
  // About four standard errors for 1500 intervals.
  EXPECT_NEAR(mean, mu, 0.03);
  EXPECT_NEAR(spread, sigma, 0.02);
  EXPECT_NEAR(blink->timer().mu(), mu, 1e-12);
  EXPECT_NEAR(blink->timer().sigma(), sigma, 1e-12);
}

TEST(EyeEventGenerator, QuietMotionShortensIntervalsAndLoudMotionStopsThem) {
  ExpressionCharacter character({{"random_seed.uint", "7"}}, eyeEntries());
  auto blink = loadGenerator<filters::BlinkGenerator>(character, "rt_blink_gen",
                                             blinkConfiguration("blink_interval_stddev=\"500\""));
  ASSERT_NE(blink, nullptr);
  // All four spells share this driver, and the running mean that defines quiet and loud carries
  // over between them. Reordering them would change what each one tests.
  EventDriver driver(*blink);
  // Activity at its mean: the normal pace (about one blink in 2.5 s).
  const auto normal = driver.run(30000, [](long) { return 1.0f; });
  // Quiet (below the running mean): faster.
  const auto quiet = driver.run(30000, [](long) { return 0.0f; });
  // Loud (more than 1 above the running mean all along): no new blink once
  // the one under way, if any, has played.
  const auto loud = driver.run(30000, [](long) { return 3.0f; });
  // 30000 frames are 300 s, so about 120 blinks are expected.
  EXPECT_NEAR(static_cast<double>(normal.size()), 300.0 / 2.5, 15.0);
  EXPECT_GT(static_cast<double>(quiet.size()), 1.4 * static_cast<double>(normal.size()));
  EXPECT_LE(loud.size(), 1u);
  // A quiet spell far below the mean starts a blink as soon as the curve allows.
  const auto sudden = driver.run(3000, [](long) { return -500.0f; });
  // With 130 frames to a blink curve, 3000 frames have room for about 23 blinks; 20 leaves a
  // little slack.
  EXPECT_GE(sudden.size(), 20u);
}

TEST(EyeEventGenerator, MicrodartsAlternateInDirection) {
  ExpressionCharacter character({{"random_seed.uint", "99"}}, eyeEntries());
  auto dart = loadGenerator<filters::MicrodartGenerator>(
      character, "rt_dart_gen",
      "<rt_dart_gen pavilion_version=\"51\" gaze_interval_mean=\"300\"/>");
  ASSERT_NE(dart, nullptr);
  // The stored curve runs from 1 to -1. As the eye idles at -1, the first jump has to play it with
  // the sign turned round, and the next one as stored.
  EXPECT_DOUBLE_EQ(dart->curve().front(), 1.0);
  EXPECT_DOUBLE_EQ(dart->curve().back(), -1.0);
  EventDriver driver(*dart);
  const auto starts = driver.run(20000, [](long) { return 0.0f; });
  ASSERT_GT(starts.size(), 20u);
  const auto& out = driver.outputs();
  EXPECT_FLOAT_EQ(out.front(), -1.0f);  // idle before the first jump
  // Stops one short, because a jump's end is read from the frame before the next start and the
  // last jump may still be under way.
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    // Each jump starts where the last one ended and ends on the other side.
    const auto at = static_cast<std::size_t>(starts[k]);
    // A jump on the very first frame has no earlier output, so the idle position stands in for it.
    const float before = at > 0 ? out[at - 1] : -1.0f;
    const float end = out[static_cast<std::size_t>(starts[k + 1]) - 1];
    EXPECT_FLOAT_EQ(out[at], before) << k;
    EXPECT_FLOAT_EQ(end, -before) << k;
    // Rules out a curve stuck at zero, which would satisfy both checks above.
    EXPECT_FLOAT_EQ(std::abs(end), 1.0f) << k;
  }
}

TEST(EyeEventGenerator, SeededRunsRepeatExactlyAndHostileInputStaysFinite) {
  for (const char* type : {"rt_blink_gen", "rt_dart_gen"}) {
    SCOPED_TRACE(type);
    std::vector<float> runs[2];
    for (auto& run : runs) {
      // Character and generator are rebuilt for each run, so the second starts again from the same
      // seed.
      ExpressionCharacter character({{"random_seed.uint", "42"}}, eyeEntries());
      std::unique_ptr<filters::EyeEventGenerator> generator;
      if (std::string(type) == "rt_blink_gen") {
        generator = loadGenerator<filters::BlinkGenerator>(character, type);
      } else {
        generator = loadGenerator<filters::MicrodartGenerator>(character, type);
      }
      ASSERT_NE(generator, nullptr);
      EventDriver driver(*generator);
      // The values near 3e38 are finite but close to the largest float, so adding or subtracting
      // them in float can overflow.
      const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
      driver.run(20000, [&](long i) {
        // Every 97th frame is hostile, beginning with a NaN on frame 0, before any normal input
        // has been seen. The frames between step through 0 to 3.
        return i % 97 == 0 ? hostile[(i / 97) % 5] : 0.5f * static_cast<float>(i % 7);
      });
      run = driver.outputs();
      // Checked before the runs are compared, as a NaN would not even equal itself there.
      for (float v : run) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f);
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}

TEST(EyeEventGenerator, DroppedFramesAreZeroAndDoNotAdvanceTheTimer) {
  ExpressionCharacter character({{"random_seed.uint", "5"}}, eyeEntries());
  auto blink = loadGenerator<filters::BlinkGenerator>(character, "rt_blink_gen");
  ASSERT_NE(blink, nullptr);
  blink->setAllowFrameDropping(true);
  FilterHarness harness(*blink);
  // Taken before the only step, so exact equality afterwards shows that the dropped frame used up
  // none of the countdown.
  const double before = blink->timer().countdown();
  harness.feed("input_motion", {1.0f}, true);
  harness.step();
  auto frame = harness.take("output_motion");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->dropped);
  EXPECT_EQ(blink->timer().countdown(), before);
}

}  // namespace
}  // namespace pavilion::test
