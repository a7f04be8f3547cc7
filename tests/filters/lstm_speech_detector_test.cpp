// The speech detector filter: the two-threshold decision, the attack and
// release ramps, the engine events at state changes, the network pass,
// frame dropping and reset, refused configurations, and a step that
// allocates nothing.

#include "filters/lstm_speech_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/network_filter_fixture.h"
#include "support/nnet_fixtures.h"
#include "support/reference_lstm.h"
#include "engine/filter_host.h"
#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "support/log_capture.h"
#include "support/malloc_counter.h"
#include "support/nnet_writer.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

using engine::FloatPin;
using filters::LSTMSpeechDetector;
using engine::Pin;

// Records the events a filter raises, into storage reserved beforehand.
class EventRecorder : public engine::FilterHost {
 public:
  // Reserving up front keeps push_back from allocating, which StepsAllocateNothing depends on. Its
  // 400 frames can raise at most one event each, well within 1000.
  EventRecorder() { values.reserve(1000); }
  void wake() override {}
  void deliverEvent(const engine::Filter&, const std::string& name, const std::string& value) override {
    if (name == "vad_state_change") {
      // Any text other than "1" or "0" is stored as -1, so an unexpected value fails the
      // comparison instead of passing as a state.
      values.push_back(value == "1" ? 1 : value == "0" ? 0 : -1);
    } else {
      ++others;
    }
  }
  std::vector<int> values;
  int others = 0;
};

// Feeds "feat" frames and collects "speech_pause".
struct Harness {
  // With connectOutput false the filter has no consumer, and step() then returns nothing even
  // though the filter runs.
  explicit Harness(engine::Filter& filter, bool connectOutput = true) : filter(filter) {
    EXPECT_TRUE(feat->connect(filter.input_pin("feat")));
    if (connectOutput) {
      EXPECT_TRUE(filter.output_pin("speech_pause").lock()->connect(out));
    }
    for (const auto& input : filter.inputs()) input->reader()->setSynchronised(true);
    // The filter is given the address of a member of this harness, so the harness must stay where
    // it is while connected.
    filter.setEngine(&events);
  }
  // Detaches the recorder before it is destroyed. The filter must still exist at this point, so
  // tests create the detector first and the harness after it.
  ~Harness() { filter.setEngine(nullptr); }
  std::optional<engine::Frame> step(const std::vector<float>& values, bool dropped = false) {
    auto frame = std::make_unique<engine::Frame>(values);
    frame->dropped = dropped;
    feat->write(std::move(frame));
    filter.step();
    // The queue is checked before advancing, so a step without output is reported as empty and not
    // as the previous frame again.
    if (out->reader()->queued() == 0) return std::nullopt;
    out->reader()->advance();
    return *out->reader()->current();
  }
  // Steps with the frames [ignored, score, 0] of the scoring network.
  std::vector<float> scores(const std::vector<float>& scores) {
    std::vector<float> outputs;
    for (float score : scores) {
      // The leading 9 is a trap: if the filter failed to skip the first value, every score would
      // come out as a strongly positive 9.
      if (auto frame = step({9.0f, score, 0.0f})) outputs.push_back(frame->values.at(0));
    }
    return outputs;
  }

  engine::Filter& filter;
  EventRecorder events;
  std::shared_ptr<engine::FloatPin> feat = std::make_shared<engine::FloatPin>("features", engine::Pin::Output);
  std::shared_ptr<engine::FloatPin> out = std::make_shared<engine::FloatPin>("speech_pause", engine::Pin::Input);
};

// score = the second value of the frame (the first one is skipped by
// default): an affine layer 2 -> 1.
std::string scoringNetwork() { return NnetWriter().begin().affine({1, 2, {1, 0}}, {0}).end().bytes(); }

class SpeechDetector : public NetworkFilterTest<filters::LSTMSpeechDetector> {
 protected:
  SpeechDetector() : NetworkFilterTest("rt_lstm_vad", "voice.rt_lstm_vad") {}

  // Builds a detector whose score can be dictated frame by frame. The attributes go straight into
  // the configuration element, and an empty string leaves all settings at their defaults.
  std::unique_ptr<engine::Filter> scoring(const std::string& attributes) {
    provide({{"voice.lstm_vad.nnet", scoringNetwork()}});
    auto detector = build("<rt_lstm_vad " + attributes + "/>");
    EXPECT_NE(detector, nullptr);
    // Testing the pointer first turns a failed build into a failed expectation here instead of a
    // null dereference.
    EXPECT_TRUE(detector && detector->valid());
    return detector;
  }
};

TEST_F(SpeechDetector, DecidesWithTwoThresholdsAndRaisesAnEventAtEveryChange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* hysteresis;
    std::vector<float> scores;
    std::vector<int> states;
    std::vector<int> events;
  };
  // In the first case -0.5 gives state 0, 0.5 stays below the threshold, 1.5 switches to 1, 0.5
  // holds and -1.5 switches back. The first decision also raises an event, because it leaves the
  // undecided state -1.
  const std::vector<Case> cases{
      {"1", {-0.5f, 0.5f, 1.5f, 0.5f, -1.5f}, {0, 0, 1, 1, 0}, {0, 1, 0}},
      // The first decision is taken at 0; the thresholds themselves do not switch.
      {"1", {0.0f, -1.0f, -1.01f, 1.0f, 1.01f}, {1, 1, 0, 0, 1}, {1, 0, 1}},
      {"0.5", {0.2f, -0.5f, -0.51f, 0.5f, 0.51f, -3.0f}, {1, 1, 0, 0, 1, 0}, {1, 0, 1, 0}},
      // No hysteresis: the sign decides, 0 keeps the state.
      {"0", {-0.1f, 0.0f, 0.1f, 0.0f, -0.1f}, {0, 0, 1, 1, 0}, {0, 1, 0}},
      // A score that is not a number leaves the state as it was.
      {"1", {nan, nan, 2.0f, nan, -2.0f}, {-1, -1, 1, 1, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    auto detector = scoring(std::string("hysteresis=\"") + c.hysteresis + "\"");
    auto& vad = dynamic_cast<filters::LSTMSpeechDetector&>(*detector);
    Harness harness(vad);
    std::vector<int> states;
    for (float score : c.scores) {
      // Scores go in one at a time so that the state can be read after each of them.
      harness.scores({score});
      states.push_back(vad.state());
    }
    EXPECT_EQ(states, c.states) << "hysteresis " << c.hysteresis;
    EXPECT_EQ(harness.events.values, c.events) << "hysteresis " << c.hysteresis;
    EXPECT_EQ(harness.events.others, 0);
    // Each case provides the network again, so the previous copy is removed first.
    manager_->clearGroups();
  }
}

TEST_F(SpeechDetector, RampsTowardsTheStateFromTheValueLastOutput) {
  struct Case {
    const char* attributes;
    std::vector<float> scores;
    std::vector<float> outputs;
  };
  // A ramp of n frames has n - 1 steps because its first frame still shows the starting value.
  // Forty release frames therefore fall by 1/39 each, and five attack frames rise by 1/4.
  const float step39 = 1.0f / 39.0f;
  const std::vector<Case> cases{
      {R"(n_attack_frames="5")", {2, 2, 2, 2, 2, 2}, {0, 0.25f, 0.5f, 0.75f, 1, 1}},
      // A ramp of one frame or less reaches the target at once.
      {R"(n_attack_frames="1" n_release_frames="1")", {2, 2, -2, -2, 2}, {1, 1, 0, 0, 1}},
      {R"(n_attack_frames="0" n_release_frames="0")", {-2, 2, -2, 2}, {0, 1, 0, 1}},
      {R"(n_attack_frames="2" n_release_frames="2")", {2, 2, 2, -2, -2}, {0, 1, 1, 1, 0}},
      {R"(n_attack_frames="0" n_release_frames="40")",
       {2, -2, -2, -2},
       {1, 1, 1 - step39, 1 - 2 * step39}},
      // A change in the middle of a ramp starts the new ramp where the old
      // one stood: up by 1/4 per frame to 0.5, then down by 0.5/2 per frame.
      {R"(n_attack_frames="5" n_release_frames="3")", {2, 2, 2, -2, -2, -2, -2}, {0, 0.25f, 0.5f, 0.5f, 0.25f, 0, 0}},
  };
  for (const Case& c : cases) {
    auto detector = scoring(c.attributes);
    Harness harness(*detector);
    const std::vector<float> outputs = harness.scores(c.scores);
    // Has to be fatal: the loop indexes the expected values by the number of outputs.
    ASSERT_EQ(outputs.size(), c.outputs.size()) << c.attributes;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      EXPECT_NEAR(outputs[k], c.outputs[k], 1e-6f) << c.attributes << " frame " << k;
    }
    manager_->clearGroups();
  }
}

TEST_F(SpeechDetector, ReleasesOverFortyFramesByDefault) {
  auto detector = scoring("");
  Harness harness(*detector);
  std::vector<float> scores(5, 2.0f);
  // Appends 45 silent frames to the 5 spoken ones: 40 for the whole release and 5 more to see it
  // stay at 0.
  scores.resize(5 + 45, -2.0f);
  const std::vector<float> outputs = harness.scores(scores);
  // Speech is at full level by the fifth frame, so the release measured below starts from exactly
  // 1.
  EXPECT_EQ(outputs[4], 1.0f);
  for (std::size_t k = 0; k < 40; ++k) {
    // The first silent frame, k = 0, still gives 1, and k = 39 is the first to reach 0.
    EXPECT_NEAR(outputs[5 + k], 1.0f - static_cast<float>(k) / 39.0f, 1e-6f) << "frame " << k;
  }
  EXPECT_EQ(outputs.back(), 0.0f);
}

// score = LSTM (8 cells, 3 inputs) -> affine 8 -> 1, against the reference
// cell equations. With no hysteresis and ramps of one frame, the output is
// the sign of the score.
TEST_F(SpeechDetector, FollowsTheNetworkScoreAndSkipsTheFirstValue) {
  std::mt19937 random(61);
  // The network takes 3 inputs while the frames have 4 values, since the first is skipped by
  // default.
  const LstmWeights lstm = randomLstm(random, 3, 8, 0.8f);
  const DenseMatrix affine = randomMatrix(random, 1, 8, 1.5f);
  const std::vector<float> bias{0.05f};
  provide({{"voice.lstm_vad.nnet", NnetWriter().begin().lstm(lstm).affine(affine, bias).end().bytes()}});
  auto detector = build(R"(<rt_lstm_vad hysteresis="0" n_attack_frames="1" n_release_frames="1"/>)");
  ASSERT_TRUE(detector->valid());
  ASSERT_EQ(detector->inputs()[0]->name(), "feat");
  // The pin is one wider than the network's input, to make room for the skipped value.
  EXPECT_EQ(detector->inputs()[0]->dimension(), 4);
  EXPECT_EQ(detector->outputs()[0]->name(), "speech_pause");
  EXPECT_EQ(detector->outputs()[0]->dimension(), 1);
  EXPECT_EQ(detector->path().extension(), "rt_lstm_vad");
  Harness harness(*detector);
  ReferenceLstm cells(lstm);
  int state = -1, changes = 0;
  for (const auto& frame : randomFrames(random, 300, 4, 2.0f)) {
    // Leaves out the first value, as the filter does, before the reference cells see the frame.
    const std::vector<float> x(frame.begin() + 1, frame.end());
    const float score = referenceAffine(affine, bias, cells.step(x))[0];
    int next = state;
    // Follows the filter's rule for zero hysteresis: the first decision counts 0 as speech, and
    // later a score of exactly 0 keeps the state.
    if (state == -1) next = score >= 0 ? 1 : 0;
    else if (score > 0) next = 1;
    else if (score < 0) next = 0;
    changes += next != state;
    state = next;
    const auto output = harness.step(frame);
    ASSERT_TRUE(output.has_value());
    // Ramps of one frame reach their target at once, so the output is exactly 0 or 1 and can be
    // compared without a tolerance.
    ASSERT_EQ(output->values.at(0), static_cast<float>(state));
  }
  // Guards against a seed whose score hardly changes sign, with which a detector stuck in one
  // state could nearly pass.
  EXPECT_GT(changes, 10);
  // The count includes the first decision, since the reference also starts from -1.
  EXPECT_EQ(harness.events.values.size(), static_cast<std::size_t>(changes));
}

TEST_F(SpeechDetector, UseFirstInputFeedsTheWholeFrame) {
  auto detector = scoring(R"(use_first_input="true")");
  // Nothing is skipped here, so the pin is as wide as the network's input, 2 instead of 3.
  EXPECT_EQ(detector->inputs()[0]->dimension(), 2);
  Harness harness(*detector);
  // The network's weights are 1 and 0, so the score is -3 and the state 0. Scoring the 5 instead
  // would give state 1.
  harness.step({-3.0f, 5.0f});  // the score is the first value
  EXPECT_EQ(dynamic_cast<filters::LSTMSpeechDetector&>(*detector).state(), 0);
  auto skipping = scoring("");
  EXPECT_EQ(skipping->inputs()[0]->dimension(), 3);
}

TEST_F(SpeechDetector, DroppedStepsEmitZeroAndKeepStateAndRamp) {
  auto detector = scoring(R"(n_attack_frames="5")");
  detector->setAllowFrameDropping(true);
  Harness harness(*detector);
  EXPECT_EQ(harness.scores({2, 2}), (std::vector<float>{0, 0.25f}));
  // A score of -5 would switch the state to 0, raise an event and start a release if it were
  // processed, so each check below would notice a dropped frame that was not ignored.
  const auto dropped = harness.step({0, -5, 0}, true);
  ASSERT_TRUE(dropped.has_value());
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, std::vector<float>{0.0f});
  EXPECT_EQ(dynamic_cast<filters::LSTMSpeechDetector&>(*detector).state(), 1);
  // The ramp goes on from 0.25 to 0.5: the zero written for the dropped frame does not count as
  // the value last output.
  EXPECT_EQ(harness.scores({2}), std::vector<float>{0.5f});
  EXPECT_EQ(harness.events.values, std::vector<int>{1});
}

TEST_F(SpeechDetector, ResetStartsUndecidedFromZero) {
  auto detector = scoring(R"(n_attack_frames="3")");
  Harness harness(*detector);
  EXPECT_EQ(harness.scores({2, 2, 2}), (std::vector<float>{0, 0.5f, 1}));
  detector->reset();
  // Back to undecided, not to silence, so the next score is again judged against 0 and not against
  // the thresholds.
  EXPECT_EQ(dynamic_cast<filters::LSTMSpeechDetector&>(*detector).state(), -1);
  // Speech again is a change again, ramping from 0.
  EXPECT_EQ(harness.scores({2, 2}), (std::vector<float>{0, 0.5f}));
  // Two events for two starts of speech; the reset itself raises none.
  EXPECT_EQ(harness.events.values, (std::vector<int>{1, 1}));
}

TEST_F(SpeechDetector, RefusesBadConfigurationsWithAReason) {
  struct Case {
    std::map<std::string, std::string> entries;
    const char* configuration;
    const char* logged;
  };
  const std::string network = scoringNetwork();
  // Reads well as a network but gives two values per frame, where the detector needs a single
  // score.
  const std::string twoOutputs = NnetWriter().begin().affine({2, 2, {1, 2, 3, 4}}, {0.5f, 0}).end().bytes();
  // Ends after the first number of the layer record, so the reader runs out of data inside a known
  // layer.
  const std::string broken = NnetWriter().begin().token("<AffineTransform>").integer(2).bytes();
  // Numeric settings are refused when negative, and the hysteresis also when it is not finite. The
  // network cases range from a resource of another kind, through unreadable data and a network
  // without layers, to one with the wrong number of outputs.
  const std::vector<Case> cases{
      {{{"v.lstm_vad.nnet", network}}, R"(<rt_lstm_vad n_attack_frames="-1"/>)", "n_attack_frames must be 0 or more"},
      {{{"v.lstm_vad.nnet", network}}, R"(<rt_lstm_vad n_release_frames="-3"/>)", "n_release_frames must be 0 or more"},
      {{{"v.lstm_vad.nnet", network}}, R"(<rt_lstm_vad hysteresis="-0.5"/>)", "hysteresis must be"},
      {{{"v.lstm_vad.nnet", network}}, R"(<rt_lstm_vad hysteresis="nan"/>)", "hysteresis must be"},
      {{{"v.lstm_vad.nnet", network}}, R"(<rt_lstm_vad hysteresis="inf"/>)", "hysteresis must be"},
      {{{"v.lstm_msynth.nnet", network}}, "<rt_lstm_vad/>", "LSTMSpeechDetector: nnet resource not found."},
      {{{"v.lstm_vad.nnet", "not a network"}}, "<rt_lstm_vad/>", "LSTMSpeechDetector: Unable to read nnet from file"},
      {{{"v.lstm_vad.nnet", NnetWriter().begin().end().bytes()}}, "<rt_lstm_vad/>", "Unable to read nnet from file"},
      {{{"v.lstm_vad.nnet", twoOutputs}}, "<rt_lstm_vad/>", "2 values per frame, not one score"},
      {{{"v.lstm_vad.nnet", broken}}, "<rt_lstm_vad/>", "Unable to read nnet from file: "},
  };
  for (const Case& c : cases) {
    provide(c.entries);
    // Capturing begins after the resources are provided, so the text searched below comes from
    // building the component.
    CapturedLog log;
    auto detector = build(c.configuration);
    const std::string logged = log.finish();
    // The manager gives nothing for a component that is not valid.
    EXPECT_EQ(detector, nullptr) << c.configuration;
    EXPECT_NE(logged.find(c.logged), std::string::npos) << c.configuration << " expected " << c.logged << " logged:\n" << logged;
    manager_->clearGroups();
  }
}

TEST_F(SpeechDetector, StepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::mt19937 random(62);
  const LstmWeights lstm = randomLstm(random, 12, 16, 0.5f);
  // The widths chain as 4 coefficients spliced to 12, then 16 cells, then one score. With the
  // skipped first value the input frames have 5 values.
  provide({{"voice.lstm_vad.nnet", NnetWriter()
                                       .begin()
                                       .splice(4, {-1, 0, 1})
                                       .lstm(lstm)
                                       .affine(randomMatrix(random, 1, 16, 2.0f), {0})
                                       .end()
                                       .bytes()}});
  auto detector = build(R"(<rt_lstm_vad hysteresis="0.1" n_attack_frames="3" n_release_frames="7"/>)");
  ASSERT_TRUE(detector->valid());
  // Without a consumer on the output, a step makes no frame: what remains
  // is the network, the decision, the ramp and the events.
  Harness harness(*detector, false);
  const auto frames = randomFrames(random, 400, 5, 3.0f);
  // All frames are queued beforehand because making one allocates, and that must not fall within
  // the counted steps.
  for (const auto& frame : frames) harness.feat->write(std::make_unique<engine::Frame>(frame));
  harness.filter.step();  // the first step settles the reader
  const long allocations = countMallocs([&] {
    // Starts at 1 because the first queued frame was used up by the step above.
    for (std::size_t k = 1; k < frames.size(); ++k) harness.filter.step();
  });
  EXPECT_EQ(allocations, 0);
  // Shows that the counted run went through state changes, so the zero covers the event and ramp
  // paths and not just a detector at rest.
  EXPECT_GT(harness.events.values.size(), 5u);
}

}  // namespace
}  // namespace pavilion::test
