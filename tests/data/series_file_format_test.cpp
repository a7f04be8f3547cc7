// The text formats of the series family: files load into the values they
// describe and save back to the same text, and what a series saves loads
// back into the same series.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/categorical_time_series.h"
#include "data/irregular_time_series.h"
#include "data/regular_time_series.h"
#include "data/spectral_time_series.h"
#include "data/string_sequence.h"
#include "support/log_capture.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

class SeriesFileFormat : public testing::Test {
 protected:
  // Loads the text as a T, saves it and returns what was saved.
  template <class T>
  std::string resave(const std::string& name, const std::string& text) {
    auto loaded = files_.load<T>(name, text);
    // Returning a marker lets a failed load show up in the caller's text comparison instead of
    // dereferencing null.
    if (loaded == nullptr) return "<not loaded>";
    // The prefix keeps the loaded file apart from the saved one and leaves the extension at the
    // end of the name.
    return files_.save(*loaded, "again_" + name);
  }

  test::SeriesFiles files_;
};

// The name is more than a label: its extension decides which class the text is loaded as.
struct FormatCase {
  const char* name;
  const char* text;
};

// Texts exactly as the series write them.
const FormatCase kCanonical[] = {
    {"motion.rts", "100\njaw,smile\n0,0.5\n0.25,1\n-1.5e-07,3.141592653589793\n"},
    {"no_samples.rts", "25\nx\n"},
    {"no_channels.rts", "100\n\n"},
    {"spectrum.sts", "16000,31.25\nb0,b1\n1,2\n"},
    {"brows.its", "\"brow\" >linear\n0.000,0.000,0.000\n100.000,10.000,0.500\n\"lid\" >power_ease 3\n"
                  "5.000,1.000,0.000\n\"half\" >power_half_ease 2.5\n\"empty\" >constant\n"},
    {"phones.seg", "0.0  0.100 [sil] [x]\n0.1  0.250 []\n1.5  2.000 [a b] [^] [c]\n"},
    {"note.txt", "any text\r\nwith \"quotes\", [brackets] and no final line end"},
};

TEST_F(SeriesFileFormat, WrittenTextsLoadAndSaveUnchanged) {
  for (const FormatCase& c : kCanonical) {
    const std::string name = c.name;
    // A case whose extension has no branch below would leave this unset and fail the comparison.
    std::string again;
    if (name.ends_with(".rts")) again = resave<data::RegularTimeSeries>(name, c.text);
    if (name.ends_with(".sts")) again = resave<data::SpectralTimeSeries>(name, c.text);
    if (name.ends_with(".its")) again = resave<data::IrregularTimeSeries>(name, c.text);
    if (name.ends_with(".seg")) again = resave<data::CategoricalTimeSeries>(name, c.text);
    if (name.ends_with(".txt")) again = resave<data::String>(name, c.text);
    EXPECT_EQ(again, c.text) << name;
  }
}

TEST_F(SeriesFileFormat, RegularValuesAndLineEnds) {
  // Mixes CRLF with a lone CR and leaves the last line without an end, and each still counts as a
  // line. Saving brings them all to LF.
  auto series = files_.load<data::RegularTimeSeries>("crlf.rts", "50\r\njaw,smile\r\n1,2\r\n3,4\r5,6");
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->sampleRate(), 50.0);
  EXPECT_EQ(series->channelNames(), (std::vector<std::string>{"jaw", "smile"}));
  ASSERT_EQ(series->length(), 3);
  EXPECT_EQ(series->value(1, 2), 6.0);
  EXPECT_EQ(files_.save(*series, "lf.rts"), "50\njaw,smile\n1,2\n3,4\n5,6\n");
  EXPECT_EQ(series->path().extension(), "rts");
}

TEST_F(SeriesFileFormat, SeriesBuiltInCodeSaveAndLoadBackTheSame) {
  data::RegularTimeSeries regular({"a", "b"}, 60.0);
  // -2/3 has no finite decimal form, so the written digits must be enough for the reloaded value
  // to print as the same text.
  regular.appendFrame({0.1, -2.0 / 3.0});
  // Interpolating adds two samples before this one, so the saved series has four, with values
  // nobody typed in.
  regular.appendFrame({1e-300, 12345.678}, 2);
  const std::string regularText = files_.save(regular, "code.rts");
  EXPECT_EQ(resave<data::RegularTimeSeries>("code.rts", regularText), regularText);

  data::SpectralTimeSeries spectral({"low", "high"}, 100.0, 0.5);
  spectral.appendFrame({1.0, 2.0});
  const std::string spectralText = files_.save(spectral, "code.sts");
  // Reads the file that save has just written, so the bin width can be checked on the loaded
  // object as well as in the text.
  auto reloaded = files_.loadExisting<data::SpectralTimeSeries>("code.sts");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->binWidth(), 0.5);
  EXPECT_EQ(files_.save(*reloaded, "again.sts"), spectralText);

  data::IrregularTimeSeries irregular({"a", "b"});
  irregular.setInterpolation(0, {data::InterpolationKind::PowerHalfEase, 3});
  // The later key is added first, and the expected text below shows the two sorted by time. The
  // key after it gives no phase and is written with 0.
  irregular.addKey(0, 10.0, 1.0, 0.25);
  irregular.addKey(0, 0.0, -1.0);
  // The parameter 2 does not appear in the text below, where the line ends after circular_ease.
  irregular.setInterpolation(1, {data::InterpolationKind::CircularEase, 2});
  irregular.addKey(1, 5.5, 2.125);
  const std::string irregularText = files_.save(irregular, "code.its");
  EXPECT_EQ(irregularText, "\"a\" >power_half_ease 3\n0.000,-1.000,0.000\n10.000,1.000,0.250\n"
                           "\"b\" >circular_ease\n5.500,2.125,0.000\n");
  EXPECT_EQ(resave<data::IrregularTimeSeries>("code.its", irregularText), irregularText);

  data::CategoricalTimeSeries categorical;
  categorical.addSegment(0.0, 0.1, {"sil", "x"});
  // A segment without labels is written as an empty pair of brackets, so its line still has the
  // usual shape.
  categorical.addSegment(0.1, 0.35, {});
  const std::string categoricalText = files_.save(categorical, "code.seg");
  EXPECT_EQ(categoricalText, "0.0  0.100 [sil] [x]\n0.1  0.350 []\n");
  EXPECT_EQ(resave<data::CategoricalTimeSeries>("code.seg", categoricalText), categoricalText);
}

// An interpolation on a line of its own applies to the channel named after it when that has none:
// a becomes Linear and e, after an unknown word, Constant. Without a number the parameter is 2
// from such a line, but 0 when the word stands on the channel's own line, as for b and d. A space
// after the > is accepted.
TEST_F(SeriesFileFormat, IrregularHeadersAndDefaults) {
  auto series = files_.load<data::IrregularTimeSeries>(
      "headers.its",
      ">linear\n\"a\"\n0,1\n\"b\" >power_ease\n\"c\" >power_ease 3\n\"d\" > cosine\n>bogus\n\"e\"\n"
      "\"with space\" >linear 7\n");
  ASSERT_NE(series, nullptr);
  struct Expected {
    const char* name;
    data::InterpolationKind kind;
    double parameter;
  };
  const Expected expected[] = {
      {"a", data::InterpolationKind::Linear, 2},         {"b", data::InterpolationKind::PowerEase, 0},
      {"c", data::InterpolationKind::PowerEase, 3},      {"d", data::InterpolationKind::SinusoidalEase, 0},
      {"e", data::InterpolationKind::Constant, 2},       {"with space", data::InterpolationKind::Linear, 7},
  };
  // Must hold before the loop, which uses the indexes of the expected table on the series.
  ASSERT_EQ(series->channelCount(), std::size(expected));
  for (std::size_t c = 0; c < std::size(expected); ++c) {
    EXPECT_EQ(series->channelName(c), expected[c].name);
    EXPECT_EQ(series->interpolation(c).kind, expected[c].kind) << expected[c].name;
    EXPECT_EQ(series->interpolation(c).parameter, expected[c].parameter) << expected[c].name;
  }
  ASSERT_EQ(series->keys(0).size(), 1u);
  EXPECT_EQ(series->keys(0)[0].value, 1.0);
}

TEST_F(SeriesFileFormat, IrregularKeysOutOfOrderAreSorted) {
  // The third field is the phase and may be left out, so keys with and without one mix in a
  // channel.
  auto series = files_.load<data::IrregularTimeSeries>("order.its", "\"a\" >linear\n100,1\n0,0\n50,5,0.5\n50,6\n-10,7\n");
  ASSERT_NE(series, nullptr);
  const std::vector<data::Key>& keys = series->keys(0);
  ASSERT_EQ(keys.size(), 5u);
  const double times[] = {-10, 0, 50, 50, 100};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].time, times[i]);
  // Keys of equal time keep their file order.
  EXPECT_EQ(keys[2].value, 5.0);
  EXPECT_EQ(keys[2].phase, 0.5);
  EXPECT_EQ(keys[3].value, 6.0);
  // The duration is the time of the last key, 100, and not the span of 110 from the first key at
  // -10.
  EXPECT_EQ(series->duration(), 100.0);
}

TEST_F(SeriesFileFormat, CategoricalSegments) {
  // The two numbers may be separated by a space, a comma or a tab, and the blank line makes no
  // segment.
  auto series = files_.load<data::CategoricalTimeSeries>("phones.seg", "0 0.1 [sil] [x]\n0.1,0.3\n\n0.3\t0.5 [a]  [b]\n");
  ASSERT_NE(series, nullptr);
  const auto& segments = series->segments();
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].labels, (std::vector<std::string>{"sil", "x"}));
  // A line without brackets loads as one empty label and not as an empty list, so code reading
  // labels will meet an empty string.
  EXPECT_EQ(segments[1].labels, (std::vector<std::string>{""}));
  EXPECT_EQ(segments[2].start, 0.3);
  EXPECT_EQ(segments[2].labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(series->duration(), 0.5);
  EXPECT_EQ(series->segmentAt(0.2), 1);
  // A segment includes its start but not its end, so 0.5 is already past the last one, and -1
  // means no segment.
  EXPECT_EQ(series->segmentAt(0.5), -1);
}

// Each name holds a character that its own format uses as a mark: the comma between names, the
// closing quote, the closing bracket and the line end. Written as they are, they would load back
// as different names or not at all.
TEST_F(SeriesFileFormat, NamesTheFormatCannotHoldAreNotSaved) {
  data::RegularTimeSeries regular({"jaw", "a,b"}, 100.0);
  data::IrregularTimeSeries irregular({"say \"hi\""});
  data::CategoricalTimeSeries categorical({{0.0, 1.0, {"sil", "x]y"}}});
  data::RegularTimeSeries broken({"line\nbreak"}, 100.0);
  data::Sequence* series[] = {&regular, &irregular, &categorical, &broken};
  for (data::Sequence* sequence : series) {
    test::CapturedLog log;
    sequence->path().setPath((files_.folder() / "refused").string());
    EXPECT_EQ(sequence->save(), resources::StatusWriteFailed) << sequence->typeName();
    EXPECT_NE(log.finish().find("cannot be written in this format"), std::string::npos);
    // Nothing may be left behind, not even a partly written file. The four series share this path,
    // so a file left by one would also fail the next.
    EXPECT_FALSE(std::filesystem::exists(files_.folder() / "refused"));
  }
}

TEST_F(SeriesFileFormat, SavingToAnUnwritablePathFails) {
  data::RegularTimeSeries series({"a"}, 100.0);
  // The folder "missing" was never created, and saving is expected to fail and not to create it.
  series.path().setPath((files_.folder() / "missing" / "x.rts").string());
  EXPECT_EQ(series.save(), resources::StatusWriteFailed);
  // The write error must come through this call too, so that a caller does not take an unsaved
  // series for a saved one.
  EXPECT_EQ(series.saveAndMarkClean(), resources::StatusWriteFailed);
}

}  // namespace
}  // namespace pavilion
