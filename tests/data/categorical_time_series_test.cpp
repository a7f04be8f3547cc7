// Categorical series and strings: segments, shifting, printing, and
// sequences that tell their owner about changes.

#include "data/categorical_time_series.h"

#include <gtest/gtest.h>

#include "data/string_sequence.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

// Builds small series and strings in memory and checks time lookup, shifting, printing and change
// tracking. phones() returns a fresh three-segment series to the tests that call it, so no state
// passes between them. A shift hands back a new object behind a more general pointer, which the
// tests cast back before they look at the segments. The last test links a series to an owner and
// follows one edit through both.
data::CategoricalTimeSeries phones() {
  return data::CategoricalTimeSeries({{0.0, 100.0, {"sil"}}, {100.0, 250.0, {"a", "x"}}, {250.0, 300.0, {}}});
}

TEST(CategoricalTimeSeries, SegmentsAndDuration) {
  data::CategoricalTimeSeries series = phones();
  ASSERT_EQ(series.segments().size(), 3u);
  // A segment given without labels reads back with a list of one label, so its first label can
  // still be read.
  EXPECT_EQ(series.segments()[2].labels, std::vector<std::string>{""});
  EXPECT_EQ(series.duration(), 300.0);
  EXPECT_EQ(series.segmentAt(0.0), 0);
  // A boundary belongs to the later segment: 100 ends the first and starts the second, so the
  // index is 1.
  EXPECT_EQ(series.segmentAt(100.0), 1);
  EXPECT_EQ(series.segmentAt(-1.0), -1);
  EXPECT_EQ(data::CategoricalTimeSeries().duration(), 0.0);
}

TEST(CategoricalTimeSeries, ShiftedMovesSegmentsAndDropsNegativeStarts) {
  auto later = phones().shifted(50.0);
  auto* moved = dynamic_cast<data::CategoricalTimeSeries*>(later.get());
  ASSERT_NE(moved, nullptr);
  // "sil" is no silence label of the phone tree: silence pads the front.
  ASSERT_EQ(moved->segments().size(), 4u);
  EXPECT_EQ(moved->segments()[1].start, 50.0);
  EXPECT_EQ(moved->segments()[1].end, 150.0);
  // The starts 0, 100 and 250 become -120, -20 and 130. The middle segment would still reach 130,
  // but it is dropped whole and not cut at zero, so one segment is left.
  auto earlier = phones().shifted(-120.0);
  auto* cut = dynamic_cast<data::CategoricalTimeSeries*>(earlier.get());
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(cut->segments().size(), 1u);
  EXPECT_EQ(cut->segments()[0].start, 130.0);
}

// The pad runs from 0 to the shift, not to the first moved segment: in "one level" it ends at 5
// while the speech starts at 15. It has as many labels as the series has levels, and it is left
// out where the series already opens with silence.
TEST(CategoricalTimeSeries, ShiftedLaterPadsWithSilence) {
  const struct {
    const char* what;
    std::vector<data::Segment> segments;
    double shift;
    std::vector<data::Segment> expected;
  } cases[] = {
      {"speech first", {{0.0, 80.0, {"AA1", "x"}}}, 20.0, {{0.0, 20.0, {"silence", "^"}}, {20.0, 100.0, {"AA1", "x"}}}},
      {"one level", {{10.0, 80.0, {"p"}}}, 5.0, {{0.0, 5.0, {"silence"}}, {15.0, 85.0, {"p"}}}},
      {"silence first", {{0.0, 80.0, {"^"}}, {80.0, 90.0, {"a"}}}, 20.0, {{20.0, 100.0, {"^"}}, {100.0, 110.0, {"a"}}}},
      {"derived silence", {{0.0, 80.0, {"^^1"}}}, 20.0, {{20.0, 100.0, {"^^1"}}}},
      {"earlier", {{0.0, 80.0, {"a"}}, {80.0, 90.0, {"b"}}}, -10.0, {{70.0, 80.0, {"b"}}}},
      {"not moved", {{0.0, 80.0, {"a"}}}, 0.0, {{0.0, 80.0, {"a"}}}},
      {"empty", {}, 20.0, {}},
  };
  for (const auto& c : cases) {
    auto shifted = data::CategoricalTimeSeries(c.segments).shifted(c.shift);
    auto* series = dynamic_cast<data::CategoricalTimeSeries*>(shifted.get());
    ASSERT_NE(series, nullptr) << c.what;
    ASSERT_EQ(series->segments().size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(series->segments()[i].start, c.expected[i].start) << c.what << " " << i;
      EXPECT_EQ(series->segments()[i].end, c.expected[i].end) << c.what << " " << i;
      EXPECT_EQ(series->segments()[i].labels, c.expected[i].labels) << c.what << " " << i;
    }
  }
}

TEST(CategoricalTimeSeries, Prints) {
  // The height is 0 although the middle segment has two labels, so it does not follow the deepest
  // segment.
  EXPECT_EQ(test::printed(phones()), "#-------------------------------\n#type\nCategoricalTimeSeries\n#path\n/.seg\n"
                                     "#duration\n300\n#height\n0\n");
  data::CategoricalTimeSeries twoLevels({{0.0, 10.0, {"a", "b"}}});
  EXPECT_NE(test::printed(twoLevels).find("#height\n1\n"), std::string::npos);
  EXPECT_NE(test::printed(data::CategoricalTimeSeries()).find("#height\n0\n"), std::string::npos);
}

TEST(String, TextAndPrint) {
  data::String text("hello");
  EXPECT_EQ(text.text(), "hello");
  EXPECT_EQ(test::printed(text), "#-------------------------------\n#type\nString\n#path\n/.txt\n#length\n5\n");
  EXPECT_FALSE(text.isModified());
  text.setText("bye");
  EXPECT_TRUE(text.isModified());
}

TEST(Sequence, ChangesReachTheOwnerFirst) {
  data::String owner("owner");
  data::CategoricalTimeSeries series;
  series.setOwner(&owner);
  // One edit marks both objects. Their revisions can be compared with each other, and the lower
  // number shows which was marked first.
  series.addSegment(0.0, 1.0, {"a"});
  EXPECT_TRUE(owner.isModified());
  EXPECT_TRUE(series.isModified());
  // The owner's revision came first.
  EXPECT_LT(owner.currentRevision(), series.currentRevision());
  // A copy belongs to nobody.
  data::CategoricalTimeSeries copy(series);
  EXPECT_EQ(copy.owner(), nullptr);
}

}  // namespace
}  // namespace pavilion
