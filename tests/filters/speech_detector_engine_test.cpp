// The speech detector in a whole engine: source -> MFCC -> CMVN ->
// pass-through -> detector -> pass-through, run offline with a generated
// network over hard signals (digital silence, clipped speech, a DC offset, a
// sudden level change of 40 dB). The detector's output stays a number in
// [0, 1] with one frame per feature frame, and nothing throws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "filters/lstm_speech_detector.h"
#include "engine/engine.h"
#include "support/cmvn_stats_writer.h"
#include "filters/debug_pass_thru.h"
#include "filters/mfcc_extractor.h"
#include "filters/normalizer.h"
#include "support/speech_sample.h"
#include "engine/offline_runner.h"
#include "engine/resource_manager.h"
#include "support/network_engine_config.h"
#include "support/nnet_writer.h"

namespace pavilion::test {
namespace {

using engine::ResourceManager;

// Filter 4 records the detector's speech/pause output.
const std::string kEngine = networkEngineConfig("rt_lstm_vad", "feat", "speech_pause");

// Sets up all that loading the engine needs: the filter types, a builder for the engine type, and
// a manager holding the engine, its settings, the statistics and the network as named entries. The
// manager is installed globally for the length of one test and taken out again afterwards.
class SpeechDetectorEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResourceManager::registerFilter<filters::MFCCExtractor>("rt_mfcc");
    engine::ResourceManager::registerFilter<filters::Normalizer>("rt_norm");
    engine::ResourceManager::registerFilter<filters::DebugPassThru>("rt_debugpt");
    engine::ResourceManager::registerFilter<filters::LSTMSpeechDetector>("rt_lstm_vad");
    // Loading by type "engine" ends up in this function, which builds the engine from its
    // configuration. TearDown removes it again.
    pavilion::resources::ResourceManager::registerType("engine", [](const resources::BuildContext& context) {
      return std::unique_ptr<resources::Component>(engine::constructConfigured<engine::Engine>(context));
    });
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
    // A network that reacts strongly to its input, all 13 coefficients.
    std::mt19937 random(71);
    // The sizes have to fit together: 13 coefficients go into 12 LSTM cells, and their outputs are
    // combined into a single value. The fixed seed gives the same network on every run.
    const std::string network = NnetWriter()
                                    .begin()
                                    .lstm(randomLstm(random, 13, 12, 0.8f))
                                    .affine(randomMatrix(random, 1, 12, 3.0f), {0.0f})
                                    .end()
                                    .bytes();
    // The entry names are what patterns are matched against: "*.vad.engine" in the test finds
    // "voice.vad.engine". The statistics hold 13 values each, one for each coefficient that the
    // network takes.
    offerEntries(*manager_, {{"voice.vad.engine", kEngine},
                             {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="200"/>)"},
                             {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0),
                                                                 std::vector<double>(13, 4.0), 50)},
                             {"voice.rt_lstm_vad",
                              R"(<rt_lstm_vad hysteresis="0.2" n_attack_frames="3" n_release_frames="10" use_first_input="true"/>)"},
                             {"voice.lstm_vad.nnet", network}});
  }
  void TearDown() override {
    // Clears the global manager so that a later test can't load entries from this one. The
    // fixture's own pointer keeps the object alive until the fixture is destroyed.
    pavilion::resources::ResourceManager::setInstance(nullptr);
    pavilion::resources::ResourceManager::unregisterType("engine");
  }

  std::shared_ptr<engine::ResourceManager> manager_;
};

// Joins copies of the recording and passes each sample through shape, along with its position in
// the whole result. The position runs on across the copies, so the first sample of the second copy
// gets the length of one recording.
std::vector<float> speechTimes(int repeats, const std::function<float(float, std::size_t)>& shape) {
  const auto speech = loadSpeech16k();
  std::vector<float> out;
  for (int r = 0; r < repeats; ++r) {
    for (double sample : speech) out.push_back(shape(static_cast<float>(sample), out.size()));
  }
  return out;
}

TEST_F(SpeechDetectorEngine, HardSignalsGiveNumbersInRange) {
  // The length of one copy, so in a signal of two copies n < half picks the first. A factor of
  // 0.01 there is a 40 dB step, since 20 * log10(0.01) is -40.
  const std::size_t half = loadSpeech16k().size();
  struct Case {
    const char* name;
    std::vector<float> samples;
  };
  // The gain of 30 clips each sample beyond about 0.033 in size. The offset case scales by 0.5
  // first, so input from -1 to 1 lands between -0.1 and 0.9 and the offset is tested without
  // clipping.
  const std::vector<Case> cases{
      {"digital silence", std::vector<float>(3 * 16000, 0.0f)},
      {"clipped speech", speechTimes(1, [](float s, std::size_t) { return std::clamp(30.0f * s, -1.0f, 1.0f); })},
      {"DC offset", speechTimes(1, [](float s, std::size_t) { return 0.4f + 0.5f * s; })},
      {"constant full scale", std::vector<float>(2 * 16000, 1.0f)},
      {"40 dB louder", speechTimes(2, [half](float s, std::size_t n) { return n < half ? 0.01f * s : s; })},
      {"40 dB quieter", speechTimes(2, [half](float s, std::size_t n) { return n < half ? s : 0.01f * s; })},
  };
  for (const Case& c : cases) {
    auto engine = manager_->load<engine::Engine>("*.vad.engine");
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->valid());
    std::vector<engine::OfflineRecording> recordings;
    // The assignment sits inside the macro so that an exception from the run is reported with the
    // case's name and the recordings are still there for the checks below.
    ASSERT_NO_THROW(recordings = engine::runOffline(*engine, c.samples, 16000)) << c.name;
    // One recording for each pass-through, in filter order: the normalised features first, then
    // the detector's output.
    ASSERT_EQ(recordings.size(), 2u);
    const data::RegularTimeSeries& features = *recordings[0].series;
    const data::RegularTimeSeries& output = *recordings[1].series;
    // Makes sure there are enough frames to judge, since the loop below would pass on an empty
    // output.
    ASSERT_GT(features.length(), 50) << c.name;
    ASSERT_EQ(output.length(), features.length()) << c.name;
    ASSERT_EQ(output.channelCount(), 1u);
    for (std::int32_t n = 0; n < output.length(); ++n) {
      const double value = output.value(0, n);
      ASSERT_TRUE(std::isfinite(value) && value >= 0.0 && value <= 1.0) << c.name << " frame " << n << ": " << value;
    }
  }
}

}  // namespace
}  // namespace pavilion::test
