// A whole recording through source → pass-through with the offline runner.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "support/engine_fixture.h"
#include "filters/debug_pass_thru.h"
#include "filters/muxer.h"
#include "filters/splitter.h"
#include "engine/offline_runner.h"

namespace pavilion::test {
namespace {

using engine::Engine;

// The generator starts from the same seed on each call, so a given count gives the same samples
// every time and a failure can be repeated. A shorter count gives the start of a longer one.
std::vector<float> noise(std::size_t count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> samples(count);
  for (auto& sample : samples) sample = value(random);
  return samples;
}

class OfflinePassThru : public ::testing::Test {
 protected:
  OfflinePassThru() {
    types_.add<filters::DebugPassThru>("rt_debugpt");
  }

  // In a connection the number 0 is the engine's source and the filters count from 1, so
  // "0,pin,2,input" feeds the pass-through, the second filter. The recordings count filters from
  // 0, so the same filter shows up there as index 1. A null engine is turned into an exception
  // because ASSERT macros can't be used in a function that returns a value.
  std::unique_ptr<engine::Engine> engine(const std::string& sourcePin) {
    auto built = buildEngine(EngineConfig{{"rt_test_pair", "rt_debugpt"}, {"0," + sourcePin + ",2,input"}});
    if (!built) throw std::runtime_error("engine not built");
    return built;
  }

  TestTypes types_;
};

// The frames field counts 10 ms frames, not samples: 37 frames at 16000 Hz are 37 * 160 = 5920
// samples.
struct RateCase {
  int rate;
  std::string pin;
  std::size_t frames;
};

class OfflineRates : public OfflinePassThru, public ::testing::WithParamInterface<RateCase> {};

TEST_P(OfflineRates, EveryFrameComesOutOnceAndUnchanged) {
  const auto& param = GetParam();
  // A frame holds 10 ms and each of its samples becomes one channel: 160 channels at 16000 Hz, 480
  // at 48000 Hz and 80 at 8000 Hz.
  const std::size_t width = static_cast<std::size_t>(param.rate / 100);
  const std::vector<float> samples = noise(param.frames * width);
  auto built = engine(param.pin);
  const auto recordings = engine::runOffline(*built, samples, param.rate);
  ASSERT_EQ(recordings.size(), 1u);
  EXPECT_EQ(recordings[0].filterIndex, 1u);  // second in the filter list
  const data::RegularTimeSeries& series = *recordings[0].series;
  ASSERT_EQ(series.length(), static_cast<std::int32_t>(param.frames));
  ASSERT_EQ(series.channelCount(), width);
  // Frame f starts at sample f * width, so at 16000 Hz channel 5 of frame 2 is sample 325. The
  // comparison is exact because a pass-through has no reason to round.
  for (std::size_t f = 0; f < param.frames; ++f)
    for (std::size_t c = 0; c < width; ++c)
      ASSERT_EQ(static_cast<float>(series.value(c, static_cast<std::int32_t>(f))), samples[f * width + c]);
  EXPECT_FALSE(built->running());
}

// 48000 Hz: the source stores 10 frames at a time, so the runner must wait
// for the graph again and again without losing any frame.
INSTANTIATE_TEST_SUITE_P(Rates, OfflineRates,
                         ::testing::Values(RateCase{16000, "resampled_audio", 37}, RateCase{48000, "original_audio", 120},
                                           RateCase{8000, "original_audio", 50}));

TEST_F(OfflinePassThru, APartialLastFrameIsPaddedWithZeros) {
  auto built = engine("resampled_audio");
  // 165 samples fill one frame and five channels of a second. Sample 164 is therefore channel 4 of
  // frame 1, and channel 5 is the first padded one.
  std::vector<float> samples = noise(160 + 5);
  const auto recordings = engine::runOffline(*built, samples, 16000);
  const data::RegularTimeSeries& series = *recordings.at(0).series;
  ASSERT_EQ(series.length(), 2);
  EXPECT_EQ(static_cast<float>(series.value(4, 1)), samples[164]);
  EXPECT_EQ(series.value(5, 1), 0.0);
}

TEST_F(OfflinePassThru, RunsTwiceOnTheSameEngine) {
  auto built = engine("resampled_audio");
  EXPECT_EQ(engine::runOffline(*built, noise(320), 16000).at(0).series->length(), 2);
  // Three frames, not five: the second recording holds nothing from the first run.
  EXPECT_EQ(engine::runOffline(*built, noise(480), 16000).at(0).series->length(), 3);
}

TEST_F(OfflinePassThru, RefusesWhatItCannotRun) {
  auto built = engine("resampled_audio");
  // 441 samples are exactly 10 ms at 44100 Hz, so it is the rate that is refused and not an odd
  // length.
  EXPECT_THROW(engine::runOffline(*built, noise(441), 44100), std::invalid_argument);
  auto empty = resources::ResourceManager::instance()->load<engine::Engine>("*.engine");  // no source
  ASSERT_TRUE(empty);
  EXPECT_THROW(engine::runOffline(*empty, noise(160), 16000), std::invalid_argument);
}

TEST_F(OfflinePassThru, AFailingFilterEndsTheRunWithItsMessage) {
  auto built = buildEngine(EngineConfig{{"rt_test_throw"}, {"0,resampled_audio,1,in"}});
  ASSERT_TRUE(built);
  try {
    engine::runOffline(*built, noise(1600), 16000);
    // Reached only when the run returns normally. The try block stands in for EXPECT_THROW because
    // the message is checked too.
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "a filter failed: thrower failed");
  }
}

TEST_F(OfflinePassThru, SplitAndMuxedAgainThroughNumberedPins) {
  types_.add<filters::Splitter>("rt_split");
  types_.add<filters::Muxer>("rt_mux");
  // Here 1 is the splitter, 2 the muxer and 3 the pass-through. The connections name pin 1 before
  // pin 0 on both filters, so the numbered pins don't arrive in ascending order.
  const EngineConfig config{{"rt_split", "rt_mux", "rt_debugpt"},
                            {"0,resampled_audio,1,input", "1,output_1,2,input_1", "1,output_0,2,input_0",
                             "2,output,3,input"}};
  auto built = buildEngine(config);
  ASSERT_TRUE(built);
  const std::vector<float> samples = noise(3 * 160);
  const auto recordings = engine::runOffline(*built, samples, 16000);
  const data::RegularTimeSeries& series = *recordings.at(0).series;
  EXPECT_EQ(recordings[0].filterIndex, 2u);
  ASSERT_EQ(series.channelCount(), 320u);  // unnamed channels never merge
  ASSERT_EQ(series.length(), 3);
  for (std::int32_t f = 0; f < 3; ++f)
    for (std::size_t c = 0; c < 160; ++c) {
      // Both splitter outputs carry the whole input, so channels 0 to 159 and 160 to 319 must each
      // repeat the same 160 samples.
      ASSERT_EQ(static_cast<float>(series.value(c, f)), samples[f * 160 + c]);
      ASSERT_EQ(static_cast<float>(series.value(c + 160, f)), samples[f * 160 + c]);
    }
}

TEST_F(OfflinePassThru, NumberedPinNamesWithoutANumberEndConstruction) {
  types_.add<filters::Splitter>("rt_split");
  // The pin name has the right prefix but no number after it. The exception has to leave
  // buildEngine itself; a null result would fail the test.
  EXPECT_THROW(buildEngine(EngineConfig{{"rt_split", "rt_debugpt"}, {"1,output_x,2,input"}}), std::invalid_argument);
}

TEST(RecordingCsv, NamesUnnamedChannelsAndKeepsFullPrecision) {
  data::RegularTimeSeries series({"jaw", ""}, 100.0);
  // One third has no short decimal form: written with six digits it would read back as a different
  // float, so the exact comparison below proves that enough digits are written.
  const float third = 1.0f / 3.0f;
  series.appendFrame({third, -2.5});
  std::ostringstream out;
  engine::writeRecordingCsv(series, out);
  std::istringstream in(out.str());
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  EXPECT_EQ(header, "jaw,c1");
  EXPECT_EQ(std::stof(row.substr(0, row.find(','))), third);
  EXPECT_EQ(row.substr(row.find(',') + 1), "-2.5");
}

}  // namespace
}  // namespace pavilion::test
