#pragma once
// Decoded audio in the host's output sample type (the sample type codes of
// realtime/sample_format.h): 0 unsigned 8-bit, 1 signed 16-bit, 2 signed
// 32-bit, 3 32-bit float, 4 64-bit float, native byte order.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pavilion::transport {

// Writes one sample per value into `out` (room for values.size() ×
// bytesPerSample(sample_type) bytes) and returns the bytes written, 0 for
// an unknown type. Every value is first clipped to [-1, 1] (not a number
// counts as 0), so nothing wraps around:
//   0: (v + 1) · 0.5 · 255 truncated          (-1 → 0, 0 → 127, 1 → 255)
//   1: the 32-bit value shifted right by 16    (1 → 32767, -1 → -32768)
//   2: v · 2^31 rounded to nearest, at most 2^31 − 1
//   3, 4: the clipped value as float or double
std::size_t writeOutputSamples(int sampleType, std::span<const float> values, std::uint8_t* out);

// The byte that fills missing audio: 127 (silence) for unsigned 8-bit
// samples, 0 for the others.
std::uint8_t silenceByte(int sampleType);

}  // namespace pavilion::transport
