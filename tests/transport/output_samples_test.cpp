// Decoded audio to the host's output sample types: values outside [-1, 1]
// clip instead of wrapping around.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "transport/output_samples.h"

namespace pavilion::transport {
namespace {

// One shared list of floats is written as each output type and read back through converted, which
// also checks the byte count and the end of the buffer. The type codes 0 to 4 select unsigned
// 8-bit, signed 16-bit, signed 32-bit, float and double.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Sample>
std::vector<Sample> converted(int type, const std::vector<float>& values) {
  // Eight spare bytes keep the read of bytes[written] inside the buffer and reveal a write past
  // the last sample.
  std::vector<std::uint8_t> bytes(values.size() * sizeof(Sample) + 8, 0xAB);
  const std::size_t written = writeOutputSamples(type, values, bytes.data());
  EXPECT_EQ(written, values.size() * sizeof(Sample));
  EXPECT_EQ(bytes[written], 0xAB) << "wrote past the samples";
  std::vector<Sample> samples(values.size());
  std::memcpy(samples.data(), bytes.data(), written);
  return samples;
}

// The expected lists below match these by position.
const std::vector<float> kValues{-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, -3.0f, kNaN, 1e-5f};

TEST(OutputSamples, UnsignedEightBit) {
  // Zero and NaN both land on 127, the value silenceByte gives for this type.
  EXPECT_EQ(converted<std::uint8_t>(0, kValues), (std::vector<std::uint8_t>{0, 127, 191, 255, 255, 0, 127, 127}));
}

TEST(OutputSamples, SignedSixteenBit) {
  EXPECT_EQ(converted<std::int16_t>(1, kValues),
            (std::vector<std::int16_t>{-32768, 0, 16384, 32767, 32767, -32768, 0, 0}));
}

TEST(OutputSamples, SignedThirtyTwoBit) {
  // 1e-5 of 2^31 is about 21474.8, so 21475 requires rounding, not truncation.
  EXPECT_EQ(converted<std::int32_t>(2, kValues), (std::vector<std::int32_t>{-2147483647 - 1, 0, 1073741824, 2147483647,
                                                                           2147483647, -2147483647 - 1, 0, 21475}));
}

TEST(OutputSamples, FloatsAreClippedAndNotANumberIsSilence) {
  EXPECT_EQ(converted<float>(3, kValues), (std::vector<float>{-1.0f, 0.0f, 0.5f, 1.0f, 1.0f, -1.0f, 0.0f, 1e-5f}));
  // The input was a float, so the expected double is the float's nearest value to 1e-5, not the
  // double's.
  EXPECT_EQ(converted<double>(4, kValues),
            (std::vector<double>{-1.0, 0.0, 0.5, 1.0, 1.0, -1.0, 0.0, static_cast<double>(1e-5f)}));
}

TEST(OutputSamples, UnknownTypeWritesNothing) {
  std::uint8_t byte = 0xAB;
  EXPECT_EQ(writeOutputSamples(5, kValues, &byte), 0u);
  EXPECT_EQ(writeOutputSamples(-1, kValues, &byte), 0u);
  EXPECT_EQ(byte, 0xAB);
}

TEST(OutputSamples, SilenceIs127ForUnsignedBytesOnly) {
  EXPECT_EQ(silenceByte(0), 127);
  for (int type : {1, 2, 3, 4}) EXPECT_EQ(silenceByte(type), 0) << type;
}

}  // namespace
}  // namespace pavilion::transport
