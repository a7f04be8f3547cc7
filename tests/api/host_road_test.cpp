// The whole road through the exports as a host drives it: a transceiver that
// plays its own packets, and a sender whose callback carries packets to a
// receiver without engine; node descriptions, channel names, audio and
// motion read back; intensity set and read back; mood calls on a character
// without an expression generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/comma_locale.h"
#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

constexpr std::size_t kFrame = 160;

using HostRoad = HostTest;

// The blend weights (one per motion channel) of the user's output now.
std::vector<float> blendWeights(TransceiverPtr handle, uint64_t user) {
  const float* values = nullptr;
  EXPECT_EQ(VX_GetOutputAnimation(handle, user, "blend", &values), VX_OK);
  if (values == nullptr) return {};
  return std::vector<float>(values, values + kSpeakingMuscles);
}

TEST_F(HostRoad, SelfConnectedTransceiverPlaysItsOwnSpeech) {
  TransceiverPtr handle = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr);
  ASSERT_NE(handle, nullptr);

  VX_OutputTraits traits{};
  ASSERT_EQ(VX_GetOutputTraits(handle, 0, &traits), VX_OK);
  EXPECT_EQ(traits.streams, static_cast<uint32_t>(VX_STREAM_MOTION | VX_STREAM_AUDIO));
  EXPECT_EQ(traits.sample_rate, 16000);
  EXPECT_EQ(traits.sample_type, VX_SAMPLE_F32);
  EXPECT_EQ(traits.frame_rate, 100);
  ASSERT_EQ(traits.node_count, 4u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < traits.node_count; ++i) {
    VX_AnimationNodeInfo info{};
    ASSERT_EQ(VX_GetAnimationNodeInfo(handle, 0, static_cast<int>(i), &info), VX_OK);
    names.push_back(info.name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "blend"), names.end());
  char channel[16];
  ASSERT_EQ(VX_GetAnimationChannelName(handle, 0, "blend", 1, channel, sizeof channel), VX_OK);
  EXPECT_STREQ(channel, "w1");

  // A quarter second fits the input buffer whatever the engine's pace.
  const std::vector<float>& samples = speech();
  for (std::size_t at = 8000; at < 8000 + 25 * kFrame; at += kFrame) {
    ASSERT_EQ(VX_Input(handle, samples.data() + at, kFrame, nullptr), VX_OK);
  }
  float loudest = 0.0f;
  bool moved = false;
  const std::vector<float> rest = blendWeights(handle, 0);
  for (int step = 0; step < 2000 && (loudest == 0.0f || !moved); ++step) {
    ASSERT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
    const void* audio = nullptr;
    int count = -1;
    ASSERT_EQ(VX_GetOutputAudio(handle, 0, &audio, &count), VX_OK);
    ASSERT_EQ(count, 160);
    const auto* values = static_cast<const float*>(audio);
    for (int k = 0; k < count; ++k) loudest = std::max(loudest, std::fabs(values[k]));
    moved = moved || blendWeights(handle, 0) != rest;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GT(loudest, 0.01f) << "the speech never came back";
  EXPECT_TRUE(moved) << "the face never moved";
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
}

TEST_F(HostRoad, CallbackCarriesPacketsToASecondTransceiver) {
  TransceiverPtr sender = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, queuePacket);
  TransceiverPtr receiver = create(0, nullptr);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(receiver, nullptr);
  const std::string configuration = decodingConfiguration(sender);
  ASSERT_EQ(VX_STDLN_ConnectUser(receiver, 7, configuration.data(), configuration.size()), VX_OK);
  // The sender plays nothing itself; the receiver has no engine.
  VX_OutputTraits traits{};
  EXPECT_EQ(VX_GetOutputTraits(sender, 0, &traits), VX_ERR_USER);
  EXPECT_EQ(VX_Input(receiver, speech().data(), kFrame, nullptr), VX_ERR_INPUT);
  const char* none = "x";
  size_t length = 1;
  EXPECT_EQ(VX_STDLN_GetDecodingConfiguration(receiver, &none, &length), VX_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(length, 0u);

  const std::vector<float>& samples = speech();
  const std::size_t frames = std::min<std::size_t>(samples.size() / kFrame, 150);
  std::vector<std::vector<float>> weights;
  for (std::size_t n = 0; n < frames; ++n) {
    ASSERT_EQ(VX_Input(sender, samples.data() + n * kFrame, kFrame, nullptr), VX_OK);
    // Motion is held back a few frames by the features' windows.
    if (n >= 10) {
      ASSERT_TRUE(waitForPackets(n - 9));
    }
    for (const std::string& packet : sentPackets().take()) {
      ASSERT_EQ(VX_STDLN_Receive(receiver, 7, packet.data(), packet.size()), VX_OK);
    }
    ASSERT_EQ(VX_AdvanceOutput(receiver, 10.0f), VX_OK);
    weights.push_back(blendWeights(receiver, 7));
  }
  ASSERT_EQ(VX_GetOutputTraits(receiver, 7, &traits), VX_OK);
  EXPECT_EQ(traits.streams, static_cast<uint32_t>(VX_STREAM_MOTION | VX_STREAM_AUDIO));
  std::size_t changes = 0;
  for (std::size_t n = 1; n < weights.size(); ++n) changes += weights[n] != weights[n - 1];
  EXPECT_GT(changes, frames / 2) << "the receiver's face did not follow the speech";

  EXPECT_EQ(VX_STDLN_DisconnectUser(receiver, 7), VX_OK);
  EXPECT_EQ(VX_STDLN_DisconnectUser(receiver, 7), VX_ERR_USER);
  EXPECT_EQ(VX_GetOutputAnimation(receiver, 7, "blend", nullptr), VX_ERR_EXCEPTION);
}

// The intensity travels inside as a number; at the export it is written as
// "%f" writes it (six decimals) and read back, in every process locale: a
// host with a decimal comma in its locale still sets and reads 0.97.
TEST_F(HostRoad, IntensityIsSetAndReadBack) {
  TransceiverPtr handle = create(VX_STREAM_MOTION, nullptr);
  ASSERT_NE(handle, nullptr);
  const std::pair<float, float> cases[] = {
      {1.25f, 1.25f}, {0.5f, 0.5f}, {0.97f, 0.97f}, {1.2345678f, 1.234568f}};
  for (const bool comma : {false, true}) {
    std::optional<CommaLocale> locale;
    if (comma) {
      locale.emplace();
      if (!locale->active()) GTEST_SKIP() << CommaLocale::kMissing;
    }
    for (const auto& [set, read] : cases) {
      ASSERT_EQ(VX_SetIntensity(handle, set), VX_OK);
      float intensity = 0.0f;
      ASSERT_EQ(VX_GetCurrentIntensity(handle, &intensity), VX_OK);
      EXPECT_EQ(intensity, read) << set << (comma ? " with a decimal comma" : "");
    }
  }
}

TEST_F(HostRoad, MoodCallsWithoutExpressionGeneratorAnswerEmpty) {
  TransceiverPtr handle = create(VX_STREAM_MOTION, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(VX_SetMood(handle, "happy"), VX_OK);
  char text[8] = "unset";
  EXPECT_EQ(VX_GetCurrentMood(handle, text, sizeof text), VX_OK);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "unset");
  EXPECT_EQ(VX_GetMoodList(handle, text, sizeof text), VX_OK);
  EXPECT_STREQ(text, "");
  // Not even the NUL fits.
  EXPECT_EQ(VX_GetCurrentMood(handle, text, 0), VX_ERR_BUFFER_TOO_SHORT);
}

TEST_F(HostRoad, NoEngineLeavesIntensityUnanswered) {
  TransceiverPtr handle = create(0, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(VX_SetIntensity(handle, 2.0f), VX_OK);
  float intensity = 7.0f;
  EXPECT_EQ(VX_GetCurrentIntensity(handle, &intensity), VX_ERR_EXCEPTION);
  EXPECT_STREQ(VX_GetExceptionText(), "invalid stof argument");
  EXPECT_EQ(intensity, 7.0f);
}

}  // namespace
}  // namespace pavilion::test
