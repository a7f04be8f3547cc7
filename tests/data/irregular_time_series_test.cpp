// Irregular series: keys, sampling around and between them, shifting and
// what they print.

#include "data/irregular_time_series.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/series_files.h"

namespace pavilion {
namespace {

// Keys arrive as 100, 0, 200, so sampling relies on addKey having sorted them. Times outside the
// keys take the value of the nearest end key, without extrapolation.
TEST(IrregularTimeSeries, SamplesAroundAndBetweenKeys) {
  data::IrregularTimeSeries series({"a"});
  EXPECT_EQ(series.sampleAt(0, 10.0), 0.0);  // no keys
  series.setInterpolation(0, {data::InterpolationKind::Linear, 2});
  series.addKey(0, 100.0, 10.0);
  EXPECT_EQ(series.sampleAt(0, -50.0), 10.0);  // one key: its value everywhere
  EXPECT_EQ(series.sampleAt(0, 500.0), 10.0);
  series.addKey(0, 0.0, 0.0);
  series.addKey(0, 200.0, 30.0);
  struct Case {
    double x;
    double expected;
  };
  // Time 150 is halfway from (100, 10) to (200, 30), hence 20. NaN compares false with every key
  // time, yet the answer must be the number 0; a NaN result would fail the comparison.
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{25, 2.5}, Case{100, 10}, Case{150, 20}, Case{200, 30},
                        Case{1e9, 30}, Case{std::nan(""), 0}}) {
    EXPECT_DOUBLE_EQ(series.sampleAt(0, c.x), c.expected) << c.x;
  }
  EXPECT_EQ(series.sampleAt(3, 10.0), 0.0);  // no such channel
  // sample() reads at the time set here and agrees with sampleAt() for that time. The duration is
  // the time of the last key and does not follow the current time.
  series.setTime(150.0);
  EXPECT_DOUBLE_EQ(series.sample(0), 20.0);
  EXPECT_EQ(series.duration(), 200.0);
}

TEST(IrregularTimeSeries, KeysStaySortedAndTouchTheSeries) {
  data::IrregularTimeSeries series({"a"});
  const std::int32_t before = series.currentRevision();
  EXPECT_TRUE(series.addKey(0, 50.0, 1.0));
  EXPECT_TRUE(series.addKey(0, 10.0, 2.0));
  EXPECT_TRUE(series.addKey(0, 50.0, 3.0));  // after the key of equal time
  EXPECT_TRUE(series.addKey(0, 90.0, 4.0));
  // NaN has no place in a sorted list, and channel 1 does not exist in a series of one channel.
  // Both calls report false and leave the four keys as they were.
  EXPECT_FALSE(series.addKey(0, std::nan(""), 5.0));
  EXPECT_FALSE(series.addKey(1, 0.0, 5.0));
  const auto& keys = series.keys(0);
  ASSERT_EQ(keys.size(), 4u);
  // The values reveal the order: times 10, 50, 50, 90 hold 2, 1, 3, 4, so keys of equal time stay
  // in the order they were added.
  EXPECT_EQ(keys[0].value, 2.0);
  EXPECT_EQ(keys[1].value, 1.0);
  EXPECT_EQ(keys[2].value, 3.0);
  EXPECT_EQ(keys[3].value, 4.0);
  EXPECT_NE(series.currentRevision(), before);
  EXPECT_TRUE(series.isModified());
}

TEST(IrregularTimeSeries, ShiftedMovesKeysAndDropsNegativeTimes) {
  data::IrregularTimeSeries series({"a", "b"});
  series.setInterpolation(1, {data::InterpolationKind::PowerEase, 3});
  series.addKey(0, 0.0, 1.0);
  series.addKey(0, 40.0, 2.0);
  series.addKey(1, 100.0, 3.0);
  auto later = series.shifted(25.0);
  // shifted() hands back a new series through a more general pointer, so the cast is needed to
  // reach the keys. The result still belongs to "later", which must outlive it.
  auto* moved = dynamic_cast<data::IrregularTimeSeries*>(later.get());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->keys(0)[0].time, 25.0);
  EXPECT_EQ(moved->keys(1)[0].time, 125.0);
  EXPECT_EQ(moved->interpolation(1).parameter, 3.0);
  auto earlier = series.shifted(-30.0);
  auto* cut = dynamic_cast<data::IrregularTimeSeries*>(earlier.get());
  ASSERT_NE(cut, nullptr);
  // Shifted by -30, the key at 0 would land at -30 and is dropped, while the key at 40 moves to
  // 10.
  ASSERT_EQ(cut->keys(0).size(), 1u);
  EXPECT_EQ(cut->keys(0)[0].time, 10.0);
  EXPECT_EQ(series.keys(0)[0].time, 0.0);  // the original is unchanged
}

TEST(IrregularTimeSeries, ChannelsAndPrint) {
  data::IrregularTimeSeries series({"a", "b", "c"});
  EXPECT_EQ(series.interpolation(0).kind, data::InterpolationKind::Constant);
  EXPECT_EQ(series.interpolation(0).parameter, 2.0);
  series.setInterpolation(2, {data::InterpolationKind::Linear, 2});
  series.addKey(2, 10.0, 1.0);
  series.addKey(2, 20.5, 1.0);
  // Removing "b" moves "c" down to index 1 together with its keys and its interpolation, so an
  // index kept from before the call now names another channel.
  series.removeChannel(1);
  ASSERT_EQ(series.channelCount(), 2u);
  EXPECT_EQ(series.keys(1).size(), 2u);
  EXPECT_EQ(series.interpolation(9).kind, data::InterpolationKind::Constant);
  // Under #channels, a line with name and kind is followed by the number of keys, not by the keys
  // themselves. The series came from no file, so its path prints as just the extension.
  EXPECT_EQ(test::printed(series), "#-------------------------------\n#type\nIrregularTimeSeries\n#path\n/.its\n"
                                   "#duration\n20.5\n#num_channels\n2\n#channels\na,constant\n0\nc,linear\n2\n");
  series.clearChannels();
  EXPECT_EQ(series.duration(), 0.0);
}

}  // namespace
}  // namespace pavilion
