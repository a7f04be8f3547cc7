// The audio source: storing host audio, converting and resampling it into
// 10 ms frames, user data, and its failure records.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>

#include "logging/log.h"
#include "engine/resampler.h"
#include "engine/source.h"
#include "engine/stream_settings.h"
#include "support/temp_folder.h"

namespace pavilion::engine {
namespace {

using Names = std::vector<std::string>;

struct CountingHost : FilterHost {
  void wake() override { ++wakes; }
  void deliver_event(const Filter&, const std::string&, const std::string&) override {}
  std::atomic<int> wakes = 0;
};

class SourceTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", logs.path().c_str(), 1);
    settings = StreamSettings{};
  }
  void TearDown() override {
    settings = StreamSettings{};
    logging::applyLogOptions(logging::LogOptions());
  }

  // Builds the source for the current settings with all three outputs
  // connected.
  void build() {
    source = std::make_unique<Source>(settings);
    source->set_engine(&host);
    resampled = std::make_shared<FloatPin>("r", Pin::Input, 160, Names{});
    original = std::make_shared<FloatPin>("o", Pin::Input);
    user = std::make_shared<BytePin>("u", Pin::Input);
    ASSERT_TRUE(source->output_pin("resampled_audio").lock()->connect(resampled));
    ASSERT_TRUE(source->output_pin("original_audio").lock()->connect(original));
    ASSERT_TRUE(source->output_pin("user_data").lock()->connect(user));
  }

  // Runs steps while the source is ready; returns the number of steps.
  int run() {
    int steps = 0;
    while (source->is_ready()) {
      source->step();
      ++steps;
    }
    return steps;
  }

  static std::vector<std::vector<float>> drain(Pin& pin) {
    std::vector<std::vector<float>> frames;
    while (pin.reader()->queued() > 0) {
      FramePtr frame;
      pin.reader()->advance();
      pin.reader()->take(frame);
      frames.push_back(frame->values);
    }
    return frames;
  }

  // Records at every severity go to standard error while `body` runs; the
  // text is returned.
  template <typename Body>
  std::string logged(Body body) {
    logging::applyLogOptions(logging::LogOptions(true, false, logging::LogSeverityLevel::Debug, true, logging::LogSeverityLevel::Debug, false,
                               logging::LogSeverityLevel::Debug));
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
  }

  test::TempFolder logs;
  // What the source is built and reconfigured with.
  StreamSettings settings;
  CountingHost host;
  std::unique_ptr<Source> source;
  std::shared_ptr<Pin> resampled, original, user;
};

TEST_F(SourceTest, PinsFollowTheSettings) {
  settings.input_sample_rate = 48000;
  settings.user_data_sample_size = 6;
  build();
  EXPECT_EQ(source->path().extension(), "source");
  EXPECT_TRUE(source->inputs().empty());
  ASSERT_EQ(source->outputs().size(), 3u);
  EXPECT_EQ(source->outputs()[0]->name(), "resampled_audio");
  EXPECT_EQ(source->outputs()[0]->dimension(), 160);
  EXPECT_EQ(source->outputs()[1]->dimension(), 480);
  EXPECT_EQ(source->outputs()[2]->dimension(), 6);
  EXPECT_NE(dynamic_cast<BytePin*>(source->outputs()[2].get()), nullptr);
  // 0.3 s of 48 kHz float samples.
  EXPECT_EQ(source->input_capacity_bytes(), 14400u * 4);
}

TEST_F(SourceTest, SixteenKilohertzPassesSamplesThroughConverted) {
  settings.input_sample_type = kSampleTypeSigned16;
  build();
  std::vector<std::int16_t> samples(320);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 97 - 16000);
  source->push_input(samples.data(), 320, nullptr);
  EXPECT_EQ(host.wakes, 1);
  EXPECT_EQ(run(), 2);
  const auto frames = drain(*resampled);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(drain(*original), frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(frames[i / 160][i % 160], samples[i] * 0x1p-15f) << i;
  }
  EXPECT_EQ(host.wakes, 3);  // once by the push, once after each step
}

TEST_F(SourceTest, EverySampleTypeReachesTheOriginalAudio) {
  const std::vector<std::pair<int, std::vector<std::uint8_t>>> inputs = {
      {kSampleTypeUnsigned8, {255}},
      {kSampleTypeSigned16, {0x00, 0x40}},
      {kSampleTypeSigned32, {0, 0, 0, 0x40}},
      {kSampleTypeFloat, {0, 0, 0x80, 0x3f}},
      {kSampleTypeDouble, {0, 0, 0, 0, 0, 0, 0xe0, 0x3f}}};
  const std::vector<float> expected = {1.0f, 0.5f, 0.5f, 1.0f, 0.5f};
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    settings.input_sample_type = inputs[n].first;
    build();
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 160; ++i) bytes.insert(bytes.end(), inputs[n].second.begin(), inputs[n].second.end());
    source->push_input(bytes.data(), 160, nullptr);
    EXPECT_EQ(run(), 1);
    const auto frames = drain(*original);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], std::vector<float>(160, expected[n])) << "type " << inputs[n].first;
  }
}

TEST_F(SourceTest, FortyEightKilohertzGivesOneResampledFramePerInputFrame) {
  settings.input_sample_rate = 48000;
  build();
  std::vector<float> samples(480 * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 7) * 0.1f;
  source->push_input(samples.data(), 480, nullptr);
  EXPECT_EQ(run(), 1);
  auto frames = drain(*resampled);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(drain(*original).at(0).size(), 480u);
  // Output m weighs inputs 3m - 4 to 3m with the five taps; inputs before
  // the first count as silence, so the first output sees only input 0.
  const Resampler reference(48000, 16000, 8000, 1);
  const auto& taps = reference.taps(0);
  auto expected = [&](int m) {
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
      if (3 * m - 4 + k >= 0) sum += taps[static_cast<std::size_t>(k)] * samples[static_cast<std::size_t>(3 * m - 4 + k)];
    }
    return static_cast<float>(sum);
  };
  for (int m : {0, 1, 2, 77, 159}) EXPECT_FLOAT_EQ(frames[0][static_cast<std::size_t>(m)], expected(m)) << m;
  source->push_input(samples.data() + 480, 960, nullptr);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(drain(*resampled).size(), 2u);
}

TEST_F(SourceTest, ASineComesOutAtSixteenKilohertzWithoutGapsOrRepeats) {
  constexpr double kFrequency = 440.0;
  for (int rate : kSupportedSampleRates) {
    settings.input_sample_rate = rate;
    build();
    const int frames = 50;
    std::vector<float> samples(static_cast<std::size_t>(rate / 100 * frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kFrequency * i / rate));
    // Delivered in uneven pieces, as a host may.
    for (std::size_t at = 0; at < samples.size();) {
      const std::size_t piece = std::min<std::size_t>(samples.size() - at, 333);
      source->push_input(samples.data() + at, static_cast<unsigned>(piece), nullptr);
      run();
      at += piece;
    }
    std::vector<float> out;
    for (const auto& frame : drain(*resampled)) out.insert(out.end(), frame.begin(), frame.end());
    ASSERT_EQ(out.size(), 160u * frames) << rate;
    // Upward zero crossings, located by linear interpolation, must come one
    // period (16000 / 440 samples) apart everywhere: a lost or repeated
    // block of 160 samples would shift the phase by 0.4 period.
    std::vector<double> crossings;
    for (std::size_t i = 20; i + 1 < out.size(); ++i) {
      if (out[i] < 0 && out[i + 1] >= 0) crossings.push_back(i + out[i] / (out[i] - out[i + 1]));
    }
    ASSERT_GT(crossings.size(), 100u) << rate;
    const double period = 16000 / kFrequency;
    for (std::size_t k = 1; k < crossings.size(); ++k) {
      ASSERT_NEAR(crossings[k] - crossings[k - 1], period, 1.0) << rate << " crossing " << k;
    }
    const double measured = (crossings.size() - 1) * 16000.0 / (crossings.back() - crossings.front());
    EXPECT_NEAR(measured, kFrequency, 0.5) << rate;
  }
}

TEST_F(SourceTest, HostThreadPushesWhileTheWorkerSteps) {
  settings.input_sample_type = kSampleTypeSigned16;
  build();
  constexpr int kFrames = 300;
  std::atomic<int> taken{0};
  std::thread host_thread([&] {
    std::vector<std::int16_t> frame(160);
    for (int n = 0; n < kFrames; ++n) {
      while (n - taken.load() > 20) std::this_thread::yield();  // stay within the store
      for (int i = 0; i < 160; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((n * 160 + i) % 30000);
      source->push_input(frame.data(), 160, nullptr);
    }
  });
  std::vector<float> out;
  while (static_cast<int>(out.size()) < kFrames * 160) {
    if (!source->is_ready()) {
      std::this_thread::yield();
      continue;
    }
    source->step();
    for (const auto& frame : drain(*resampled)) out.insert(out.end(), frame.begin(), frame.end());
    taken.store(static_cast<int>(out.size() / 160));
  }
  host_thread.join();
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(i % 30000) * 0x1p-15f) << i;
}

TEST_F(SourceTest, AFullStoreKeepsWhatFitsAndReportsBothCounts) {
  settings.input_buffer_sec = 0.3f;
  build();
  EXPECT_EQ(source->input_capacity_bytes(), 19200u);
  const std::vector<float> samples(5000, 0.25f);
  const std::vector<std::uint8_t> user_data(4, 1);
  InputResult result = InputResult::Stored;
  const std::string text =
      logged([&] { result = source->push_input(samples.data(), 5000, user_data.data()); });
  EXPECT_EQ(result, InputResult::Dropped);
  EXPECT_NE(text.find("[DERIR::Source] : Audio store push failure.  audio_bytes_pushed = 19200 audio_bytes = 20000"),
            std::string::npos)
      << text;
  EXPECT_EQ(source->stored_bytes(), 19200u);
  EXPECT_EQ(host.wakes, 0);
  EXPECT_EQ(run(), 30);
  EXPECT_EQ(drain(*resampled).size(), 30u);
}

TEST_F(SourceTest, EmptyInputIsReportedAndIgnored) {
  build();
  const float sample = 1.0f;
  InputResult result = InputResult::Dropped;
  const std::string text = logged([&] { result = source->push_input(&sample, 0, nullptr); });
  EXPECT_EQ(result, InputResult::Empty);
  EXPECT_NE(text.find("[DERIR::Source] : Empty audio input: nothing received."), std::string::npos) << text;
  EXPECT_EQ(source->stored_bytes(), 0u);
  EXPECT_EQ(host.wakes, 0);
}

TEST_F(SourceTest, UnknownSampleTypeStoresNothingAndNeverSteps) {
  settings.input_sample_type = 7;
  build();
  const std::vector<std::uint8_t> bytes(640, 1);
  InputResult result = InputResult::Stored;
  const std::string text = logged([&] { result = source->push_input(bytes.data(), 160, nullptr); });
  EXPECT_EQ(result, InputResult::Dropped);
  EXPECT_NE(text.find("unknown sample type 7"), std::string::npos) << text;
  EXPECT_EQ(source->push_input(nullptr, 160, nullptr), InputResult::Dropped);
  EXPECT_FALSE(source->is_ready());
  source->step();
  EXPECT_EQ(resampled->reader()->queued(), 0u);
  EXPECT_EQ(original->reader()->queued(), 0u);
}

TEST_F(SourceTest, UserDataGoesOutOncePerInputCall) {
  settings.user_data_sample_size = 3;
  build();
  const std::vector<float> samples(160, 0.0f);
  const std::uint8_t user_data[5] = {9, 8, 7, 6, 5};
  EXPECT_EQ(source->push_input(samples.data(), 160, user_data), InputResult::Stored);
  EXPECT_EQ(source->push_input(samples.data(), 160, nullptr), InputResult::Stored);
  ASSERT_EQ(user->reader()->queued(), 1u);
  user->reader()->advance();
  const auto bytes = frame_bytes(*user->reader()->current());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST_F(SourceTest, UnsupportedRateFallsBackToSixteenKilohertz) {
  settings.input_sample_rate = 44100;
  build();
  EXPECT_EQ(source->input_rate(), 16000);
  EXPECT_EQ(source->input_frame(), 160u);
}

TEST_F(SourceTest, ReconfigureResizesThePinsAndResetStartsAFreshResampler) {
  build();
  const std::vector<float> samples(100, 0.5f);
  source->push_input(samples.data(), 100, nullptr);
  settings.input_sample_rate = 24000;
  settings.user_data_sample_size = 2;
  source->reconfigure(settings);
  EXPECT_EQ(source->outputs()[1]->dimension(), 240);
  EXPECT_EQ(source->outputs()[2]->dimension(), 2);
  source->reset();
  EXPECT_EQ(source->stored_bytes(), 0u);
  const std::vector<float> frame(240, 0.5f);
  source->push_input(frame.data(), 240, nullptr);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(drain(*resampled).size(), 1u);
  EXPECT_EQ(drain(*original).at(0).size(), 240u);
}

TEST_F(SourceTest, HostPushesRacingFormatChangesAndRestartsStaySafe) {
  settings.user_data_sample_size = 4;
  build();
  // The host's thread keeps pushing while the engine side changes the input
  // format and restarts, as VX_Input racing VX_UpdateInputTraits does. The
  // host's buffers are large enough for any format.
  std::atomic<bool> done{false};
  std::thread host_thread([&] {
    const std::vector<double> samples(480, 0.0);
    const std::vector<std::uint8_t> user_data(64, 7);
    while (!done.load()) source->push_input(samples.data(), 160, user_data.data());
  });
  const int rates[] = {8000, 48000, 16000};
  const int types[] = {kSampleTypeUnsigned8, kSampleTypeDouble, kSampleTypeSigned16, kSampleTypeFloat};
  for (int round = 0; round < 300; ++round) {
    settings.input_sample_rate = rates[round % 3];
    settings.input_sample_type = types[round % 4];
    settings.user_data_sample_size = 1 + round % 5;
    source->reconfigure(settings);
    source->reset();
    for (int step = 0; step < 3; ++step) source->step();
    drain(*resampled);
    drain(*original);
    drain(*user);
  }
  done.store(true);
  host_thread.join();

  // Every push was stored whole, in one format: after a restart the store
  // holds exactly what was pushed since.
  source->reset();
  const std::vector<double> samples(480, 0.25);
  source->push_input(samples.data(), 160, nullptr);
  EXPECT_EQ(source->stored_bytes(), 160u * source->input_frame_bytes() / source->input_frame());
}

TEST_F(SourceTest, AFormatChangeResizesTheStoreForTheNewFormat) {
  // 0.05 s of 8 kHz 8-bit audio is 400 bytes; one 10 ms frame of 48 kHz
  // doubles is 3840.
  settings.input_sample_rate = 8000;
  settings.input_sample_type = kSampleTypeUnsigned8;
  settings.input_buffer_sec = 0.05f;
  build();
  EXPECT_EQ(source->input_capacity_bytes(), 400u);
  settings.input_sample_rate = 48000;
  settings.input_sample_type = kSampleTypeDouble;
  source->reconfigure(settings);
  source->reset();
  EXPECT_EQ(source->input_capacity_bytes(), 2400u * 8);
  const std::vector<double> samples(480 * 5, 0.5);
  source->push_input(samples.data(), 480 * 5, nullptr);
  EXPECT_EQ(source->stored_bytes(), 480u * 5 * 8);
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(drain(*original), std::vector<std::vector<float>>(5, std::vector<float>(480, 0.5f)));
  EXPECT_EQ(drain(*resampled).size(), 5u);
}

TEST_F(SourceTest, AnInputBufferOutsideItsBoundsIsRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float seconds : {inf, -inf, nan, 1e30f, 61.0f, 0.0f, -1.0f, 0.005f}) {
    settings = StreamSettings{};
    settings.input_sample_rate = 48000;
    settings.input_sample_type = kSampleTypeDouble;
    settings.input_buffer_sec = seconds;
    std::string text = logged([&] { build(); });
    EXPECT_FALSE(source->valid()) << seconds;
    EXPECT_EQ(source->input_capacity_bytes(), 0u) << seconds;
    EXPECT_NE(text.find("[DERIR::Source] : Input buffer of"), std::string::npos) << seconds << text;
    const std::vector<double> samples(480, 0.5);
    InputResult result = InputResult::Stored;
    text = logged([&] { result = source->push_input(samples.data(), 480, nullptr); });
    EXPECT_EQ(result, InputResult::Dropped) << seconds;
    EXPECT_NE(text.find("Audio store push failure."), std::string::npos) << seconds << text;
    EXPECT_FALSE(source->is_ready()) << seconds;
  }
  // The bounds themselves are accepted, and a good buffer makes the source
  // valid again.
  for (float seconds : {0.01f, 60.0f}) {
    settings.input_buffer_sec = seconds;
    source->reconfigure(settings);
    EXPECT_TRUE(source->valid()) << seconds;
    EXPECT_EQ(source->input_capacity_bytes(), static_cast<std::size_t>(48000 * seconds) * 8) << seconds;
  }
}

TEST_F(SourceTest, NonFiniteSamplesBecomeSilenceWithOneWarningPerStream) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  build();
  std::vector<float> samples(320, 0.25f);
  samples[3] = nan;
  samples[100] = inf;
  samples[200] = -inf;
  const std::string text = logged([&] {
    source->push_input(samples.data(), 320, nullptr);
    run();
  });
  const auto frames = drain(*resampled);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(drain(*original), frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(frames[i / 160][i % 160], std::isfinite(samples[i]) ? 0.25f : 0.0f) << i;
  }
  const std::string warning = "[DERIR::Source] : Non-finite audio samples replaced with 0";
  ASSERT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "warned twice: " << text;

  // A new stream (the engine's next start) warns again; doubles too large
  // for a float are not finite either.
  settings.input_sample_type = kSampleTypeDouble;
  source->reconfigure(settings);
  source->reset();
  std::vector<double> doubles(160, 0.5);
  doubles[7] = 1e300;
  const std::string again = logged([&] {
    source->push_input(doubles.data(), 160, nullptr);
    run();
  });
  EXPECT_NE(again.find(warning), std::string::npos) << again;
  const auto frame = drain(*original).at(0);
  EXPECT_EQ(frame[7], 0.0f);
  EXPECT_EQ(frame[6], 0.5f);
}

}  // namespace
}  // namespace pavilion::engine
