/*
 * Moves mono float sound between memory and WAV bytes: one constructor parses the file at the
 * build path, the other takes samples directly, and both end by adding the "wav" extension to the
 * path. Parsing fills a local FloatWav first, so a refused file leaves no samples and a rate of 0.
 */
#include "data/audio.h"

#include <limits>
#include <ostream>

#include "data/wav_format.h"
#include "logging/log.h"

namespace pavilion::data {

namespace {

constexpr const char* kWavTypeWord = "wav";
constexpr std::size_t kWavHeaderBytes = 44;

}  // namespace

Audio::Audio() {
  std::string bytes;
  if (readFileText(bytes)) {
    FloatWav wav;
    std::string error;
    if (parseFloatWav(bytes, wav, error)) {
      samples_ = std::move(wav.samples);
      rate_ = wav.sampleRate;
    } else {
      rejectFile(error);
    }
  }
  path().addExtension(kWavTypeWord);
}

Audio::Audio(std::vector<float> samples, std::uint32_t sampleRate) : samples_(std::move(samples)), rate_(sampleRate) {
  path() = resources::ResourcePath();
  if (rate_ == 0 || rate_ > kMaxWavSampleRate) {
    PAV_LOG(Error) << "Audio: the sample rate " << rate_ << " Hz is outside 1 to " << kMaxWavSampleRate;
    setValid(false);
  }
  path().addExtension(kWavTypeWord);
}

std::unique_ptr<TimeSeries> Audio::shifted(double) const { return nullptr; }

resources::FileStatus Audio::save() {
  // The header and 4 bytes per sample must together fit a 32-bit size: (4294967295 - 44) / 4
  // rounds down to 1073741812 samples.
  const std::size_t limit = (std::numeric_limits<std::uint32_t>::max() - kWavHeaderBytes) / sizeof(float);
  if (samples_.size() > limit) {
    PAV_LOG(Error) << "Audio: " << path().fullName() << ": " << samples_.size()
                   << " samples are more than a WAV file holds";
    return resources::StatusWriteFailed;
  }
  return writeFileText(formatFloatWav(rate_, samples_));
}

void Audio::print(std::ostream& out) const {
  Sequence::print(out);
  out << "#duration\n"
      << duration() << "\n#sample_rate\n"
      << rate_ << "\n#num_samples\n"
      << samples_.size() << "\n";
}

}  // namespace pavilion::data
