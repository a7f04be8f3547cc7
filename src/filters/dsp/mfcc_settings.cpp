#include "filters/dsp/mfcc_settings.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "filters/dsp/audio_to_power_spectrum.h"
#include "filters/dsp/power_spectrum_to_mel.h"

namespace pavilion::filters::dsp {

namespace {

// milliseconds * rate / 1000 samples. The product of two integers divided by
// 1000 is exact enough in double for the rounding below to see true halves.
double samples_in(int milliseconds, int sample_rate) {
  return static_cast<double>(static_cast<std::int64_t>(milliseconds) * sample_rate) / 1000.0;
}

int rounded_samples(int milliseconds, int sample_rate) {
  return static_cast<int>(std::llround(samples_in(milliseconds, sample_rate)));
}

void require(bool condition, const std::string& message) {
  if (!condition) throw std::runtime_error("MFCCExtractor: " + message);
}

}  // namespace

int MfccSettings::window_length() const { return rounded_samples(frame_width_ms, sample_rate); }

int MfccSettings::hop_length() const { return rounded_samples(frame_shift_ms, sample_rate); }

std::int64_t MfccSettings::hop_remainder_millionths() const {
  // Exact integer arithmetic: the hop is frame_shift_ms * rate / 1000, so its
  // remainder in thousandths of a sample is an integer.
  const std::int64_t thousandths = static_cast<std::int64_t>(frame_shift_ms) * sample_rate -
                                   static_cast<std::int64_t>(hop_length()) * 1000;
  return thousandths * 1000;
}

int MfccSettings::fft_size() const { return AudioToPowerSpectrum::fft_size_for(window_length()); }

int MfccSettings::samples_per_step() const { return static_cast<int>(sample_rate * 0.01); }

double MfccSettings::floor_variance() const { return floor_dbfs ? std::pow(10.0, *floor_dbfs / 10.0) : 0.0; }

void MfccSettings::validate() const {
  require(!floor_dbfs || (*floor_dbfs >= -200.0 && *floor_dbfs <= 0.0),
          "\"floor_dbfs\" must lie in [-200, 0] dB (got " + std::to_string(floor_dbfs.value_or(0.0)) + ")");
  // Rates below 16000 Hz are refused by the filterbank with its own message;
  // the upper bound keeps the sample history within reasonable memory.
  require(sample_rate <= 192000,
          "\"sample_rate\" must not exceed 192000 Hz (got " + std::to_string(sample_rate) + ")");
  require(frame_width_ms >= 1 && frame_width_ms <= 1000,
          "\"frame_width_ms\" must lie in [1, 1000] (got " + std::to_string(frame_width_ms) + ")");
  require(frame_shift_ms >= 1 && frame_shift_ms <= 1000,
          "\"frame_shift_ms\" must lie in [1, 1000] (got " + std::to_string(frame_shift_ms) + ")");
  require(window_length() >= 2, "the analysis window must hold at least 2 samples");
  // A hop of 0 samples would cut the same window for ever.
  require(hop_length() >= 1, "the hop of \"frame_shift_ms\" must hold at least 1 sample (got " +
                                 std::to_string(frame_shift_ms) + " ms at " + std::to_string(sample_rate) + " Hz)");
  require(num_mel >= 1, "\"num_mel\" must be at least 1 (got " + std::to_string(num_mel) + ")");
  require(num_mfcc >= 1, "\"num_mfcc\" must be at least 1 (got " + std::to_string(num_mfcc) + ")");
  // Every band needs a frequency bin: at most as many bands as bins below
  // 8 kHz (256 with the defaults), and never more than kMaxMelBands.
  const std::int64_t bins = std::int64_t{fft_size()} * 8000 / sample_rate;
  require(num_mel <= bins && num_mel <= kMaxMelBands,
          "\"num_mel\" must not exceed the " + std::to_string(bins) + " frequency bins below 8 kHz nor " +
              std::to_string(kMaxMelBands) + " (got " + std::to_string(num_mel) + ")");
  // The cepstral transform has one coefficient per band at most.
  require(num_mfcc <= num_mel, "\"num_mfcc\" must not exceed \"num_mel\" (got " + std::to_string(num_mfcc) +
                                   " coefficients of " + std::to_string(num_mel) + " bands)");
  require(lifter != 0, "\"lifter\" must not be 0");
}

}  // namespace pavilion::filters::dsp
