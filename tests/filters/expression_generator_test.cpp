// The expression generator driven frame by frame: what it refuses to be
// built from, its commands, the choice of expressions by mood, pitch and
// seed, the levels it plays them at, and a long run of hostile input that
// must never leave the muscles' limits.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "filters/expression_character.h"
#include "filters/expression_muscle.h"
#include "support/filter_harness.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using filters::ExpressionGenerator;

using engine::CommandValue;

// Sends the command with `value`; returns what the command left in it.
engine::CommandValue ask(filters::ExpressionGenerator& generator, const std::string& name, engine::CommandValue value = {}) {
  generator.command(name, value);
  return value;
}
// The text a command left, "(no text)" when it left something else.
std::string textOf(const engine::CommandValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr ? *text : "(no text)";
}
// The number a command left, NaN when it left something else.
double numberOf(const engine::CommandValue& value) {
  const double* number = std::get_if<double>(&value);
  return number != nullptr ? *number : std::nan("");
}
std::vector<std::string> namesOf(const engine::CommandValue& value) {
  const auto* names = std::get_if<std::vector<std::string>>(&value);
  return names != nullptr ? *names : std::vector<std::string>{"(no list)"};
}

// Feeds one frame of energy, pitch and (when given) speech/pause and takes
// the motion frame.
class Driver {
 public:
  explicit Driver(filters::ExpressionGenerator& generator, bool withPause = false)
      : generator_(generator), harness_(generator), withPause_(withPause) {}

  std::vector<float> step(float energy, float pitch, float pause = 1.0f) {
    if (withPause_) harness_.feed("speech_pause", {pause});
    harness_.feed("energy", {energy});
    harness_.feed("pitch", {pitch});
    harness_.step();
    auto frame = harness_.take("motion");
    return frame ? frame->values : std::vector<float>{};
  }

  // The expression chosen at each plan over `frames` frames.
  std::vector<std::string> choices(int frames, float energy, const std::function<float(int)>& pitch) {
    const auto names = generator_.expressionNames();
    std::vector<std::string> chosen;
    for (int i = 0; i < frames; ++i) {
      const int before = generator_.segmentLength();
      step(energy, pitch(count_++));
      if (generator_.segmentLength() != before || i == 0) {
        const int e = generator_.currentExpression();
        chosen.push_back(e < 0 ? "-" : names[static_cast<std::size_t>(e)]);
      }
    }
    return chosen;
  }

 private:
  filters::ExpressionGenerator& generator_;
  FilterHarness harness_;
  bool withPause_;
  int count_ = 0;
};

TEST(ExpressionGenerator, RefusedWithAReason) {
  struct Case {
    std::map<std::string, std::string> replaced;
    std::string configuration;
    const char* logged;
  };
  const Case cases[] = {
      {{{"face.exp", ""}}, "", "ExpressionGenerator: Could not load ExpressionLibrary."},
      {{{"face.exp", "<expression_library pavilion_version=\"51\">"}}, "",
       "ExpressionGenerator: Could not load ExpressionLibrary."},
      {{{"face.ctr", ""}}, "", "ExpressionGenerator: Control rig failed to load"},
      {{}, R"(<rt_exp_gen pavilion_version="51" short_window_frames="700"/>)", "the windows need"},
      {{}, R"(<rt_exp_gen pavilion_version="51" short_window_frames="0"/>)", "the windows need"},
      {{}, R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="0"/>)", "the plateaus need"},
      {{}, R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="30" max_plateau_frames="20"/>)",
       "the plateaus need"},
      {{}, R"(<rt_exp_gen pavilion_version="51" max_buffer_size="100"/>)", "max_buffer_size must"},
      {{}, R"(<rt_exp_gen pavilion_version="51" max_buffer_size="2000000000"/>)", "max_buffer_size must"},
      {{}, R"(<rt_exp_gen pavilion_version="51" long_window_frames=)", ""},
  };
  for (const Case& c : cases) {
    ExpressionCharacter character({}, c.replaced);
    CapturedLog log;
    EXPECT_EQ(character.generator(c.configuration), nullptr) << c.logged;
    EXPECT_NE(log.finish().find(c.logged), std::string::npos) << c.logged;
  }
}

TEST(ExpressionGenerator, DrivesTheLibrarysMusclesThatTheRigHas) {
  ExpressionCharacter character;
  CapturedLog log;
  auto generator = character.generator();
  ASSERT_NE(generator, nullptr);
  // Rig order (the rig orders its muscles by name); "jaw_open" is used only
  // by the "lookat" group.
  EXPECT_EQ(generator->outputs()[0]->channel_names(), (std::vector<std::string>{"brow", "frown", "smile"}));
  EXPECT_NE(log.finish().find("names muscle tail_wag, which the rig does not have"), std::string::npos);
}

TEST(ExpressionGenerator, LeavesOutMusclesTooSlowForItsBuffer) {
  ExpressionCharacter character;
  CapturedLog log;
  // 40 frames of room for a move: smile and frown cross 0..1 in 400 ms; the
  // bidirectional brow needs 41 frames to fall from 1 to -1 (300 ms times
  // 2^0.2, slowed by its skew of 0.2).
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="10" max_plateau_frames="20" max_buffer_size="60"/>)");
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->outputs()[0]->channel_names(), (std::vector<std::string>{"frown", "smile"}));
  EXPECT_NE(log.finish().find("muscle brow cannot cross its range within 40 frames"), std::string::npos);
}

TEST(ExpressionGenerator, Commands) {
  ExpressionCharacter character;
  auto generator = character.generator();
  ASSERT_NE(generator, nullptr);
  const std::vector<std::string> moods{"happy", "sad", "empty"};
  EXPECT_EQ(namesOf(ask(*generator, "get_moods")), moods);
  EXPECT_EQ(namesOf(ask(*generator, "get_expression_groups")), moods);
  EXPECT_EQ(textOf(ask(*generator, "get_mood")), "default");
  EXPECT_EQ(numberOf(ask(*generator, "get_expression_magnitude")), 1.0);
  ask(*generator, "expression_magnitude", 1.5);
  EXPECT_EQ(numberOf(ask(*generator, "get_expression_magnitude")), 1.5);
  for (const engine::CommandValue& bad :
       {engine::CommandValue(std::nan("")), engine::CommandValue(INFINITY), engine::CommandValue(-2.0),
        engine::CommandValue(-INFINITY), engine::CommandValue(std::string("2")), engine::CommandValue()}) {
    CapturedLog log;
    ask(*generator, "expression_magnitude", bad);
    EXPECT_EQ(numberOf(ask(*generator, "get_expression_magnitude")), 1.5) << bad.index();
    EXPECT_NE(log.finish().find("Ignoring expression magnitude"), std::string::npos) << bad.index();
  }
  EXPECT_EQ(numberOf(ask(*generator, "get_phrase_stress")), 0.0);
  EXPECT_EQ(textOf(ask(*generator, "no_such_command", std::string("kept"))), "kept");
  ask(*generator, "mood", 3.0);  // not a text: nothing happens
  ask(*generator, "mood", {});
  EXPECT_EQ(textOf(ask(*generator, "get_mood")), "default");
}

TEST(ExpressionGenerator, MoodListWithoutMoodsLeavesTheText) {
  ExpressionCharacter character(
      {}, {{"face.exp", R"(<lib pavilion_version="51"><expression_group name="lookat"><expression name="l" )"
                        R"(muscles="smile" coordinates="1"/></expression_group><expression_group name="high"/>)"
                        R"(<expression name="loose" muscles="smile" coordinates="1"/></lib>)"}});
  auto generator = character.generator();
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(textOf(ask(*generator, "get_moods", std::string("unchanged"))), "unchanged");
}

// Above its long-term pitch the voice plays the "high" expressions, below it
// the "low" ones.
TEST(ExpressionGenerator, PitchChoosesHighOrLow) {
  ExpressionCharacter character;
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" long_window_frames="100" short_window_frames="10" )"
      R"(min_plateau_frames="5" max_plateau_frames="10"/>)");
  ASSERT_NE(generator, nullptr);
  Driver driver(*generator);
  // Steady, then rising from frame 200, then falling from frame 2400; each
  // trend is checked once the short mean has left the long one behind.
  const auto pitch = [](int i) {
    if (i < 200) return 120.0f;
    if (i < 2400) return 120.0f + 0.05f * static_cast<float>(i - 200);
    return 230.0f - 0.05f * static_cast<float>(i - 2400);
  };
  driver.choices(500, 1.0f, pitch);
  for (const std::string& name : driver.choices(1900, 1.0f, pitch)) {
    EXPECT_TRUE(name == "grin" || name == "beam") << name;
  }
  driver.choices(300, 1.0f, pitch);
  for (const std::string& name : driver.choices(1700, 1.0f, pitch)) {
    EXPECT_EQ(name, "warm");
  }
}

// A new mood is applied when the current expression has played out: the
// expression being played is finished first.
TEST(ExpressionGenerator, MoodChangeTakesEffectAtTheNextExpression) {
  ExpressionCharacter character;
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="50" max_plateau_frames="50"/>)");
  ASSERT_NE(generator, nullptr);
  Driver driver(*generator);
  driver.step(1.0f, 150.0f);
  const int first = generator->currentExpression();
  const int length = generator->segmentLength();
  ask(*generator, "mood", std::string("sad"));
  EXPECT_EQ(textOf(ask(*generator, "get_mood")), "default");
  for (int i = 1; i < length; ++i) {
    driver.step(1.0f, 150.0f);
    ASSERT_EQ(generator->currentExpression(), first);
  }
  driver.step(1.0f, 150.0f);
  EXPECT_EQ(textOf(ask(*generator, "get_mood")), "sad");
  const auto names = generator->expressionNames();
  for (const std::string& name : driver.choices(3000, 1.0f, [](int) { return 150.0f; })) {
    EXPECT_TRUE(name == "pout" || name == "droop") << name;
  }
  // A mood that does not exist is reported as set, and the face goes on
  // with the previous expressions.
  ask(*generator, "mood", std::string("nowhere"));
  for (const std::string& name : driver.choices(3000, 1.0f, [](int) { return 150.0f; })) {
    EXPECT_TRUE(name == "pout" || name == "droop") << name;
  }
  EXPECT_EQ(textOf(ask(*generator, "get_mood")), "nowhere");
  // A mood without expressions relaxes the face.
  ask(*generator, "mood", std::string("empty"));
  std::vector<float> last;
  Driver& d = driver;
  for (int i = 0; i < 3000; ++i) last = d.step(1.0f, 150.0f);
  EXPECT_EQ(last, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// Without speech the phrase stress stays 0, so an expression plays at the
// scale settings' minimum level times the host's magnitude; plateaus of
// fixed length make segments of exactly transition + plateau frames.
TEST(ExpressionGenerator, QuietLevelAndFixedPlateau) {
  ExpressionCharacter character(
      {{"face.scale", R"(<character_scale_settings pavilion_version="51" expression_magnitude_min="0.25"/>)"}},
      {{"face.exp", R"(<lib pavilion_version="51"><expression_group name="calm"><expression name="e" )"
                    R"(muscles="smile" coordinates="0.8"/></expression_group></lib>)"}});
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="60" max_plateau_frames="60"/>)");
  ASSERT_NE(generator, nullptr);
  ask(*generator, "expression_magnitude", 2.0);
  Driver driver(*generator, true);
  driver.step(5.0f, 100.0f, 0.0f);
  const auto& smile = *generator->muscles()[0];
  const int transition = std::max(4, smile.framesFor(0.4, false));
  EXPECT_EQ(generator->segmentLength(), transition + 60);
  std::vector<float> value;
  for (int i = 1; i < transition + 60; ++i) value = driver.step(5.0f, 100.0f, 0.0f);
  EXPECT_NEAR(value[0], 0.8 * 0.25 * 2, 1e-6);
  EXPECT_EQ(numberOf(ask(*generator, "get_phrase_stress")), 0.0);
}

std::vector<std::vector<float>> seededRun(const std::map<std::string, std::string>& extra) {
  ExpressionCharacter character(extra);
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="5" max_plateau_frames="100"/>)");
  Driver driver(*generator);
  std::vector<std::vector<float>> frames;
  for (int i = 0; i < 3000; ++i) frames.push_back(driver.step(1.0f, 150.0f));  // equal means: random high/low
  return frames;
}

TEST(ExpressionGenerator, SeededRunRepeats) {
  const auto a = seededRun({{"random_seed.uint", "42\n"}});
  const auto b = seededRun({{"random_seed.uint", "42\n"}});
  const auto c = seededRun({{"random_seed.uint", "43\n"}});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  CapturedLog log;
  const auto unreadable = seededRun({{"random_seed.uint", "forty-two\n"}});
  EXPECT_NE(log.finish().find("random_seed.uint does not hold an unsigned 32-bit number"), std::string::npos);
  EXPECT_EQ(unreadable, seededRun({}));
}

// Ten minutes of frames with hostile input and commands from another
// thread: every value is finite and within its muscle's limits.
TEST(ExpressionGenerator, HostileLongRunStaysWithinLimits) {
  ExpressionCharacter character;
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" long_window_frames="300" short_window_frames="50" )"
      R"(min_plateau_frames="1" max_plateau_frames="150"/>)");
  ASSERT_NE(generator, nullptr);
  Driver driver(*generator, true);
  std::atomic<bool> running{true};
  std::thread host([&] {
    const char* moods[] = {"happy", "sad", "empty", "nowhere", "default", "high", "lookat"};
    const double magnitudes[] = {1, 1e300, 0, std::nan(""), -1, 3.5, INFINITY, 0.2};
    for (int i = 0; running; ++i) {
      engine::CommandValue mood = std::string(moods[i % 7]);
      engine::CommandValue magnitude = magnitudes[i % 8];
      engine::CommandValue answer;
      generator->command("mood", mood);
      generator->command("expression_magnitude", magnitude);
      generator->command("get_mood", answer);
      generator->command("get_phrase_stress", answer);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f};
  const std::vector<std::pair<float, float>> limits{{-1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}};
  CapturedLog log;
  struct Join {
    std::atomic<bool>& running;
    std::thread& thread;
    ~Join() {
      running = false;
      thread.join();
    }
  } join{running, host};
  for (int i = 0; i < 60000; ++i) {
    float energy = 10.0f * unit(random) * (i % 3000 < 1500 ? 1.0f : 0.05f);
    float pitch = 80.0f + 200.0f * unit(random);
    if (i % 997 == 0) energy = odd[(i / 997) % 6];
    if (i % 991 == 0) pitch = odd[(i / 991) % 6];
    const auto frame = driver.step(energy, pitch, i % 500 < 50 ? 0.0f : 1.0f);
    ASSERT_EQ(frame.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
      ASSERT_TRUE(std::isfinite(frame[j])) << i;
      ASSERT_GE(frame[j], limits[j].first) << i;
      ASSERT_LE(frame[j], limits[j].second) << i;
    }
  }
}

TEST(ExpressionGenerator, DroppedStepKeepsThePlan) {
  ExpressionCharacter character;
  auto generator = character.generator();
  FilterHarness harness(*generator);
  generator->setAllowFrameDropping(true);
  harness.feed("speech_pause", {1.0f}, true);
  harness.feed("energy", {1.0f}, true);
  harness.feed("pitch", {100.0f}, true);
  harness.step();
  auto frame = harness.take("motion");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->dropped);
  EXPECT_EQ(frame->values, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(generator->segmentLength(), 0);
}

}  // namespace
}  // namespace pavilion::test
