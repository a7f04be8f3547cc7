/*
 * Converts raw host samples to floats, choosing size and scaling by the type code. Both switches
 * must know the same codes, so a new type needs a case in each. The caller provides count *
 * bytes_per_sample() readable bytes and room for count floats.
 */
#include "realtime/sample_format.h"

#include <cstring>

namespace pavilion::realtime {

namespace {

// Reads sample i of type T from an unaligned byte buffer.
template <typename T>
T sample_at(const std::uint8_t* bytes, std::size_t i) {
  T value;
  // Copying avoids the undefined behaviour of reading through a misaligned or wrongly typed
  // pointer.
  std::memcpy(&value, bytes + i * sizeof(T), sizeof(T));
  return value;
}

template <typename T, typename Convert>
void convert_each(const std::uint8_t* bytes, std::size_t count, float* out, Convert convert) {
  for (std::size_t i = 0; i < count; ++i) out[i] = convert(sample_at<T>(bytes, i));
}

}  // namespace

std::size_t bytes_per_sample(int sample_type) {
  switch (sample_type) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
  }
}

bool convert_samples(int sample_type, const std::uint8_t* bytes, std::size_t count, float* out) {
  switch (sample_type) {
    case 0:
      // 0 becomes -1 and 255 becomes 1; no byte maps to exactly 0, as 127 and 128 fall just either
      // side.
      convert_each<std::uint8_t>(bytes, count, out,
                                 [](std::uint8_t v) { return static_cast<float>(v) / 255.0f * 2.0f - 1.0f; });
      return true;
    case 1:
      // -32768 becomes -1, while 32767 stays just below 1.
      convert_each<std::int16_t>(bytes, count, out, [](std::int16_t v) { return static_cast<float>(v) * 0x1p-15f; });
      return true;
    case 2:
      // A double holds every 32-bit integer exactly, so rounding happens only in the final
      // narrowing; the largest input becomes 1.0f.
      convert_each<std::int32_t>(bytes, count, out,
                                 [](std::int32_t v) { return static_cast<float>(static_cast<double>(v) * 0x1p-31); });
      return true;
    case 3:
      // Neither floating-point type is clamped, so values beyond [-1, 1] pass through.
      convert_each<float>(bytes, count, out, [](float v) { return v; });
      return true;
    case 4:
      convert_each<double>(bytes, count, out, [](double v) { return static_cast<float>(v); });
      return true;
    default:
      return false;
  }
}

}  // namespace pavilion::realtime
