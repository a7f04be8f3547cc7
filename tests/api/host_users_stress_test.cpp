// Independent transceivers on eight host threads, for a minute: each thread
// connects a remote user to its own receiver, feeds it packets, advances and
// reads its output, disconnects the user again and now and then destroys its
// receiver and builds another. A user's rig and player die on one thread
// while other threads build and destroy theirs, which is where shared
// lifetime bookkeeping would fail. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

constexpr std::size_t kFrame = 160;
constexpr std::size_t kSentFrames = 150;
constexpr int kThreads = 8;
constexpr auto kDuration = std::chrono::seconds(60);

using HostUsersStress = HostTest;

struct Recorded {
  std::string configuration;
  std::vector<std::string> packets;
};

struct Tally {
  std::atomic<long> rounds{0};
  std::atomic<long> loudFrames{0};
  std::atomic<long> failures{0};
};

// How loud the audio the user's player hands out for one advance is.
float peakOf(TransceiverPtr receiver, uint64_t user) {
  const void* data = nullptr;
  int count = 0;
  if (VX_GetOutputAudio(receiver, user, &data, &count) != VX_OK || data == nullptr) return 0.0f;
  const auto* samples = static_cast<const float*>(data);
  float peak = 0.0f;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// One round on a receiver: connect, play every packet, read, disconnect.
void playRound(TransceiverPtr receiver, uint64_t user, const Recorded& recorded, Tally& tally) {
  const auto check = [&](VX_Status status) {
    if (status != VX_OK) ++tally.failures;
  };
  check(VX_STDLN_ConnectUser(receiver, user, recorded.configuration.data(), recorded.configuration.size()));
  for (std::size_t n = 0; n < recorded.packets.size(); ++n) {
    check(VX_STDLN_Receive(receiver, user, recorded.packets[n].data(), recorded.packets[n].size()));
    if (n % 2 == 1) continue;
    check(VX_AdvanceOutput(receiver, 20.0f));
    VX_OutputTraits traits{};
    check(VX_GetOutputTraits(receiver, user, &traits));
    for (uint32_t i = 0; i < traits.node_count; ++i) {
      VX_AnimationNodeInfo info{};
      check(VX_GetAnimationNodeInfo(receiver, user, static_cast<int>(i), &info));
      const float* values = nullptr;
      check(VX_GetOutputAnimation(receiver, user, info.name, &values));
    }
    if (peakOf(receiver, user) > 0.01f) ++tally.loudFrames;
  }
  check(VX_STDLN_DisconnectUser(receiver, user));
  ++tally.rounds;
}

TEST_F(HostUsersStress, EightThreadsConnectPlayAndDisconnectTheirOwnUsers) {
  // What a sender of the speaking character emits for 1.5 s of speech.
  Recorded recorded;
  {
    TransceiverPtr sender = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, queuePacket);
    ASSERT_NE(sender, nullptr);
    recorded.configuration = decodingConfiguration(sender);
    for (std::size_t n = 0; n < kSentFrames; ++n) {
      // Never more than the input buffer holds ahead of the engine.
      if (n % 10 == 0 && n >= 10) {
        ASSERT_TRUE(waitForPackets(n - 10));
      }
      ASSERT_EQ(VX_Input(sender, speech().data() + n * kFrame, kFrame, nullptr), VX_OK);
    }
    ASSERT_TRUE(waitForPackets(kSentFrames - 10));
    ASSERT_EQ(VX_STDLN_DestroyTransceiver(sender), VX_OK);
    recorded.packets = sentPackets().take();
  }

  Tally tally;
  const auto end = std::chrono::steady_clock::now() + kDuration;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      TransceiverPtr receiver = create(0, nullptr);
      for (long round = 0; std::chrono::steady_clock::now() < end; ++round) {
        // Every fourth round on a fresh receiver; users change ids so that
        // connect and disconnect each build and destroy a rig and a player.
        if (round % 4 == 3) {
          if (VX_STDLN_DestroyTransceiver(receiver) != VX_OK) ++tally.failures;
          receiver = create(0, nullptr);
        }
        playRound(receiver, static_cast<uint64_t>(t * 1000 + round % 3 + 1), recorded, tally);
      }
      if (VX_STDLN_DestroyTransceiver(receiver) != VX_OK) ++tally.failures;
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(tally.failures.load(), 0);
  EXPECT_GE(tally.rounds.load(), kThreads * 4);
  // Every round played the speech, not silence.
  EXPECT_GE(tally.loudFrames.load(), tally.rounds.load() * 10);
}

}  // namespace
}  // namespace pavilion::test
