// Speech through an engine: source -> splitter -> energy and pitch ->
// expression generator -> pass-through, run offline. The mood chooses which
// channels move, a seeded character repeats exactly, and ten minutes of
// synthetic speech keep every channel finite and within its muscle's limits.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "filters/expression_character.h"
#include "engine/engine.h"
#include "support/speech_sample.h"
#include "engine/offline_runner.h"

namespace pavilion::test {
namespace {

// Runs whole recordings through a filter graph and checks the generator's three motion channels.
// Each test prepares samples and hands them to the fixture's run, which builds a fresh character
// and engine, sets a mood if one is given, and returns the recorded series. Connections number the
// listed filters from 1, because 0 stands for the audio source, so inserting a filter shifts every
// number after it. Energy and pitch are fed from separate splitter outputs and meet again at
// filter 4, the generator.
constexpr const char* kEngine = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_energy"/>
    <filter type="rt_pitch"/>
    <filter type="rt_exp_gen" config="gen"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>1,output_1,3,audio</connection>
    <connection>2,energy,4,energy</connection>
    <connection>3,pitch,4,pitch</connection>
    <connection>4,motion,5,input</connection>
  </connections>
</engine>)";

// Stored by run as gen.rt_exp_gen, which is what config="gen" in the graph refers to; the two
// names must change together.
constexpr const char* kConfiguration =
    R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="20" max_plateau_frames="80"/>)";

// Voiced syllables on a gliding pitch, phrases of four seconds with pauses.
std::vector<float> syntheticSpeech(double seconds, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 0.003f);
  const auto count = static_cast<std::size_t>(seconds * 16000);
  std::vector<float> samples(count);
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    const double f0 = 140.0 + 40.0 * std::sin(2 * std::numbers::pi * 0.3 * t) + 20.0 * std::sin(2 * std::numbers::pi * 1.7 * t);
    // Summing the phase keeps the wave continuous while f0 moves between 80 and 200 Hz. Computing
    // sin(2*pi*f0*t) directly would bend the pitch more and more as t grows.
    phase += 2 * std::numbers::pi * f0 / 16000.0;
    const bool pause = std::fmod(t, 4.0) > 3.4;
    // The absolute sine touches zero every 0.2 s, which gives five syllables a second. In a pause
    // only the noise is left.
    const double envelope = pause ? 0.0 : std::sqrt(std::abs(std::sin(2 * std::numbers::pi * 2.5 * t)));
    double voiced = 0.0;
    // The weights 1/k add up to at most 2.72, so after the factor 0.2 the voice stays below 0.55,
    // well inside full scale.
    for (int k = 1; k <= 8; ++k) voiced += std::sin(k * phase) / k;
    samples[i] = static_cast<float>(0.2 * envelope * voiced) + noise(random);
  }
  return samples;
}

class ExpressionEngine : public ::testing::Test {
 protected:
  // The generator's recording (brow, frown, smile) for these samples.
  std::unique_ptr<data::RegularTimeSeries> run(const std::vector<float>& samples, const char* mood,
                                         std::map<std::string, std::string> extra = {}) {
    extra["voice.m.engine"] = kEngine;
    extra["gen.rt_exp_gen"] = kConfiguration;
    ExpressionCharacter character(extra);
    auto engine = character.manager().load<engine::Engine>("*.m.engine");
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and null is returned for the caller to check.
    EXPECT_NE(engine, nullptr);
    if (engine == nullptr) return nullptr;
    // Sent before any audio runs, because a mood that arrives during an expression waits until
    // that expression has ended.
    if (mood != nullptr) {
      engine::CommandValue text = std::string(mood);
      EXPECT_TRUE(engine->send_command("mood", text));
    }
    auto recordings = engine::runOffline(*engine, samples, 16000);
    EXPECT_EQ(recordings.size(), 1u);
    return recordings.empty() ? nullptr : std::move(recordings[0].series);
  }
};

// The absolute value lets a bidirectional muscle count in both directions. A NaN never compares as
// larger and is passed over, so finiteness needs its own check.
double peak(const data::RegularTimeSeries& series, std::size_t channel) {
  double most = 0.0;
  for (std::int32_t n = 0; n < series.length(); ++n) most = std::max(most, std::abs(series.value(channel, n)));
  return most;
}

TEST_F(ExpressionEngine, TheMoodChoosesTheChannelsThatMove) {
  const auto speech = loadSpeech16k();
  std::vector<float> samples;
  while (samples.size() < 16000 * 12) samples.insert(samples.end(), speech.begin(), speech.end());
  const auto sad = run(samples, "sad");
  ASSERT_NE(sad, nullptr);
  ASSERT_EQ(sad->channelCount(), 3u);
  EXPECT_GT(sad->length(), 1000);
  // Channels in rig order: brow, frown, smile.
  EXPECT_GT(peak(*sad, 1), 0.2);
  // Compared with exactly zero: a muscle the mood does not use must not move at all.
  EXPECT_EQ(peak(*sad, 2), 0.0);
  const auto happy = run(samples, "happy");
  EXPECT_EQ(peak(*happy, 1), 0.0);
  EXPECT_GT(peak(*happy, 2), 0.2);
}

TEST_F(ExpressionEngine, SeededCharacterRepeatsExactly) {
  const auto samples = syntheticSpeech(30.0, 3);
  const auto first = run(samples, nullptr, {{"random_seed.uint", "42"}});
  const auto second = run(samples, nullptr, {{"random_seed.uint", "42"}});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->length(), second->length());
  for (std::int32_t n = 0; n < first->length(); ++n) {
    // Exact equality, with no tolerance: both runs start from a newly built character, so the seed
    // has to fix every random choice.
    for (std::size_t j = 0; j < 3; ++j) ASSERT_EQ(first->value(j, n), second->value(j, n)) << n;
  }
}

TEST_F(ExpressionEngine, TenMinutesOfSpeechStayWithinLimits) {
  const auto samples = syntheticSpeech(600.0, 4);
  const auto motion = run(samples, "happy");
  ASSERT_NE(motion, nullptr);
  // At 100 frames a second, 600 s give 60000 frames; up to one second may be missing.
  EXPECT_GE(motion->length(), 59900);
  // Only the brow is bidirectional and may go down to -1.
  const double low[] = {-1.0, 0.0, 0.0};
  for (std::int32_t n = 0; n < motion->length(); ++n) {
    for (std::size_t j = 0; j < 3; ++j) {
      const double v = motion->value(j, n);
      ASSERT_TRUE(std::isfinite(v)) << n;
      ASSERT_GE(v, low[j]) << n;
      ASSERT_LE(v, 1.0) << n;
    }
  }
  // A face that never moved would pass all the limits above, so some smile is required too.
  EXPECT_GT(peak(*motion, 2), 0.2);
}

}  // namespace
}  // namespace pavilion::test
