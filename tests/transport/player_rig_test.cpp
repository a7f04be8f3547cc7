// The rig a player drives: the output nodes of the three selections, the
// motion reaching the rig at the playback time, and rigs that go away.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "transport/player.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"
#include "rig/nodes/control_node.h"
#include "support/rig_test_support.h"
#include "support/face_rig.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

using transport::Player;

// Attaches small face rigs to players and checks what reaches the rig as motion plays. Packets
// from a TestSender go in through take_packet, advance moves the playback time and writes the
// motion at that time into the attached rig, and the tests read it back through the output nodes
// or the muscles. The tests own the rigs and hand the players raw pointers, so letting go of a rig
// is a step of its own: attaching null or another rig.
const std::vector<std::string> kChannels{"jaw_open", "smile"};
// Without a jitter buffer, playback starts at the first advance after a packet has arrived, so
// from then on the playback time is the sum of the steps.
constexpr transport::PlayerBuffering kNoJitter{.jitter_buffer_ms = 0, .input_buffer_sec = 0.3};

std::unique_ptr<rig::ControlRig> faceRig() { return std::make_unique<rig::ControlRig>(buildRig(faceRigXml(kChannels, 1))); }

// Sorted, because the lists are compared element by element and the order of the nodes is not
// under test.
std::vector<std::string> nodeNames(const transport::Player& player) {
  std::vector<std::string> names;
  for (rig::ControlNode* node : player.output().nodes) names.push_back(node->displayName());
  std::sort(names.begin(), names.end());
  return names;
}

// Throws when the node is missing or the index is past its channels, so a wrong selection fails
// with a message instead of reading through a null pointer.
float channel(const transport::Player& player, const std::string& node, std::size_t index) {
  rig::ControlNode* found = player.output().node(node);
  if (found == nullptr) throw std::runtime_error("no output node " + node);
  return found->channelValues().at(index);
}

TEST(PlayerRig, SelectionsChooseTheOutputNodes) {
  struct Case {
    int selection;
    std::vector<std::string> nodes;
  };
  // The expected names are in sorted order, as nodeNames returns them. Selections 2 and -3 give no
  // nodes, yet the rig still counts as attached.
  const Case cases[] = {{0, {"blend", "head", "j0"}}, {1, {"jaw_open", "smile"}}, {2, {}}, {-3, {}}};
  TestSender sender({.channels = kChannels});
  for (const Case& c : cases) {
    auto rig = faceRig();
    transport::Player player(sender.configuration(), c.selection, kNoJitter);
    player.attach_rig(rig.get());
    EXPECT_EQ(player.rig(), rig.get());
    EXPECT_EQ(nodeNames(player), c.nodes) << "selection " << c.selection;
    // nodeIndex must give each name its position in nodes; at() throws if a name is missing.
    for (std::size_t i = 0; i < player.output().nodes.size(); ++i)
      EXPECT_EQ(player.output().nodeIndex.at(player.output().nodes[i]->displayName()), i);
  }
}

TEST(PlayerRig, MotionDrivesTheRigAtThePlaybackTime) {
  TestSender sender({.channels = kChannels});
  auto rig = faceRig();
  transport::Player muscles(sender.configuration(), 1, kNoJitter);
  transport::Player weights(sender.configuration(), 0, kNoJitter);
  muscles.attach_rig(rig.get());
  // The second player gets a rig of its own, so that neither player's writes can stand in for the
  // other's.
  auto other = faceRig();
  weights.attach_rig(other.get());
  for (std::uint32_t n = 0; n < 6; ++n) {
    muscles.take_packet(sender.packet(n));
    weights.take_packet(sender.packet(n));
  }
  // Frame n of the motion lies at n × 10 ms, so step 1 ends on frame 1 and step 4 on frame 4. The
  // sixth packet, frame 5, is there for the half step that follows.
  for (std::int64_t step = 1; step <= 4; ++step) {
    muscles.advance(10.0);
    weights.advance(10.0);
    EXPECT_FLOAT_EQ(channel(muscles, "jaw_open", 0), TestSender::motionValue(step, 0)) << step;
    EXPECT_FLOAT_EQ(channel(muscles, "smile", 0), TestSender::motionValue(step, 1)) << step;
    EXPECT_FLOAT_EQ(channel(weights, "blend", 0), TestSender::motionValue(step, 0)) << step;
    EXPECT_FLOAT_EQ(channel(weights, "blend", 1), TestSender::motionValue(step, 1)) << step;
  }
  // Half a frame on: halfway between frames 4 and 5.
  muscles.advance(5.0);
  // 40 ms plus 5 ms is 45 ms, midway between the frames at 40 and 50 ms, so linear interpolation
  // gives their mean.
  EXPECT_FLOAT_EQ(channel(muscles, "jaw_open", 0),
                  (TestSender::motionValue(4, 0) + TestSender::motionValue(5, 0)) / 2.0f);
}

TEST(PlayerRig, ADetachedRigMayGoWhilePlaybackGoesOn) {
  TestSender sender({.channels = kChannels});
  auto rig = faceRig();
  transport::Player first(sender.configuration(), 0, kNoJitter);
  transport::Player second(sender.configuration(), 1, kNoJitter);
  first.attach_rig(rig.get());
  second.attach_rig(rig.get());
  // The output nodes are raw pointers into the rig, and both players share it, so both have to let
  // go before it is destroyed below.
  first.attach_rig(nullptr);
  second.attach_rig(nullptr);
  rig.reset();
  for (const transport::Player* player : {&first, &second}) {
    EXPECT_EQ(player->rig(), nullptr);
    EXPECT_TRUE(player->output().nodes.empty());
    EXPECT_TRUE(player->output().nodeIndex.empty());
  }
  // Playback goes on without a rig.
  first.take_packet(sender.packet(0));
  first.take_packet(sender.packet(1));
  first.advance(10.0);
  EXPECT_TRUE(first.started());
}

TEST(PlayerRig, ResetReturnsTheRigToTheEmptyBuffer) {
  TestSender sender({.channels = kChannels});
  auto rig = faceRig();
  transport::Player player(sender.configuration(), 1, kNoJitter);
  player.attach_rig(rig.get());
  for (std::uint32_t n = 0; n < 4; ++n) player.take_packet(sender.packet(n));
  player.advance(20.0);
  // 20 ms lands on frame 2. Its value must not be zero here, or the zero after the reset would
  // prove nothing.
  ASSERT_NE(rig->findMuscle("jaw_open")->value(), 0.0);
  player.reset();
  EXPECT_EQ(rig->findMuscle("jaw_open")->value(), 0.0);
}

TEST(PlayerRig, AttachingAnotherRigReleasesTheFirst) {
  TestSender sender({.channels = kChannels});
  auto first = faceRig();
  auto second = faceRig();
  transport::Player player(sender.configuration(), 1, kNoJitter);
  player.attach_rig(first.get());
  // Taken from the first rig, which lives until later in the test, so the node can still be read
  // after the switch.
  rig::ControlNode* oldNode = player.output().node("jaw_open");
  player.attach_rig(second.get());
  EXPECT_EQ(player.rig(), second.get());
  for (std::uint32_t n = 0; n < 4; ++n) player.take_packet(sender.packet(n));
  player.advance(20.0);
  EXPECT_FLOAT_EQ(channel(player, "jaw_open", 0), TestSender::motionValue(2, 0));
  EXPECT_FLOAT_EQ(oldNode->channelValues().at(0), 0.0f) << "the first rig is no longer driven";
  first.reset();
  EXPECT_EQ(player.rig(), second.get());
  player.attach_rig(nullptr);
  EXPECT_EQ(player.rig(), nullptr);
  EXPECT_TRUE(player.output().nodes.empty());
}

TEST(PlayerRig, NoRigIsAttachedWithoutMotion) {
  TestSender sender({.motion = false});
  auto rig = faceRig();
  transport::Player player(sender.configuration(), 0, kNoJitter);
  // Selection 0 gives nodes when the stream carries motion; without motion the call leaves the
  // player with no rig at all.
  player.attach_rig(rig.get());
  EXPECT_EQ(player.rig(), nullptr);
  EXPECT_TRUE(player.output().nodes.empty());
  EXPECT_FALSE(player.output().motionPresent);
}

}  // namespace
}  // namespace pavilion::test
