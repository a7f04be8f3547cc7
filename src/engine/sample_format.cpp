/*
 * Turns raw host bytes into float samples. A sample type code selects both the byte size and the
 * conversion, so bytesPerSample and convertSamples must know the same codes. Conversion leaves NaN
 * and infinity in floating-point input as they are; replaceNonFinite is a separate pass over the
 * converted floats.
 */
#include "engine/sample_format.h"

#include <cmath>
#include <cstring>

namespace pavilion::engine {

namespace {

// Reads sample i of type T from an unaligned byte buffer.
template <typename T>
T sampleAt(const std::uint8_t* bytes, std::size_t i) {
  T value;
  // Copying the bytes avoids a misaligned read, which is undefined behaviour when a T pointer is
  // dereferenced at an arbitrary byte address.
  std::memcpy(&value, bytes + i * sizeof(T), sizeof(T));
  return value;
}

template <typename T, typename Convert>
void convertEach(const std::uint8_t* bytes, std::size_t count, float* out, Convert convert) {
  for (std::size_t i = 0; i < count; ++i) out[i] = convert(sampleAt<T>(bytes, i));
}

}  // namespace

std::string supportedSampleRatesText() {
  std::string text;
  for (std::size_t i = 0; i < kSupportedSampleRates.size(); ++i) {
    // The separator goes before each entry but the first, and the last entry gets " and " in place
    // of a comma.
    if (i > 0) text += i + 1 == kSupportedSampleRates.size() ? " and " : ", ";
    text += std::to_string(kSupportedSampleRates[i]);
  }
  return text + " Hz";
}

std::size_t bytesPerSample(int sampleType) {
  switch (sampleType) {
    case kSampleTypeUnsigned8: return 1;
    case kSampleTypeSigned16: return 2;
    case kSampleTypeSigned32: return 4;
    case kSampleTypeFloat: return 4;
    case kSampleTypeDouble: return 8;
    default: return 0;
  }
}

std::size_t replaceNonFinite(std::span<float> samples) {
  std::size_t replaced = 0;
  for (float& sample : samples) {
    if (std::isfinite(sample)) continue;
    sample = 0.0f;
    ++replaced;
  }
  return replaced;
}

bool convertSamples(int sampleType, const std::uint8_t* bytes, std::size_t count, float* out) {
  switch (sampleType) {
    case kSampleTypeUnsigned8:
      // Code 0 maps to -1 and 255 to 1. No code gives exactly 0: 127 and 128 fall about 0.004
      // below and above it.
      convertEach<std::uint8_t>(bytes, count, out,
                                 [](std::uint8_t v) { return static_cast<float>(v) / 255.0f * 2.0f - 1.0f; });
      return true;
    case kSampleTypeSigned16:
      // The range is not symmetric: -32768 gives exactly -1, while 32767 gives just under 1.
      convertEach<std::int16_t>(bytes, count, out, [](std::int16_t v) { return static_cast<float>(v) * 0x1p-15f; });
      return true;
    case kSampleTypeSigned32:
      // A double holds every 32-bit integer exactly, so rounding happens only once, in the final
      // narrowing; 2147483647 ends up as 1.0f.
      convertEach<std::int32_t>(bytes, count, out,
                                 [](std::int32_t v) { return static_cast<float>(static_cast<double>(v) * 0x1p-31); });
      return true;
    case kSampleTypeFloat:
      convertEach<float>(bytes, count, out, [](float v) { return v; });
      return true;
    case kSampleTypeDouble:
      convertEach<double>(bytes, count, out, [](double v) { return static_cast<float>(v); });
      return true;
    default:
      return false;
  }
}

}  // namespace pavilion::engine
