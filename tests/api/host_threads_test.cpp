// The normal use from several threads: VX_Input on the host's audio thread
// while its render thread advances and reads the output; and a sender whose
// packet callback, on the engine's thread, hands every packet straight to a
// receiver that the render thread advances. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

constexpr std::size_t kFrame = 160;
constexpr std::size_t kFrames = 120;

using HostThreads = HostTest;

// Feeds kFrames pieces of speech, a little faster than real time.
void feedSpeech(TransceiverPtr handle, const std::vector<float>& samples, std::atomic<bool>& done) {
  for (std::size_t n = 0; n < kFrames; ++n) {
    EXPECT_EQ(VX_Input(handle, samples.data() + n * kFrame, kFrame, nullptr), VX_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
}

// Advances and reads every node until the feeder is done and a little
// after; returns how many advances produced moving blend weights.
int renderUntil(TransceiverPtr handle, uint64_t user, const std::atomic<bool>& done) {
  int moving = 0;
  float previous = 0.0f;
  for (int after = 0; after < 40;) {
    if (done) ++after;
    EXPECT_EQ(VX_AdvanceOutput(handle, 5.0f), VX_OK);
    VX_OutputTraits traits{};
    EXPECT_EQ(VX_GetOutputTraits(handle, user, &traits), VX_OK);
    for (uint32_t i = 0; i < traits.node_count; ++i) {
      VX_AnimationNodeInfo info{};
      EXPECT_EQ(VX_GetAnimationNodeInfo(handle, user, static_cast<int>(i), &info), VX_OK);
      const float* values = nullptr;
      EXPECT_EQ(VX_GetOutputAnimation(handle, user, info.name, &values), VX_OK);
      if (std::string(info.name) == "blend" && values != nullptr) {
        moving += values[0] != previous;
        previous = values[0];
      }
    }
    const void* audio = nullptr;
    int count = 0;
    EXPECT_EQ(VX_GetOutputAudio(handle, user, &audio, &count), VX_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return moving;
}

TEST_F(HostThreads, InputOnOneThreadOutputOnAnother) {
  TransceiverPtr handle = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr);
  ASSERT_NE(handle, nullptr);
  std::atomic<bool> done = false;
  std::thread audio(feedSpeech, handle, std::cref(speech()), std::ref(done));
  const int moving = renderUntil(handle, 0, done);
  audio.join();
  EXPECT_GT(moving, 10);
}

// The receiver the callback below hands packets to.
std::atomic<TransceiverPtr> g_receiver{nullptr};
void receiveDirectly(const char* data, size_t length) {
  EXPECT_EQ(VX_STDLN_Receive(g_receiver.load(), 3, data, length), VX_OK);
}

TEST_F(HostThreads, PacketCallbackOnTheEngineThreadFeedsAReceiver) {
  TransceiverPtr receiver = create(0, nullptr);
  ASSERT_NE(receiver, nullptr);
  g_receiver = receiver;
  TransceiverPtr sender = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, receiveDirectly);
  ASSERT_NE(sender, nullptr);
  const char* configuration = nullptr;
  size_t length = 0;
  ASSERT_EQ(VX_STDLN_GetDecodingConfiguration(sender, &configuration, &length), VX_OK);
  ASSERT_EQ(VX_STDLN_ConnectUser(receiver, 3, configuration, length), VX_OK);
  std::atomic<bool> done = false;
  std::thread audio(feedSpeech, sender, std::cref(speech()), std::ref(done));
  const int moving = renderUntil(receiver, 3, done);
  audio.join();
  // The sender's engine stops before the receiver goes.
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(sender), VX_OK);
  EXPECT_GT(moving, 10);
}

}  // namespace
}  // namespace pavilion::test
