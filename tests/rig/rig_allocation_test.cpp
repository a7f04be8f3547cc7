// A player evaluates its rig and reads every output channel on each host
// frame: after the first frame that allocates nothing.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/every_node_rig.h"
#include "support/rig_frames.h"
#include "support/malloc_counter.h"

namespace pavilion {
namespace {

using test::RigFrames;

RigFrames smallRig(int selection) { return RigFrames(test::everyNodeRigXml(8, 4), selection); }

// The channels of a joint, read after a frame.
std::vector<float> channelsOf(RigFrames& frames, const char* joint) {
  rig::ControlNode* node = frames.rig().root()->resolveNode(std::string("/base_rig/scene/head/") + joint);
  if (node == nullptr) return {};
  return node->channelValues();
}

TEST(RigAllocation, EveryKindOfNodeTakesPart) {
  RigFrames frames = smallRig(0);
  frames.frame(3);
  EXPECT_TRUE(frames.finite());
  // Joints driven by each constraint, the curve and the vector sum moved
  // away from rest.
  for (const char* joint : {"c_position", "c_orientation", "c_scale", "c_pose", "c_aim", "c_curve", "c_sum"}) {
    const std::vector<float> values = channelsOf(frames, joint);
    ASSERT_EQ(values.size(), 9u) << joint;
    const std::vector<float> rest = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    EXPECT_NE(values, rest) << joint;
  }
}

TEST(RigAllocation, EvaluatingAndReadingEveryChannelAllocatesNothing) {
  if (!test::kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  for (int selection : {0, 1}) {
    RigFrames frames = smallRig(selection);
    ASSERT_FALSE(frames.outputs().empty());
    frames.frame(0);
    const long allocations = test::countMallocs([&] {
      for (int i = 1; i <= 50; ++i) frames.frame(i);
    });
    EXPECT_EQ(allocations, 0) << "output node selection " << selection;
    EXPECT_GT(frames.channels(), 0u);
    EXPECT_TRUE(frames.finite());
  }
}

}  // namespace
}  // namespace pavilion
