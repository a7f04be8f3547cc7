// The reader's current frame, its placeholder and the readiness of
// synchronised and unsynchronised inputs.
#include <gtest/gtest.h>

#include "engine/stream_reader.h"
#include "engine/stream_writer.h"

namespace pavilion::engine {
namespace {

// A frame holding a single value, by which the tests tell frames apart.
FramePtr frameOf(float value) { return std::make_unique<Frame>(std::vector<float>{value}); }

TEST(StreamReader, AdvanceOnAnEmptyStreamGivesAnEmptyPlaceholder) {
  StreamReader reader;
  // Before the first advance there is no current frame at all, which differs from the empty
  // placeholder that follows.
  EXPECT_EQ(reader.current(), nullptr);
  reader.advance();
  ASSERT_NE(reader.current(), nullptr);
  EXPECT_TRUE(reader.current()->values.empty());
  // The placeholder stands for missing data and is not marked as a dropped frame.
  EXPECT_FALSE(reader.current()->dropped);
}

TEST(StreamReader, AdvanceTakesFramesInOrderAndTakeMovesTheCurrentOut) {
  StreamReader reader;
  StreamWriter writer(reader.stream_handle());
  ASSERT_TRUE(writer.write(frameOf(1)));
  ASSERT_TRUE(writer.write(frameOf(2)));
  reader.advance();
  EXPECT_EQ(reader.current()->values[0], 1);
  FramePtr taken;
  reader.take(taken);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->values[0], 1);
  // Taking moves the frame out and leaves the reader without a current one until the next advance.
  EXPECT_EQ(reader.current(), nullptr);
  reader.take(taken);  // nothing current: `taken` keeps its frame
  ASSERT_NE(taken, nullptr);
  reader.advance();
  EXPECT_EQ(reader.current()->values[0], 2);
}

TEST(StreamReader, UnsynchronisedInputIsReadyUntilItFirstSeesData) {
  StreamReader reader(false);
  StreamWriter writer(reader.stream_handle());
  // Asking repeatedly does not prime the reader while its stream is empty.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(reader.is_ready());
  EXPECT_FALSE(reader.primed());
  writer.write(frameOf(1));
  EXPECT_TRUE(reader.is_ready());
  EXPECT_TRUE(reader.primed());
  reader.advance();
  // Once primed, an empty queue holds the filter back, whereas the same empty queue counted as
  // ready above.
  EXPECT_FALSE(reader.is_ready());
  writer.write(frameOf(2));
  EXPECT_TRUE(reader.is_ready());
  // clear un-primes: the input no longer holds its filter back.
  reader.clear();
  EXPECT_EQ(reader.current(), nullptr);
  // Clearing discards the second frame, still queued, along with the current one.
  EXPECT_EQ(reader.queued(), 0u);
  EXPECT_TRUE(reader.is_ready());
}

TEST(StreamReader, SynchronisedInputIsReadyOnlyWhileFramesAreQueued) {
  StreamReader reader(true);
  StreamWriter writer(reader.stream_handle());
  // A synchronised input has no grace period: it is not ready even before its first frame.
  EXPECT_FALSE(reader.is_ready());
  writer.write(frameOf(1));
  EXPECT_TRUE(reader.is_ready());
  reader.advance();
  EXPECT_FALSE(reader.is_ready());
}

TEST(StreamWriter, WriteFailsOnceTheReaderIsGone) {
  auto reader = std::make_unique<StreamReader>();
  StreamWriter writer(reader->stream_handle());
  EXPECT_TRUE(writer.write(frameOf(1)));
  // A null frame is refused although the reader is still there.
  EXPECT_FALSE(writer.write(nullptr));
  reader.reset();
  // The writer was given the stream's handle, not the reader, so writing after the reader's end is
  // a plain failure.
  EXPECT_FALSE(writer.write(frameOf(2)));
}

}  // namespace
}  // namespace pavilion::engine
