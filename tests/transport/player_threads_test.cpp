// The normal case of a player: packets arrive on one thread while another
// advances it, reads its output and evaluates the rig. Run under
// ThreadSanitizer (PAVILION_SANITIZE_THREAD) to check the hand-over between
// the two.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "transport/player.h"
#include "support/player_checks.h"
#include "rig/control_rig.h"
#include "rig/nodes/control_node.h"
#include "support/rig_test_support.h"
#include "support/face_rig.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

constexpr std::uint32_t kPackets = 5000;
constexpr double kStepMs = 10.0;

// The packets with loss, duplicates and neighbours swapped, seeded.
std::vector<std::string> impairedPackets(TestSender& sender) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<std::string> packets;
  for (std::uint32_t n = 0; n < kPackets; ++n) {
    if (chance(random) < 0.05) continue;
    packets.push_back(sender.packet(n));
    if (chance(random) < 0.05) packets.push_back(packets.back());
    if (packets.size() > 2 && chance(random) < 0.05) std::swap(packets[packets.size() - 1], packets[packets.size() - 2]);
  }
  return packets;
}

TEST(PlayerThreads, IntakeOnOneThreadPlaybackOnAnother) {
  const std::vector<std::string> channels{"jaw_open", "smile"};
  TestSender sender({.channels = channels, .userData = true, .user_data_length = 4});
  const std::vector<std::string> packets = impairedPackets(sender);
  rig::ControlRig rig(buildRig(faceRigXml(channels, 2)));
  rig::ControlRig other(buildRig(faceRigXml(channels, 1)));
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 50, .input_buffer_sec = 0.3});
  player.attach_rig(&rig);

  // The host's clock, which the network keeps ahead of by at most 150 ms.
  std::atomic<double> hostMs{0.0};
  std::atomic<std::size_t> delivered{0};
  std::thread network([&] {
    for (std::size_t i = 0; i < packets.size(); ++i) {
      while (static_cast<double>(i) * kStepMs > hostMs.load() + 150.0) std::this_thread::yield();
      player.take_packet(packets[i]);
      delivered.store(i + 1);
    }
  });

  std::size_t advances = 0;
  std::size_t badSamples = 0;
  std::size_t badLengths = 0;
  std::size_t badChannels = 0;
  while (delivered.load() < packets.size() || advances < kPackets + 100) {
    // Not far ahead of the network either, so that playback rarely starves.
    while (delivered.load() < packets.size() && hostMs.load() > static_cast<double>(delivered.load()) * kStepMs)
      std::this_thread::yield();
    player.advance(kStepMs);
    hostMs.store(hostMs.load() + kStepMs);
    ++advances;
    const std::vector<float> audio = floatAudio(player);
    if (audio.size() != 160) ++badLengths;
    for (float sample : audio) badSamples += !(sample >= -1.0f && sample <= 1.0f);
    if (player.output().userData.size() != 4) ++badLengths;
    for (rig::ControlNode* node : player.output().nodes)
      for (float value : node->channelValues()) badChannels += !std::isfinite(value);
    // Now and then the host attaches another rig while packets arrive.
    if (advances % 1000 == 0) player.attach_rig(advances % 2000 == 0 ? &rig : &other);
  }
  network.join();

  EXPECT_EQ(badLengths, 0u);
  EXPECT_EQ(badSamples, 0u);
  EXPECT_EQ(badChannels, 0u);
  const transport::PlayerCounters counters = player.counters();
  EXPECT_EQ(counters.packetsTaken + counters.recovered + counters.duplicates + counters.late + counters.unconfirmed,
            packets.size());
  EXPECT_GT(counters.packetsTaken, kPackets * 9 / 10);
}

}  // namespace
}  // namespace pavilion::test
