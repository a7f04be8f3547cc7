/*
 * Runs the filter under a FilterHarness and checks two things: what each step writes to the
 * output, and what a recording holds. The output pin's shape supplies the recording's channel
 * names, so each test sets it before stepping or recording.
 */
#include "filters/debug_pass_thru.h"

#include <gtest/gtest.h>

#include "support/filter_harness.h"

namespace pavilion::filters {
namespace {

TEST(DebugPassThru, ForwardsFramesAndRecordsThemBetweenStartAndTake) {
  DebugPassThru pass;
  pass.outputs()[0]->set_shape(2, {"a", ""});
  test::FilterHarness harness(pass);
  harness.feed("input", {1.0f, 2.0f});
  harness.step();  // not recording yet
  pass.start_recording();
  // The true marks this frame as dropped. Frame dropping has not been allowed here, so the values
  // still pass with the mark kept; once it is allowed, such a step writes zeros.
  harness.feed("input", {3.0f, 4.0f}, true);
  harness.step();
  // The first frame taken comes from the step before recording began; the second is the recorded
  // one.
  auto forwarded = harness.take("output");
  ASSERT_TRUE(forwarded);
  forwarded = harness.take("output");
  ASSERT_TRUE(forwarded);
  EXPECT_EQ(forwarded->values, (std::vector<float>{3.0f, 4.0f}));
  EXPECT_TRUE(forwarded->dropped);

  auto taken = pass.take_recording();
  auto* series = dynamic_cast<data::RegularTimeSeries*>(taken.get());
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->channelNames(), (std::vector<std::string>{"a", "output_1"}));
  EXPECT_EQ(series->sampleRate(), 100.0);
  ASSERT_EQ(series->length(), 1);
  // Channel 1 at frame 0: the second value of {3, 4}.
  EXPECT_EQ(series->value(1, 0), 4.0);
  // Taking also ends the recording, so a second take has nothing to return.
  EXPECT_EQ(pass.take_recording(), nullptr);
}

TEST(DebugPassThru, NamesEveryChannelThePinLeavesUnnamed) {
  // Channels past the pin's names are named by position like empty names.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{}, {"output_0", "output_1", "output_2"}},
      {{"a"}, {"a", "output_1", "output_2"}},
      {{"", "b"}, {"output_0", "b", "output_2"}},
  };
  for (const auto& [pin_names, recorded] : cases) {
    DebugPassThru pass;
    pass.outputs()[0]->set_shape(3, pin_names);
    pass.start_recording();
    auto series = pass.take_recording();
    EXPECT_EQ(dynamic_cast<data::RegularTimeSeries&>(*series).channelNames(), recorded);
  }
}

TEST(DebugPassThru, DroppedStepWritesZeros) {
  DebugPassThru pass;
  pass.inputs()[0]->set_shape(2, {});
  pass.outputs()[0]->set_shape(2, {});
  pass.setAllowFrameDropping(true);
  test::FilterHarness harness(pass);
  harness.feed("input", {5.0f, 6.0f}, true);
  harness.step();
  auto frame = harness.take("output");
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->dropped);
  EXPECT_EQ(frame->values, (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace pavilion::filters
