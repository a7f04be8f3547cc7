/*
 * Loads a whole recording into memory through libsndfile, which converts the samples to float.
 * Channel count and rate are checked before the buffer is sized, so an unsupported file is refused
 * without reading its samples.
 */
#include "wav_input.h"

#include <sndfile.h>

#include <memory>
#include <stdexcept>

#include "engine/sample_format.h"

namespace pavilion::tools {

namespace {

// Lets unique_ptr close the file on each exit, including the throws.
struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

WavAudio readMonoWav(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  // With a null handle, sf_strerror describes the failed open.
  if (!file) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  if (info.channels != 1)
    throw std::runtime_error(path + " has " + std::to_string(info.channels) + " channels; only mono is supported");
  if (!engine::isSupportedSampleRate(info.samplerate))
    throw std::runtime_error(path + " is sampled at " + std::to_string(info.samplerate) +
                             " Hz; supported rates are " + engine::supportedSampleRatesText());
  WavAudio audio;
  audio.sample_rate = info.samplerate;
  // With one channel, a frame is one sample, so the frame count sizes the buffer.
  audio.samples.resize(static_cast<std::size_t>(info.frames));
  const sf_count_t read = sf_readf_float(file.get(), audio.samples.data(), info.frames);
  if (read != info.frames) throw std::runtime_error("cannot read all samples of " + path);
  return audio;
}

}  // namespace pavilion::tools
