// After warm-up a frame allocates nothing, on either side of the host:
// VX_Input and everything the engine, the emitter and the player do with it
// (on every thread), and VX_AdvanceOutput with the reads of every node and of
// the audio, while the packet callback hands the packets to the player.

#include "support/malloc_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

constexpr unsigned kFrame = 160;

std::atomic<TransceiverPtr> g_self{nullptr};
std::atomic<std::size_t> g_packets{0};
void playBack(const char* data, size_t length) {
  VX_STDLN_Receive(g_self.load(), 0, data, length);
  g_packets.fetch_add(1);
}

class HostAllocation : public HostTest {
 protected:
  // A transceiver whose packets play back through its own player (user 0).
  TransceiverPtr playingToItself() {
    TransceiverPtr handle = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, playBack);
    if (handle == nullptr) return nullptr;
    g_self = handle;
    const char* configuration = nullptr;
    size_t length = 0;
    if (VX_STDLN_GetDecodingConfiguration(handle, &configuration, &length) != VX_OK ||
        VX_STDLN_ConnectUser(handle, 0, configuration, length) != VX_OK)
      return nullptr;
    return handle;
  }
};

TEST_F(HostAllocation, AdvancingAndReadingAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted here";
  const TransceiverPtr handle = playingToItself();
  ASSERT_NE(handle, nullptr);
  const char* nodes[] = {"head", "blend", "j0", "j1"};
  const std::vector<float>& samples = speech();
  std::size_t n = 0;
  long outputAllocations = 0;
  bool measuring = false;
  const auto frame = [&] {
    const std::size_t before = g_packets.load();
    ASSERT_EQ(VX_Input(handle, samples.data() + (n++ % 200) * kFrame, kFrame, nullptr), VX_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (g_packets.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const long beforeOutput = malloc_counter::allocations.load();
    ASSERT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
    for (const char* node : nodes) {
      const float* values = nullptr;
      ASSERT_EQ(VX_GetOutputAnimation(handle, 0, node, &values), VX_OK);
    }
    const void* audio = nullptr;
    int count = 0;
    ASSERT_EQ(VX_GetOutputAudio(handle, 0, &audio, &count), VX_OK);
    if (measuring) outputAllocations += malloc_counter::allocations.load() - beforeOutput;
  };
  // Warm-up: the features hold frames back, playback starts after the
  // jitter buffer.
  for (int k = 0; k < 60; ++k) frame();
  measuring = true;
  countMallocs([&] {
    for (int k = 0; k < 50; ++k) frame();
  });
  EXPECT_EQ(outputAllocations, 0) << "advancing and reading";
}

TEST_F(HostAllocation, FeedingAFrameThroughTheEngineAllocatesNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted here";
  const TransceiverPtr handle = playingToItself();
  ASSERT_NE(handle, nullptr);
  const std::vector<float>& samples = speech();
  std::size_t n = 0;
  const auto frame = [&] {
    const std::size_t before = g_packets.load();
    ASSERT_EQ(VX_Input(handle, samples.data() + (n++ % 200) * kFrame, kFrame, nullptr), VX_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (g_packets.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
  };
  for (int k = 0; k < 100; ++k) frame();
  const long allocations = countMallocs([&] {
    for (int k = 0; k < 100; ++k) frame();
  });
  EXPECT_EQ(allocations, 0) << "over 100 frames through source, engine, emitter and player";
}

}  // namespace
}  // namespace pavilion::test
