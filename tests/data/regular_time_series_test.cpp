#include "data/regular_time_series.h"

#include <gtest/gtest.h>

namespace pavilion {
namespace {

TEST(RegularTimeSeries, AppendsOneSamplePerChannelPaddingAndCutting) {
  RegularTimeSeries series({"a", "b"}, 100.0);
  series.appendFrame({1.0, 2.0});
  series.appendFrame({3.0});            // b gets 0
  series.appendFrame({4.0, 5.0, 6.0});  // the third value has no channel
  ASSERT_EQ(series.length(), 3);
  EXPECT_EQ(series.value(0, 1), 3.0);
  EXPECT_EQ(series.value(1, 1), 0.0);
  EXPECT_EQ(series.value(1, 2), 5.0);
  EXPECT_EQ(series.value(2, 0), 0.0);   // no such channel
  EXPECT_EQ(series.value(0, 3), 0.0);   // no such sample
  EXPECT_DOUBLE_EQ(series.duration(), 30.0);
}

TEST(RegularTimeSeries, InterpolatesBetweenTheLastAndTheNewSample) {
  RegularTimeSeries series({"a"}, 100.0);
  series.appendFrame({0.0}, 2);  // first sample repeated three times
  ASSERT_EQ(series.length(), 3);
  series.appendFrame({3.0}, 2);
  ASSERT_EQ(series.length(), 6);
  EXPECT_DOUBLE_EQ(series.value(0, 3), 1.0);
  EXPECT_DOUBLE_EQ(series.value(0, 4), 2.0);
  EXPECT_DOUBLE_EQ(series.value(0, 5), 3.0);
}

TEST(RegularTimeSeries, AddedChannelsAndSetValueKeepTheLength) {
  RegularTimeSeries series;
  series.appendFrame({});
  EXPECT_EQ(series.length(), 1);
  const std::size_t c = series.addChannel("late");
  series.setValue(c, 0, 7.0);
  series.setValue(c, 1, 8.0);  // beyond the length: ignored
  EXPECT_EQ(series.value(c, 0), 7.0);
  EXPECT_EQ(series.length(), 1);
  EXPECT_EQ(series.channelName(c), "late");
}

}  // namespace
}  // namespace pavilion
