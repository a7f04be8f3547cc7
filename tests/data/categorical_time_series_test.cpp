// Categorical series and strings: segments, shifting, printing, and
// sequences that tell their owner about changes.

#include "data/categorical_time_series.h"

#include <gtest/gtest.h>

#include "data/string_sequence.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

CategoricalTimeSeries phones() {
  return CategoricalTimeSeries({{0.0, 100.0, {"sil"}}, {100.0, 250.0, {"a", "x"}}, {250.0, 300.0, {}}});
}

TEST(CategoricalTimeSeries, SegmentsAndDuration) {
  CategoricalTimeSeries series = phones();
  ASSERT_EQ(series.segments().size(), 3u);
  EXPECT_EQ(series.segments()[2].labels, std::vector<std::string>{""});
  EXPECT_EQ(series.duration(), 300.0);
  EXPECT_EQ(series.segmentAt(0.0), 0);
  EXPECT_EQ(series.segmentAt(100.0), 1);
  EXPECT_EQ(series.segmentAt(-1.0), -1);
  EXPECT_EQ(CategoricalTimeSeries().duration(), 0.0);
}

TEST(CategoricalTimeSeries, ShiftedMovesSegmentsAndDropsNegativeStarts) {
  auto later = phones().shifted(50.0);
  auto* moved = dynamic_cast<CategoricalTimeSeries*>(later.get());
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->segments()[0].start, 50.0);
  EXPECT_EQ(moved->segments()[0].end, 150.0);
  auto earlier = phones().shifted(-120.0);
  auto* cut = dynamic_cast<CategoricalTimeSeries*>(earlier.get());
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(cut->segments().size(), 1u);
  EXPECT_EQ(cut->segments()[0].start, 130.0);
}

TEST(CategoricalTimeSeries, Prints) {
  EXPECT_EQ(test::printed(phones()), "#-------------------------------\n#type\nCategoricalTimeSeries\n#path\n/.seg\n"
                                     "#duration\n300\n#height\n0\n");
  CategoricalTimeSeries twoLevels({{0.0, 10.0, {"a", "b"}}});
  EXPECT_NE(test::printed(twoLevels).find("#height\n1\n"), std::string::npos);
  EXPECT_NE(test::printed(CategoricalTimeSeries()).find("#height\n0\n"), std::string::npos);
}

TEST(String, TextAndPrint) {
  String text("hello");
  EXPECT_EQ(text.text(), "hello");
  EXPECT_EQ(test::printed(text), "#-------------------------------\n#type\nString\n#path\n/.txt\n#length\n5\n");
  EXPECT_FALSE(text.isModified());
  text.setText("bye");
  EXPECT_TRUE(text.isModified());
}

TEST(Sequence, ChangesReachTheOwnerFirst) {
  String owner("owner");
  CategoricalTimeSeries series;
  series.setOwner(&owner);
  series.addSegment(0.0, 1.0, {"a"});
  EXPECT_TRUE(owner.isModified());
  EXPECT_TRUE(series.isModified());
  // The owner's revision came first.
  EXPECT_LT(owner.currentRevision(), series.currentRevision());
  // A copy belongs to nobody.
  CategoricalTimeSeries copy(series);
  EXPECT_EQ(copy.owner(), nullptr);
}

}  // namespace
}  // namespace pavilion
