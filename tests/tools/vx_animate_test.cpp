// vx-animate as a user runs it: the speaking character animated from the
// speech recording gives, on the blend weights that follow the motion
// channels, the engine's own motion for the same recording (vx-engine with a
// pass-through filter) within the motion codec's step, shifted by the
// jitter buffer; with --peer the same through a second transceiver; and one
// clear line with a non-zero exit for each failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/speaking_character.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

#include "support/csv_table.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

// 8-bit quantisation over [-1, 1].
constexpr double kCodecStep = 2.0 / 255.0;


fs::path speechWav() {
  const char* source = std::getenv("PAVILION_SOURCE_DIR");
  if (source == nullptr) throw std::runtime_error("PAVILION_SOURCE_DIR is not set; run the test through ctest");
  return fs::path(source) / "tests" / "filters" / "data" / "speech_16k.wav";
}

// The motion at stream time t ms, interpolated between its 10 ms frames.
double motionAt(const std::vector<double>& frames, double tMs) {
  if (tMs <= 0.0) return frames.front();
  const double at = tMs / 10.0;
  const auto n = static_cast<std::size_t>(at);
  if (n + 1 >= frames.size()) return frames.back();
  const double f = at - static_cast<double>(n);
  return frames[n] * (1.0 - f) + frames[n + 1] * f;
}

class VxAnimate : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.path() / "voice.zip", std::ios::binary) << character_.voice;
    std::ofstream(folder_.path() / "face.zip", std::ios::binary) << character_.face;
  }
  ToolRun animate(const std::vector<std::string>& extra, const fs::path& out) {
    std::vector<std::string> arguments{"--character", (folder_.path() / "voice.zip").string(), "--character",
                                       (folder_.path() / "face.zip").string(), "--wav", speechWav().string(),
                                       "--out", out.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runTool(builtTool("vx-animate"), arguments, folder_.path());
  }
  // The engine's own motion, channel by channel.
  CsvTable engineMotion() {
    const fs::path out = folder_.path() / "engine";
    const ToolRun run = runTool(builtTool("vx-engine"),
                                {"--resources", (folder_.path() / "voice.zip").string(), "--engine", "probe", "--wav",
                                 speechWav().string(), "--out", out.string()},
                                folder_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return readCsvTable(out / "filter_4.csv");
  }

  // The errors of the blend weights against the engine's motion (which
  // the muscles clamp to [0, 1]) when the animation plays it `shift` ms late,
  // sorted.
  static std::vector<double> errors(const CsvTable& animation, const CsvTable& motion, double shift) {
    const std::vector<double> times = animation.column("time_ms");
    std::vector<double> out;
    for (int k = 0; k < kSpeakingMuscles; ++k) {
      const std::vector<double> played = animation.column("blend.w" + std::to_string(k));
      const std::vector<double> frames = motion.column("m" + std::to_string(k));
      for (std::size_t row = 0; row < times.size(); ++row) {
        const double t = times[row] - shift;
        // Where the motion plays, not the rest before and after it.
        if (t < 20.0 || t > 10.0 * static_cast<double>(frames.size() - 2)) continue;
        out.push_back(std::fabs(played[row] - std::clamp(motionAt(frames, t), 0.0, 1.0)));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The shift (ms, in thirds) whose 95th percentile error is smallest.
  static double bestShift(const CsvTable& animation, const CsvTable& motion) {
    double best = 0.0;
    double smallest = 1e9;
    for (int thirds = 0; thirds <= 1200; ++thirds) {
      const std::vector<double> e = errors(animation, motion, thirds / 3.0);
      const double p95 = e.empty() ? 1e9 : e[e.size() * 95 / 100];
      if (p95 < smallest) {
        smallest = p95;
        best = thirds / 3.0;
      }
    }
    return best;
  }

  TempFolder folder_;
  const SpeakingCharacter character_;
};

TEST_F(VxAnimate, PlaysTheEnginesMotionShiftedByTheJitterBuffer) {
  const CsvTable motion = engineMotion();
  ASSERT_GT(motion.rows.size(), 100u);
  for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"--peer"}}) {
    const fs::path out = folder_.path() / (mode.empty() ? "self" : "peer");
    const ToolRun run = animate(mode, out);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CsvTable animation = readCsvTable(out / "animation.csv");
    EXPECT_EQ(animation.header.front(), "time_ms");
    // Every frame of the recording has played, at 60 frames per second.
    ASSERT_GE(animation.rows.size(), motion.rows.size() * 6 / 10);
    EXPECT_NEAR(animation.rows[1][0] - animation.rows[0][0], 1000.0 / 60.0, 1e-6);
    const double shift = bestShift(animation, motion);
    // Played a jitter buffer (100 ms) and at most a few host frames late.
    EXPECT_GE(shift, 100.0);
    EXPECT_LE(shift, 100.0 + 3 * 1000.0 / 60.0);
    const std::vector<double> e = errors(animation, motion, shift);
    ASSERT_GT(e.size(), 400u);
    EXPECT_LE(e[e.size() / 2], kCodecStep / 2) << "shift " << shift;
    EXPECT_LE(e[e.size() * 95 / 100], kCodecStep) << "shift " << shift;
    EXPECT_LE(e.back(), 8 * kCodecStep) << "shift " << shift;
    EXPECT_TRUE(fs::file_size(out / "audio.wav") > 44 + 4 * 16000) << "the audio did not play";
  }
}

TEST_F(VxAnimate, EachFailureIsOneClearLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::string voice = (folder_.path() / "voice.zip").string();
  const std::string face = (folder_.path() / "face.zip").string();
  const std::string out = (folder_.path() / "out").string();
  const std::vector<Case> cases = {
      {{"--wav", speechWav().string(), "--out", out}, "--character is required"},
      {{"--character", voice, "--wav", speechWav().string(), "--out", out, "--fps", "sixty"}, "--fps needs a number"},
      {{"--character", voice, "--wav", (folder_.path() / "missing.wav").string(), "--out", out}, "cannot read"},
      {{"--character", face, "--character", face, "--wav", speechWav().string(), "--out", out},
       "VX_STDLN_CreateTransceiver"},
      {{"--character", voice, "--character", face, "--wav", voice, "--out", out}, "cannot read"},
      {{"--character", voice, "--wav", speechWav().string(), "--out", out, "--look-at", "1.5"},
       "--look-at needs T:X,Y,Z"},
      {{"--character", voice, "--wav", speechWav().string(), "--out", out, "--look-at", "1:0.5,0.2"},
       "--look-at needs T:X,Y,Z"},
      {{"--character", voice, "--wav", speechWav().string(), "--out", out, "--look-at", "1:0.5,up,0"},
       "--look-at needs a number"},
      {{"--character", voice, "--wav", speechWav().string(), "--out", out, "--look-at", "-2:0,0,0"},
       "--look-at needs a time of 0 s or more"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(builtTool("vx-animate"), c.arguments, folder_.path());
    EXPECT_NE(run.exitCode, 0) << c.says;
    EXPECT_NE(run.err.find("vx-animate: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// A voice whose emitter waits for motion from a filter that nothing feeds:
// the engine takes the audio but never sends a packet. The run ends with an
// error instead of waiting for ever.
TEST_F(VxAnimate, AnEngineThatCannotProgressEndsTheRun) {
  const std::string stalled = R"(<engine><filters><filter type="rt_mfcc"/><filter type="rt_debugpt"/></filters>)"
                              R"(<connections><connection>0,resampled_audio,1,audio</connection>)"
                              R"(<connection>2,output,3,motion</connection></connections></engine>)";
  const auto voice = buildArchive({{"voice.m.engine", stalled}, {"voice.ma.engine", stalled}});
  std::ofstream(folder_.path() / "stalled.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(voice.data()), static_cast<std::streamsize>(voice.size()));
  const ToolRun run = runTool(builtTool("vx-animate"),
                              {"--character", (folder_.path() / "stalled.zip").string(), "--character",
                               (folder_.path() / "face.zip").string(), "--wav", speechWav().string(), "--out",
                               (folder_.path() / "out").string()},
                              folder_.path());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("cannot make progress"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pavilion::test
