// The shipped demo character plays its own speech back through a
// self-connected transceiver with every stream combination, the user-data
// stream included also when the host sends no user data (size 0).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/host_fixture.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

// Each case runs the demo character through a fresh transceiver: a short piece of speech is fed in
// one go, then output is advanced in 10 ms steps until sound appears or the steps run out. What
// was heard is gathered in a small result that the test judges per case. The fixture loads the
// character's two archives from disk before each test, and the speech samples come from the shared
// host fixture.
constexpr std::size_t kFrame = 160;

// A file that cannot be opened gives an empty string, which the checks in SetUp rely on.
std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostDemoStreams : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const std::filesystem::path characters = builtTool("").parent_path().parent_path() / "characters";
    voice_ = readBytes(characters / "demo_voice.zip");
    face_ = readBytes(characters / "demo_face.zip");
    // A fatal failure here keeps the test body from running with empty archives.
    ASSERT_FALSE(voice_.empty()) << "the demo character is not built";
    ASSERT_FALSE(face_.empty()) << "the demo character is not built";
  }

  std::string voice_;
  std::string face_;
};

// The defaults suit a run that ends early: a loudness of 0 fails the test. The flag is only ever
// cleared, so one bad step is remembered, and it stays true when the stream is not requested.
struct Played {
  float loudest = 0.0f;
  bool userDataEveryStep = true;
};

// Feeds a quarter second of speech to a self-connected demo transceiver
// and advances until the speech comes back (at most 2000 steps).
Played playBack(const std::string& voice, const std::string& face, int flags, uint32_t userDataSize,
                bool sendsUserData, const std::vector<float>& speech) {
  Played played;
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, userDataSize};
  TransceiverPtr handle = nullptr;
  // EXPECT is used because ASSERT needs a function returning void; the null check below ends the
  // run instead.
  EXPECT_EQ(VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(), &traits, flags, nullptr,
                                       0, 1, 0.3f, 100.0f, &handle),
            VX_OK);
  if (handle == nullptr) return played;
  const std::vector<unsigned char> userData(userDataSize, 7);
  // Feeding starts half a second into the speech, at sample 8000, and 25 frames of 160 samples
  // make 4000 samples. That quarter second fits the 0.3 second input buffer although nothing has
  // been advanced yet. The speech must hold at least 12000 samples.
  for (std::size_t at = 8000; at < 8000 + 25 * kFrame; at += kFrame)
    EXPECT_EQ(VX_Input(handle, speech.data() + at, kFrame, sendsUserData ? userData.data() : nullptr), VX_OK);
  for (int step = 0; step < 2000 && played.loudest < 0.01f; ++step) {
    EXPECT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
    const void* audio = nullptr;
    // Starting from -1, a count the call left untouched cannot pass for a full frame.
    int count = -1;
    EXPECT_EQ(VX_GetOutputAudio(handle, 0, &audio, &count), VX_OK);
    if (audio != nullptr && count == static_cast<int>(kFrame)) {
      const auto* values = static_cast<const float*>(audio);
      for (int k = 0; k < count; ++k) played.loudest = std::max(played.loudest, std::fabs(values[k]));
    }
    if ((flags & VX_STREAM_USER_DATA) != 0) {
      const void* data = nullptr;
      int frames = -1;
      // One frame a step; none of them when a frame has no bytes.
      const int expected = userDataSize > 0 ? 1 : 0;
      // This is checked on every step, also before the speech arrives and when the host passed
      // null for its user data, so the frame count may not depend on either.
      if (VX_GetOutputUserData(handle, 0, &data, &frames) != VX_OK || frames != expected)
        played.userDataEveryStep = false;
    }
    // The pause gives the engine real time to work; without it the 2000 steps could be used up
    // before any speech is ready.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
  return played;
}

TEST_F(HostDemoStreams, EveryStreamCombinationPlaysTheSpeechBack) {
  struct Case {
    const char* name;
    int flags;
    uint32_t userDataSize;
    bool sendsUserData;
  };
  const Case cases[] = {
      {"motion and audio", VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, false},
      {"all three, no user data", VX_STREAM_MOTION | VX_STREAM_AUDIO | VX_STREAM_USER_DATA, 0, false},
      {"all three, 4 bytes of user data", VX_STREAM_MOTION | VX_STREAM_AUDIO | VX_STREAM_USER_DATA, 4, true},
      {"all three, 4 bytes of user data, calls without", VX_STREAM_MOTION | VX_STREAM_AUDIO | VX_STREAM_USER_DATA, 4,
       false},
  };
  // A failing case does not stop the later ones, and the name in each message tells which
  // combination failed.
  for (const Case& c : cases) {
    const Played played = playBack(voice_, face_, c.flags, c.userDataSize, c.sendsUserData, speech());
    EXPECT_GT(played.loudest, 0.01f) << c.name << ": the speech never came back";
    EXPECT_TRUE(played.userDataEveryStep) << c.name;
  }
}

}  // namespace
}  // namespace pavilion::test
