// The jitter buffer's clock: when playback starts, how much of a step plays,
// when a starved buffer gives up, and what a reset forgets.

#include "transport/jitter_buffer.h"

#include <gtest/gtest.h>

namespace pavilion::transport {
namespace {

using Step = JitterBuffer::Step;

TEST(JitterBuffer, StartsOnceMoreThanItsDepthHasArrived) {
  JitterBuffer jitter(30.0, 200.0);
  EXPECT_EQ(jitter.advance(10.0), Step::Buffering);
  for (int frame = 0; frame < 3; ++frame) jitter.addReceived(10.0);
  EXPECT_EQ(jitter.advance(10.0), Step::Buffering) << "exactly the depth is not more than it";
  EXPECT_FALSE(jitter.started());
  jitter.addReceived(10.0);
  EXPECT_EQ(jitter.advance(10.0), Step::Playing);
  EXPECT_TRUE(jitter.started());
  EXPECT_DOUBLE_EQ(jitter.playedMs(), 10.0);
  EXPECT_DOUBLE_EQ(jitter.requestedMs(), 10.0);
}

TEST(JitterBuffer, AStepPlaysOnlyWhatHasArrived) {
  JitterBuffer jitter(0.0, 200.0);
  jitter.addReceived(25.0);
  EXPECT_EQ(jitter.advance(16.0), Step::Playing);
  EXPECT_EQ(jitter.advance(16.0), Step::Playing);
  EXPECT_DOUBLE_EQ(jitter.playedMs(), 25.0);
  EXPECT_DOUBLE_EQ(jitter.requestedMs(), 32.0);
  // Nothing more arrives: the steps asked for run ahead of the played time
  // until they are more than the starvation time ahead.
  int playing = 0;
  Step step = Step::Playing;
  while ((step = jitter.advance(16.0)) == Step::Playing) ++playing;
  EXPECT_EQ(step, Step::Starved);
  EXPECT_EQ(playing, 13);  // 32 + 13 × 16 = 240 ms asked for, 25 played
  EXPECT_DOUBLE_EQ(jitter.playedMs(), 25.0);
}

TEST(JitterBuffer, ResetForgetsEverything) {
  JitterBuffer jitter(0.0, 200.0);
  jitter.addReceived(50.0);
  ASSERT_EQ(jitter.advance(20.0), Step::Playing);
  jitter.reset();
  EXPECT_FALSE(jitter.started());
  EXPECT_EQ(jitter.receivedMs(), 0.0);
  EXPECT_EQ(jitter.playedMs(), 0.0);
  EXPECT_EQ(jitter.requestedMs(), 0.0);
  EXPECT_EQ(jitter.advance(10.0), Step::Buffering);
  EXPECT_DOUBLE_EQ(jitter.depthMs(), 0.0);
}

}  // namespace
}  // namespace pavilion::transport
