/*
 * Checks that a splitter makes its output pins on demand and passes an incoming frame on to each
 * connected one. Pins are asked for by index or by name, and both ways share the one list that
 * outputs() returns, so a refused request must leave that list as it was.
 */
#include "filters/splitter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/filter_harness.h"

namespace pavilion::filters {
namespace {

TEST(Splitter, AskingForAnOutputCreatesEveryOneBeforeIt) {
  Splitter splitter;
  EXPECT_TRUE(splitter.outputs().empty());
  auto third = splitter.output_pin(3).lock();
  ASSERT_TRUE(third);
  ASSERT_EQ(splitter.outputs().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(splitter.outputs()[i]->name(), "output_" + std::to_string(i));
    EXPECT_TRUE(splitter.outputs()[i]->flexible());
  }
  // The number after the "_" is the index, so "output_1" finds the pin already at place 1 and the
  // list stays at four.
  EXPECT_EQ(splitter.output_pin("output_1").lock(), splitter.outputs()[1]);
  EXPECT_EQ(splitter.output_pin(std::string("2")).lock(), splitter.outputs()[2]);  // no "_": the whole name
  EXPECT_EQ(splitter.outputs().size(), 4u);
}

TEST(Splitter, PinNamesWithoutANumberAreRefused) {
  Splitter splitter;
  // A number that parses but lies outside the range gives an empty pointer; text that does not
  // parse throws.
  EXPECT_FALSE(splitter.output_pin("output_-1").lock());
  EXPECT_FALSE(splitter.output_pin(kMaxNumberedPins).lock());  // no endless pin creation
  try {
    splitter.output_pin("output_x");
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "invalid stoi argument");
  }
  try {
    // 99999999999 does not fit a 32-bit int, so it throws instead of giving an empty pointer.
    splitter.output_pin("output_99999999999");
    FAIL();
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "stoi argument out of range");
  }
  EXPECT_TRUE(splitter.outputs().empty());
}

TEST(Splitter, CopiesEveryFrameToEveryConnectedOutput) {
  Splitter splitter;
  splitter.output_pin(2);  // outputs 0..2; the harness connects all three
  test::FilterHarness harness(splitter);
  splitter.output_pin(3);  // an unconnected output discards its copy
  harness.feed("input", {1.0f, 2.0f}, true);
  harness.step();
  for (const char* name : {"output_0", "output_1", "output_2"}) {
    auto frame = harness.take(name);
    ASSERT_TRUE(frame) << name;
    EXPECT_EQ(frame->values, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(frame->dropped);
  }
}

}  // namespace
}  // namespace pavilion::filters
