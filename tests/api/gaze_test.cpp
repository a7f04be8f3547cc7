// The gaze target through the exports: VX_SetMood with "lookat:X,Y,Z"
// reaches the look-at generator's command, the face's lookat channels move
// to the target, and a malformed target and the mood itself are left alone.
// The "lookat:" text is read at the export alone: a table of texts it takes
// and refuses.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/gaze_text.h"
#include "support/face_rig.h"
#include "support/host_fixture.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

// The tests drive a real transceiver with a character whose face exposes its gaze as four blend
// weights, then read those weights back after playing silence. A target travels as text from
// VX_SetMood through the engine to the emitter, whose motion comes out as the "blend" node of user
// 0. The text functions behind the export are also called directly, without a transceiver.
// VX_SetMood returns VX_OK for refused targets too, so refusals are proved by unchanged weights or
// by the log, not by the return code.
constexpr std::size_t kFrame = 160;

// Nodes: 1 look-at generator (fed the audio, which it does not use), 2 the
// emitter.
constexpr const char* kGazeEngine = R"(<engine pavilion_version="51">
  <filters><filter type="rt_lookat"/></filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,motion,2,motion</connection>
  </connections>
</engine>)";

// Only "up" and "down" move eye_pitch. "left" and "right" hold it at 0, so the horizontal part of
// a target adds nothing to the fourth weight and the test can predict it from Y alone.
constexpr const char* kGazeLibrary = R"(<expression_library pavilion_version="51">
  <expression_group name="lookat">
    <expression_group name="up"><expression name="u" muscles="eye_pitch" coordinates="0.6"/></expression_group>
    <expression_group name="down"><expression name="d" muscles="eye_pitch" coordinates="-0.6"/></expression_group>
    <expression_group name="left"><expression name="l" muscles="eye_pitch" coordinates="0"/></expression_group>
    <expression_group name="right"><expression name="r" muscles="eye_pitch" coordinates="0"/></expression_group>
  </expression_group>
</expression_library>)";

std::string gazeRig() {
  std::string xml = faceRigXml({"lookat_x", "lookat_y", "lookat_z", "eye_pitch"}, 2);
  // The attributes go in right after the seven characters of "<muscle", in front of " name=". The
  // changed tag no longer matches the search text, so continuing from at + 1 finds the next muscle
  // and the loop ends.
  for (std::size_t at = xml.find("<muscle name="); at != std::string::npos;
       at = xml.find("<muscle name=", at + 1)) {
    xml.insert(at + 7, " bidirectional=\"true\" contraction_duration=\"100\"");
  }
  return xml;
}

class GazeExports : public HostTest {
 protected:
  GazeExports()
      : gaze_({{"voice.m.engine", kGazeEngine}, {"voice.exp", kGazeLibrary}},
              {{"face.ctr", gazeRig()}}) {}

  // Plays `seconds` of silence; the last blend weights.
  std::vector<float> run(TransceiverPtr handle, double seconds) {
    const std::vector<float> silence(kFrame, 0.0f);
    // NaN fails every EXPECT_NEAR, so a run in which no weights could be read cannot pass.
    std::vector<float> last(4, std::nanf(""));
    for (int f = 0; f < static_cast<int>(seconds * 100); ++f) {
      EXPECT_EQ(VX_Input(handle, silence.data(), kFrame, nullptr), VX_OK);
      EXPECT_EQ(VX_AdvanceOutput(handle, 10.0f), VX_OK);
      const float* weights = nullptr;
      if (VX_GetOutputAnimation(handle, 0, "blend", &weights) == VX_OK && weights != nullptr) {
        last.assign(weights, weights + 4);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return last;
  }

  const SpeakingCharacter gaze_;
};

TEST_F(GazeExports, SetMoodWithALookatTextMovesTheGaze) {
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  TransceiverPtr handle = nullptr;
  ASSERT_EQ(VX_STDLN_CreateTransceiver(gaze_.voice.data(), gaze_.voice.size(), gaze_.face.data(),
                                       gaze_.face.size(), &traits, VX_STREAM_MOTION, nullptr, 0, 1,
                                       0.3f, 100.0f, &handle),
            VX_OK);
  ASSERT_EQ(VX_SetMood(handle, "lookat:0.5,-0.25,0.75"), VX_OK);
  auto weights = run(handle, 1.5);
  EXPECT_NEAR(weights[0], 0.5f, 0.02f);
  EXPECT_NEAR(weights[1], -0.25f, 0.02f);
  EXPECT_NEAR(weights[2], 0.75f, 0.02f);
  // With Y at -0.25 the "down" coordinate of -0.6 gives -0.6 * 0.25 = -0.15.
  EXPECT_NEAR(weights[3], -0.15f, 0.02f);  // "down" scaled by 0.25

  ASSERT_EQ(VX_SetMood(handle, "lookat:nan,1,1"), VX_OK);  // refused: nothing changes
  ASSERT_EQ(VX_SetMood(handle, "lookat:1,2"), VX_OK);
  // Had "1,2" been taken, the first weight would have moved towards 1 during these 80 steps.
  weights = run(handle, 0.8);
  EXPECT_NEAR(weights[0], 0.5f, 0.02f);
  // The buffer starts with other text, so an empty result shows that the call wrote it.
  char mood[32] = "unset";
  ASSERT_EQ(VX_GetCurrentMood(handle, mood, sizeof mood), VX_OK);
  EXPECT_STREQ(mood, "");  // no expression generator: the gaze is not a mood
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
}

TEST(GazeText, TakesThreeNumbersAndNothingElse) {
  using engine::GazeTarget;
  EXPECT_EQ(api::gazeTextOf("lookat:1,2,3"), std::optional<std::string_view>("1,2,3"));
  // An empty text after the prefix still counts as a gaze text, unlike nullopt, which marks an
  // ordinary mood; the parser then refuses it below.
  EXPECT_EQ(api::gazeTextOf("lookat:"), std::optional<std::string_view>(""));
  EXPECT_EQ(api::gazeTextOf("lookat"), std::nullopt);
  EXPECT_EQ(api::gazeTextOf("happy"), std::nullopt);
  EXPECT_EQ(api::gazeTextOf(" lookat:1,2,3"), std::nullopt);
  // A refusal becomes an empty vector, so one comparison checks both acceptance and the three
  // values.
  const auto taken = [](std::string_view text) {
    const auto target = api::parseGazeTarget(text);
    return target ? std::vector<double>{target->x, target->y, target->z} : std::vector<double>{};
  };
  EXPECT_EQ(taken(" 0.5 , -0.25,0"), (std::vector<double>{0.5, -0.25, 0}));
  EXPECT_EQ(taken("+1,\t2\n,3 "), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(taken("1e6,-1e6,1e300"), (std::vector<double>{1e6, -1e6, 1e300}));
  // Not finite: read as written, refused by the generator.
  EXPECT_TRUE(std::isnan(taken("nan,0,0")[0]));
  EXPECT_TRUE(std::isinf(taken("0,inf,0")[1]));
  // Each text breaks one rule: the count of numbers, an empty field, hexadecimal, trailing
  // characters, a doubled sign. 1e400 overflows a double, while 1e300 above still fits.
  for (const char* bad : {"1,2", "1,2,3,4", "", "a,b,c", "1,,2", "0x10,0,0", "1,2,3,", ",1,2,3",
                          "1 2,3,4", "1,2,3x", "--1,2,3", "1e400,0,0"}) {
    EXPECT_EQ(api::parseGazeTarget(bad), std::nullopt) << bad;
  }
}

TEST_F(GazeExports, AMalformedTargetIsRefusedAtTheExportWithAReason) {
  TransceiverPtr handle = create(VX_STREAM_MOTION, nullptr);
  ASSERT_NE(handle, nullptr);
  // The capture has to begin before the call, since the log line is the only sign of the refusal.
  CapturedLog log;
  EXPECT_EQ(VX_SetMood(handle, "lookat:1,2"), VX_OK);
  EXPECT_NE(
      log.finish().find(
          "[DERIR] : VX_SetMood: Ignoring gaze target \"1,2\" (three numbers X,Y,Z are needed)."),
      std::string::npos)
      << log.finish();
}

}  // namespace
}  // namespace pavilion::test
