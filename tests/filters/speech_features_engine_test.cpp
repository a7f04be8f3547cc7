// A speech recording through a whole engine: source -> MFCC -> pass-through
// -> CMVN -> pass-through, run offline. The recorded features must match the
// reference MFCC of the recording and a CMVN computed here from the
// recorded MFCC frames.
#include "support/speech_features_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/reference_mfcc.h"
#include "support/speech_sample.h"
#include "engine/offline_runner.h"

namespace pavilion::filters {
namespace {

constexpr int kMinWindow = 20;
constexpr int kMaxWindow = 100;

// The CMVN of frame n (0-based) from the frames up to it, straight from the
// definition: the prior's weight falls by 1/min_window per frame; then the
// mean of every frame so far; from max_window frames on, of the last
// max_window.
std::vector<double> referenceCmvn(const std::vector<std::vector<double>>& frames, std::size_t n) {
  const std::size_t seen = n + 1;
  std::vector<double> out(13);
  for (int j = 0; j < 13; ++j) {
    const double priorMean = test::speechPriorMean(j);
    const double priorMeansq = priorMean * priorMean + test::kSpeechPriorVariance;
    double mean = 0, meansq = 0;
    if (seen <= kMinWindow) {
      const double priorWeight = 1.0 - double(seen) / kMinWindow;
      mean = priorWeight * priorMean;
      meansq = priorWeight * priorMeansq;
      for (std::size_t k = 0; k < seen; ++k) {
        mean += frames[k][j] / kMinWindow;
        meansq += frames[k][j] * frames[k][j] / kMinWindow;
      }
    } else {
      const std::size_t count = std::min<std::size_t>(seen, kMaxWindow);
      for (std::size_t k = seen - count; k < seen; ++k) {
        mean += frames[k][j] / count;
        meansq += frames[k][j] * frames[k][j] / count;
      }
    }
    out[j] = (frames[n][j] - mean) / std::sqrt(std::max(meansq - mean * mean, 0.0) + 1e-16);
  }
  return out;
}

TEST(SpeechFeaturesEngine, TurnsSpeechIntoNormalisedMfccFrames) {
  test::SpeechFeaturesResources resources(kMinWindow, kMaxWindow);
  auto engine = resources.buildEngine();
  ASSERT_NE(engine, nullptr);
  const auto speech = test::loadSpeech16k();
  const std::vector<float> samples(speech.begin(), speech.end());

  const auto recordings = engine::runOffline(*engine, samples, 16000);
  ASSERT_EQ(recordings.size(), 2u);
  const data::RegularTimeSeries& mfcc = *recordings[0].series;
  const data::RegularTimeSeries& normalised = *recordings[1].series;
  ASSERT_EQ(mfcc.channelCount(), 13u);
  ASSERT_EQ(normalised.channelCount(), 13u);

  // One frame per 10 ms step from the third step on (the last step padded).
  const std::size_t steps = (samples.size() + 159) / 160;
  ASSERT_EQ(mfcc.length(), static_cast<std::int32_t>(steps - 2));
  ASSERT_EQ(normalised.length(), mfcc.length());

  std::vector<float> padded = samples;
  padded.resize(steps * 160, 0.0f);
  std::vector<std::vector<double>> frames;
  for (std::int32_t n = 0; n < mfcc.length(); ++n) {
    std::vector<double> frame(13);
    for (int j = 0; j < 13; ++j) frame[j] = mfcc.value(j, n);
    frames.push_back(frame);

    const auto start = padded.begin() + 160 * n;
    const auto expected = test::referenceMfcc({start, start + 400});
    for (int j = 0; j < 13; ++j)
      ASSERT_NEAR(frame[j], expected[j], 1e-3 * std::max(1.0, std::abs(expected[j])))
          << "frame " << n << " coefficient " << j;
  }
  for (std::int32_t n = 0; n < normalised.length(); ++n) {
    const auto expected = referenceCmvn(frames, static_cast<std::size_t>(n));
    for (int j = 0; j < 13; ++j)
      ASSERT_NEAR(normalised.value(j, n), expected[j], 1e-4 * std::max(1.0, std::abs(expected[j])))
          << "frame " << n << " coefficient " << j;
  }
}

}  // namespace
}  // namespace pavilion::filters
