/*
 * Stores floats as raw bytes, four per value with the lowest byte first, and reads them back.
 * Shifting instead of copying memory keeps that order on any machine: 1.0f is 0x3f800000 and
 * becomes 00 00 80 3f.
 */
#include "realtime/codecs/no_compression_codec.h"

#include <bit>
#include <cstdint>

namespace pavilion::realtime {

namespace {

constexpr std::size_t kFloatBytes = sizeof(std::uint32_t);
static_assert(sizeof(float) == kFloatBytes);

}  // namespace

bool NoCompressionCodec::encode(std::span<const float> values, std::string& bytes) {
  bytes.clear();
  bytes.reserve(values.size() * kFloatBytes);
  for (const float value : values) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (std::size_t shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<char>((bits >> shift) & 0xffu));
    }
  }
  return true;
}

bool NoCompressionCodec::decode(std::string_view bytes, std::vector<float>& values) {
  // Checked before anything is appended, so values is untouched on failure. Unlike encode, which
  // clears its output, decode adds to what is there.
  if (bytes.size() % kFloatBytes != 0) return false;
  values.reserve(values.size() + bytes.size() / kFloatBytes);
  for (std::size_t at = 0; at < bytes.size(); at += kFloatBytes) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kFloatBytes; ++i) {
      // Without the unsigned char step a byte of 0x80 or more could sign-extend and set all higher
      // bits.
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    values.push_back(std::bit_cast<float>(bits));
  }
  return true;
}

}  // namespace pavilion::realtime
