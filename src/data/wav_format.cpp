/*
 * Converts between RIFF/WAVE bytes and 32-bit float samples of one channel. Parsing walks the
 * chunks once, remembers the first format and data chunk, and decodes them only afterwards, so
 * their order in the file does not matter. A failure ends the parse with its reason in error.
 * Writing produces one fixed layout: a 44-byte header followed by the samples.
 */
#include "data/wav_format.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace pavilion::data {

namespace {

constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kFmtBasicSize = 16;
constexpr std::size_t kFmtExtensibleSize = 40;
constexpr std::size_t kSubformatOffset = 24;

// Goes from the last byte to the first, so 0x10 0x27 becomes 0x2710 = 10000 on any host. The
// caller must make sure that the bytes exist.
std::uint32_t readLe(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
  // higher bits.
  for (int k = size - 1; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

void putLe(std::string& out, std::uint32_t value, int size) {
  for (int k = 0; k < size; ++k) out += static_cast<char>((value >> (8 * k)) & 0xffu);
}

bool readFormat(std::string_view fmt, std::uint32_t& rate, std::string& error) {
  // The reads below reach up to byte 15.
  if (fmt.size() < kFmtBasicSize) {
    error = "the format chunk has " + std::to_string(fmt.size()) + " bytes, fewer than 16";
    return false;
  }
  std::uint16_t tag = static_cast<std::uint16_t>(readLe(fmt, 0, 2));
  // The extensible form keeps the actual format tag in the first two bytes of its subformat field;
  // a chunk too short for that keeps the extensible tag and is refused below.
  if (tag == kFormatExtensible && fmt.size() >= kFmtExtensibleSize)
    tag = static_cast<std::uint16_t>(readLe(fmt, kSubformatOffset, 2));
  const std::uint32_t channels = readLe(fmt, 2, 2);
  const std::uint32_t bits = readLe(fmt, 14, 2);
  rate = readLe(fmt, 4, 4);
  if (tag != kFormatFloat || bits != 32) {
    error = "the samples are not 32-bit floats (format " + std::to_string(tag) + ", " + std::to_string(bits) +
            " bits)";
    return false;
  }
  if (channels != 1) {
    error = "the file has " + std::to_string(channels) + " channels; one is required";
    return false;
  }
  if (rate == 0 || rate > kMaxWavSampleRate) {
    error = "the sample rate " + std::to_string(rate) + " Hz is outside 1 to " + std::to_string(kMaxWavSampleRate);
    return false;
  }
  return true;
}

bool readSamples(std::string_view data, std::vector<float>& samples, std::string& error) {
  // Ten bytes, for example, would be two samples and half of a third.
  if (data.size() % sizeof(float) != 0) {
    error = "the data chunk of " + std::to_string(data.size()) + " bytes does not hold whole samples";
    return false;
  }
  samples.resize(data.size() / sizeof(float));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float value = std::bit_cast<float>(readLe(data, i * sizeof(float), 4));
    if (!std::isfinite(value)) {
      error = "sample " + std::to_string(i) + " is not a finite number";
      // Drops the samples decoded so far, so a failure does not leave a partial signal.
      samples.clear();
      return false;
    }
    samples[i] = value;
  }
  return true;
}

}  // namespace

bool parseFloatWav(std::string_view bytes, FloatWav& out, std::string& error) {
  out = {};
  // The length test must come first, since substr throws when its start lies beyond the end.
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    error = "not a RIFF/WAVE file";
    return false;
  }
  std::optional<std::string_view> fmt;
  std::optional<std::string_view> data;
  // Fewer than 8 bytes at the end cannot hold a chunk header and are ignored.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = readLe(bytes, at + 4, 4);
    at += 8;
    // The loop condition keeps at within the bytes after the header is skipped, so this
    // subtraction cannot wrap.
    if (size > bytes.size() - at) {
      error = "the chunk \"" + std::string(id) + "\" states " + std::to_string(size) + " bytes but only " +
              std::to_string(bytes.size() - at) + " follow";
      return false;
    }
    if (id == "fmt " && !fmt) fmt = bytes.substr(at, size);
    if (id == "data" && !data) data = bytes.substr(at, size);
    // Chunks are padded to an even size: 5 bytes take up 6. If the last pad byte is absent, the
    // loop simply ends.
    at += size + (size & 1u);
  }
  if (!fmt || !data) {
    error = fmt ? "the file has no data chunk" : "the file has no format chunk";
    return false;
  }
  // The format is checked first, so no samples are allocated for an unsupported file.
  return readFormat(*fmt, out.sampleRate, error) && readSamples(*data, out.samples, error);
}

std::string formatFloatWav(std::uint32_t sampleRate, std::span<const float> samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data, so 100 samples give
  // 436.
  putLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  putLe(out, kFmtBasicSize, 4);
  putLe(out, kFormatFloat, 2);
  putLe(out, 1, 2);
  putLe(out, sampleRate, 4);
  // Bytes per second, then bytes per frame: one channel of 4-byte samples, so 48000 Hz gives
  // 192000 and 4.
  putLe(out, sampleRate * 4u, 4);
  putLe(out, 4, 2);
  putLe(out, 32, 2);
  out += "data";
  putLe(out, dataBytes, 4);
  for (float value : samples) putLe(out, std::bit_cast<std::uint32_t>(value), 4);
  return out;
}

}  // namespace pavilion::data
