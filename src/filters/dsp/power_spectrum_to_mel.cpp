/*
 * Builds triangular band weights once, then reduces each power spectrum to one log energy per
 * band. Bands are equally wide on the mel scale and overlap their neighbours by half. An optional
 * floor spectrum passes through the same weights as the input, so the two energies can be compared
 * directly before the logarithm.
 */
#include "filters/dsp/power_spectrum_to_mel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pavilion::filters::dsp {

namespace {

constexpr double kTopHz = 8000.0;
constexpr double kBottomHz = 20.0;
constexpr double kLogFloor = 1e-20;

}  // namespace

double PowerSpectrumToMel::mel(double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); }

PowerSpectrumToMel::PowerSpectrumToMel(int fftSize, int numMel, int sampleRate)
    : fftSize_(fftSize), numMel_(numMel), sample_rate_(sampleRate), binCount_(0) {
  // The product is formed in 64 bits because it can exceed an int. A 512-point spectrum at 16000
  // Hz gives 256 bins, just within the half allowed below. A rate of 0 or less gives a huge count,
  // which that check rejects.
  const std::int64_t bins =
      sampleRate > 0 ? static_cast<std::int64_t>(fftSize) * 8000 / sampleRate : INT64_MAX;
  if (bins > fftSize * 0.5)
    throw std::runtime_error(
        "PowerSpectrumToMel: Too many frequency bins requested. It's possible the audio sample "
        "rate is lower "
        "than 16000Hz (which is not allowed)");
  if (numMel < 1)
    throw std::runtime_error("PowerSpectrumToMel: the number of mel bands must be at least 1");
  if (numMel > bins || numMel > kMaxMelBands)
    throw std::runtime_error("PowerSpectrumToMel: " + std::to_string(numMel) + " mel bands do not fit in the " +
                             std::to_string(bins) + " frequency bins below 8 kHz (at most " +
                             std::to_string(kMaxMelBands) + " bands)");
  binCount_ = static_cast<int>(bins);

  // Bin j lies at j * 8000 / K Hz.
  std::vector<double> binMel(static_cast<std::size_t>(binCount_));
  for (int j = 0; j < binCount_; ++j)
    binMel[static_cast<std::size_t>(j)] = mel(kTopHz / binCount_ * j);

  const double low = mel(kBottomHz);
  const double high = mel(kTopHz);
  // The bands need numMel + 2 edges, hence numMel + 1 steps. For 23 bands a step is about 117 mel.
  const double delta = (high - low) / (numMel + 1);

  bands_.resize(static_cast<std::size_t>(numMel));
  floor_.assign(static_cast<std::size_t>(numMel), 0.0);
  for (int b = 0; b < numMel; ++b) {
    const double left = low + b * delta;
    const double centre = low + (b + 1) * delta;
    const double right = low + (b + 2) * delta;
    Band& band = bands_[static_cast<std::size_t>(b)];
    for (int j = 0; j < binCount_; ++j) {
      const double m = binMel[static_cast<std::size_t>(j)];
      // Bins on an edge would weigh 0 and are left out. Since mel rises with j, the bins kept are
      // consecutive, and a start with a list of weights describes them fully. With 23 bands and
      // 256 bins, bin 4 (125 Hz, about 185 mel) gets about 0.69 in band 0 and 0.31 in band 1.
      if (!(left < m && m < right)) continue;
      if (band.start < 0) band.start = j;
      band.weights.push_back(m < centre ? (m - left) / (centre - left)
                                        : (right - m) / (right - centre));
    }
  }
}

// Replaces any earlier floor; on a size mismatch the old one stays.
void PowerSpectrumToMel::setFloor(const std::vector<double>& spectrum) {
  if (spectrum.size() != static_cast<std::size_t>(fftSize_))
    throw std::runtime_error("PowerSpectrumToMel: floor dimension mismatch");
  for (std::size_t b = 0; b < bands_.size(); ++b) floor_[b] = bandEnergy(b, spectrum);
}

double PowerSpectrumToMel::bandEnergy(std::size_t b, const std::vector<double>& input) const {
  const Band& band = bands_[b];
  double sum = 0.0;
  // A band without bins has energy 0.
  if (band.start >= 0) {
    if (static_cast<std::size_t>(band.start) + band.weights.size() > input.size())
      throw std::runtime_error("PowerSpectrumToMel: attempt to access frequency bin that does not exist");
    for (std::size_t k = 0; k < band.weights.size(); ++k)
      sum += input[static_cast<std::size_t>(band.start) + k] * band.weights[k];
  }
  return sum;
}

bool PowerSpectrumToMel::process(const std::vector<double>& input, std::vector<double>& output) {
  if (input.size() != static_cast<std::size_t>(fftSize_))
    throw std::runtime_error("PowerSpectrumToMel: input dimension mismatch");
  // The output must be a different vector from the input, since this resize would cut the spectrum
  // before it is read.
  output.resize(bands_.size());
  for (std::size_t b = 0; b < bands_.size(); ++b)
    output[b] = std::log(std::max(bandEnergy(b, input), floor_[b]) + kLogFloor);
  return true;
}

}  // namespace pavilion::filters::dsp
