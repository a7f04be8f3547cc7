#pragma once
// WAV files of any header for tests of the audio reader: the format fields
// and the sizes the chunks state are free, so damaged files can be made.

#include <cstdint>
#include <string>

namespace pavilion::test {

struct WavHeader {
  std::uint16_t format = 3;  // IEEE float
  std::uint16_t channels = 1;
  std::uint32_t rate = 16000;
  std::uint16_t bits = 32;
};

inline void putLittleEndian(std::string& out, std::uint32_t value, int size) {
  for (int k = 0; k < size; ++k) out += static_cast<char>((value >> (8 * k)) & 0xffu);
}

// The header, then a data chunk that states `statedBytes` and holds `payload`.
inline std::string wavBytes(const WavHeader& header, const std::string& payload, std::uint32_t statedBytes) {
  std::string out = "RIFF";
  putLittleEndian(out, static_cast<std::uint32_t>(36 + payload.size()), 4);
  out += "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, header.format, 2);
  putLittleEndian(out, header.channels, 2);
  putLittleEndian(out, header.rate, 4);
  putLittleEndian(out, header.rate * header.channels * header.bits / 8, 4);
  putLittleEndian(out, static_cast<std::uint32_t>(header.channels * header.bits / 8), 2);
  putLittleEndian(out, header.bits, 2);
  out += "data";
  putLittleEndian(out, statedBytes, 4);
  return out + payload;
}

inline std::string wavBytes(const WavHeader& header, const std::string& payload) {
  return wavBytes(header, payload, static_cast<std::uint32_t>(payload.size()));
}

}  // namespace pavilion::test
