// Speech through a whole engine: source -> MFCC -> CMVN -> pass-through ->
// motion synthesiser -> pass-through, run offline with a generated network.
// The recorded motion must be what the network equations give for the
// recorded normalised frames.

#include <gtest/gtest.h>

#include <random>

#include "filters/lstm_motion_synthesizer.h"
#include "support/network_engine_config.h"
#include "support/reference_lstm.h"
#include "engine/engine.h"
#include "support/cmvn_stats_writer.h"
#include "filters/debug_pass_thru.h"
#include "filters/mfcc_extractor.h"
#include "filters/normalizer.h"
#include "support/speech_sample.h"
#include "engine/offline_runner.h"
#include "engine/resource_manager.h"
#include "support/nnet_writer.h"

namespace pavilion::test {
namespace {

using filters::DebugPassThru;
using engine::Engine;
using filters::LSTMMotionSynthesizer;
using filters::MFCCExtractor;
using filters::Normalizer;
using engine::ResourceManager;

const std::string kEngine = test::kMotionEngineConfig;

constexpr int kTargets = 6;
// Five offsets of 13 coefficients each make the 65 inputs the LSTM is built with. Changing this
// list or the frame size means changing that 65 too.
const std::vector<int> kSplice{-2, -1, 0, 1, 2};

// Builds a complete engine from entries handed to the resource manager and keeps the generated
// weights, so the test can work out the expected motion itself.
class MotionEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResourceManager::registerFilter<filters::MFCCExtractor>("rt_mfcc");
    engine::ResourceManager::registerFilter<filters::Normalizer>("rt_norm");
    engine::ResourceManager::registerFilter<filters::DebugPassThru>("rt_debugpt");
    engine::ResourceManager::registerFilter<filters::LSTMMotionSynthesizer>("rt_lstm_msynth");
    // This registration is global, unlike the entries, which belong to one manager; TearDown
    // removes it.
    pavilion::resources::ResourceManager::registerType("engine", [](const resources::BuildContext& context) {
      return std::unique_ptr<resources::Component>(engine::constructConfigured<engine::Engine>(context));
    });
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);

    // The fixed seed repeats the same weights in each run. The draws share one generator, so
    // reordering them changes the network.
    std::mt19937 random(51);
    lstm_ = randomLstm(random, 65, 16, 0.3f);
    affine_ = randomMatrix(random, kTargets, 16, 1.0f);
    bias_ = randomVector(random, kTargets, 0.1f);
    std::vector<std::string> targets;
    for (int k = 0; k < kTargets; ++k) targets.push_back("muscle" + std::to_string(k));
    // The layers must fit end to end: 13 values spliced to 65, 16 LSTM outputs, then 6 targets
    // from the 6 by 16 affine matrix. The target names follow the same order as the matrix rows.
    const std::string network =
        NnetWriter().begin().splice(13, kSplice).lstm(lstm_).affine(affine_, bias_).end().targets(targets).bytes();
    // The configuration files share the stem "voice". The energy_scale of 0.5 given here is
    // repeated by hand in the test and must be changed in both places.
    offerEntries(*manager_, {{"voice.m.engine", kEngine},
                             {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="100"/>)"},
                             {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0),
                                                                 std::vector<double>(13, 4.0), 50)},
                             {"voice.rt_lstm_msynth", R"(<rt_lstm_msynth energy_scale="0.5"/>)"},
                             {"voice.lstm_msynth.nnet", network}});
  }
  void TearDown() override {
    pavilion::resources::ResourceManager::setInstance(nullptr);
    pavilion::resources::ResourceManager::unregisterType("engine");
  }

  std::shared_ptr<engine::ResourceManager> manager_;
  LstmWeights lstm_;
  DenseMatrix affine_;
  std::vector<float> bias_;
};

TEST_F(MotionEngine, TurnsSpeechIntoMotionFrames) {
  // The pattern matches the entry "voice.m.engine" offered in SetUp.
  auto engine = manager_->load<engine::Engine>("*.m.engine");
  ASSERT_NE(engine, nullptr);
  const auto speech = loadSpeech16k();
  const auto recordings = engine::runOffline(*engine, std::vector<float>(speech.begin(), speech.end()), 16000);
  // Recording 0 holds the normalised frames entering the synthesiser, recording 1 the motion
  // leaving it.
  ASSERT_EQ(recordings.size(), 2u);
  const data::RegularTimeSeries& normalised = *recordings[0].series;
  const data::RegularTimeSeries& motion = *recordings[1].series;
  ASSERT_EQ(normalised.channelCount(), 13u);
  ASSERT_EQ(motion.channelCount(), static_cast<std::size_t>(kTargets));
  // Makes sure that the comparison below runs over a real stretch of speech and cannot pass on an
  // almost empty recording.
  ASSERT_GT(normalised.length(), 100);
  // The splice holds back two frames.
  ASSERT_EQ(motion.length(), normalised.length() - 2);

  // The frames were recorded ahead of the synthesiser, so its scaling of coefficient 0 has to be
  // applied here before the reference sees them.
  std::vector<std::vector<float>> inputs;
  for (std::int32_t n = 0; n < normalised.length(); ++n) {
    std::vector<float> frame(13);
    for (int j = 0; j < 13; ++j) frame[j] = static_cast<float>(normalised.value(j, n));
    frame[0] *= 0.5f;  // energy_scale
    inputs.push_back(frame);
  }
  // Carries the recurrent state from call to call, so the loop must step it once per frame, in
  // order, starting at frame 0.
  ReferenceLstm cells(lstm_);
  const auto joined = referenceSplice(inputs, kSplice);
  for (std::int32_t n = 0; n < motion.length(); ++n) {
    const auto expected = referenceAffine(affine_, bias_, cells.step(joined[static_cast<std::size_t>(n)]));
    for (int k = 0; k < kTargets; ++k) {
      // Stops at the first mismatch, because an error in the recurrent state would spread into the
      // frames after it.
      ASSERT_NEAR(motion.value(k, n), expected[k], 1e-4) << "frame " << n << " target " << k;
    }
  }
}

}  // namespace
}  // namespace pavilion::test
