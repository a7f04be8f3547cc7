/*
 * Exercises a fixed-rate series of several channels in memory: frames are appended, read back by
 * index, sampled at a time and summarised over time windows. Appending sets the length, setTime
 * turns milliseconds into a position between samples, and sample reads one channel at the position
 * set last. Reads outside the channels or samples give 0. Unusable rates and excessive durations
 * leave a series that is not valid but can still be called, with the reason in the log. The last
 * test covers the spectral series, which also interpolates between its channels.
 */
#include "data/regular_time_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/spectral_time_series.h"
#include "support/log_capture.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

TEST(RegularTimeSeries, AppendsOneSamplePerChannelPaddingAndCutting) {
  data::RegularTimeSeries series({"a", "b"}, 100.0);
  series.appendFrame({1.0, 2.0});
  series.appendFrame({3.0});            // b gets 0
  series.appendFrame({4.0, 5.0, 6.0});  // the third value has no channel
  ASSERT_EQ(series.length(), 3);
  EXPECT_EQ(series.value(0, 1), 3.0);
  EXPECT_EQ(series.value(1, 1), 0.0);
  EXPECT_EQ(series.value(1, 2), 5.0);
  EXPECT_EQ(series.value(2, 0), 0.0);   // no such channel
  EXPECT_EQ(series.value(0, 3), 0.0);   // no such sample
  // Three samples at 100 Hz last 3 · 1000 / 100 = 30 ms.
  EXPECT_DOUBLE_EQ(series.duration(), 30.0);
}

TEST(RegularTimeSeries, InterpolatesBetweenTheLastAndTheNewSample) {
  data::RegularTimeSeries series({"a"}, 100.0);
  // There is no earlier sample to interpolate from, so the two extra samples are copies of the new
  // one.
  series.appendFrame({0.0}, 2);  // first sample repeated three times
  ASSERT_EQ(series.length(), 3);
  // The step from 0 to 3 is split by two samples in between, giving 1 and 2 before the 3 itself.
  series.appendFrame({3.0}, 2);
  ASSERT_EQ(series.length(), 6);
  EXPECT_DOUBLE_EQ(series.value(0, 3), 1.0);
  EXPECT_DOUBLE_EQ(series.value(0, 4), 2.0);
  EXPECT_DOUBLE_EQ(series.value(0, 5), 3.0);
}

TEST(RegularTimeSeries, AddedChannelsAndSetValueKeepTheLength) {
  data::RegularTimeSeries series;
  // Even without channels an empty frame counts as one sample, so the length cannot be derived
  // from the channels' data.
  series.appendFrame({});
  EXPECT_EQ(series.length(), 1);
  // The new channel is filled up to the current length, which is why index 0 can be set straight
  // away.
  const std::size_t c = series.addChannel("late");
  series.setValue(c, 0, 7.0);
  series.setValue(c, 1, 8.0);  // beyond the length: ignored
  EXPECT_EQ(series.value(c, 0), 7.0);
  EXPECT_EQ(series.length(), 1);
  EXPECT_EQ(series.channelName(c), "late");
}

// The samples lie at 0 and 10 ms, so values in between equal the time in milliseconds. The
// duration is 20 ms, because the last sample also lasts one period.
data::RegularTimeSeries twoSamples() {
  data::RegularTimeSeries series({"a"}, 100.0);
  series.appendFrame({0.0});
  series.appendFrame({10.0});
  return series;
}

TEST(RegularTimeSeries, SetTimeInterpolatesAndClamps) {
  struct Case {
    double ms;
    double expected;
    std::int32_t index;
  };
  // 5 ms at 100 Hz is position 0.5, halfway between 0 and 10, and the index is rounded down to 0.
  // Negative times and NaN go to the first sample, infinity to the last.
  const Case cases[] = {
      {0.0, 0.0, 0},     {5.0, 5.0, 0},   {2.5, 2.5, 0},
      {10.0, 10.0, 1},   {50.0, 10.0, 1},  // beyond the end: the last sample
      {-20.0, 0.0, 0},   {std::nan(""), 0.0, 0},
      {std::numeric_limits<double>::infinity(), 10.0, 1},
  };
  data::RegularTimeSeries series = twoSamples();
  for (const Case& c : cases) {
    series.setTime(c.ms);
    EXPECT_DOUBLE_EQ(series.sample(0), c.expected) << c.ms;
    EXPECT_EQ(series.currentIndex(), c.index) << c.ms;
    EXPECT_EQ(series.sample(1), 0.0);  // no such channel
  }
  EXPECT_DOUBLE_EQ(series.duration(), 20.0);
  // The conversion from index to time is not clamped: 3 gives 30 ms although there are only two
  // samples.
  EXPECT_DOUBLE_EQ(series.timeOfIndex(3), 30.0);
}

TEST(RegularTimeSeries, EmptySeriesSamplesZero) {
  data::RegularTimeSeries series({"a"}, 100.0);
  series.setTime(5.0);
  EXPECT_EQ(series.sample(0), 0.0);
  // Samples appended after the seek are read from the clamped position.
  series.appendFrame({4.0});
  EXPECT_EQ(series.sample(0), 4.0);
}

TEST(RegularTimeSeries, WindowStatistics) {
  data::RegularTimeSeries series({"a"}, 100.0);
  for (double v : {0.0, 2.0, 4.0}) series.appendFrame({v});
  // The last argument leaves zeros out of the mean: (2 + 4) / 2 = 3, against (0 + 2 + 4) / 3 = 2
  // with them. Both ends of the window count, so 20 ms includes the third sample.
  EXPECT_DOUBLE_EQ(series.mean(0, 0.0, 20.0, true), 3.0);
  EXPECT_DOUBLE_EQ(series.mean(0, 0.0, 20.0, false), 2.0);
  // ⌈5·100/1000⌉ = 1 … ⌊25·100/1000⌋ = 2.
  EXPECT_DOUBLE_EQ(series.mean(0, 5.0, 25.0, false), 3.0);
  EXPECT_DOUBLE_EQ(series.maximum(0, -100.0, 1000.0), 4.0);  // clamped to the samples
  EXPECT_DOUBLE_EQ(series.minimum(0, 10.0, 1000.0), 2.0);
  // Empty windows.
  const double lowest = -1.7976931348623157e308;
  // With nothing to compare, the minimum is the largest finite double and the maximum the lowest.
  const double highest = 1.7976931348623157e308;
  // From 15 to 16 ms no sample falls inside: the first index is ⌈1.5⌉ = 2 and the last ⌊1.6⌋ = 1.
  // The others are a window that runs backwards and NaN at either end.
  for (auto [t0, t1] : {std::pair{15.0, 16.0}, std::pair{30.0, 10.0}, std::pair{std::nan(""), 20.0},
                        std::pair{0.0, std::nan("")}}) {
    EXPECT_EQ(series.mean(0, t0, t1, false), 0.0);
    EXPECT_EQ(series.maximum(0, t0, t1), lowest);
    EXPECT_EQ(series.minimum(0, t0, t1), highest);
  }
  // Leaving out the single zero makes the count 0, and the result must be 0, not the NaN of 0 / 0.
  EXPECT_EQ(series.mean(0, 0.0, 0.0, true), 0.0);  // only a zero: nothing counts
}

TEST(RegularTimeSeries, BuiltForADuration) {
  // 95 ms at 100 Hz is 9.5 samples, cut to 9 whole ones that start as 0, so index 8 is the last.
  data::RegularTimeSeries series({"a", "b"}, 95.0, 100.0);
  EXPECT_TRUE(series.valid());
  EXPECT_EQ(series.length(), 9);
  EXPECT_EQ(series.value(1, 8), 0.0);
  EXPECT_EQ(data::RegularTimeSeries({"a"}, -5.0, 100.0).length(), 0);
  EXPECT_EQ(data::RegularTimeSeries({"a"}, std::nan(""), 100.0).length(), 0);

  test::CapturedLog log;
  // This asks for about 1e299 samples, more than any integer type holds. The limit has to be
  // checked on the double, since converting such a value to an integer is undefined behaviour.
  data::RegularTimeSeries huge({"a", "b"}, 1e300, 100.0);
  EXPECT_FALSE(huge.valid());
  EXPECT_EQ(huge.length(), 0);
  EXPECT_NE(log.finish().find("too long a series"), std::string::npos);
}

TEST(RegularTimeSeries, RefusesSampleRatesThatAreNotPositiveAndFinite) {
  // The last rate is positive and finite but is refused too, so there is also an upper limit.
  for (double rate : {0.0, -100.0, std::nan(""), std::numeric_limits<double>::infinity(), 2e6}) {
    test::CapturedLog log;
    data::RegularTimeSeries series({"a"}, rate);
    EXPECT_FALSE(series.valid()) << rate;
    EXPECT_EQ(series.sampleRate(), data::RegularTimeSeries::kDefaultSampleRate);
    EXPECT_NE(log.finish().find("sample rate"), std::string::npos);
    // Still usable without dividing by zero.
    series.appendFrame({1.0});
    series.setTime(1.0);
    EXPECT_EQ(series.sample(0), 1.0);
  }
}

TEST(RegularTimeSeries, ChannelsComeAndGo) {
  data::RegularTimeSeries series({"a", "b", "c"}, 100.0);
  series.appendFrame({1.0, 2.0, 3.0});
  series.removeChannel(1);
  series.removeChannel(7);  // ignored
  ASSERT_EQ(series.channelNames(), (std::vector<std::string>{"a", "c"}));
  // Removing b moves c down from index 1 + 1 to 1, so indexes kept from before a removal no longer
  // fit.
  EXPECT_EQ(series.value(1, 0), 3.0);
  series.clearChannels();
  EXPECT_EQ(series.channelCount(), 0u);
  // The length stays without channels, so a caller cannot take a length above 0 to mean there is
  // data to read.
  EXPECT_EQ(series.length(), 1);
  EXPECT_EQ(series.shifted(10.0), nullptr);
}

// One sample at 50 Hz lasts 20 ms, which is the printed duration.
TEST(RegularTimeSeries, Prints) {
  data::RegularTimeSeries series({"jaw", "smile"}, 50.0);
  series.appendFrame({1.0, 2.0});
  EXPECT_EQ(test::printed(series),
            "#-------------------------------\n#type\nRegularTimeSeries\n#path\n/.rts\n"
            "#duration\n20\n#num_channels\n2\n#sample_rate\n50\n#channels\njaw\nsmile\n");
}

TEST(SpectralTimeSeries, SamplesBetweenBins) {
  // With a width of 2, three bins cover positions 0 to 5. Position 1 is halfway between 10 and 20,
  // giving 15. Position 5 lies past the last bin's start with no bin after it, so it holds 40, and
  // position 6 belongs to no bin and gives 0.
  data::SpectralTimeSeries series({"b0", "b1", "b2"}, 100.0, 2.0);
  series.appendFrame({10.0, 20.0, 40.0});
  series.setTime(0.0);
  struct Case {
    std::size_t k;
    double expected;
  };
  // Position k lies between bins ⌊k/2⌋ and ⌊k/2⌋ + 1.
  for (const Case& c : {Case{0, 10.0}, Case{1, 15.0}, Case{2, 20.0}, Case{3, 30.0}, Case{4, 40.0},
                        Case{5, 40.0}, Case{6, 0.0}, Case{100, 0.0}}) {
    EXPECT_DOUBLE_EQ(series.sample(c.k), c.expected) << c.k;
  }
  test::CapturedLog log;
  // A width of 0 would be a divisor in sample, so 1 takes its place and the series is marked as
  // not valid.
  data::SpectralTimeSeries bad({"b0"}, 100.0, 0.0);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.binWidth(), 1.0);
  EXPECT_FALSE(bad.setBinWidth(std::nan("")));
}

}  // namespace
}  // namespace pavilion
