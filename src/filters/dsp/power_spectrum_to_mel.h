#pragma once

#include <vector>

#include "filters/dsp/feat_processor.h"

namespace pavilion::filters::dsp {

// The most mel bands a filterbank (and so a cepstral transform) takes: far
// beyond speech front ends (23 to 128), and it keeps the tables small.
inline constexpr int kMaxMelBands = 1024;

// Triangular mel filterbank over 20 Hz to 8 kHz followed by log compression.
// Reads the first K = N * 8000 / sample_rate bins of an N-point power
// spectrum; each band is a run of consecutive bins with their weights.
class PowerSpectrumToMel : public FeatProcessor {
 public:
  struct Band {
    int start = -1;               // first bin, -1 when the band covers none
    std::vector<double> weights;  // one per bin from start on
  };

  // Throws std::runtime_error when the sample rate gives more bins than the
  // spectrum's lower half holds (sample rates below 16000 Hz), or num_mel is
  // below 1 or above the bin count K or kMaxMelBands: more bands than bins
  // would leave bands without a bin.
  PowerSpectrumToMel(int fftSize, int numMel, int sampleRate);

  bool process(const std::vector<double>& input, std::vector<double>& output) override;
  int outputLength() const override { return numMel_; }

  // Raises every band's energy to at least what the N powers `spectrum` give
  // it before the logarithm (a noise floor); all zeros: no floor.
  void setFloor(const std::vector<double>& spectrum);

  const std::vector<Band>& bands() const { return bands_; }
  int binCount() const { return binCount_; }

  static double mel(double hz);

 private:
  // Weighted sum of band `b`'s bins of an N-point power spectrum.
  double bandEnergy(std::size_t b, const std::vector<double>& input) const;

  int fftSize_;
  int numMel_;
  int sample_rate_;
  int binCount_;
  std::vector<Band> bands_;
  std::vector<double> floor_;  // per band, 0 without a floor
};

}  // namespace pavilion::filters::dsp
