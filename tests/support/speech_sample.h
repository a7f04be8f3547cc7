#pragma once
// The committed speech recording (16 kHz, 16-bit mono WAV, a spoken English
// sentence) as samples scaled to [-1, 1).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pavilion::test {

// Found through the source folder that CTest hands every test
// (PAVILION_SOURCE_DIR); __FILE__ is only a fallback, since a compiler cache
// may compile with relative paths.
inline std::filesystem::path filtersDataFolder() {
  if (const char* source = std::getenv("PAVILION_SOURCE_DIR"); source != nullptr && *source != '\0')
    return std::filesystem::path(source) / "tests" / "filters" / "data";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "filters" / "data";
}

inline std::vector<double> loadSpeech16k() {
  std::ifstream in(filtersDataFolder() / "speech_16k.wav", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF")
    throw std::runtime_error("speech_16k.wav missing or not a WAV file");
  // Walk the chunks to "data".
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
    if (std::string(bytes.data() + at, 4) != "data") continue;
    const std::size_t count = std::min<std::size_t>(u32(at + 4), bytes.size() - at - 8) / 2;
    std::vector<double> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t s = 0;
      std::memcpy(&s, bytes.data() + at + 8 + 2 * i, 2);
      samples[i] = s / 32768.0;
    }
    return samples;
  }
  throw std::runtime_error("speech_16k.wav has no data chunk");
}

}  // namespace pavilion::test
