// Scalar quantisation: the byte values peers exchange, the signed versions'
// position list, and refusal of malformed payloads.
#include "codecs/quantization_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pavilion::codecs {
namespace {

// Frames are encoded by codecs built from a range, a bit count, a version and a frame length, then
// compared with bytes worked out by hand and decoded again. Version 1 cuts the range into equal
// steps and writes one step number per value; versions 2 and 1.1 do so with magnitudes and append
// the positions of negative values. Decoding appends the middle of each step to the output, and a
// refused payload leaves the output alone.
std::string bytesOf(std::initializer_list<int> values) {
  std::string bytes;
  // Values above 127 may not fit a signed char, but the cast keeps their low eight bits, which is
  // what the payload holds.
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

TEST(QuantizationCodecVersion1, CodesTheRangeEndsAsFirstAndLastStep) {
  QuantizationCodec codec(-1.0f, 1.0f, 8, "1", 4);
  const float values[] = {1.0f, -1.0f, 0.0f, 0.5f};
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // 256 steps over a range of 2 make each step 1/128. 0.0 lies 1.0 above the lower end, which is
  // step 128, and 0.5 gives 192. 1.0 would give 256, one past the last step, and is held at 255.
  EXPECT_EQ(bytes, bytesOf({255, 0, 128, 192}));

  std::vector<float> decoded;
  ASSERT_TRUE(codec.decode(bytes, decoded));
  ASSERT_EQ(decoded.size(), 4u);
  // The middle of step 255 is 255/128 plus half a step, 1/256, counted from -1. The upper end
  // therefore comes back as about 0.996 and not as 1.
  EXPECT_FLOAT_EQ(decoded[0], 255.0f / 128.0f + 1.0f / 256.0f - 1.0f);
  EXPECT_FLOAT_EQ(decoded[1], -1.0f + 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(decoded[2], 1.0f / 256.0f);
}

TEST(QuantizationCodecVersion1, OutOfRangeValuesStickToTheNearestEnd) {
  QuantizationCodec codec(-1.0f, 1.0f, 8, "1", 5);
  const float values[] = {1.01f, 7.0f, -1.5f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // 1.01 is just above the range and must not wrap round to a small byte. NaN has no nearest end
  // and is coded as step 0.
  EXPECT_EQ(bytes, bytesOf({255, 255, 0, 255, 0}));
}

TEST(QuantizationCodecVersion1, FewerBitsGiveCoarserSteps) {
  QuantizationCodec codec(0.0f, 4.0f, 2, "1", 3);
  const float values[] = {0.9f, 1.0f, 4.0f};
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // Two bits give four steps of width 1. 0.9 falls in step 0 because the fraction is cut off and
  // not rounded, and 4.0 is held at the last step, 3.
  EXPECT_EQ(bytes, bytesOf({0, 1, 3}));
  std::vector<float> decoded;
  ASSERT_TRUE(codec.decode(bytes, decoded));
  EXPECT_EQ(decoded, (std::vector<float>{0.5f, 1.5f, 3.5f}));
}

TEST(QuantizationCodecSigned, NegativeValuesFollowAsPositions) {
  for (const char* version : {"2", "1.1"}) {
    QuantizationCodec codec(0.0f, 1.0f, 8, version, 2);
    const float values[] = {-0.5f, 0.25f};
    std::string bytes;
    ASSERT_TRUE(codec.encode(values, bytes));
    // The step is 1/256, so the magnitudes 0.5 and 0.25 become 128 and 64. The final 0 is no value
    // but the position of the one negative entry.
    EXPECT_EQ(bytes, bytesOf({128, 64, 0})) << version;

    std::vector<float> decoded;
    ASSERT_TRUE(codec.decode(bytes, decoded));
    // Half a step, 1/512, is added to the magnitude before the sign is applied, so the negative
    // value moves away from zero. These sums are exact in float, which allows a plain comparison.
    EXPECT_EQ(decoded, (std::vector<float>{-(0.5f + 1.0f / 512.0f), 0.25f + 1.0f / 512.0f}));
  }
}

TEST(QuantizationCodecSigned, MagnitudesAtTheTopAndPositionsInOrder) {
  QuantizationCodec codec(0.0f, 1.0f, 8, "2", 5);
  const float values[] = {1.0f, -3.0f, 0.0f, -0.0f, -0.001f};
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // The first five bytes are magnitudes, with -3 held at 255. Then come the positions 1 and 4.
  // -0.001 falls in step 0 yet is listed, as the sign comes from the value and not from its step,
  // while -0.0 does not count as negative.
  EXPECT_EQ(bytes, bytesOf({255, 255, 0, 0, 0, 1, 4}));
}

TEST(QuantizationCodecSigned, OnlyTheFirst256ValuesCarryTheirSign) {
  const int length = 300;
  QuantizationCodec codec(0.0f, 1.0f, 8, "2", length);
  std::vector<float> values(length, 0.5f);
  values[3] = -0.5f;
  values[255] = -0.5f;
  values[260] = -0.5f;  // no position byte can name it
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // Everything after the first 300 bytes is the position list. Positions 3 and 255 are in it, and
  // the value at 260 is coded by its magnitude alone and so comes back positive.
  EXPECT_EQ(bytes.substr(length), bytesOf({3, 255}));

  std::vector<float> decoded;
  ASSERT_TRUE(codec.decode(bytes, decoded));
  ASSERT_EQ(decoded.size(), static_cast<std::size_t>(length));
  EXPECT_LT(decoded[3], 0.0f);
  EXPECT_LT(decoded[255], 0.0f);
  EXPECT_GT(decoded[260], 0.0f);
  EXPECT_GT(decoded[4], 0.0f);
}

TEST(QuantizationCodec, EmptyPayloadDecodesToLengthZeros) {
  for (const char* version : {"1", "2", "1.1"}) {
    QuantizationCodec codec(-1.0f, 1.0f, 8, version, 60);
    std::vector<float> decoded{7.0f};
    ASSERT_TRUE(codec.decode("", decoded));
    // One old value and 60 new ones make 61. The new ones are exactly zero, which no step of this
    // range decodes to: the nearest middles are 1/256 above and below.
    std::vector<float> expected(61, 0.0f);
    expected[0] = 7.0f;
    EXPECT_EQ(decoded, expected) << version;
  }
}

TEST(QuantizationCodec, RefusesFramesOfTheWrongLength) {
  QuantizationCodec codec(-1.0f, 1.0f, 8, "1", 3);
  std::string bytes;
  EXPECT_FALSE(codec.encode(std::vector<float>(2, 0.0f), bytes));
  EXPECT_FALSE(codec.encode(std::vector<float>(4, 0.0f), bytes));
}

TEST(QuantizationCodec, RefusesMalformedPayloadsAndKeepsTheOutput) {
  struct Case {
    const char* version;
    std::string payload;
    const char* why;
  };
  // The frame length is 3, so valid positions are 0 to 2. In the last case the first position is
  // valid and only the second is bad, which shows that nothing may be output before the whole list
  // has been checked.
  const Case cases[] = {
      {"1", bytesOf({1, 2}), "shorter than the frame"},
      {"1", bytesOf({1, 2, 3, 4}), "longer than the frame"},
      {"2", bytesOf({1, 2}), "signed, shorter than the frame"},
      {"2", bytesOf({1, 2, 3, 3}), "position equal to the length"},
      {"1.1", bytesOf({1, 2, 3, 0, 255}), "position far beyond the frame"},
  };
  for (const Case& c : cases) {
    QuantizationCodec codec(0.0f, 1.0f, 8, c.version, 3);
    std::vector<float> decoded{1.0f};
    EXPECT_FALSE(codec.decode(c.payload, decoded)) << c.why;
    EXPECT_EQ(decoded, std::vector<float>{1.0f}) << c.why;
  }
}

TEST(QuantizationCodec, RoundTripStaysWithinHalfAStep) {
  const int length = 60;
  QuantizationCodec codec(-1.0f, 1.0f, 8, "1", length);
  std::vector<float> values(length);
  // The factor 0.99 keeps each value strictly inside the range, so none is held at an end.
  for (int i = 0; i < length; ++i) values[i] = std::sin(0.37f * static_cast<float>(i)) * 0.99f;
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(length));
  std::vector<float> decoded;
  ASSERT_TRUE(codec.decode(bytes, decoded));
  for (int i = 0; i < length; ++i) {
    // A value is at most half a step from the middle of its step, here 1/256 or about 0.0039. The
    // extra 1e-6 allows for float rounding.
    EXPECT_NEAR(decoded[i], values[i], codec.step() / 2.0f + 1e-6f) << i;
  }
}

TEST(QuantizationCodec, HasNoProperties) {
  QuantizationCodec codec(-1.0f, 1.0f, 8, "1", 1);
  std::string value;
  EXPECT_FALSE(codec.setProperty("nbit", "8"));
  EXPECT_FALSE(codec.getProperty("nbit", value));
}

}  // namespace
}  // namespace pavilion::codecs
