// What a series file describes may take only so many bytes: the parsers stop
// with a reason once a file asks for more, whatever it claims.

#include <gtest/gtest.h>

#include <string>

#include "data/categorical_series_format.h"
#include "data/irregular_series_format.h"
#include "data/regular_series_format.h"

namespace pavilion {
namespace {

std::string repeat(const std::string& text, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += text;
  return all;
}

constexpr std::uint64_t kBudget = 4096;

TEST(SeriesLoadBudget, RegularValuesCountChannelsTimesSamples) {
  data::RegularSeriesText out;
  std::string error;
  // 8 channels × 64 samples × 8 bytes = the budget exactly.
  EXPECT_TRUE(data::parseRegularSeries("100\n" + repeat(",", 7) + "\n" + repeat("1\n", 64), out, error, kBudget));
  EXPECT_EQ(out.length, 64u);
  EXPECT_FALSE(data::parseRegularSeries("100\n" + repeat(",", 7) + "\n" + repeat("1\n", 65), out, error, kBudget));
  EXPECT_NE(error.find("65 samples of 8 channels"), std::string::npos) << error;
}

TEST(SeriesLoadBudget, IrregularKeys) {
  std::vector<data::IrregularChannelText> out;
  std::string error;
  const std::size_t fits = kBudget / (2 * sizeof(data::Key));
  EXPECT_TRUE(data::parseIrregularSeries("\"a\"\n" + repeat("0,0\n", fits), "test", out, error, kBudget));
  EXPECT_FALSE(data::parseIrregularSeries("\"a\"\n" + repeat("0,0\n", fits + 1), "test", out, error, kBudget));
  EXPECT_NE(error.find("more keys"), std::string::npos) << error;
}

TEST(SeriesLoadBudget, CategoricalSegmentsAndLabels) {
  std::vector<data::Segment> out;
  std::string error;
  EXPECT_TRUE(data::parseCategoricalSeries(repeat("0 1\n", 10), out, error, kBudget));
  EXPECT_FALSE(data::parseCategoricalSeries(repeat("0 1\n", 1000), out, error, kBudget));
  EXPECT_NE(error.find("more segments"), std::string::npos) << error;
  // Thousands of empty labels on one line.
  EXPECT_FALSE(data::parseCategoricalSeries("0 1 " + repeat("[]", 1000) + "\n", out, error, kBudget));
  EXPECT_NE(error.find("more labels"), std::string::npos) << error;
}

}  // namespace
}  // namespace pavilion
