#pragma once
// The host's input audio formats: the sample type codes of the input traits
// with their sizes and conversion to floats, and the input sample rates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pavilion::engine {

// Sample type codes of the input traits.
inline constexpr int kSampleTypeUnsigned8 = 0;
inline constexpr int kSampleTypeSigned16 = 1;
inline constexpr int kSampleTypeSigned32 = 2;
inline constexpr int kSampleTypeFloat = 3;   // 32-bit float
inline constexpr int kSampleTypeDouble = 4;  // 64-bit float

// The input sample rates in Hz, in the order of the input traits' rate codes
// 0 to 5; the source runs every other rate as 16000.
inline constexpr std::array<int, 6> kSupportedSampleRates{8000, 12000, 16000, 24000, 32000, 48000};
inline constexpr int kDefaultSampleRate = 16000;

constexpr bool isSupportedSampleRate(int sampleRate) {
  for (int rate : kSupportedSampleRates) {
    if (rate == sampleRate) return true;
  }
  return false;
}

// "8000, 12000, 16000, 24000, 32000 and 48000 Hz", for messages.
std::string supportedSampleRatesText();

// Bytes per sample of a sample type code; 0 for an unknown code.
std::size_t bytesPerSample(int sampleType);

// Whether samples of this type can hold values that are not finite (NaN or
// infinite): the two floating-point types. Doubles beyond the float range
// become infinite when converted.
constexpr bool mayBeNonFinite(int sampleType) {
  return sampleType == kSampleTypeFloat || sampleType == kSampleTypeDouble;
}

// Replaces every sample that is not finite by 0; returns how many were.
std::size_t replaceNonFinite(std::span<float> samples);

// Converts `count` samples of `sampleType` stored (unaligned, native byte
// order) in `bytes` to floats in [-1, 1]: unsigned 8-bit as v / 255 * 2 - 1,
// signed 16-bit as v * 2^-15, signed 32-bit as v * 2^-31, floats unchanged,
// doubles narrowed. Returns false, writing nothing, for an unknown code.
bool convertSamples(int sampleType, const std::uint8_t* bytes, std::size_t count, float* out);

}  // namespace pavilion::engine
