// Packets that arrive out of order but before their frame plays are played
// in their place: the audio a player hands out equals the audio sent.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/network_impairment.h"
#include "transport/player.h"
#include "support/player_checks.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

using transport::Delivery;

constexpr std::size_t kFrames = 3000;
constexpr double kFrameMs = 10.0;

// Every `every`-th pair of packets swapped: the first of the pair arrives
// right after the second, 10 ms late.
std::vector<Delivery> adjacentSwaps(std::size_t every) {
  std::vector<Delivery> deliveries;
  for (std::size_t n = 0; n < kFrames; ++n) {
    const double sent = static_cast<double>(n) * kFrameMs;
    if (n % every == 1 && n + 1 < kFrames) {
      deliveries.push_back({.packet = n + 1, .arrivalMs = sent + kFrameMs});
      deliveries.push_back({.packet = n, .arrivalMs = sent + kFrameMs});
      ++n;
    } else {
      deliveries.push_back({.packet = n, .arrivalMs = sent});
    }
  }
  return deliveries;
}

struct PlayedStream {
  // Steps after the start of playback that did not play the frame sent for
  // them.
  std::size_t wrongFrames = 0;
  transport::PlayerCounters counters;
};

// Feeds the deliveries on time against a host advancing 10 ms a step and
// compares each step played, once playback started, with the frame sent
// for it.
PlayedStream play(const std::vector<Delivery>& deliveries, double jitterMs) {
  TestSender sender;
  std::vector<std::string> packets;
  for (std::size_t n = 0; n < kFrames; ++n) packets.push_back(sender.packet(static_cast<std::uint32_t>(n)));
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = jitterMs, .input_buffer_sec = 0.5});
  PlayedStream played;
  std::size_t next = 0;
  std::int64_t frame = 0;
  for (double hostMs = 0.0; frame < static_cast<std::int64_t>(kFrames); hostMs += kFrameMs) {
    while (next < deliveries.size() && deliveries[next].arrivalMs <= hostMs)
      player.take_packet(packets[deliveries[next++].packet]);
    player.advance(kFrameMs);
    if (!player.started()) continue;
    if (floatAudio(player) != sender.audioFrame(frame)) ++played.wrongFrames;
    ++frame;
  }
  played.counters = player.counters();
  return played;
}

TEST(PlayerReorder, PacketsLateWithinTheJitterBufferPlayInTheirPlace) {
  struct Case {
    const char* name;
    std::vector<Delivery> deliveries;
  };
  const Case cases[] = {
      {"adjacent swaps, 10 ms late", adjacentSwaps(50)},
      {"30 % reordered by 15 to 35 ms", transport::impairDeliveries(kFrames, kFrameMs, {.reorder = 0.3, .seed = 7})},
      {"30 % reordered, another seed", transport::impairDeliveries(kFrames, kFrameMs, {.reorder = 0.3, .seed = 13})},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.deliveries.front().packet, 0u) << c.name;
    const PlayedStream played = play(c.deliveries, 100.0);
    EXPECT_EQ(played.wrongFrames, 0u) << c.name;
    EXPECT_EQ(played.counters.late, 0u) << c.name;
    EXPECT_EQ(played.counters.recovered, played.counters.lostFrames) << c.name;
    EXPECT_GT(played.counters.recovered, 0u) << c.name;
  }
}

TEST(PlayerReorder, APacketWhoseFrameHasPlayedIsDropped) {
  TestSender sender({.userData = true, .user_data_length = 2});
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 0, .input_buffer_sec = 0.3});
  for (std::uint32_t n : {0u, 2u, 4u}) player.take_packet(sender.packet(n));
  // Frames 0 and 1 play; then 1 arrives too late and 3 just in time.
  player.advance(10.0);
  player.advance(10.0);
  player.take_packet(sender.packet(1));
  player.take_packet(sender.packet(3));
  const transport::PlayerCounters counters = player.counters();
  EXPECT_EQ(counters.late, 1u);
  EXPECT_EQ(counters.recovered, 1u);
  EXPECT_EQ(counters.lostFrames, 2u);
  const std::vector<std::string> userData{sender.userDataFrame(2), sender.userDataFrame(3), sender.userDataFrame(4)};
  for (std::int64_t n = 2; n < 5; ++n) {
    player.advance(10.0);
    EXPECT_EQ(floatAudio(player), sender.audioFrame(n)) << n;
    const std::vector<std::uint8_t>& out = player.output().userData;
    EXPECT_EQ(std::string(out.begin(), out.end()), sender.userDataFrame(n)) << n;
    // The motion at the end of the step is the frame sent for it.
    if (n < 4) {
      EXPECT_NEAR(motionAt(player, 1), TestSender::motionValue(n + 1, 1), 1e-6) << n;
    }
  }
}

}  // namespace
}  // namespace pavilion::test
