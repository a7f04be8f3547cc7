// Intake and playback allocate nothing once the player is built: packets
// parse into reused strings, decode into reserved buffers and travel
// through rings sized at construction, also when packets are lost, late
// (played in their place or dropped), doubled or carry a bad payload, and
// while a face-sized rig is driven.
// Counts calls of malloc; not available under AddressSanitizer, which owns
// malloc itself.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "transport/player.h"
#include "rig/control_rig.h"
#include "support/rig_test_support.h"
#include "support/face_rig.h"
#include "support/malloc_counter.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

constexpr int kChannels = 60;
constexpr std::uint32_t kPackets = 600;

std::vector<float> speechLike(std::uint32_t n) {
  std::vector<float> frame(160);
  for (std::size_t k = 0; k < frame.size(); ++k) {
    const double t = (160.0 * n + static_cast<double>(k)) / 16000.0;
    frame[k] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 180 * t) * std::sin(std::numbers::pi * t));
  }
  return frame;
}

std::string withAudioPayload(const std::string& bytes, const std::string& payload) {
  Serializer::Packet packet;
  packet.ParseFromString(bytes);
  packet.set_audio_data(0, payload);
  return packet.SerializeAsString();
}

// The packets in the order a poor network delivers them: every 7th lost,
// every 11th late by two places, every 13th twice, every 50th with an audio
// payload that is not one Opus frame.
std::vector<std::string> deliveredPackets(TestSender& sender) {
  std::vector<std::string> packets;
  std::string held;
  for (std::uint32_t n = 0; n < kPackets; ++n) {
    std::vector<float> motion(kChannels);
    for (int c = 0; c < kChannels; ++c) motion[static_cast<std::size_t>(c)] = static_cast<float>(0.5 + 0.4 * std::sin(0.05 * n + c));
    std::string packet = sender.packet(n, speechLike(n), motion, sender.userDataFrame(n));
    if (n % 50 == 49) packet = withAudioPayload(packet, std::string(1200, 'x'));
    if (n % 7 == 3) continue;
    if (n % 11 == 5) {
      held = packet;
      continue;
    }
    packets.push_back(packet);
    if (n % 13 == 0) packets.push_back(packet);
    if (n % 11 == 7 && !held.empty()) packets.push_back(held);
  }
  return packets;
}

TEST(PlayerAllocation, IntakeAndPlaybackAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  TestSender sender({.audioCodec = "opus",
                     .motionCodec = "quantization",
                     .channels = numberedNames("m", kChannels),
                     .userData = true,
                     .user_data_length = 8});
  const std::vector<std::string> packets = deliveredPackets(sender);
  rig::ControlRig rig(buildRig(faceRigXml(numberedNames("m", kChannels), 20)));
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 60, .input_buffer_sec = 0.3});
  player.attach_rig(&rig);
  ASSERT_EQ(player.output().nodes.size(), 22u);

  std::size_t delivered = 0;
  double hostMs = 0.0;
  const long allocations = countMallocs([&] {
    while (delivered < packets.size()) {
      hostMs += 16.667;
      for (int k = 0; k < 2 && delivered < packets.size(); ++k) player.take_packet(packets[delivered++]);
      player.advance(16.667);
    }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(player.started());
  const transport::PlayerCounters counters = player.counters();
  EXPECT_GT(counters.lostFrames, 50u);
  EXPECT_GT(counters.duplicates, 20u);
  // Late packets either replace their filled-in frame or are dropped; both
  // paths ran.
  EXPECT_GT(counters.late + counters.recovered, 20u);
  EXPECT_GT(counters.recovered, 0u);
  EXPECT_GT(counters.late, 0u);
  EXPECT_GT(counters.badAudio, 5u);
}

}  // namespace
}  // namespace pavilion::test
