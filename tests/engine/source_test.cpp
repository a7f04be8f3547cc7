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

// Stands in for the engine and counts wake calls. The counter is atomic because a push and a step
// both wake the host, and some tests run them on different threads.
struct CountingHost : FilterHost {
  void wake() override { ++wakes; }
  void deliverEvent(const Filter&, const std::string&, const std::string&) override {}
  std::atomic<int> wakes = 0;
};

class SourceTest : public testing::Test {
 protected:
  // Points the user data directory at the fixture's temporary folder before a source exists.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", logs_.path().c_str(), 1);
    settings_ = StreamSettings{};
  }
  void TearDown() override {
    // The log options set by `logged` outlast the call, so the defaults are put back before the
    // next test.
    settings_ = StreamSettings{};
    logging::applyLogOptions(logging::LogOptions());
  }

  // Builds the source for the current settings with all three outputs
  // connected.
  void build() {
    // A test may call this repeatedly: each call replaces the source and its three input pins, so
    // no queued frame carries over. The ASSERT lines return from this helper only, not from the
    // calling test.
    source_ = std::make_unique<Source>(settings_);
    source_->setEngine(&host_);
    resampled_ = std::make_shared<FloatPin>("r", Pin::Input, 160, Names{});
    original_ = std::make_shared<FloatPin>("o", Pin::Input);
    user_ = std::make_shared<BytePin>("u", Pin::Input);
    ASSERT_TRUE(source_->output_pin("resampled_audio").lock()->connect(resampled_));
    ASSERT_TRUE(source_->output_pin("original_audio").lock()->connect(original_));
    ASSERT_TRUE(source_->output_pin("user_data").lock()->connect(user_));
  }

  // Runs steps while the source is ready; returns the number of steps.
  int run() {
    // Ends only when too little audio is left for another frame, so the count equals the number of
    // whole 10 ms frames that were stored.
    int steps = 0;
    while (source_->is_ready()) {
      source_->step();
      ++steps;
    }
    return steps;
  }

  // Empties the pin, oldest frame first. Checking `queued` before each advance matters: advancing
  // an empty stream would yield a placeholder with no values, and that would be counted as a
  // frame.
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
    // Capturing starts after the options are applied, so the returned text covers the body alone.
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
  }

  test::TempFolder logs_;
  // What the source is built and reconfigured with.
  StreamSettings settings_;
  // Declared before the source, so it is destroyed after it; the source is given a pointer to this
  // host.
  CountingHost host_;
  std::unique_ptr<Source> source_;
  std::shared_ptr<Pin> resampled_, original_, user_;
};

TEST_F(SourceTest, PinsFollowTheSettings) {
  settings_.inputSampleRate = 48000;
  settings_.userDataSampleSize = 6;
  build();
  EXPECT_EQ(source_->path().extension(), "source");
  EXPECT_TRUE(source_->inputs().empty());
  ASSERT_EQ(source_->outputs().size(), 3u);
  EXPECT_EQ(source_->outputs()[0]->name(), "resampled_audio");
  EXPECT_EQ(source_->outputs()[0]->dimension(), 160);
  // A pin's dimension is one 10 ms frame at the input rate: 48000 / 100 = 480. The resampled pin
  // stays at 160 whatever the input rate.
  EXPECT_EQ(source_->outputs()[1]->dimension(), 480);
  EXPECT_EQ(source_->outputs()[2]->dimension(), 6);
  EXPECT_NE(dynamic_cast<BytePin*>(source_->outputs()[2].get()), nullptr);
  // 0.3 s of 48 kHz float samples.
  EXPECT_EQ(source_->inputCapacityBytes(), 14400u * 4);
}

TEST_F(SourceTest, SixteenKilohertzPassesSamplesThroughConverted) {
  settings_.inputSampleType = kSampleTypeSigned16;
  build();
  std::vector<std::int16_t> samples(320);
  // For small i the unsigned subtraction wraps round, and the cast to 16 bits brings back the
  // intended value. The ramp runs from -16000 to 14943, inside the type's range.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 97 - 16000);
  source_->push_input(samples.data(), 320, nullptr);
  EXPECT_EQ(host_.wakes, 1);
  EXPECT_EQ(run(), 2);
  const auto frames = drain(*resampled_);
  ASSERT_EQ(frames.size(), 2u);
  // At 16 kHz nothing is resampled, so both audio outputs carry identical frames.
  EXPECT_EQ(drain(*original_), frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Exact equality is right here: scaling a 16-bit integer by a power of two loses nothing in a
    // float.
    ASSERT_EQ(frames[i / 160][i % 160], samples[i] * 0x1p-15f) << i;
  }
  EXPECT_EQ(host_.wakes, 3);  // once by the push, once after each step
}

TEST_F(SourceTest, EverySampleTypeReachesTheOriginalAudio) {
  // One sample of each type as raw bytes, repeated 160 times below to fill one frame. The expected
  // values stand in the same order.
  const std::vector<std::pair<int, std::vector<std::uint8_t>>> inputs = {
      {kSampleTypeUnsigned8, {255}},
      {kSampleTypeSigned16, {0x00, 0x40}},
      {kSampleTypeSigned32, {0, 0, 0, 0x40}},
      {kSampleTypeFloat, {0, 0, 0x80, 0x3f}},
      {kSampleTypeDouble, {0, 0, 0, 0, 0, 0, 0xe0, 0x3f}}};
  const std::vector<float> expected = {1.0f, 0.5f, 0.5f, 1.0f, 0.5f};
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    settings_.inputSampleType = inputs[n].first;
    // The sample type is part of the settings, so a new source is built for each one.
    build();
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 160; ++i) bytes.insert(bytes.end(), inputs[n].second.begin(), inputs[n].second.end());
    source_->push_input(bytes.data(), 160, nullptr);
    EXPECT_EQ(run(), 1);
    const auto frames = drain(*original_);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], std::vector<float>(160, expected[n])) << "type " << inputs[n].first;
  }
}

TEST_F(SourceTest, FortyEightKilohertzGivesOneResampledFramePerInputFrame) {
  settings_.inputSampleRate = 48000;
  build();
  std::vector<float> samples(480 * 3);
  // The pattern repeats every 7 samples, which shares no factor with the 3 inputs per output, so
  // neighbouring outputs weigh different values and a shifted window shows.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 7) * 0.1f;
  source_->push_input(samples.data(), 480, nullptr);
  EXPECT_EQ(run(), 1);
  auto frames = drain(*resampled_);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(drain(*original_).at(0).size(), 480u);
  // Output m weighs inputs 3m - 4 to 3m with the five taps; inputs before
  // the first count as silence, so the first output sees only input 0.
  const Resampler reference(48000, 16000, 8000, 1);
  const auto& taps = reference.taps(0);
  // Computes output m directly from the taps. For m = 1 the window is inputs -1 to 3, so the first
  // tap is skipped; for m = 2 it is inputs 2 to 6 and all five taps count.
  auto expected = [&](int m) {
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
      if (3 * m - 4 + k >= 0) sum += taps[static_cast<std::size_t>(k)] * samples[static_cast<std::size_t>(3 * m - 4 + k)];
    }
    return static_cast<float>(sum);
  };
  // Outputs 0 and 1 reach back before the stream, 2 is the first with a full window, and 159 is
  // the last of the frame.
  for (int m : {0, 1, 2, 77, 159}) EXPECT_FLOAT_EQ(frames[0][static_cast<std::size_t>(m)], expected(m)) << m;
  // The remaining 960 samples are two more frames; the stream goes on without a reset.
  source_->push_input(samples.data() + 480, 960, nullptr);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(drain(*resampled_).size(), 2u);
}

TEST_F(SourceTest, ASineComesOutAtSixteenKilohertzWithoutGapsOrRepeats) {
  constexpr double kFrequency = 440.0;
  for (int rate : kSupportedSampleRates) {
    settings_.inputSampleRate = rate;
    build();
    // 50 frames are half a second, or 220 periods of the sine.
    const int frames = 50;
    std::vector<float> samples(static_cast<std::size_t>(rate / 100 * frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kFrequency * i / rate));
    // Delivered in uneven pieces, as a host may.
    for (std::size_t at = 0; at < samples.size();) {
      // 333 is not a multiple of any rate's frame size, so pushes leave a partial frame behind. At
      // 16 kHz the first piece gives two frames and keeps 13 samples for the next.
      const std::size_t piece = std::min<std::size_t>(samples.size() - at, 333);
      source_->push_input(samples.data() + at, static_cast<unsigned>(piece), nullptr);
      // Stepping after each piece keeps the store from filling up, since half a second is more
      // than it holds by default.
      run();
      at += piece;
    }
    std::vector<float> out;
    for (const auto& frame : drain(*resampled_)) out.insert(out.end(), frame.begin(), frame.end());
    ASSERT_EQ(out.size(), 160u * frames) << rate;
    // Upward zero crossings, located by linear interpolation, must come one
    // period (16000 / 440 samples) apart everywhere: a lost or repeated
    // block of 160 samples would shift the phase by 0.4 period.
    std::vector<double> crossings;
    // The first 20 outputs are skipped, as the silence before the stream can still affect them.
    for (std::size_t i = 20; i + 1 < out.size(); ++i) {
      // Adds the fraction of a step at which the line between the two samples meets zero: -0.1
      // followed by 0.3 gives -0.1 / -0.4 = 0.25.
      if (out[i] < 0 && out[i + 1] >= 0) crossings.push_back(i + out[i] / (out[i] - out[i + 1]));
    }
    ASSERT_GT(crossings.size(), 100u) << rate;
    const double period = 16000 / kFrequency;
    for (std::size_t k = 1; k < crossings.size(); ++k) {
      // A period is about 36.4 samples, so a shift of 0.4 period, some 14.5 samples, lies far
      // outside the tolerance of 1.
      ASSERT_NEAR(crossings[k] - crossings[k - 1], period, 1.0) << rate << " crossing " << k;
    }
    // Averaging over the whole span evens out the error of single crossings, which allows a
    // tolerance of half a hertz.
    const double measured = (crossings.size() - 1) * 16000.0 / (crossings.back() - crossings.front());
    EXPECT_NEAR(measured, kFrequency, 0.5) << rate;
  }
}

TEST_F(SourceTest, HostThreadPushesWhileTheWorkerSteps) {
  settings_.inputSampleType = kSampleTypeSigned16;
  build();
  constexpr int kFrames = 300;
  // Frames the worker has drained so far. The host thread waits while it is more than 20 ahead, so
  // at most 21 frames are outstanding, below the 30 that the default store holds at 16 kHz.
  std::atomic<int> taken{0};
  std::thread hostThread([&] {
    std::vector<std::int16_t> frame(160);
    for (int n = 0; n < kFrames; ++n) {
      while (n - taken.load() > 20) std::this_thread::yield();  // stay within the store
      // Numbers the samples through the whole stream, wrapping at 30000 to stay within 16 bits. A
      // lost, repeated or torn frame then breaks the sequence checked at the end.
      for (int i = 0; i < 160; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((n * 160 + i) % 30000);
      source_->push_input(frame.data(), 160, nullptr);
    }
  });
  std::vector<float> out;
  while (static_cast<int>(out.size()) < kFrames * 160) {
    if (!source_->is_ready()) {
      std::this_thread::yield();
      continue;
    }
    source_->step();
    for (const auto& frame : drain(*resampled_)) out.insert(out.end(), frame.begin(), frame.end());
    // Published only after the frames have left the source, because this count is what lets the
    // host push more.
    taken.store(static_cast<int>(out.size() / 160));
  }
  // The thread uses this function's locals by reference, so it must end before they do.
  hostThread.join();
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(i % 30000) * 0x1p-15f) << i;
}

TEST_F(SourceTest, AFullStoreKeepsWhatFitsAndReportsBothCounts) {
  settings_.input_buffer_sec = 0.3f;
  build();
  // 0.3 s at 16 kHz is 4800 samples of 4 bytes. The push below brings 5000, so its last 200 do not
  // fit.
  EXPECT_EQ(source_->inputCapacityBytes(), 19200u);
  const std::vector<float> samples(5000, 0.25f);
  const std::vector<std::uint8_t> userData(4, 1);
  InputResult result = InputResult::Stored;
  const std::string text =
      logged([&] { result = source_->push_input(samples.data(), 5000, userData.data()); });
  // Dropped means that not everything was stored; the part that fitted is still there and gives 30
  // frames below.
  EXPECT_EQ(result, InputResult::Dropped);
  EXPECT_NE(text.find("[DERIR::Source] : Audio store push failure.  audio_bytes_pushed = 19200 audio_bytes = 20000"),
            std::string::npos)
      << text;
  EXPECT_EQ(source_->storedBytes(), 19200u);
  // A push that loses audio does not wake the host, even with whole frames waiting. The steps
  // below are run by the test itself.
  EXPECT_EQ(host_.wakes, 0);
  EXPECT_EQ(run(), 30);
  EXPECT_EQ(drain(*resampled_).size(), 30u);
}

TEST_F(SourceTest, EmptyInputIsReportedAndIgnored) {
  build();
  const float sample = 1.0f;
  // Preset to a value other than the expected one, so the check fails if the call does not set it.
  // The other tests that capture a result do the same.
  InputResult result = InputResult::Dropped;
  const std::string text = logged([&] { result = source_->push_input(&sample, 0, nullptr); });
  EXPECT_EQ(result, InputResult::Empty);
  EXPECT_NE(text.find("[DERIR::Source] : Empty audio input: nothing received."), std::string::npos) << text;
  EXPECT_EQ(source_->storedBytes(), 0u);
  // With nothing stored there is nothing to step for, so the host is left asleep.
  EXPECT_EQ(host_.wakes, 0);
}

TEST_F(SourceTest, UnknownSampleTypeStoresNothingAndNeverSteps) {
  settings_.inputSampleType = 7;
  build();
  // Enough bytes for 160 four-byte samples, so the refusal comes from the type and not from a
  // short input.
  const std::vector<std::uint8_t> bytes(640, 1);
  InputResult result = InputResult::Stored;
  const std::string text = logged([&] { result = source_->push_input(bytes.data(), 160, nullptr); });
  EXPECT_EQ(result, InputResult::Dropped);
  EXPECT_NE(text.find("unknown sample type 7"), std::string::npos) << text;
  // A null buffer gets the same answer.
  EXPECT_EQ(source_->push_input(nullptr, 160, nullptr), InputResult::Dropped);
  EXPECT_FALSE(source_->is_ready());
  // Stepping a source that is not ready must send nothing, not even an empty frame.
  source_->step();
  EXPECT_EQ(resampled_->reader()->queued(), 0u);
  EXPECT_EQ(original_->reader()->queued(), 0u);
}

// A call without user data sends zeros in its place, so that every call's
// audio has its user-data frame and the packets never wait for one.
TEST_F(SourceTest, UserDataGoesOutOncePerInputCall) {
  settings_.userDataSampleSize = 3;
  build();
  const std::vector<float> samples(160, 0.0f);
  // Two bytes more than the configured size of 3; just the first three may appear in the output.
  const std::uint8_t userData[5] = {9, 8, 7, 6, 5};
  EXPECT_EQ(source_->push_input(samples.data(), 160, userData), InputResult::Stored);
  EXPECT_EQ(source_->push_input(samples.data(), 160, nullptr), InputResult::Stored);
  // Both frames are queued though no step has run: user data goes out with the push itself, while
  // audio waits for a step.
  ASSERT_EQ(user_->reader()->queued(), 2u);
  const std::vector<std::vector<std::uint8_t>> expected{{9, 8, 7}, {0, 0, 0}};
  for (const auto& frame : expected) {
    user_->reader()->advance();
    const auto bytes = frameBytes(*user_->reader()->current());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), frame);
  }
}

TEST_F(SourceTest, UnsupportedRateFallsBackToSixteenKilohertz) {
  settings_.inputSampleRate = 44100;
  build();
  // 44100 Hz is not a supported rate, so the source works as for 16000 Hz, with frames of 16000 /
  // 100 = 160 samples.
  EXPECT_EQ(source_->inputRate(), 16000);
  EXPECT_EQ(source_->inputFrame(), 160u);
}

TEST_F(SourceTest, ReconfigureResizesThePinsAndResetStartsAFreshResampler) {
  build();
  const std::vector<float> samples(100, 0.5f);
  // 100 samples are less than a frame, so they stay in the store until the reset below discards
  // them.
  source_->push_input(samples.data(), 100, nullptr);
  settings_.inputSampleRate = 24000;
  settings_.userDataSampleSize = 2;
  source_->reconfigure(settings_);
  // The connected pins are resized by reconfigure already, before the reset: 24000 / 100 = 240.
  EXPECT_EQ(source_->outputs()[1]->dimension(), 240);
  EXPECT_EQ(source_->outputs()[2]->dimension(), 2);
  source_->reset();
  EXPECT_EQ(source_->storedBytes(), 0u);
  const std::vector<float> frame(240, 0.5f);
  source_->push_input(frame.data(), 240, nullptr);
  // Exactly one step shows that none of the old samples were put in front of the new frame.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(drain(*resampled_).size(), 1u);
  EXPECT_EQ(drain(*original_).at(0).size(), 240u);
}

TEST_F(SourceTest, HostPushesRacingFormatChangesAndRestartsStaySafe) {
  settings_.userDataSampleSize = 4;
  build();
  // The host's thread keeps pushing while the engine side changes the input
  // format and restarts, as VX_Input racing VX_UpdateInputTraits does. The
  // host's buffers are large enough for any format.
  std::atomic<bool> done{false};
  std::thread hostThread([&] {
    const std::vector<double> samples(480, 0.0);
    const std::vector<std::uint8_t> userData(64, 7);
    while (!done.load()) source_->push_input(samples.data(), 160, userData.data());
  });
  const int rates[] = {8000, 48000, 16000};
  const int types[] = {kSampleTypeUnsigned8, kSampleTypeDouble, kSampleTypeSigned16, kSampleTypeFloat};
  // The three settings cycle with periods 3, 4 and 5, so each of the 60 combinations comes up five
  // times in 300 rounds.
  for (int round = 0; round < 300; ++round) {
    settings_.inputSampleRate = rates[round % 3];
    settings_.inputSampleType = types[round % 4];
    settings_.userDataSampleSize = 1 + round % 5;
    source_->reconfigure(settings_);
    source_->reset();
    // Steps without asking `is_ready` first, since the store may be empty or hold part of a frame
    // just after a reset.
    for (int step = 0; step < 3; ++step) source_->step();
    // Draining each round keeps the queues from growing and clears frames sized for the previous
    // format.
    drain(*resampled_);
    drain(*original_);
    drain(*user_);
  }
  // Must come before the join: the host thread loops until it sees this flag.
  done.store(true);
  hostThread.join();

  // Every push was stored whole, in one format: after a restart the store
  // holds exactly what was pushed since.
  source_->reset();
  const std::vector<double> samples(480, 0.25);
  source_->push_input(samples.data(), 160, nullptr);
  // Frame bytes over frame samples is the size of one sample. The last round, 299, leaves 16 kHz
  // floats, so 160 samples take 160 * 640 / 160 = 640 bytes.
  EXPECT_EQ(source_->storedBytes(), 160u * source_->inputFrameBytes() / source_->inputFrame());
}

TEST_F(SourceTest, AFormatChangeResizesTheStoreForTheNewFormat) {
  // 0.05 s of 8 kHz 8-bit audio is 400 bytes; one 10 ms frame of 48 kHz
  // doubles is 3840.
  settings_.inputSampleRate = 8000;
  settings_.inputSampleType = kSampleTypeUnsigned8;
  settings_.input_buffer_sec = 0.05f;
  build();
  EXPECT_EQ(source_->inputCapacityBytes(), 400u);
  settings_.inputSampleRate = 48000;
  settings_.inputSampleType = kSampleTypeDouble;
  source_->reconfigure(settings_);
  source_->reset();
  // The duration stays at 0.05 s, and the byte count follows the new format: 48000 * 0.05 = 2400
  // samples of 8 bytes.
  EXPECT_EQ(source_->inputCapacityBytes(), 2400u * 8);
  // Five frames of 480 samples fill the new store to its last byte.
  const std::vector<double> samples(480 * 5, 0.5);
  source_->push_input(samples.data(), 480 * 5, nullptr);
  EXPECT_EQ(source_->storedBytes(), 480u * 5 * 8);
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(drain(*original_), std::vector<std::vector<float>>(5, std::vector<float>(480, 0.5f)));
  EXPECT_EQ(drain(*resampled_).size(), 5u);
}

TEST_F(SourceTest, AnInputBufferOutsideItsBoundsIsRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Covers values that are not finite, too long, zero, negative and too short. At 48 kHz 0.005 s
  // is 240 samples, half a frame, so such a store could never complete one.
  for (float seconds : {inf, -inf, nan, 1e30f, 61.0f, 0.0f, -1.0f, 0.005f}) {
    settings_ = StreamSettings{};
    settings_.inputSampleRate = 48000;
    settings_.inputSampleType = kSampleTypeDouble;
    settings_.input_buffer_sec = seconds;
    // The refusal is reported while the source is being built, so building runs inside the
    // capture.
    std::string text = logged([&] { build(); });
    EXPECT_FALSE(source_->valid()) << seconds;
    // A refused buffer leaves a store of no size, which is why the push below is dropped as a
    // whole.
    EXPECT_EQ(source_->inputCapacityBytes(), 0u) << seconds;
    EXPECT_NE(text.find("[DERIR::Source] : Input buffer of"), std::string::npos) << seconds << text;
    const std::vector<double> samples(480, 0.5);
    InputResult result = InputResult::Stored;
    text = logged([&] { result = source_->push_input(samples.data(), 480, nullptr); });
    EXPECT_EQ(result, InputResult::Dropped) << seconds;
    EXPECT_NE(text.find("Audio store push failure."), std::string::npos) << seconds << text;
    EXPECT_FALSE(source_->is_ready()) << seconds;
  }
  // The bounds themselves are accepted, and a good buffer makes the source
  // valid again.
  for (float seconds : {0.01f, 60.0f}) {
    settings_.input_buffer_sec = seconds;
    // Starts from the source refused in the last round above and repairs it without building a new
    // one.
    source_->reconfigure(settings_);
    EXPECT_TRUE(source_->valid()) << seconds;
    // The expected size comes from the same truncated float product: 0.01 s gives 480 samples, or
    // 3840 bytes, exactly one frame.
    EXPECT_EQ(source_->inputCapacityBytes(), static_cast<std::size_t>(48000 * seconds) * 8) << seconds;
  }
}

TEST_F(SourceTest, NonFiniteSamplesBecomeSilenceWithOneWarningPerStream) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  build();
  std::vector<float> samples(320, 0.25f);
  // The first frame gets two bad samples and the second frame one, so a warning given per sample
  // or per frame would show up more than once.
  samples[3] = nan;
  samples[100] = inf;
  samples[200] = -inf;
  const std::string text = logged([&] {
    source_->push_input(samples.data(), 320, nullptr);
    run();
  });
  const auto frames = drain(*resampled_);
  ASSERT_EQ(frames.size(), 2u);
  // The original audio is cleaned as well, not just the resampled output.
  EXPECT_EQ(drain(*original_), frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Only the bad samples change; their neighbours keep 0.25.
    ASSERT_EQ(frames[i / 160][i % 160], std::isfinite(samples[i]) ? 0.25f : 0.0f) << i;
  }
  const std::string warning = "[DERIR::Source] : Non-finite audio samples replaced with 0";
  ASSERT_NE(text.find(warning), std::string::npos) << text;
  // Searches again from one character past the first match, so a second warning would be found.
  EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "warned twice: " << text;

  // A new stream (the engine's next start) warns again; doubles too large
  // for a float are not finite either.
  settings_.inputSampleType = kSampleTypeDouble;
  source_->reconfigure(settings_);
  source_->reset();
  std::vector<double> doubles(160, 0.5);
  // Finite as a double, but beyond the range of a float.
  doubles[7] = 1e300;
  const std::string again = logged([&] {
    source_->push_input(doubles.data(), 160, nullptr);
    run();
  });
  EXPECT_NE(again.find(warning), std::string::npos) << again;
  const auto frame = drain(*original_).at(0);
  EXPECT_EQ(frame[7], 0.0f);
  EXPECT_EQ(frame[6], 0.5f);
}

}  // namespace
}  // namespace pavilion::engine
