#pragma once
// Recorded sound ("wav"): one channel of 32-bit float samples at a fixed
// rate, the audio of a recorded take. The engine processes an event's last
// audio offline.
//
//   Audio audio(samples, 16000);
//   audio.sampleCount();   // samples.size()
//   audio.save();          // a 32-bit float WAV file

#include <cstdint>
#include <span>
#include <vector>

#include "data/signal_sequence.h"

namespace pavilion::data {

class Audio : public Signal {
 public:
  // Loads the resource manager's build path when it exists. A file that
  // cannot be read or is not a mono 32-bit float WAV file (see
  // wav_format.h) leaves the audio invalid, with the reason logged.
  Audio();
  // The samples at `sampleRate` Hz; a rate of 0 or above kMaxWavSampleRate
  // makes the audio invalid (logged).
  Audio(std::vector<float> samples, std::uint32_t sampleRate);
  Audio(const Audio& other) = default;
  ~Audio() override = default;

  double sampleRate() const override { return rate_; }
  std::size_t sampleCount() const override { return samples_.size(); }
  std::vector<float> floatSamples() const override { return samples_; }
  std::span<const float> samples() const { return samples_; }

  // Sound does not shift: null.
  std::unique_ptr<TimeSeries> shifted(double ms) const override;

  // Writes the WAV file; audio too long for a WAV file (4 GiB) is refused
  // (StatusWriteFailed, logged).
  resources::FileStatus save() override;
  // Adds "#duration", the duration, "#sample_rate", the rate,
  // "#num_samples" and the sample count.
  void print(std::ostream& out) const override;

 private:
  std::vector<float> samples_;
  std::uint32_t rate_ = 0;
};

}  // namespace pavilion::data
