#pragma once
// The sound file of recorded audio in an event ("wav"): a RIFF/WAVE file of
// one channel of 32-bit IEEE float samples. Reading checks every size the
// file states against the bytes present before anything is allocated.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pavilion::data {

struct FloatWav {
  std::uint32_t sampleRate = 0;
  std::vector<float> samples;
};

// The highest sample rate a sound file may state, in Hz.
inline constexpr std::uint32_t kMaxWavSampleRate = 1000000;

// False, with the reason in `error`, for anything but a well-formed mono
// 32-bit float file (WAVE_FORMAT_IEEE_FLOAT, or WAVE_FORMAT_EXTENSIBLE with
// that subformat) whose rate is 1 to kMaxWavSampleRate and whose samples
// are all finite.
bool parseFloatWav(std::string_view bytes, FloatWav& out, std::string& error);

// A canonical 44-byte header followed by the samples, little-endian.
std::string formatFloatWav(std::uint32_t sampleRate, std::span<const float> samples);

}  // namespace pavilion::data
