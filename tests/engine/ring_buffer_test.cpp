// The ring buffer's first-frame fill, its window of the newest frames and its
// messages.
#include "engine/ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/log_capture.h"

namespace pavilion::engine {
namespace {

TEST(RingBuffer, FirstInsertionFillsEverySlot) {
  // The arguments are the number of slots, 4, and the values in each frame, 2. The last argument
  // of insert must repeat that 2.
  RingBuffer<double> ring(4, 2);
  EXPECT_EQ(ring.at(0), nullptr);
  const double frame[] = {1.5, -2.0};
  ring.insert(frame, 1, 2);
  // One insertion answers all four offsets, so a caller that looks back over the whole window gets
  // valid pointers from the first frame on.
  for (int offset = 0; offset < 4; ++offset) {
    ASSERT_NE(ring.at(offset), nullptr) << offset;
    EXPECT_EQ(ring.at(offset)[0], 1.5);
    EXPECT_EQ(ring.at(offset)[1], -2.0);
  }
  // Valid offsets here run from 0 to 3; the capacity itself lies outside the window and gives
  // null.
  EXPECT_EQ(ring.at(4), nullptr);
  // The fill counts as one frame, so the newest is number 0, not 3.
  EXPECT_EQ(ring.newest(), 0);
}

TEST(RingBuffer, OversizedInsertWarnsAndKeepsTheLastFrames) {
  RingBuffer<std::int32_t> ring(4, 1);
  std::vector<std::int32_t> frames(10);
  std::iota(frames.begin(), frames.end(), 0);
  test::QuietRun run;
  ring.insert(frames.data(), 10, 1);
  EXPECT_EQ(run.messages(),
            std::vector<std::string>{"WARNING: ringbuffer is not large enough to hold 10 data "
                                     "points. Part of the input will be lost"});
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
  // Skipped frames are numbered too: after frames 0 to 9 the newest is 9, and the four slots hold
  // 9, 8, 7 and 6.
  EXPECT_EQ(ring.newest(), 9);
  for (int offset = 0; offset < 4; ++offset) EXPECT_EQ(*ring.at(offset), 9 - offset);
}

TEST(RingBuffer, KeepsTheNewestFramesAcrossInsertions) {
  RingBuffer<double> ring(3, 1);
  for (int i = 0; i < 7; ++i) {
    const double value = i;
    ring.insert(&value, 1, 1);
  }
  // Seven insertions into three slots leave 6, 5 and 4.
  EXPECT_EQ(*ring.at(0), 6);
  EXPECT_EQ(*ring.at(2), 4);
  const double value = 42;
  ring.reset();
  ring.insert(&value, 1, 1);
  EXPECT_EQ(*ring.at(2), 42);  // refilled after a reset
}

TEST(RingBuffer, NegativeOffsetIsReportedAndUsedAsItsMagnitude) {
  RingBuffer<double> ring(4, 1);
  const double frames[] = {1, 2, 3, 4};
  ring.insert(frames, 4, 1);
  test::QuietRun run;
  const double* back = ring.at(-2);
  EXPECT_EQ(run.messages(),
            std::vector<std::string>{"Negative offset (-2) is not allowed. Using 2 instead."});
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
  ASSERT_NE(back, nullptr);
  // Offset 2 steps back from the newest value: 4, 3, 2.
  EXPECT_EQ(*back, 2);
}

TEST(RingBuffer, MisuseRaisesErrors) {
  RingBuffer<double> ring(4, 2);
  const double frame[] = {1, 2, 3};
  try {
    ring.insert(frame, 1, 3);
    FAIL() << "stride mismatch accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The dimensions of the inserted frame(s) do not match that of the ringbuffer.\n");
  }
  try {
    // The width matches this time, so the frame count of 0 is what raises the error.
    ring.insert(frame, 0, 2);
    FAIL() << "empty insert accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The number of frames inserted must be positive.\n");
  }
  // Neither refused insertion may trigger the first-frame fill.
  EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace pavilion::engine
