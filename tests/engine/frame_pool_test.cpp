// Frames are recycled through the pool of the pin that made them, and
// streams queue them on rings that grow, so a warm graph makes no frames.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/frame_pool.h"
#include "engine/frame_queue.h"
#include "engine/pin.h"
#include "engine/stream.h"

namespace pavilion::engine {
namespace {

TEST(FramePool, AFrameComesBackEmptyWithItsCapacity) {
  auto pool = FramePool::create();
  FramePtr frame = pool->acquire();
  frame->values.assign(40, 1.5f);
  frame->dropped = true;
  // The cast holds because the pool makes byte frames, which serve float and byte pins alike. Both
  // buffers are filled here so that both can be checked for being emptied.
  static_cast<ByteFrame&>(*frame).bytes.assign(8, 7);
  const Frame* address = frame.get();
  // Releasing the pointer returns the frame to its pool instead of deleting it, hence one idle
  // frame. The saved address is only compared later, never followed.
  frame.reset();
  EXPECT_EQ(pool->idle(), 1u);

  FramePtr again = pool->acquire();
  EXPECT_EQ(again.get(), address);
  EXPECT_TRUE(again->values.empty());
  // The contents are gone but the storage is kept, so refilling with up to 40 values needs no
  // allocation.
  EXPECT_GE(again->values.capacity(), 40u);
  EXPECT_FALSE(again->dropped);
  EXPECT_TRUE(frameBytes(*again).empty());
}

TEST(FramePool, FramesOutliveThePinThatMadeThem) {
  FramePtr frame;
  {
    auto pin = std::make_shared<FloatPin>("out", Pin::Output, 3, std::vector<std::string>{});
    const float values[] = {1.0f, 2.0f, 3.0f};
    frame = pin->make_frame(values);
    ASSERT_NE(frame, nullptr);
  }
  EXPECT_EQ(frame->values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  frame.reset();  // goes back to a pool that only the frame kept alive
}

TEST(FramePool, FramesMadeElsewhereAreDeleted) {
  FramePtr frame = std::make_unique<ByteFrame>(std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(frameBytes(*frame).size(), 2u);
  frame.reset();
}

// The byte count must equal the pin's dimension, here 2; a span of one byte yields null rather
// than a short frame.
TEST(FramePool, ABytePinsFramesCarryItsBytes) {
  auto pin = std::make_shared<BytePin>("user_data", Pin::Output, 2, std::vector<std::string>{});
  const std::uint8_t bytes[] = {9, 8};
  FramePtr frame = pin->makeByteFrame(bytes);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frameBytes(*frame).size(), 2u);
  EXPECT_EQ(frameBytes(*frame)[1], 8);
  EXPECT_EQ(pin->makeByteFrame(std::span<const std::uint8_t>(bytes, 1)), nullptr);
}

// Pushing 100 frames into a queue made for 2 forces it to grow while it holds frames, and none may
// be lost or reordered. Popping an empty queue gives null.
TEST(FrameQueue, GrowsPastItsCapacityInOrder) {
  FrameQueue queue(2);
  for (int k = 0; k < 100; ++k) queue.push(std::make_unique<Frame>(std::vector<float>{static_cast<float>(k)}));
  ASSERT_EQ(queue.size(), 100u);
  for (int k = 0; k < 100; ++k) {
    FramePtr frame = queue.pop();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->values.front(), static_cast<float>(k));
  }
  EXPECT_EQ(queue.pop(), nullptr);
}

// At most three frames are queued at a time, while 150 pass through in total, so the ring is
// reused from round to round. Values run on without a gap: round 2 carries 6, 7 and 8.
TEST(FrameQueue, AStreamKeepsFramesInOrderAcrossItsRing) {
  Stream stream;
  FramePtr out;
  for (int round = 0; round < 50; ++round) {
    for (int k = 0; k < 3; ++k) stream.push(std::make_unique<Frame>(std::vector<float>{float(round * 3 + k)}));
    for (int k = 0; k < 3; ++k) {
      stream.pop(out);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out->values.front(), float(round * 3 + k));
    }
  }
  EXPECT_EQ(stream.size(), 0u);
}

}  // namespace
}  // namespace pavilion::engine
