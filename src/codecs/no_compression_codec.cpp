/*
 * Writes each float as four bytes and reads them back bit for bit, so NaN payloads and signed
 * zeros are kept too. Shifting the bytes out and in one by one makes the format independent of the
 * host's byte order.
 */
#include "codecs/no_compression_codec.h"

#include <bit>
#include <cstdint>

namespace pavilion::codecs {

namespace {

// The assertion guards the bit_cast calls below, which need both types to have the same size.
constexpr std::size_t kFloatBytes = sizeof(std::uint32_t);
static_assert(sizeof(float) == kFloatBytes);

}  // namespace

bool NoCompressionCodec::encode(std::span<const float> values, std::string& bytes) {
  bytes.resize(values.size() * kFloatBytes);
  char* out = bytes.data();
  for (const float value : values) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Lowest byte first: 1.0f has the bits 0x3f800000 and is written as 00 00 80 3f.
    for (std::size_t i = 0; i < kFloatBytes; ++i) {
      *out++ = static_cast<char>((bits >> (8 * i)) & 0xffu);
    }
  }
  return true;
}

bool NoCompressionCodec::decode(std::string_view bytes, std::vector<float>& values) {
  // Checked before values is touched, so a refused payload of, say, 10 bytes changes nothing. An
  // empty payload passes and adds no values.
  if (bytes.size() % kFloatBytes != 0) return false;
  const std::size_t start = values.size();
  values.resize(start + bytes.size() / kFloatBytes);
  for (std::size_t v = start, at = 0; at < bytes.size(); ++v, at += kFloatBytes) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kFloatBytes; ++i) {
      // The step through unsigned char prevents sign extension: where char is signed, 0x80 would
      // otherwise widen to 0xffffff80 and overwrite the higher bytes.
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    values[v] = std::bit_cast<float>(bits);
  }
  return true;
}

}  // namespace pavilion::codecs
