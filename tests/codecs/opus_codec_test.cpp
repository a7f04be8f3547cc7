// Opus audio: frame sizes, properties, speech round trip and hostile payloads.
#include "codecs/opus_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "support/speech_signal.h"

namespace pavilion::codecs {
namespace {

// Encodes and decodes `input` frame by frame.
std::vector<float> roundTrip(OpusCodec& codec, const std::vector<float>& input) {
  // The frame size is in samples and depends on the codec's rate and frame length, so it is asked
  // of the codec.
  const auto frame = static_cast<std::size_t>(codec.frameSize());
  std::vector<float> output;
  std::string bytes;
  // Samples after the last whole frame are dropped. Two seconds at 16000 Hz are 32000 samples, or
  // exactly 200 frames of 160, so in that case nothing is lost and the output is as long as the
  // input.
  for (std::size_t at = 0; at + frame <= input.size(); at += frame) {
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a vector.
    EXPECT_TRUE(codec.encode(std::span(input).subspan(at, frame), bytes));
    EXPECT_TRUE(codec.decode(bytes, output));
  }
  return output;
}

// The normalised correlation of `output` delayed by `lag` with `input`,
// skipping the first `skip` samples while the codec settles.
double correlation(const std::vector<float>& input, const std::vector<float>& output,
                   std::size_t lag, std::size_t skip) {
  // The sums are kept in double, since tens of thousands of float products are added up.
  double cross = 0.0, inEnergy = 0.0, outEnergy = 0.0;
  // The bound guards only the output index. The input index n is smaller, so it is in range as
  // long as input is at least as long as output, which the caller asserts first.
  for (std::size_t n = skip; n + lag < output.size(); ++n) {
    cross += static_cast<double>(input[n]) * output[n + lag];
    inEnergy += static_cast<double>(input[n]) * input[n];
    outEnergy += static_cast<double>(output[n + lag]) * output[n + lag];
  }
  // Dividing by both energies takes the volume out: 1 means the same shape at any loudness, and 0
  // means no likeness. If either signal were silent this would be 0/0, which gives NaN.
  return cross / std::sqrt(inEnergy * outEnergy);
}

// The parameter is the sample rate in Hz.
class OpusRoundTrip : public testing::TestWithParam<int> {};

TEST_P(OpusRoundTrip, SpeechSurvivesAfterTheCodecDelay) {
  const int rate = GetParam();
  OpusCodec codec(rate, 10);
  const std::vector<float> input = test::speechLikeSignal(rate, 2.0);
  const std::vector<float> output = roundTrip(codec, input);
  ASSERT_EQ(output.size(), input.size());

  // The codec delays the signal by its look-ahead, a few milliseconds.
  double best = -1.0;
  std::size_t bestLag = 0;
  // Lags up to 20 ms are tried, which is 320 samples at 16000 Hz. That is twice the delay allowed
  // below, so a codec that is too slow shows up as a large lag and not merely as a poor match.
  for (std::size_t lag = 0; lag < static_cast<std::size_t>(rate / 50); ++lag) {
    // The first 100 ms are skipped, which is 1600 samples at 16000 Hz.
    const double c = correlation(input, output, lag, static_cast<std::size_t>(rate / 10));
    // A NaN fails both comparisons, so it can never become the best value. If every lag gave NaN,
    // best would stay at -1 and the check after the loop would fail.
    if (c > best) best = c;
    // best has just been raised to c if c was larger, so equality holds for a new best or a tie.
    // On a tie the later lag wins.
    if (c == best) bestLag = lag;
  }
  EXPECT_GT(best, 0.9) << "best lag " << bestLag;
  EXPECT_LT(bestLag, static_cast<std::size_t>(rate / 100)) << "delay above 10 ms";
}

INSTANTIATE_TEST_SUITE_P(Rates, OpusRoundTrip, testing::Values(16000, 48000));

TEST(OpusCodec, EncodesExactlyOneFrame) {
  OpusCodec codec(16000, 10);
  // 16000 samples a second for 10 ms make 160. The sizes tried below lie one sample to either side
  // of it, because the codec neither pads nor splits a frame.
  EXPECT_EQ(codec.frameSize(), 160);
  std::string bytes;
  EXPECT_FALSE(codec.encode(std::vector<float>(159, 0.0f), bytes));
  EXPECT_FALSE(codec.encode(std::vector<float>(161, 0.0f), bytes));
  EXPECT_FALSE(codec.encode({}, bytes));
  ASSERT_TRUE(codec.encode(std::vector<float>(160, 0.0f), bytes));
  EXPECT_FALSE(bytes.empty());
  // 320 bytes are two bytes for each of the 160 samples, half of what the raw floats would take.
  EXPECT_LE(bytes.size(), 320u);
}

TEST(OpusCodec, EmptyPayloadIsConcealedAsOneFrame) {
  OpusCodec codec(16000, 10);
  const std::vector<float> input = test::speechLikeSignal(16000, 0.2);
  // This gives the decoder 20 frames of history before the loss. The decoded signal itself is not
  // needed.
  roundTrip(codec, input);
  std::vector<float> concealed{0.5f};
  ASSERT_TRUE(codec.decode("", concealed));
  // One sample was there before and one frame of 160 is appended.
  EXPECT_EQ(concealed.size(), 161u);
  EXPECT_EQ(concealed[0], 0.5f);
}

TEST(OpusCodec, RefusesPayloadsThatAreNotOneFrame) {
  OpusCodec codec(16000, 10);
  // A valid packet of 20 ms holds two of our frames.
  OpusCodec longFrames(16000, 20);
  std::string twentyMs;
  // 320 samples are 20 ms at 16000 Hz, which is valid Opus but twice the frame of the codec under
  // test.
  ASSERT_TRUE(longFrames.encode(std::vector<float>(320, 0.1f), twentyMs));
  // 2.5 ms of CELT audio is less than a frame.
  OpusCodec shortFrames(48000, 5);
  std::string fiveMs;
  ASSERT_TRUE(shortFrames.encode(std::vector<float>(240, 0.1f), fiveMs));

  // The low two bits of an Opus packet's first byte are its code. 0xff and 0x03 both end in binary
  // 11, code 3, which needs a second byte with the frame count; in 0xff the count bits give 63
  // frames. 0x01 is code 1, two frames of equal size, and the single byte after it cannot be
  // halved. 0xf8 is code 0, so all 1999 remaining bytes would be one frame, above the 1275 that
  // Opus allows.
  const std::pair<std::string, const char*> cases[] = {
      {twentyMs, "20 ms packet"},
      {std::string(1, '\xff'), "code 3 packet without a frame count"},
      {std::string("\x03\xff", 2), "code 3 packet with too many frames"},
      {std::string("\x01\x05", 2), "two frames of unequal size in one byte"},
      {std::string(2000, '\xf8'), "oversized garbage"},
  };
  for (const auto& [payload, why] : cases) {
    std::vector<float> decoded{0.25f};
    EXPECT_FALSE(codec.decode(payload, decoded)) << why;
    // A refused payload must leave the samples collected so far as they were.
    EXPECT_EQ(decoded, std::vector<float>{0.25f}) << why;
  }
  std::vector<float> decoded;
  OpusCodec wide(48000, 10);
  // The packet holds 240 samples at 48000 Hz, while this decoder expects a frame of 480.
  EXPECT_FALSE(wide.decode(fiveMs, decoded)) << "5 ms packet";
  EXPECT_TRUE(decoded.empty());
}

TEST(OpusCodec, GarbagePayloadsNeverReadPastTheirEnd) {
  // Whatever libopus makes of them, random payloads must leave the output
  // either untouched or exactly one frame longer.
  OpusCodec codec(16000, 10);
  // The fixed seed makes every run try the same 300 payloads, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (int round = 0; round < 300; ++round) {
    // The sizes run from 1 to 120 bytes and then start again: round 119 gives 120 bytes and round
    // 120 gives 1.
    std::string payload(1 + round % 120, '\0');
    for (char& byte : payload) {
      // Unsigned arithmetic wraps at 32 bits by definition. The byte is taken from the top of the
      // state because the low bits of such a generator repeat after short periods.
      state = state * 1664525u + 1013904223u;
      byte = static_cast<char>(state >> 24);
    }
    std::vector<float> decoded;
    if (codec.decode(payload, decoded)) {
      EXPECT_EQ(decoded.size(), 160u);
    } else {
      EXPECT_TRUE(decoded.empty());
    }
  }
}

TEST(OpusCodec, PropertiesReachTheEncoder) {
  OpusCodec codec(48000, 10);
  std::string value;
  ASSERT_TRUE(codec.setProperty("bitrate", "32000"));
  ASSERT_TRUE(codec.getProperty("bitrate", value));
  EXPECT_EQ(value, "32000");
  // 1 and 10 are the ends of the accepted range, and the refused 0 and 11 below lie just outside
  // it. Text that is not a number, the empty string included, is refused too.
  for (const char* good : {"1", "10"}) {
    ASSERT_TRUE(codec.setProperty("complexity", good));
    ASSERT_TRUE(codec.getProperty("complexity", value));
    EXPECT_EQ(value, good);
  }
  for (const char* bad : {"0", "11", "-3", "high", ""}) {
    EXPECT_FALSE(codec.setProperty("complexity", bad)) << bad;
  }
  EXPECT_FALSE(codec.setProperty("bitrate", "fast"));
  // The sample rate is given to the constructor and is not a property, so it can be neither set
  // nor read by this name.
  EXPECT_FALSE(codec.setProperty("sample_rate", "16000"));
  EXPECT_FALSE(codec.getProperty("sample_rate", value));
}

TEST(OpusCodec, RefusesRatesAndFrameLengthsOpusDoesNotCode) {
  EXPECT_FALSE(OpusCodec::supportsSampleRate(32000));
  EXPECT_FALSE(OpusCodec::supportsSampleRate(44100));
  EXPECT_TRUE(OpusCodec::supportsSampleRate(12000));
  // The constructor reports a rate or frame length it cannot use by throwing, so no half-built
  // codec exists afterwards. In the second case the rate is fine and only the 15 ms are refused.
  EXPECT_THROW(OpusCodec(32000, 10), std::runtime_error);
  EXPECT_THROW(OpusCodec(16000, 15), std::runtime_error);
}

}  // namespace
}  // namespace pavilion::codecs
