// The motion synthesiser filter: construction from character resources, the
// network pass with its amplifier blend and energy scale, commands, frame
// dropping and reset.

#include "filters/lstm_motion_synthesizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <variant>

#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "support/log_capture.h"
#include "support/network_filter_fixture.h"
#include "support/nnet_fixtures.h"
#include "support/nnet_writer.h"
#include "support/reference_lstm.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

using engine::CommandValue;
using engine::FloatPin;
using engine::FramePtr;
using filters::LSTMMotionSynthesizer;
using engine::Pin;
using Frames = std::vector<std::vector<float>>;

// Feeds the filter's inputs and collects what it writes on "motion".
struct Harness {
  // Connects the pins around the filter. EXPECT is used because the fatal assertions cannot be
  // used in a constructor. The pins are ready by then, since their default initialisers run before
  // this body, and the filter must outlive the harness.
  explicit Harness(engine::Filter& filter) : filter(filter) {
    EXPECT_TRUE(pause->connect(filter.input_pin("lstm_speech_pause")));
    EXPECT_TRUE(mfcc->connect(filter.input_pin("normalized_mfcc")));
    EXPECT_TRUE(filter.output_pin("motion").lock()->connect(motion));
    // As the engine connects them.
    for (const auto& input : filter.inputs()) input->reader()->setSynchronised(true);
  }
  // One step; the motion frame written by it, if any.
  std::optional<engine::Frame> step(const std::vector<float>& cepstra, bool dropped = false) {
    // The dropped flag goes on the cepstra frame only; the pause frame is always an ordinary one.
    auto frame = std::make_unique<engine::Frame>(cepstra);
    frame->dropped = dropped;
    // Both inputs get exactly one frame per step, which keeps the two synchronised pins level with
    // each other.
    pause->write(std::make_unique<engine::Frame>(std::vector<float>{0.0f}));
    mfcc->write(std::move(frame));
    filter.step();
    // No output is a normal result, not a failure: a network that looks ahead has nothing to write
    // until the later frames have arrived.
    if (motion->reader()->queued() == 0) return std::nullopt;
    motion->reader()->advance();
    // Returns a copy, so the caller's frame stays valid when later steps move the reader on.
    return *motion->reader()->current();
  }
  // Steps without output are left out, so the result can be shorter than the input and outputs[k]
  // need not belong to inputs[k].
  Frames run(const Frames& inputs) {
    Frames outputs;
    for (const auto& input : inputs) {
      if (auto frame = step(input)) outputs.push_back(frame->values);
    }
    return outputs;
  }

  engine::Filter& filter;
  std::shared_ptr<engine::FloatPin> pause = std::make_shared<engine::FloatPin>("pause", engine::Pin::Output);
  std::shared_ptr<engine::FloatPin> mfcc = std::make_shared<engine::FloatPin>("mfcc", engine::Pin::Output);
  std::shared_ptr<engine::FloatPin> motion = std::make_shared<engine::FloatPin>("motion", engine::Pin::Input);
};

class MotionSynthesizer : public NetworkFilterTest<filters::LSTMMotionSynthesizer> {
 protected:
  MotionSynthesizer() : NetworkFilterTest("rt_lstm_msynth", "face.rt_lstm_msynth") {}
};

// Builds distinct channel names: names(3) gives target0, target1 and target2.
std::vector<std::string> names(std::size_t count) {
  std::vector<std::string> result;
  for (std::size_t k = 0; k < count; ++k) result.push_back("target" + std::to_string(k));
  return result;
}

// Main network: splice -1..1 of 4 coefficients, an LSTM of 6 cells with
// peepholes, an affine layer to 5 targets.
struct MotionNetwork {
  // All weights come from one random sequence, so the order of these draws is part of what a seed
  // means. Swapping two of them changes the network for every test that uses it.
  explicit MotionNetwork(std::uint32_t seed) : random(seed) {
    // The 12 inputs are the 3 spliced frames of 4 coefficients each.
    lstm = randomLstm(random, 12, 6, 0.5f);
    affine = randomMatrix(random, 5, 6, 1.0f);
    bias = randomVector(random, 5, 0.2f);
  }
  std::string bytes() const {
    // The widths have to chain from layer to layer: 4 coefficients become 12 after the splice, 6
    // after the LSTM and 5 after the affine layer, which matches the five target names.
    return NnetWriter().begin().splice(4, offsets).lstm(lstm).affine(affine, bias).end().targets(names(5)).bytes();
  }
  // Computes the expected motion independently of the filter. The cells are created on each call,
  // so every reference run starts from a fresh state, like a newly built synthesiser.
  Frames reference(const Frames& inputs) const {
    ReferenceLstm cells(lstm);
    Frames outputs;
    for (const auto& joined : referenceSplice(inputs, offsets)) {
      outputs.push_back(referenceAffine(affine, bias, cells.step(joined)));
    }
    return outputs;
  }

  std::mt19937 random;
  std::vector<int> offsets{-1, 0, 1};
  LstmWeights lstm;
  DenseMatrix affine;
  std::vector<float> bias;
};

TEST_F(MotionSynthesizer, FollowsTheNetworkEquationsOverHundredsOfFrames) {
  const MotionNetwork network(21);
  // The resources have to be in place before the filter is constructed, because the constructor
  // loads the network from them.
  provide({{"face.lstm_msynth.nnet", network.bytes()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  ASSERT_TRUE(synthesizer.valid());
  EXPECT_FALSE(synthesizer.amplified());
  EXPECT_EQ(synthesizer.path().extension(), "rt_lstm_msynth");
  Harness harness(synthesizer);
  std::mt19937 random(22);
  const Frames inputs = randomFrames(random, 400, 4, 2.0f);
  const Frames outputs = harness.run(inputs);
  // The splice offset +1 needs the following frame, so 400 inputs give 399 outputs.
  EXPECT_EQ(outputs.size(), inputs.size() - 1);  // one frame of delay
  expectNear(outputs, network.reference(inputs), 1e-4f);
}

TEST_F(MotionSynthesizer, HasItsPinsAndCommands) {
  provide({{"face.lstm_msynth.nnet", MotionNetwork(23).bytes()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  ASSERT_EQ(synthesizer.inputs().size(), 2u);
  EXPECT_EQ(synthesizer.inputs()[0]->name(), "lstm_speech_pause");
  EXPECT_EQ(synthesizer.inputs()[0]->dimension(), 1);
  EXPECT_EQ(synthesizer.inputs()[1]->name(), "normalized_mfcc");
  // The pin has the width of one frame before splicing, 4, and not the 12 values that reach the
  // LSTM.
  EXPECT_EQ(synthesizer.inputs()[1]->dimension(), 4);
  ASSERT_EQ(synthesizer.outputs().size(), 1u);
  EXPECT_EQ(synthesizer.outputs()[0]->name(), "motion");
  EXPECT_EQ(synthesizer.outputs()[0]->dimension(), 5);
  // The channel names are those written in the network's targets section.
  EXPECT_EQ(synthesizer.outputs()[0]->channel_names(), names(5));
  EXPECT_EQ(synthesizer.command_names(), (std::vector<std::string>{"speech_magnitude", "get_speech_magnitude"}));
}

TEST_F(MotionSynthesizer, EnergyScaleMultipliesTheFirstCoefficientOnly) {
  provide({{"face.lstm_msynth.nnet", MotionNetwork(24).bytes()}});
  auto scaled = build(R"(<rt_lstm_msynth energy_scale="0.5"/>)");
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(dynamic_cast<filters::LSTMMotionSynthesizer&>(*scaled).energyScale(), 0.5f);
  filters::LSTMMotionSynthesizer plain(context());
  std::mt19937 random(25);
  const Frames inputs = randomFrames(random, 50, 4, 2.0f);
  Frames halved = inputs;
  // Scaling the input by hand for the unscaled filter should have the same effect as the
  // attribute. Coefficients 1 to 3 are left alone, so scaling any of them in the filter would
  // break the match.
  for (auto& frame : halved) frame[0] *= 0.5f;
  // Exact comparison is possible because both filters run the same network on the same numbers.
  // Each has its own harness and state.
  EXPECT_EQ(Harness(*scaled).run(inputs), Harness(plain).run(halved));
}

// Main network: y = W x (3 -> 2); amplifier: rescale by 3 and -1, so the
// amplified motion is known exactly.
std::string blendMain() {
  // For the input (1, 1, 0.5) used below, the first channel is 1 + 2 + 0.5 = 3.5 and the second is
  // -1 + 2 = 1.
  return NnetWriter().begin().affine({2, 3, {1, 2, 0, 0, -1, 4}}, {0.5f, 0}).end().targets({"a", "b"}).bytes();
}
// Takes the main network's two outputs as its input, so 3.5 and 1 become 10.5 and -1. It carries
// no target names, which only the main network needs.
std::string blendAmplifier() { return NnetWriter().begin().rescale({3, -1}).end().bytes(); }

TEST_F(MotionSynthesizer, BlendsMainAndAmplifiedMotionBySpeechMagnitude) {
  provide({{"face.lstm_msynth.nnet", blendMain()}, {"face.lstm_amplifier.nnet", blendAmplifier()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  ASSERT_TRUE(synthesizer.amplified());
  Harness harness(synthesizer);
  const std::vector<float> input{1, 1, 0.5f};
  const std::vector<float> main{3.5f, 1.0f};
  const std::vector<float> amplified{10.5f, -1.0f};
  struct Case {
    double magnitude;
    float mainWeight, amplifiedWeight;
  };
  // Up to 1 the magnitude scales the main motion, with negatives counting as 0. From 1 to 2 the
  // main weight falls as 2 - m while the amplified weight rises as m - 1. Beyond 2 only the
  // amplified motion is left, its weight capped at 10, so 11 and 20 give the same result. At 1.5
  // the first channel is 0.5 * 3.5 + 0.5 * 10.5 = 7.
  for (const Case& c :
       {Case{1, 1, 0}, Case{0.25, 0.25f, 0}, Case{0, 0, 0}, Case{-3, 0, 0}, Case{1.5, 0.5f, 0.5f},
        Case{2, 0, 1}, Case{3, 0, 2}, Case{20, 0, 10}, Case{11, 0, 10}}) {
    engine::CommandValue magnitude = c.magnitude;
    synthesizer.command("speech_magnitude", magnitude);
    // One harness serves all cases because these networks keep no state between frames; only the
    // magnitude differs from step to step.
    const auto frame = harness.step(input);
    ASSERT_TRUE(frame.has_value());
    for (int k = 0; k < 2; ++k) {
      EXPECT_FLOAT_EQ(frame->values[k], c.mainWeight * main[k] + c.amplifiedWeight * amplified[k])
          << "magnitude " << c.magnitude << " channel " << k;
    }
  }
}

TEST_F(MotionSynthesizer, WithoutAmplifierTheMagnitudeChangesNothing) {
  provide({{"face.lstm_msynth.nnet", blendMain()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  EXPECT_FALSE(synthesizer.amplified());
  Harness harness(synthesizer);
  // With an amplifier loaded, magnitude 0 would give zero motion, so unchanged output shows that
  // the blend is skipped altogether.
  engine::CommandValue zero = 0.0;
  synthesizer.command("speech_magnitude", zero);
  EXPECT_EQ(harness.step({1, 1, 0.5f})->values, (std::vector<float>{3.5f, 1.0f}));
}

TEST_F(MotionSynthesizer, FallsBackToTheShoutifierNetwork) {
  provide({{"face.lstm_msynth.nnet", blendMain()}, {"face.lstm_shoutifier.nnet", blendAmplifier()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  ASSERT_TRUE(synthesizer.amplified());
  // At magnitude 2 the main weight is 0 and the amplified weight 1, so the output is purely that
  // of the second network and proves it was loaded.
  engine::CommandValue two = 2.0;
  synthesizer.command("speech_magnitude", two);
  EXPECT_EQ(Harness(synthesizer).step({1, 1, 0.5f})->values, (std::vector<float>{10.5f, -1.0f}));
}

TEST_F(MotionSynthesizer, AnUnusableAmplifierLeavesTheMainMotion) {
  // The cases cover both unreadable data and networks that read well but do not fit: the amplifier
  // must accept the main network's 2 channels and return 2. The explicit length 17 is needed
  // because the text starts with a zero byte, which would otherwise end the string at once.
  const std::map<std::string, std::string> unusable = {
      {"cut short", NnetWriter().begin().rescale({3, -1}).token("<Bogus>").bytes()},
      {"not binary", std::string("\0X<Nnet> </Nnet> ", 17)},
      {"other channel count", NnetWriter().begin().affine({3, 2, std::vector<float>(6, 1)}, {0, 0, 0}).end().bytes()},
      {"other input width", NnetWriter().begin().rescale({3, -1, 2}).end().bytes()},
      {"malformed layer record", NnetWriter().begin().token("<Rescale>").integer(2).integer(3).bytes()},
  };
  for (const auto& [what, bytes] : unusable) {
    // Removes the previous case's resources, so that the filter cannot pick up an amplifier left
    // over from it.
    manager_->clearGroups();
    provide({{"face.lstm_msynth.nnet", blendMain()}, {"face.lstm_amplifier.nnet", bytes}});
    CapturedLog log;
    filters::LSTMMotionSynthesizer synthesizer(context());
    EXPECT_NE(log.finish().find("Unable to load *amplified* resource from file"), std::string::npos) << what;
    ASSERT_TRUE(synthesizer.valid()) << what;
    EXPECT_FALSE(synthesizer.amplified()) << what;
    // If the amplifier were in use, magnitude 2 would remove the main motion entirely. Getting 3.5
    // and 1 back shows that it is not.
    engine::CommandValue two = 2.0;
    synthesizer.command("speech_magnitude", two);
    EXPECT_EQ(Harness(synthesizer).step({1, 1, 0.5f})->values, (std::vector<float>{3.5f, 1.0f})) << what;
  }
}

TEST_F(MotionSynthesizer, SpeechMagnitudeCommands) {
  provide({{"face.lstm_msynth.nnet", blendMain()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  // Starts as text to show that the answer replaces whatever the value held before, type included.
  engine::CommandValue reading = std::string("anything");
  synthesizer.command("get_speech_magnitude", reading);
  EXPECT_EQ(reading, engine::CommandValue(1.0));
  // Numbers that are not finite as a float, and values that are not
  // numbers, leave the magnitude as it was.
  for (const auto& [given, expected] :
       std::vector<std::pair<engine::CommandValue, double>>{{1.25, 1.25},
                                                    {std::nan(""), 1.25},
                                                    {0.0, 0.0},
                                                    {-0.75, -0.75},
                                                    {1e300, -0.75},
                                                    {-INFINITY, -0.75},
                                                    {std::string("2"), -0.75},
                                                    {engine::CommandValue(), -0.75}}) {
    // The cases build on one another: a refused value must leave what the last accepted one set,
    // so 1e300 still reads -0.75. Negative magnitudes are stored as given and count as 0 only in
    // the blend.
    engine::CommandValue value = given;
    synthesizer.command("speech_magnitude", value);
    synthesizer.command("get_speech_magnitude", reading);
    EXPECT_EQ(reading, engine::CommandValue(expected)) << given.index();
  }
  // An unknown command leaves the value untouched, so the last reading is still there.
  synthesizer.command("mood", reading);
  EXPECT_EQ(reading, engine::CommandValue(-0.75));
}

TEST_F(MotionSynthesizer, ASpliceDelaysTheFirstMotionFrameAgainAfterReset) {
  // One coefficient with five offsets gives five outputs, each showing directly which input frame
  // was used for it.
  const std::string splice2 =
      NnetWriter().begin().splice(1, {-2, -1, 0, 1, 2}).end().targets(names(5)).bytes();
  provide({{"face.lstm_msynth.nnet", splice2}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  Harness harness(synthesizer);
  // The second round passes only if reset also clears the spliced frames. Leftovers from round one
  // would make output appear too early or carry old values.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(harness.step({1}).has_value());
    EXPECT_FALSE(harness.step({2}).has_value());
    const auto third = harness.step({3});
    ASSERT_TRUE(third.has_value());
    // The output for the first frame needs offsets -2 to 2. The two before the start repeat frame
    // 1, which gives 1, 1, 1, 2, 3.
    EXPECT_EQ(third->values, (std::vector<float>{1, 1, 1, 2, 3}));
    synthesizer.reset();
  }
}

TEST_F(MotionSynthesizer, ResetReproducesTheMotion) {
  provide({{"face.lstm_msynth.nnet", MotionNetwork(26).bytes()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  Harness harness(synthesizer);
  std::mt19937 random(27);
  const Frames inputs = randomFrames(random, 60, 4, 2.0f);
  const Frames first = harness.run(inputs);
  // Without a reset the second run starts from the state the first one left. This also shows that
  // the equality after the reset is not trivial.
  EXPECT_NE(harness.run(inputs), first);
  synthesizer.reset();
  EXPECT_EQ(harness.run(inputs), first);
}

TEST_F(MotionSynthesizer, ADroppedStepWritesZerosAndKeepsTheState) {
  provide({{"face.lstm_msynth.nnet", MotionNetwork(28).bytes()}});
  filters::LSTMMotionSynthesizer reference(context());
  filters::LSTMMotionSynthesizer dropping(context());
  dropping.setAllowFrameDropping(true);
  Harness expected(reference);
  Harness actual(dropping);
  std::mt19937 random(29);
  const Frames inputs = randomFrames(random, 30, 4, 2.0f);
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    // Only the dropping filter receives input 10, and the reference never sees it. Equal frames
    // afterwards mean that the dropped input reached neither the splice nor the cells.
    if (t == 10) {
      const auto dropped = actual.step(inputs[t], true);
      ASSERT_TRUE(dropped.has_value());
      EXPECT_TRUE(dropped->dropped);
      EXPECT_EQ(dropped->values, std::vector<float>(5, 0.0f));
      continue;
    }
    const auto want = expected.step(inputs[t]);
    const auto got = actual.step(inputs[t]);
    // Both filters are silent on the first step because of the splice, so presence is compared
    // before the values.
    ASSERT_EQ(want.has_value(), got.has_value()) << t;
    if (want) {
      EXPECT_EQ(got->values, want->values) << t;
    }
  }
}

TEST_F(MotionSynthesizer, ANarrowerFrameRunsZeroPadded) {
  provide({{"face.lstm_msynth.nnet", blendMain()}});
  filters::LSTMMotionSynthesizer synthesizer(context());
  Harness harness(synthesizer);
  // The missing third value counts as 0: 1 + 2 * 2 + 0.5 = 5.5 and -2 + 4 * 0 = -2.
  EXPECT_EQ(harness.step({1, 2})->values, (std::vector<float>{5.5f, -2.0f}));
}

TEST_F(MotionSynthesizer, IsInvalidWithoutAUsableMainNetwork) {
  // An amplifier cannot stand in for the main network, and a main network without target names is
  // refused even if its layers are sound.
  const std::map<std::string, std::map<std::string, std::string>> cases = {
      {"no network", {}},
      {"amplifier only", {{"face.lstm_amplifier.nnet", blendAmplifier()}}},
      {"not binary", {{"face.lstm_msynth.nnet", std::string("\0Z<Nnet> </Nnet> ", 17)}}},
      {"unknown token", {{"face.lstm_msynth.nnet", NnetWriter().begin().token("<Bogus>").bytes()}}},
      {"no targets", {{"face.lstm_msynth.nnet", NnetWriter().begin().rescale({2}).end().bytes()}}},
      {"broken targets", {{"face.lstm_msynth.nnet", NnetWriter().begin().rescale({2}).end().raw("<Targets> a").bytes()}}},
      {"no layers", {{"face.lstm_msynth.nnet", NnetWriter().begin().end().targets({}).bytes()}}},
  };
  for (const auto& [what, entries] : cases) {
    manager_->clearGroups();
    provide(entries);
    filters::LSTMMotionSynthesizer synthesizer(context());
    EXPECT_FALSE(synthesizer.valid()) << what;
    // An invalid filter exposes no pins, so nothing can be connected to it by name.
    EXPECT_TRUE(synthesizer.inputs().empty()) << what;
    EXPECT_TRUE(synthesizer.outputs().empty()) << what;
  }
}

TEST_F(MotionSynthesizer, AMalformedLayerRecordFailsConstruction) {
  provide({{"face.lstm_msynth.nnet", NnetWriter().begin().token("<Rescale>").integer(2).integer(3).bytes()}});
  // A known layer with inconsistent sizes throws out of the constructor, unlike the unknown token
  // above, which only makes the filter invalid. The same record in an amplifier is caught and
  // logged.
  EXPECT_THROW(filters::LSTMMotionSynthesizer{context()}, std::runtime_error);
}

TEST_F(MotionSynthesizer, AnUnreadableConfigurationMakesItInvalid) {
  provide({{"face.lstm_msynth.nnet", blendMain()}});
  // The network is usable here, so the cut-off XML is the only reason for the null result.
  auto broken = build("<rt_lstm_msynth energy_scale=");
  EXPECT_EQ(broken, nullptr);
}

}  // namespace
}  // namespace pavilion::test
