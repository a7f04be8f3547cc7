/*
 * Turns decoded float audio into the bytes of the host's sample type. writeOutputSamples picks a
 * conversion by type code and hands it to writeEach, which clips each value, converts it and
 * appends it to the output. silenceByte gives the matching filler for audio that is missing.
 */
#include "transport/output_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/sample_format.h"

namespace pavilion::transport {

namespace {

// Not a number is tested first because the comparisons in clamp would let it through.
float clipped(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f); }

std::int32_t toSigned32(float value) {
  // 1.0 scales to 2147483648, one more than a signed 32-bit integer holds, so it is rounded in 64
  // bits and then clamped; shifted right by 16 the result is 32767.
  const long long scaled = std::llrint(static_cast<double>(value) * 2147483648.0);
  return static_cast<std::int32_t>(std::clamp<long long>(scaled, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

template <class Sample, class Convert>
std::size_t writeEach(std::span<const float> values, std::uint8_t* out, Convert convert) {
  for (const float value : values) {
    const Sample sample = convert(clipped(value));
    // Copied bytewise because `out` need not be aligned for Sample.
    std::memcpy(out, &sample, sizeof sample);
    out += sizeof sample;
  }
  return values.size() * sizeof(Sample);
}

}  // namespace

std::size_t writeOutputSamples(int sampleType, std::span<const float> values, std::uint8_t* out) {
  switch (sampleType) {
    case engine::kSampleTypeUnsigned8:
      return writeEach<std::uint8_t>(values, out, [](float v) {
        return static_cast<std::uint8_t>((static_cast<double>(v) + 1.0) * 0.5 * 255.0);
      });
    case engine::kSampleTypeSigned16:
      return writeEach<std::int16_t>(values, out,
                                      [](float v) { return static_cast<std::int16_t>(toSigned32(v) >> 16); });
    case engine::kSampleTypeSigned32:
      return writeEach<std::int32_t>(values, out, toSigned32);
    case engine::kSampleTypeFloat:
      return writeEach<float>(values, out, [](float v) { return v; });
    case engine::kSampleTypeDouble:
      return writeEach<double>(values, out, [](float v) { return static_cast<double>(v); });
    default:
      return 0;
  }
}

std::uint8_t silenceByte(int sampleType) { return sampleType == engine::kSampleTypeUnsigned8 ? 127 : 0; }

}  // namespace pavilion::transport
