#pragma once

#include <cstddef>
#include <cstdint>

namespace pavilion::realtime {

// The host's sample type codes: 0 unsigned 8-bit, 1 signed 16-bit, 2 signed
// 32-bit, 3 32-bit float, 4 64-bit float.

// Bytes per sample of a sample type code; 0 for an unknown code.
std::size_t bytes_per_sample(int sample_type);

// Converts `count` samples of `sample_type` stored (unaligned, native byte
// order) in `bytes` to floats in [-1, 1]: unsigned 8-bit as v / 255 * 2 - 1,
// signed 16-bit as v * 2^-15, signed 32-bit as v * 2^-31, floats unchanged,
// doubles narrowed. Returns false, writing nothing, for an unknown code.
bool convert_samples(int sample_type, const std::uint8_t* bytes, std::size_t count, float* out);

}  // namespace pavilion::realtime
