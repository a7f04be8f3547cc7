#pragma once

#include <vector>

#include "filters/dsp/feat_processor.h"
#include "filters/dsp/fft.h"

namespace pavilion::filters::dsp {

// Pre-emphasis, the tapered analysis window and the power spectrum of one
// analysis window of W samples, zero padded to an FFT of N points.
class AudioToPowerSpectrum : public FeatProcessor {
 public:
  // fftSize is the smallest power of two not below windowLength (at least 2).
  AudioToPowerSpectrum(int windowLength, double preemphasis);

  bool process(const std::vector<double>& input, std::vector<double>& output) override;
  int outputLength() const override { return fftSize_; }

  const std::vector<double>& window() const { return window_; }

  // The expected output (N powers) for white noise of `variance` per sample:
  // the flat spectrum shaped by pre-emphasis and the window.
  void whiteNoisePower(double variance, std::vector<double>& output) const;

  static int fftSizeFor(int windowLength);

 private:
  int windowLength_;
  int fftSize_;
  double preemphasis_;
  std::vector<double> window_;
  Fft fft_;
  std::vector<double> buffer_;
};

}  // namespace pavilion::filters::dsp
