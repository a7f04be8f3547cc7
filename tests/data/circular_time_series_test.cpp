// The circular series: appending with and without gaps, wrapping around,
// seeking and reading with interpolation, and resetting.

#include "data/circular_time_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"
#include "support/rig_test_support.h"

namespace pavilion::data {
namespace {

// One channel whose frame n holds the value n.
CircularTimeSeries numbered(std::int32_t capacity, int frames) {
  CircularTimeSeries series({"n"}, capacity, 100.0);
  for (int n = 0; n < frames; ++n) series.appendFrame({static_cast<double>(n)});
  return series;
}

TEST(CircularTimeSeries, KeepsTheNewestFrames) {
  CircularTimeSeries series({"x", "y"}, 3, 100.0);
  EXPECT_EQ(series.oldest(), -1);
  EXPECT_EQ(series.latest(), -1);
  const std::vector<std::vector<double>> frames{{1, 10}, {2, 20}, {3, 30}, {4, 40}};  // a, b, c, d
  for (const auto& frame : frames) series.appendFrame(frame);
  EXPECT_EQ(series.appended(), 4);
  EXPECT_EQ(series.length(), 4);
  EXPECT_EQ(series.latest(), 0);  // d replaced a
  EXPECT_EQ(series.oldest(), 1);  // the slot of b
  EXPECT_EQ(series.value(0, 0), 4.0);
  EXPECT_EQ(series.value(0, 1), 2.0);
  EXPECT_EQ(series.value(1, 2), 30.0);
  EXPECT_EQ(series.value(1, 5), 30.0);  // index taken mod capacity
  EXPECT_EQ(series.value(0, -1), 0.0);
  EXPECT_EQ(series.value(2, 0), 0.0);  // no such channel
  series.setValue(1, 4, 99.0);
  EXPECT_EQ(series.value(1, 1), 99.0);
  series.setValue(1, -1, 5.0);  // ignored
  series.setValue(7, 0, 5.0);
  EXPECT_DOUBLE_EQ(series.duration(), 30.0);
}

TEST(CircularTimeSeries, GapsAreFilledByInterpolation) {
  CircularTimeSeries series({"x", "y"}, 8, 100.0);
  series.appendFrame({3.0, 6.0});
  series.appendFrame({9.0}, 2);  // y is missing: 0
  ASSERT_EQ(series.appended(), 4);
  const double x[] = {3.0, 5.0, 7.0, 9.0};
  const double y[] = {6.0, 4.0, 2.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(series.value(0, i), x[i]) << i;
    EXPECT_DOUBLE_EQ(series.value(1, i), y[i]) << i;
  }
  // A gap before the first frame repeats it.
  CircularTimeSeries fresh({"x"}, 8, 100.0);
  fresh.appendFrame({5.0, 7.0}, 2);  // the value beyond the channels is ignored
  EXPECT_EQ(fresh.appended(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.value(0, i), 5.0);
  fresh.appendFrame({1.0}, -4);  // a negative gap is none
  EXPECT_EQ(fresh.appended(), 4);
}

TEST(CircularTimeSeries, AGapLongerThanTheCircleKeepsItsLastFrames) {
  CircularTimeSeries series({"x"}, 4, 100.0);
  series.appendFrame({0.0});
  const std::int32_t gap = 1'000'000;
  series.appendFrame({1000.0}, gap);
  EXPECT_EQ(series.appended(), 1 + gap + 1);
  const double step = 1000.0 / (gap + 1.0);
  for (std::int64_t frame = series.appended() - 4; frame < series.appended() - 1; ++frame) {
    const auto slot = static_cast<std::int32_t>(frame % 4);
    EXPECT_NEAR(series.value(0, slot), static_cast<double>(frame) * step, 1e-9) << frame;
  }
  EXPECT_EQ(series.value(0, series.latest()), 1000.0);
}

TEST(CircularTimeSeries, SeeksBetweenFrames) {
  CircularTimeSeries series = numbered(10, 4);
  series.setTime(15.0);  // halfway between frames 1 and 2
  EXPECT_EQ(series.readFrame(), 1);
  EXPECT_EQ(series.readSlot(), 1);
  EXPECT_DOUBLE_EQ(series.readFraction(), 0.5);
  EXPECT_DOUBLE_EQ(series.sample(0), 1.5);
  EXPECT_EQ(series.sample(1), 0.0);  // no such channel
  EXPECT_DOUBLE_EQ(series.currentTime(), 15.0);
}

TEST(CircularTimeSeries, SeeksAcrossTheWrap) {
  struct Case {
    double ms;
    double expected;
    std::int64_t frame;
  };
  // Capacity 4 after frames 0 … 9: frames 6 … 9 are held, in slots 2, 3, 0, 1.
  const Case cases[] = {
      {85.0, 8.5, 8},  {75.0, 7.5, 7},                    // slot 3 to slot 0
      {60.0, 6.0, 6},  {90.0, 9.0, 9},  {500.0, 9.0, 9},  // beyond the end: the newest
      {20.0, 6.0, 6},  {-5.0, 6.0, 6},  {std::nan(""), 6.0, 6},  // older than held: the oldest held
  };
  CircularTimeSeries series = numbered(4, 10);
  for (const Case& c : cases) {
    series.setTime(c.ms);
    EXPECT_DOUBLE_EQ(series.sample(0), c.expected) << c.ms;
    EXPECT_EQ(series.readFrame(), c.frame) << c.ms;
    EXPECT_EQ(series.readSlot(), static_cast<std::int32_t>(c.frame % 4)) << c.ms;
  }
}

TEST(CircularTimeSeries, EmptyAndSingleFrame) {
  CircularTimeSeries series({"x"}, 4, 100.0);
  EXPECT_EQ(series.duration(), 0.0);
  series.setTime(10.0);
  EXPECT_EQ(series.readSlot(), -1);
  EXPECT_EQ(series.sample(0), 0.0);
  series.appendFrame({7.0});
  EXPECT_EQ(series.sample(0), 0.0);  // not sought yet
  series.setTime(10.0);
  EXPECT_EQ(series.readSlot(), 0);
  EXPECT_EQ(series.sample(0), 7.0);
}

TEST(CircularTimeSeries, ResetEmptiesAndSeeksToTheStart) {
  CircularTimeSeries series = numbered(4, 6);
  series.setTime(30.0);
  series.reset();
  EXPECT_EQ(series.appended(), 0);
  EXPECT_EQ(series.oldest(), -1);
  EXPECT_EQ(series.latest(), -1);
  EXPECT_EQ(series.readSlot(), -1);
  EXPECT_EQ(series.sample(0), 0.0);
  EXPECT_EQ(series.currentTime(), 0.0);
  series.appendFrame({2.0});
  EXPECT_EQ(series.latest(), 0);
}

TEST(CircularTimeSeries, CapacityAndRateAreChecked) {
  CircularTimeSeries tiny({"x"}, 0, 100.0);
  EXPECT_EQ(tiny.capacity(), 1);
  tiny.appendFrame({1.0});
  tiny.appendFrame({3.0}, 1);  // the interpolated frame is replaced at once
  EXPECT_EQ(tiny.value(0, 0), 3.0);
  tiny.setTime(100.0);
  EXPECT_EQ(tiny.sample(0), 3.0);
  CircularTimeSeries bad({"x"}, 4, 0.0);
  EXPECT_FALSE(bad.valid());
  bad.appendFrame({1.0});
  bad.appendFrame({2.0});
  bad.setTime(5.0);
  EXPECT_DOUBLE_EQ(bad.sample(0), 1.5);  // read at the default rate
  EXPECT_EQ(bad.save(), resources::StatusWriteFailed);
}

TEST(CircularTimeSeries, ChannelsAddedLater) {
  CircularTimeSeries series({"x"}, 3, 100.0);
  series.appendFrame({1.0});
  const std::size_t y = series.addChannel("y");
  series.appendFrame({2.0, 20.0});
  EXPECT_EQ(series.value(y, 0), 0.0);
  EXPECT_EQ(series.value(y, 1), 20.0);
  series.removeChannel(0);
  EXPECT_EQ(series.channelNames(), std::vector<std::string>{"y"});
  EXPECT_EQ(series.value(0, 1), 20.0);
}

TEST(CircularTimeSeries, SamplesFollowTheSeekAndTheReset) {
  CircularTimeSeries series({"jaw"}, 4, 100.0);
  series.appendFrame({0.2});
  series.appendFrame({0.6});
  series.setTime(5.0);
  EXPECT_DOUBLE_EQ(series.sample(0), 0.4);
  series.reset();
  EXPECT_DOUBLE_EQ(series.sample(0), 0.0);
}

}  // namespace
}  // namespace pavilion::data
