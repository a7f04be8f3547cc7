// The host's input formats: conversion of every sample type to floats, the
// supported input rates and their codes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/sample_format.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {
namespace {

// Copies the samples' memory as it stands, in the machine's own byte order, which is how a host
// hands its audio over.
template <typename T>
std::vector<std::uint8_t> bytesOf(std::initializer_list<T> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

// One row of the table below: the type code, the size of one sample, the raw input and the floats
// it must give. The length of `expected` also sets how many samples are converted.
struct ConversionCase {
  int type;
  std::size_t size;
  std::vector<std::uint8_t> bytes;
  std::vector<float> expected;
};

class SampleConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(SampleConversion, ConvertsToUnitRangeFloats) {
  const auto& c = GetParam();
  EXPECT_EQ(bytesPerSample(c.type), c.size);
  // Start one byte into the buffer: host data need not be aligned.
  std::vector<std::uint8_t> unaligned(1);
  unaligned.insert(unaligned.end(), c.bytes.begin(), c.bytes.end());
  // The prefill of 99 matches no expected value, so an output the conversion leaves unwritten
  // fails the comparison.
  std::vector<float> out(c.expected.size(), 99.0f);
  ASSERT_TRUE(convertSamples(c.type, unaligned.data() + 1, out.size(), out.data()));
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "sample " << i;
}

// Unsigned bytes map 0 to 255 onto -1 to 1, so 51 gives 0.2 * 2 - 1 = -0.6. Signed types divide by
// the magnitude of their minimum: 16384 / 32768 = 0.5, and -(2^29) / 2^31 = -0.25. Floats pass
// through unclamped, as 3.0 shows, and doubles are narrowed.
INSTANTIATE_TEST_SUITE_P(
    EveryType, SampleConversion,
    testing::Values(
        ConversionCase{0, 1, bytesOf<std::uint8_t>({0, 255, 51}), {-1.0f, 1.0f, 51.0f / 255 * 2 - 1}},
        ConversionCase{1, 2, bytesOf<std::int16_t>({-32768, 16384, 1}), {-1.0f, 0.5f, 1.0f / 32768}},
        ConversionCase{2, 4, bytesOf<std::int32_t>({std::numeric_limits<std::int32_t>::min(), 1 << 30, -(1 << 29)}),
                       {-1.0f, 0.5f, -0.25f}},
        ConversionCase{3, 4, bytesOf<float>({0.25f, -0.75f, 3.0f}), {0.25f, -0.75f, 3.0f}},
        ConversionCase{4, 8, bytesOf<double>({0.1, -1.0, 1e-3}), {0.1f, -1.0f, 1e-3f}}));

// The named codes are the numbers of the host's input traits.
static_assert(kSampleTypeUnsigned8 == 0 && kSampleTypeSigned16 == 1 && kSampleTypeSigned32 == 2 &&
              kSampleTypeFloat == 3 && kSampleTypeDouble == 4);

TEST(SampleConversion, UnknownTypesHaveNoSizeAndConvertNothing) {
  // The known codes are 0 to 4; -1 and 5 are their direct neighbours.
  for (int type : {-1, 5, 100}) {
    EXPECT_EQ(bytesPerSample(type), 0u) << type;
    float out = 42.0f;
    const std::uint8_t bytes[8] = {};
    EXPECT_FALSE(convertSamples(type, bytes, 1, &out)) << type;
    // A refused conversion leaves the caller's output as it was.
    EXPECT_EQ(out, 42.0f);
  }
}

TEST(SampleRates, CodesZeroToFiveNameTheSupportedRatesAndOthersGiveSixteenKilohertz) {
  const std::pair<int, int> cases[] = {{0, 8000},  {1, 12000}, {2, 16000}, {3, 24000},  {4, 32000},
                                       {5, 48000}, {6, 16000}, {-1, 16000}, {1 << 30, 16000}};
  // Each rate that a code can give, the fallback included, must itself count as supported.
  for (const auto& [code, rate] : cases) {
    EXPECT_EQ(sampleRateFromCode(code), rate) << code;
    EXPECT_TRUE(isSupportedSampleRate(rate)) << rate;
  }
  for (int rate : {0, -16000, 11025, 22050, 44100, 96000}) EXPECT_FALSE(isSupportedSampleRate(rate)) << rate;
  EXPECT_EQ(supportedSampleRatesText(), "8000, 12000, 16000, 24000, 32000 and 48000 Hz");
}

}  // namespace
}  // namespace pavilion::engine
