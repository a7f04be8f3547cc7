// Damaged and hostile series files, as they may come out of a character
// archive: each loads into its documented result or is refused with a logged
// reason, without crashing, dividing by zero or allocating what the file
// asks for.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/categorical_time_series.h"
#include "data/irregular_time_series.h"
#include "data/regular_time_series.h"
#include "data/spectral_time_series.h"
#include "data/string_sequence.h"
#include "support/comma_locale.h"
#include "support/log_capture.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

// Used with commas to make lines of empty names, where n commas stand for n + 1 channels.
std::string repeat(const std::string& text, std::size_t count) {
  std::string all;
  all.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) all += text;
  return all;
}

// A names line of `count` channels.
std::string names(std::size_t count) {
  std::string line;
  // Only the names after the first get a comma in front, so names(3) is "c0,c1,c2" with no empty
  // name at the end.
  for (std::size_t i = 0; i < count; ++i) line += (i > 0 ? ",c" : "c") + std::to_string(i);
  return line;
}

class SeriesBadInput : public testing::Test {
 protected:
  // Loads the text; when `reason` is given the series must be refused with
  // that text in the log, otherwise it must load and pass `check`.
  template <class T>
  void expect(const std::string& what, const std::string& file, const std::string& text, const char* reason,
              const std::function<void(const T&)>& check = {}) {
    // All cases fail on the same lines of this helper, so the trace is what tells which case it
    // was.
    SCOPED_TRACE(what);
    std::string log;
    // Declared outside the block so that both outlive the capture, which ends before the first
    // assertion runs.
    std::unique_ptr<T> series;
    {
      test::CapturedLog capture;
      series = files_.load<T>(file, text);
      log = capture.finish();
    }
    if (reason != nullptr) {
      EXPECT_EQ(series, nullptr);
      EXPECT_NE(log.find(reason), std::string::npos) << log;
      // The reason alone would not help in an archive of many files, so the message must name the
      // file too.
      EXPECT_NE(log.find(file), std::string::npos) << log;
      return;
    }
    // ASSERT returns from this helper only: a null series is not dereferenced below, and the
    // calling test goes on with its next case.
    ASSERT_NE(series, nullptr) << log;
    EXPECT_TRUE(series->valid());
    // An empty std::function converts to false, and calling it would throw, so cases without a
    // check stop here.
    if (check) check(*series);
  }

  test::SeriesFiles files_;
};

using Regular = data::RegularTimeSeries;

TEST_F(SeriesBadInput, RegularSeries) {
  expect<Regular>("empty file", "a.rts", "", "no sample rate");
  expect<Regular>("text instead of a rate", "a.rts", "fast\nx\n1\n", "no sample rate");
  // NaN and infinity count as no number at all, so they get the message for a missing rate and not
  // the one for a rate out of range.
  expect<Regular>("rate not a number", "a.rts", "nan\nx\n1\n", "no sample rate");
  expect<Regular>("infinite rate", "a.rts", "inf\nx\n1\n", "no sample rate");
  expect<Regular>("rate 0", "a.rts", "0\nx\n1\n", "sample rate 0 Hz");
  expect<Regular>("negative rate", "a.rts", "-100\nx\n1\n", "sample rate -100 Hz");
  expect<Regular>("huge rate", "a.rts", "1e300\nx\n1\n", "sample rate 1e+300 Hz");
  // 1e999 does not fit a double and is treated as unreadable, while the 1e300 above is a proper
  // number and fails at the range check.
  expect<Regular>("rate beyond doubles", "a.rts", "1e999\nx\n1\n", "no sample rate");
  // The names line and the samples may both be absent; only the rate is required.
  expect<Regular>("rate only", "a.rts", "100", nullptr, [](const Regular& s) {
    EXPECT_EQ(s.channelCount(), 0u);
    EXPECT_EQ(s.length(), 0);
  });
  // Missing fields at the end of a line become 0: the line "1" sets a alone, and "2,3" sets a and
  // b.
  expect<Regular>("fewer fields than channels", "a.rts", "100\na,b,c\n1\n2,3\n", nullptr, [](const Regular& s) {
    ASSERT_EQ(s.length(), 2);
    EXPECT_EQ(s.value(0, 0), 1.0);
    EXPECT_EQ(s.value(1, 0), 0.0);
    EXPECT_EQ(s.value(1, 1), 3.0);
    EXPECT_EQ(s.value(2, 1), 0.0);
  });
  expect<Regular>("more fields than channels", "a.rts", "100\na\n1,2,3\n", nullptr, [](const Regular& s) {
    EXPECT_EQ(s.length(), 1);
    EXPECT_EQ(s.value(0, 0), 1.0);
  });
  // Reading stops at the first bad field, so the 3 after x is dropped although it is a number. 5e
  // is not taken as 5 either, which leaves b at 0 in the second sample.
  expect<Regular>("a malformed value ends the line", "a.rts", "100\na,b,c\n1,x,3\n4,5e,6\n", nullptr,
                  [](const Regular& s) {
                    EXPECT_EQ(s.value(0, 0), 1.0);
                    EXPECT_EQ(s.value(1, 0), 0.0);
                    EXPECT_EQ(s.value(2, 0), 0.0);
                    EXPECT_EQ(s.value(1, 1), 0.0);
                  });
  // A line counts as a sample only when its first field is a finite number. That leaves "1" and "
  // 2 ", where the spaces do no harm; ",3" is skipped because its first field is empty.
  expect<Regular>("lines that are not samples", "a.rts", "100\na\n\nheader\n1\nnan\n#\n 2 \n,3\n", nullptr,
                  [](const Regular& s) {
                    ASSERT_EQ(s.length(), 2);
                    EXPECT_EQ(s.value(0, 1), 2.0);
                  });
  // Each line gives one value and the other 4999 channels are padded, so short lines can still
  // stand for many samples in memory.
  expect<Regular>("thousands of channels", "a.rts", "100\n" + names(5000) + "\n" + repeat("1\n", 3), nullptr,
                  [](const Regular& s) {
                    EXPECT_EQ(s.channelCount(), 5000u);
                    EXPECT_EQ(s.length(), 3);
                    EXPECT_EQ(s.value(4999, 2), 0.0);
                  });
  // This makes 70001 channels with empty names, which count towards the limit like any others.
  expect<Regular>("too many channels", "a.rts", "100\n" + repeat(",", 70000) + "\n", "channels");
  // 65536 channels × 600 lines would be 300 MiB of samples from a file of
  // a few hundred KiB.
  expect<Regular>("more values than a file may hold", "a.rts",
                  "100\n" + repeat(",", 65535) + "\n" + repeat("1\n", 600), "more than a series file may hold");
}

TEST_F(SeriesBadInput, SpectralSeries) {
  expect<data::SpectralTimeSeries>("bin width 0", "b.sts", "100,0\nb\n1\n", "bin width 0");
  expect<data::SpectralTimeSeries>("negative bin width", "b.sts", "100,-2\nb\n1\n", "bin width -2");
  // The width is optional after the rate and defaults to 1, whereas a width that is given but not
  // positive refuses the file.
  expect<data::SpectralTimeSeries>("no bin width", "b.sts", "100\nb\n1\n", nullptr,
                             [](const data::SpectralTimeSeries& s) { EXPECT_EQ(s.binWidth(), 1.0); });
  expect<data::SpectralTimeSeries>("rate 0", "b.sts", "0,2\nb\n1\n", "sample rate 0");
}

TEST_F(SeriesBadInput, IrregularSeries) {
  using Irregular = data::IrregularTimeSeries;
  // This format has no rate line, so an empty file is a valid series without channels.
  expect<Irregular>("empty file", "c.its", "", nullptr,
                    [](const Irregular& s) { EXPECT_EQ(s.channelCount(), 0u); });
  // Lines are counted from 1. An unclosed name refuses the whole file, unlike a malformed key,
  // which only loses its line.
  expect<Irregular>("unterminated quote", "c.its", "\"a\"\n0,1\n\"b\n0,1\n", "line 3: the channel name has no closing quote");
  // An unknown word falls back to Constant, but the number after it is kept.
  expect<Irregular>("unknown interpolation", "c.its", "\"a\" >bounce 4\n0,1\n", nullptr, [](const Irregular& s) {
    EXPECT_EQ(s.interpolation(0).kind, data::InterpolationKind::Constant);
    EXPECT_EQ(s.interpolation(0).parameter, 4.0);
  });
  // Keys belong to the channel named above them, so these two are dropped and not given to the
  // channel that follows.
  expect<Irregular>("keys before any channel", "c.its", "0,1\n5,2\n\"a\"\n", nullptr,
                    [](const Irregular& s) { EXPECT_TRUE(s.keys(0).empty()); });
  // Time and value must both be finite numbers, so only "2,3,z" makes a key. Its phase is
  // optional, and the unreadable z becomes 0.
  expect<Irregular>("malformed keys", "c.its", "\"a\"\nx,1\n1,y\n1\n2,3,z\nnan,1\n4,inf\n", nullptr,
                    [](const Irregular& s) {
                      ASSERT_EQ(s.keys(0).size(), 1u);
                      EXPECT_EQ(s.keys(0)[0].time, 2.0);
                      EXPECT_EQ(s.keys(0)[0].phase, 0.0);
                    });
  expect<Irregular>("too many channels", "c.its", repeat("\"\"\n", 70000), "channels");
}

TEST_F(SeriesBadInput, CategoricalSeries) {
  using Categorical = data::CategoricalTimeSeries;
  expect<Categorical>("empty file", "d.seg", "", nullptr,
                      [](const Categorical& s) { EXPECT_TRUE(s.segments().empty()); });
  expect<Categorical>("unterminated bracket", "d.seg", "0 1 [a]\n1 2 [sil\n", "line 2: a label has no closing bracket");
  // The label read before the stray text is kept, and [b] after it is lost without refusing the
  // file.
  expect<Categorical>("text between labels ends the line", "d.seg", "0 1 [a] junk [b]\n", nullptr,
                      [](const Categorical& s) {
                        ASSERT_EQ(s.segments().size(), 1u);
                        EXPECT_EQ(s.segments()[0].labels, std::vector<std::string>{"a"});
                      });
  // Only "2 3" has two finite numbers. It needs no label to be a segment.
  expect<Categorical>("lines without two numbers", "d.seg", "x 1 [a]\n1\n0 nan [b]\n2 3\n", nullptr,
                      [](const Categorical& s) {
                        ASSERT_EQ(s.segments().size(), 1u);
                        EXPECT_EQ(s.segments()[0].start, 2.0);
                      });
}

TEST_F(SeriesBadInput, Strings) {
  expect<data::String>("empty file", "e.txt", "", nullptr, [](const data::String& s) { EXPECT_EQ(s.text(), ""); });
  // The length is passed because the text holds a zero byte; building the string from the literal
  // alone would end after the a.
  expect<data::String>("binary bytes", "e.txt", std::string("a\0b\xff", 4), nullptr,
                 [](const data::String& s) { EXPECT_EQ(s.text().size(), 4u); });
}

TEST_F(SeriesBadInput, NumbersReadAndWriteTheSameUnderADecimalCommaLocale) {
  test::CommaLocale comma;
  // The locale has to be installed on the machine, so its absence skips the test and does not fail
  // it.
  if (!comma.active()) GTEST_SKIP() << test::CommaLocale::kMissing;
  // Under such a locale, C functions like strtod would stop at the point and read 100.5 as 100.
  // Writing would be worse, since a decimal comma looks the same as the comma between fields.
  const std::string text = "100.5\na,b\n0.25,1e-05\n";
  auto series = files_.load<Regular>("l.rts", text);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->sampleRate(), 100.5);
  EXPECT_EQ(series->value(0, 0), 0.25);
  EXPECT_EQ(files_.save(*series, "again.rts"), text);
  EXPECT_EQ(test::printed(*series).find(','), std::string::npos);
}

}  // namespace
}  // namespace pavilion
