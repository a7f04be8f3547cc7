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
double samplesIn(int milliseconds, int sampleRate) {
  return static_cast<double>(static_cast<std::int64_t>(milliseconds) * sampleRate) / 1000.0;
}

int roundedSamples(int milliseconds, int sampleRate) {
  return static_cast<int>(std::llround(samplesIn(milliseconds, sampleRate)));
}

void require(bool condition, const std::string& message) {
  if (!condition) throw std::runtime_error("MFCCExtractor: " + message);
}

}  // namespace

int MfccSettings::windowLength() const { return roundedSamples(frameWidthMs, sample_rate); }

int MfccSettings::hopLength() const { return roundedSamples(frameShiftMs, sample_rate); }

std::int64_t MfccSettings::hopRemainderMillionths() const {
  // Exact integer arithmetic: the hop is frame_shift_ms * rate / 1000, so its
  // remainder in thousandths of a sample is an integer.
  const std::int64_t thousandths = static_cast<std::int64_t>(frameShiftMs) * sample_rate -
                                   static_cast<std::int64_t>(hopLength()) * 1000;
  return thousandths * 1000;
}

int MfccSettings::fftSize() const { return AudioToPowerSpectrum::fftSizeFor(windowLength()); }

int MfccSettings::samplesPerStep() const { return static_cast<int>(sample_rate * 0.01); }

double MfccSettings::floorVariance() const { return floorDbfs ? std::pow(10.0, *floorDbfs / 10.0) : 0.0; }

void MfccSettings::validate() const {
  require(!floorDbfs || (*floorDbfs >= -200.0 && *floorDbfs <= 0.0),
          "\"floor_dbfs\" must lie in [-200, 0] dB (got " + std::to_string(floorDbfs.value_or(0.0)) + ")");
  // Rates below 16000 Hz are refused by the filterbank with its own message;
  // the upper bound keeps the sample history within reasonable memory.
  require(sample_rate <= 192000,
          "\"sample_rate\" must not exceed 192000 Hz (got " + std::to_string(sample_rate) + ")");
  require(frameWidthMs >= 1 && frameWidthMs <= 1000,
          "\"frame_width_ms\" must lie in [1, 1000] (got " + std::to_string(frameWidthMs) + ")");
  require(frameShiftMs >= 1 && frameShiftMs <= 1000,
          "\"frame_shift_ms\" must lie in [1, 1000] (got " + std::to_string(frameShiftMs) + ")");
  require(windowLength() >= 2, "the analysis window must hold at least 2 samples");
  // A hop of 0 samples would cut the same window for ever.
  require(hopLength() >= 1, "the hop of \"frame_shift_ms\" must hold at least 1 sample (got " +
                                 std::to_string(frameShiftMs) + " ms at " + std::to_string(sample_rate) + " Hz)");
  require(numMel >= 1, "\"num_mel\" must be at least 1 (got " + std::to_string(numMel) + ")");
  require(numMfcc >= 1, "\"num_mfcc\" must be at least 1 (got " + std::to_string(numMfcc) + ")");
  // Every band needs a frequency bin: at most as many bands as bins below
  // 8 kHz (256 with the defaults), and never more than kMaxMelBands.
  const std::int64_t bins = std::int64_t{fftSize()} * 8000 / sample_rate;
  require(numMel <= bins && numMel <= kMaxMelBands,
          "\"num_mel\" must not exceed the " + std::to_string(bins) + " frequency bins below 8 kHz nor " +
              std::to_string(kMaxMelBands) + " (got " + std::to_string(numMel) + ")");
  // The cepstral transform has one coefficient per band at most.
  require(numMfcc <= numMel, "\"num_mfcc\" must not exceed \"num_mel\" (got " + std::to_string(numMfcc) +
                                   " coefficients of " + std::to_string(numMel) + " bands)");
  require(lifter != 0, "\"lifter\" must not be 0");
}

}  // namespace pavilion::filters::dsp
