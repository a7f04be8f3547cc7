// The look-at generator driven frame by frame: what it refuses to be built
// from, the gaze target command and its refusals, targets rendered from the
// "lookat" expressions with every driven muscle arriving in the same frame,
// the raw coordinate channels, targets taken up only after a move, and
// seeded runs that repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "filters/eye_character.h"
#include "support/filter_harness.h"
#include "support/log_capture.h"

namespace pavilion::filters {
// How a failing expectation shows a target.
void printTo(const engine::GazeTarget& target, std::ostream* out) {
  *out << target.x << "," << target.y << "," << target.z;
}
}  // namespace pavilion::filters

namespace pavilion::test {
namespace {

using filters::LookatGenerator;

using engine::CommandValue;
using engine::GazeTarget;

// Sends the command with `value`; returns what the command left in it.
engine::CommandValue ask(filters::LookatGenerator& generator, const std::string& name, engine::CommandValue value = {}) {
  // The parameter is a copy, so a command that writes its answer into it leaves the caller's value
  // alone. Tests that only set something ignore the return value.
  generator.command(name, value);
  return value;
}
// The target "get_lookat" answers (NaN coordinates when it answers none).
engine::GazeTarget currentTarget(filters::LookatGenerator& generator) {
  const engine::CommandValue answer = ask(generator, "get_lookat");
  const auto* target = std::get_if<engine::GazeTarget>(&answer);
  // NaN equals no number, so a missing answer cannot pass for an expected target.
  return target != nullptr ? *target : engine::GazeTarget{std::nan(""), std::nan(""), std::nan("")};
}

// Steps the generator and keeps each motion frame by channel name.
class LookatDriver {
 public:
  // Only a reference is kept, so the generator must outlive the driver.
  explicit LookatDriver(filters::LookatGenerator& generator) : generator_(generator), harness_(generator) {}

  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      harness_.feed("input", {0.0f});
      harness_.step();
      auto frame = harness_.take("motion");
      // A fatal assertion in a helper leaves the helper only, not the test. After a missing frame
      // the calling test goes on with fewer frames stored than it asked for.
      ASSERT_NE(frame, nullptr);
      frames_.push_back(frame->values);
    }
  }
  // Picks one column out of the stored frames, using the position of the name in muscleNames(). An
  // unknown name gives the index one past the last muscle, which at() rejects with an exception
  // when the frame has one value per muscle.
  std::vector<float> channel(const std::string& name) const {
    const auto names = generator_.muscleNames();
    const auto j =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    std::vector<float> values;
    for (const auto& frame : frames_) values.push_back(frame.at(j));
    return values;
  }
  const std::vector<std::vector<float>>& frames() const { return frames_; }

 private:
  filters::LookatGenerator& generator_;
  FilterHarness harness_;
  std::vector<std::vector<float>> frames_;
};

// The first frame from which the channel stays at its last value.
std::size_t settledFrom(const std::vector<float>& values) {
  // Walks back from the end while the values equal the last one exactly. For {0, 0.2, 0.5, 0.5} it
  // stops at 0.2 and returns 2. An empty channel returns 0, because i > 0 is tested before back()
  // is called.
  std::size_t i = values.size();
  while (i > 0 && values[i - 1] == values.back()) --i;
  return i;
}

TEST(LookatGenerator, RefusedWithAReason) {
  const std::map<std::string, std::string> noDown{
      {"face.exp", R"(<expression_library pavilion_version="51"><expression_group name="lookat">
        <expression_group name="up"/><expression_group name="left"/><expression_group name="right"/>
        </expression_group></expression_library>)"}};
  const std::map<std::string, std::string> noLookat{
      {"face.exp", R"(<expression_library pavilion_version="51"><expression_group name="calm">
        <expression name="rest" muscles="head_turn" coordinates="0.1"/></expression_group></expression_library>)"}};
  struct Case {
    std::map<std::string, std::string> replaced;
    const char* logged;
  };
  // Each case spoils one resource and leaves the rest of the eye character as it is: cut-off XML,
  // a library without the lookat group, a lookat group short of one direction, and a rig whose
  // only control is unrelated to the gaze.
  const Case cases[] = {
      {{{"face.exp", "<expression_library"}}, "LookatGenerator: Could not load ExpressionLibrary."},
      {noLookat, "LookatGenerator: Lookat controls not found"},
      {noDown, "the lookat group has no \"down\" group"},
      {{{"face.ctr", "<control_rig"}}, "LookatGenerator: Control rig failed to load"},
      {{{"face.ctr", eyeRigXml({{"blink", ""}})}},
       "the rig has none of the muscles the lookat group names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    ExpressionCharacter character({}, eyeEntries(c.replaced));
    CapturedLog log;
    // A null result looks the same for every refusal, so the log text is what shows that the
    // intended check fired.
    EXPECT_EQ(loadGenerator<filters::LookatGenerator>(character, "rt_lookat"), nullptr);
    const std::string& text = log.finish();
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
  }
}

TEST(LookatGenerator, TargetCommandRefusesWhatIsNotThreeSaneNumbers) {
  ExpressionCharacter character({}, eyeEntries());
  auto lookat = loadGenerator<filters::LookatGenerator>(character, "rt_lookat");
  ASSERT_NE(lookat, nullptr);
  LookatDriver driver(*lookat);
  ask(*lookat, "lookat", engine::GazeTarget{0.5, -0.25, 0});
  // Two frames are enough for the idle generator to take the target up, which gives the refusals
  // below a known target to preserve.
  driver.run(2);
  EXPECT_EQ(currentTarget(*lookat), (engine::GazeTarget{0.5, -0.25, 0}));
  const double inf = INFINITY;
  // Besides NaN and infinities in each position, the list has 1e300, which is finite as a double
  // but not as a float, and values just past the bound. HugeTargetsStayWithinTheMuscles uses
  // coordinates of 1e6 with effect, so -1000001 sits right outside the accepted range.
  for (const engine::CommandValue& bad :
       {engine::CommandValue(engine::GazeTarget{std::nan(""), 0, 0}), engine::CommandValue(engine::GazeTarget{0, inf, 0}),
        engine::CommandValue(engine::GazeTarget{0, 0, -inf}), engine::CommandValue(engine::GazeTarget{1e300, 0, 0}),
        engine::CommandValue(engine::GazeTarget{2e6, 0, 0}), engine::CommandValue(engine::GazeTarget{0, -1000001, 0}),
        engine::CommandValue(std::string("1,2,3")), engine::CommandValue(1.0), engine::CommandValue()}) {
    SCOPED_TRACE(bad.index());
    // A new capture for each value keeps an earlier refusal's message from satisfying this one.
    CapturedLog log;
    ask(*lookat, "lookat", bad);
    EXPECT_NE(log.finish().find("Ignoring gaze target"), std::string::npos);
  }
  // New targets wait for the current move to end, so a bad one wrongly accepted would not show at
  // once. The 200 frames give it time to surface.
  driver.run(200);
  EXPECT_EQ(currentTarget(*lookat), (engine::GazeTarget{0.5, -0.25, 0}));
  for (const auto& frame : driver.frames()) {
    for (float v : frame) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(LookatGenerator, EveryDrivenMuscleArrivesInTheSameFrame) {
  ExpressionCharacter character({{"random_seed.uint", "3"}}, eyeEntries());
  auto lookat = loadGenerator<filters::LookatGenerator>(character, "rt_lookat");
  ASSERT_NE(lookat, nullptr);
  // The order matters beyond this check: channel() uses it to find a muscle's place in each frame.
  EXPECT_EQ(lookat->muscleNames(), (std::vector<std::string>{"eye_pitch", "eye_yaw", "head_turn",
                                                              "lookat_x", "lookat_y", "lookat_z"}));
  LookatDriver driver(*lookat);
  // Three frames at rest put the first frame after the command at index 3, which is checked below.
  driver.run(3);
  // Right (x < 0, the only "right" expression) and down: eye_yaw -0.9 * 0.5,
  // head_turn -0.4 * 0.5 + 0.2 * 0.25, eye_pitch -0.8 * 0.25.
  ask(*lookat, "lookat", engine::GazeTarget{-0.5, -0.25, 0.75});
  driver.run(300);
  const std::map<std::string, float> expected{{"eye_yaw", -0.45f},  {"head_turn", -0.15f},
                                              {"eye_pitch", -0.2f}, {"lookat_x", -0.5f},
                                              {"lookat_y", -0.25f}, {"lookat_z", 0.75f}};
  std::vector<std::size_t> arrivals;
  for (const auto& [name, target] : expected) {
    SCOPED_TRACE(name);
    const auto values = driver.channel(name);
    EXPECT_NEAR(values.back(), target, 1e-6);
    EXPECT_FLOAT_EQ(values[3], 0.0f);  // still at rest when the move starts
    arrivals.push_back(settledFrom(values));
  }
  // Muscles that start at different times must still reach their final values at the same frame
  // index.
  for (std::size_t a : arrivals) EXPECT_EQ(a, arrivals.front());
  // The slowest muscle (head_turn) moves all the way; faster ones wait.
  EXPECT_GT(arrivals.front(), 20u);
  // Halfway to the arrival, counted from the first stored frame, the raw coordinate has not left 0
  // while head_turn is already moving.
  EXPECT_FLOAT_EQ(driver.channel("lookat_x")[arrivals.front() / 2], 0.0f);
  EXPECT_NE(driver.channel("head_turn")[arrivals.front() / 2], 0.0f);
}

TEST(LookatGenerator, TargetsAreTakenUpAfterTheMoveAndOnlyWhenTheyChange) {
  ExpressionCharacter character({{"random_seed.uint", "3"}}, eyeEntries());
  auto lookat = loadGenerator<filters::LookatGenerator>(character, "rt_lookat");
  ASSERT_NE(lookat, nullptr);
  LookatDriver driver(*lookat);
  ask(*lookat, "lookat", engine::GazeTarget{0, 1, 0});
  driver.run(2);
  const double firstEnd = lookat->moveEndMs();
  EXPECT_GT(firstEnd, 0.0);
  ask(*lookat, "lookat", engine::GazeTarget{0, -1, 0});  // during the move: waits
  driver.run(5);
  EXPECT_EQ(currentTarget(*lookat), (engine::GazeTarget{0, 1, 0}));
  // The division takes one frame as 10 ms: a move ending at 400 ms gives 42 more frames, which
  // carries the run past its end so that the waiting target is picked up.
  driver.run(static_cast<int>(firstEnd / 10.0) + 2);
  EXPECT_EQ(currentTarget(*lookat), (engine::GazeTarget{0, -1, 0}));
  driver.run(300);
  const double end = lookat->moveEndMs();
  ask(*lookat, "lookat", engine::GazeTarget{0, -1, 0});  // the same target: no new move
  driver.run(3);
  // An unchanged end time shows that no move was started. The next line shows that the old move
  // was over, so the generator was free to start one.
  EXPECT_EQ(lookat->moveEndMs(), end);
  EXPECT_GT(lookat->timeMs(), end);
  EXPECT_NEAR(driver.channel("eye_pitch").back(), -0.8f, 1e-6);
}

TEST(LookatGenerator, HugeTargetsStayWithinTheMuscles) {
  ExpressionCharacter character({}, eyeEntries());
  auto lookat = loadGenerator<filters::LookatGenerator>(character, "rt_lookat");
  ASSERT_NE(lookat, nullptr);
  LookatDriver driver(*lookat);
  ask(*lookat, "lookat", engine::GazeTarget{1e6, -1e6, 1e6});
  driver.run(3);
  // Reversing every sign asks for the widest swing, from one extreme to the other.
  ask(*lookat, "lookat", engine::GazeTarget{-1e6, 1e6, -1e6});
  driver.run(6100);
  for (const auto& frame : driver.frames()) {
    // The fatal form stops at the first bad value instead of reporting thousands of them.
    for (float v : frame) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f);
  }
  // The channel ends at -1 although the target was -1e6, so the coordinate is limited on its way
  // out.
  EXPECT_FLOAT_EQ(driver.channel("lookat_x").back(), -1.0f);
}

TEST(LookatGenerator, SeededRunsRepeatExactly) {
  std::vector<std::vector<float>> runs[2];
  // Character and generator are built anew for each run, so the two runs have only the seed and
  // the commands in common.
  for (auto& run : runs) {
    ExpressionCharacter character({{"random_seed.uint", "11"}}, eyeEntries());
    auto lookat = loadGenerator<filters::LookatGenerator>(character, "rt_lookat");
    ASSERT_NE(lookat, nullptr);
    LookatDriver driver(*lookat);
    for (int k = 0; k < 12; ++k) {
      // Alternating between two targets makes every round a real change. Repeating one target
      // would start no further moves and leave little for the seed to influence.
      ask(*lookat, "lookat", k % 2 == 0 ? engine::GazeTarget{0.8, 0.2, 0} : engine::GazeTarget{0.4, -0.6, 1});
      driver.run(150);
    }
    run = driver.frames();
  }
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace pavilion::test
