/*
 * Moves audio between sound files, through libsndfile, and the float vectors the rest of the
 * program works with. A recording is read whole into memory, and the output audio, collected piece
 * by piece by appendAsFloat during a run, is written in one go at the end. The functions share no
 * state, and file handles close themselves on every path, exceptions included.
 */
#include "audio_files.h"

#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "VX_Com.h"

namespace vx_animate {

namespace {
using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;
}

Recording readRecording(const std::string& path) {
  SF_INFO info{};
  SoundFile file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
  // There is no handle after a failed open, so the null argument asks libsndfile for the error of
  // that open.
  if (!file) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  if (info.channels != 1) throw std::runtime_error(path + " has " + std::to_string(info.channels) +
                                                   " channels; a mono recording is needed");
  constexpr sf_count_t kMaxFrames = 48000LL * 3600;  // an hour at 48 kHz
  // Checked before the resize below, so the frame count in a header cannot ask for more than
  // 172,800,000 floats.
  if (info.frames < 0 || info.frames > kMaxFrames) throw std::runtime_error(path + " is longer than an hour");
  Recording recording;
  recording.sample_rate = info.samplerate;
  recording.samples.resize(static_cast<std::size_t>(info.frames));
  const sf_count_t read = sf_readf_float(file.get(), recording.samples.data(), info.frames);
  // A read may deliver fewer frames than announced; the cut drops the zeros the first resize left
  // at the end.
  recording.samples.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
  return recording;
}

void writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate) {
  SF_INFO info{};
  info.samplerate = sampleRate > 0 ? sampleRate : 16000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
  if (!file) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_writef_float(file.get(), samples.data(), count) != count) throw std::runtime_error("cannot write " + path);
}

void appendAsFloat(const void* data, int count, int sampleType, std::vector<float>& out) {
  if (data == nullptr || count <= 0) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int k = 0; k < count; ++k) {
    float value = 0.0f;
    switch (sampleType) {
      // Maps 0 to -1 and 255 to 1.
      case VX_SAMPLE_U8: value = static_cast<float>(bytes[k]) / 255.0f * 2.0f - 1.0f; break;
      case VX_SAMPLE_S16: {
        std::int16_t v;
        // memcpy reads the sample without requiring the buffer to be aligned for its type.
        std::memcpy(&v, bytes + 2 * k, 2);
        // Maps -32768 to -1 and 32767 to just under 1.
        value = static_cast<float>(v) / 32768.0f;
        break;
      }
      case VX_SAMPLE_S32: {
        std::int32_t v;
        std::memcpy(&v, bytes + 4 * k, 4);
        value = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        break;
      }
      case VX_SAMPLE_F32: std::memcpy(&value, bytes + 4 * k, 4); break;
      case VX_SAMPLE_F64: {
        double v;
        std::memcpy(&v, bytes + 8 * k, 8);
        value = static_cast<float>(v);
        break;
      }
      // The type is the same for the whole call, so an unknown one leaves at the first sample with
      // nothing appended.
      default: return;
    }
    out.push_back(value);
  }
}

}  // namespace vx_animate
