#pragma once

#include <cstdint>
#include <optional>

namespace pavilion::filters::dsp {

// The configuration of the MFCC front end and the sizes derived from it.
struct MfccSettings {
  int sample_rate = 16000;  // Hz
  int frameWidthMs = 25;  // analysis window length
  int frameShiftMs = 10;  // hop between windows
  int numMfcc = 13;        // cepstral coefficients (output dimension)
  int numMel = 23;         // mel bands
  double preemph = 0.97;    // pre-emphasis coefficient, in [0, 1]
  int lifter = 22;          // cepstral lifter parameter Q
  // Level in dB of a white noise (RMS relative to a full-scale amplitude of
  // 1) below which the front end looks no deeper: each mel band's energy and
  // the window's energy are raised to what such a noise gives them, so digital
  // silence, dither and faint hiss all yield the same frames. Unset: no
  // floor but the 1e-20 added before every logarithm.
  std::optional<double> floorDbfs = std::nullopt;

  // Window length W in samples (rounded, halves away from zero).
  int windowLength() const;
  // Hop S in samples: the exact hop rounded, halves away from zero.
  int hopLength() const;
  // The exact hop minus S, in millionths of a sample (negative when S was
  // rounded up). Zero for integral hops such as the defaults.
  std::int64_t hopRemainderMillionths() const;
  // FFT size N: the smallest power of two not below W, and at least 2.
  int fftSize() const;
  // Samples in one 10 ms audio frame of the engine.
  int samplesPerStep() const;
  // Per-sample variance of the floor's white noise; 0 without a floor.
  double floorVariance() const;

  // Throws std::runtime_error with a message naming the attribute when the
  // configuration cannot work: a floor outside [-200, 0] dB, a sample rate above 192000 Hz, a window or hop
  // outside [1, 1000] ms or holding no sample, fewer than one band or
  // coefficient, more bands than frequency bins below 8 kHz (256 with the
  // defaults) or than kMaxMelBands (1024), more coefficients than bands, or
  // lifter 0.
  void validate() const;
};

}  // namespace pavilion::filters::dsp
