// The mood exports answer through the expression generator of a character
// whose engine joins the speech motion and the expression motion with a
// muxer: the mood list, the current mood before and after a change, the
// intensity reaching the generator, and the face's expression channels
// following the mood.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/host_fixture.h"
#include "support/face_rig.h"

namespace pavilion::test {
namespace {

constexpr std::size_t kFrame = 160;

// Nodes: 1 splitter, 2 MFCC, 3 CMVN, 4 motion synthesiser, 5 energy,
// 6 pitch, 7 expression generator, 8 muxer, 9 the emitter.
constexpr const char* kExpressiveEngine = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_lstm_msynth" config="voice"/>
    <filter type="rt_energy"/>
    <filter type="rt_pitch"/>
    <filter type="rt_exp_gen" config="voice"/>
    <filter type="rt_mux"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>1,output_1,5,audio</connection>
    <connection>1,output_2,6,audio</connection>
    <connection>2,mfcc,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,normalized_mfcc</connection>
    <connection>5,energy,7,energy</connection>
    <connection>6,pitch,7,pitch</connection>
    <connection>4,motion,8,input_0</connection>
    <connection>7,motion,8,input_1</connection>
    <connection>8,output,9,motion</connection>
  </connections>
</engine>)";

constexpr const char* kMoods = R"(<expression_library pavilion_version="51" default_node="calm">
  <expression_group name="calm"><expression name="rest" muscles="smile" coordinates="0"/></expression_group>
  <expression_group name="happy"><expression name="grin" muscles="smile" coordinates="0.8"/></expression_group>
  <expression_group name="sad"><expression name="pout" muscles="frown" coordinates="0.8"/></expression_group>
</expression_library>)";

class MoodExports : public HostTest {
 protected:
  MoodExports()
      : expressive_({{"voice.m.engine", kExpressiveEngine},
                     {"voice.exp", kMoods},
                     {"voice.rt_exp_gen",
                      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="10" max_plateau_frames="20"/>)"}},
                    {{"face.ctr", faceRigXml({"m0", "m1", "m2", "m3", "smile", "frown"}, 2)}}) {}

  TransceiverPtr createExpressive() {
    const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
    TransceiverPtr handle = nullptr;
    EXPECT_EQ(VX_STDLN_CreateTransceiver(expressive_.voice.data(), expressive_.voice.size(), expressive_.face.data(),
                                         expressive_.face.size(), &traits, VX_STREAM_MOTION, nullptr, 0, 1, 0.3f,
                                         100.0f, &handle),
              VX_OK);
    return handle;
  }

  // Plays `seconds` of speech, in real time (as a host's audio thread
  // delivers it, so that no input is dropped however busy the machine), and
  // returns the largest blend weight of muscle `index` seen.
  float speak(TransceiverPtr handle, double seconds, int index) {
    const std::vector<float>& samples = speech();
    float most = 0.0f;
    const auto frames = static_cast<std::size_t>(seconds * 100);
    std::size_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t f = 0; f < frames; ++f) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * f));
      if (at + kFrame > samples.size()) at = 0;
      EXPECT_EQ(VX_Input(handle, samples.data() + at, kFrame, nullptr), VX_OK);
      at += kFrame;
      EXPECT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
      const float* weights = nullptr;
      if (VX_GetOutputAnimation(handle, 0, "blend", &weights) == VX_OK && weights != nullptr) {
        most = std::max(most, weights[index]);
      }
    }
    return most;
  }

  const SpeakingCharacter expressive_;
};

std::string currentMood(TransceiverPtr handle) {
  char text[32] = "unset";
  EXPECT_EQ(VX_GetCurrentMood(handle, text, sizeof text), VX_OK);
  return text;
}

TEST_F(MoodExports, AnswerThroughTheGenerator) {
  TransceiverPtr handle = createExpressive();
  ASSERT_NE(handle, nullptr);
  char list[64] = "";
  ASSERT_EQ(VX_GetMoodList(handle, list, sizeof list), VX_OK);
  EXPECT_STREQ(list, "calm,happy,sad");
  // "calm,happy,sad" needs 15 bytes with its NUL.
  EXPECT_EQ(VX_GetMoodList(handle, list, 14), VX_ERR_BUFFER_TOO_SHORT);
  EXPECT_EQ(currentMood(handle), "default");

  ASSERT_EQ(VX_SetIntensity(handle, 1.25f), VX_OK);
  EXPECT_EQ(VX_SetMood(handle, "sad"), VX_OK);
  // The request shows once the current expression has played out.
  const float frown = speak(handle, 4.0, 5);
  EXPECT_EQ(currentMood(handle), "sad");
  EXPECT_GT(frown, 0.3f);

  EXPECT_EQ(VX_SetMood(handle, "happy"), VX_OK);
  const float smile = speak(handle, 4.0, 4);
  EXPECT_EQ(currentMood(handle), "happy");
  EXPECT_GT(smile, 0.3f);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
}

}  // namespace
}  // namespace pavilion::test
