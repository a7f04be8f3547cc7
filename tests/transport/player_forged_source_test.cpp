// Datagrams far from the live stream do not move its playback while the
// live stream keeps arriving; a sender that really started again is still
// followed once its old stream has stopped.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/player.h"
#include "support/player_checks.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

constexpr std::int64_t kFrames = 1000;

// A live stream of kFrames packets, one per 10 ms host step; after every
// `forgedEvery`-th live packet a burst of three consecutive far indexes
// (with other content) arrives before the next step. Returns how many
// steps after the start of playback played the live frame sent for them.
std::int64_t livePlayed(std::int64_t forgedEvery, std::int64_t* renumbered) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 50, .input_buffer_sec = 0.3});
  std::uint32_t forged = 2000000000u;
  std::int64_t frame = 0;
  std::int64_t matching = 0;
  for (std::int64_t step = 0; frame < kFrames - 10; ++step) {
    if (step < kFrames) {
      player.take_packet(sender.packet(static_cast<std::uint32_t>(step)));
      if (step % forgedEvery == 0)
        for (int k = 0; k < 3; ++k) player.take_packet(sender.packet(forged++, 17));
    }
    player.advance(10.0);
    if (!player.started()) continue;
    if (floatAudio(player) == sender.audioFrame(frame)) ++matching;
    ++frame;
  }
  *renumbered = static_cast<std::int64_t>(player.counters().renumbered);
  return matching;
}

TEST(PlayerForgedSource, FarRunsDoNotMoveALiveStream) {
  for (const std::int64_t every : {1, 5, 20}) {
    std::int64_t renumbered = 0;
    const std::int64_t matching = livePlayed(every, &renumbered);
    EXPECT_GE(matching * 100, (kFrames - 10) * 99) << "forged burst after every " << every << " live packets";
    EXPECT_EQ(renumbered, 0) << every;
  }
}

// The sender's engine starts again at 0 after its old stream stopped: the
// new numbering is followed and plays on, also when the new packets arrive
// in bursts.
TEST(PlayerForgedSource, ARestartedSenderIsFollowed) {
  for (const int perStep : {1, 3}) {
    TestSender sender;
    transport::Player player(sender.configuration(), 0, {.jitter_buffer_ms = 50, .input_buffer_sec = 0.3});
    std::int64_t content = 0;
    for (std::uint32_t n = 0; n < 200; ++n) {
      player.take_packet(sender.packet(n, content++));
      player.advance(10.0);
    }
    for (std::uint32_t n = 0; n < 198;) {
      for (int k = 0; k < perStep; ++k) player.take_packet(sender.packet(n++, content++));
      for (int k = 0; k < perStep; ++k) player.advance(10.0);
    }
    EXPECT_EQ(player.counters().renumbered, 1u) << perStep;
    const std::vector<float> silence(sender.frameSamples(), 0.0f);
    std::vector<float> last;
    for (int k = 0; k < 100; ++k) {
      player.advance(10.0);
      if (floatAudio(player) != silence) last = floatAudio(player);
    }
    EXPECT_EQ(last, sender.audioFrame(200 + 197)) << perStep;
  }
}

}  // namespace
}  // namespace pavilion::test
