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

PowerSpectrumToMel::PowerSpectrumToMel(int fft_size, int num_mel, int sample_rate)
    : fft_size_(fft_size), num_mel_(num_mel), sample_rate_(sample_rate), bin_count_(0) {
  const std::int64_t bins =
      sample_rate > 0 ? static_cast<std::int64_t>(fft_size) * 8000 / sample_rate : INT64_MAX;
  if (bins > fft_size * 0.5)
    throw std::runtime_error(
        "PowerSpectrumToMel: Too many frequency bins requested. It's possible the audio sample "
        "rate is lower "
        "than 16000Hz (which is not allowed)");
  if (num_mel < 1)
    throw std::runtime_error("PowerSpectrumToMel: the number of mel bands must be at least 1");
  if (num_mel > bins || num_mel > kMaxMelBands)
    throw std::runtime_error("PowerSpectrumToMel: " + std::to_string(num_mel) + " mel bands do not fit in the " +
                             std::to_string(bins) + " frequency bins below 8 kHz (at most " +
                             std::to_string(kMaxMelBands) + " bands)");
  bin_count_ = static_cast<int>(bins);

  // Bin j lies at j * 8000 / K Hz.
  std::vector<double> bin_mel(static_cast<std::size_t>(bin_count_));
  for (int j = 0; j < bin_count_; ++j)
    bin_mel[static_cast<std::size_t>(j)] = mel(kTopHz / bin_count_ * j);

  const double low = mel(kBottomHz);
  const double high = mel(kTopHz);
  const double delta = (high - low) / (num_mel + 1);

  bands_.resize(static_cast<std::size_t>(num_mel));
  floor_.assign(static_cast<std::size_t>(num_mel), 0.0);
  for (int b = 0; b < num_mel; ++b) {
    const double left = low + b * delta;
    const double centre = low + (b + 1) * delta;
    const double right = low + (b + 2) * delta;
    Band& band = bands_[static_cast<std::size_t>(b)];
    for (int j = 0; j < bin_count_; ++j) {
      const double m = bin_mel[static_cast<std::size_t>(j)];
      if (!(left < m && m < right)) continue;
      if (band.start < 0) band.start = j;
      band.weights.push_back(m < centre ? (m - left) / (centre - left)
                                        : (right - m) / (right - centre));
    }
  }
}

void PowerSpectrumToMel::set_floor(const std::vector<double>& spectrum) {
  if (spectrum.size() != static_cast<std::size_t>(fft_size_))
    throw std::runtime_error("PowerSpectrumToMel: floor dimension mismatch");
  for (std::size_t b = 0; b < bands_.size(); ++b) floor_[b] = band_energy(b, spectrum);
}

double PowerSpectrumToMel::band_energy(std::size_t b, const std::vector<double>& input) const {
  const Band& band = bands_[b];
  double sum = 0.0;
  if (band.start >= 0) {
    if (static_cast<std::size_t>(band.start) + band.weights.size() > input.size())
      throw std::runtime_error("PowerSpectrumToMel: attempt to access frequency bin that does not exist");
    for (std::size_t k = 0; k < band.weights.size(); ++k)
      sum += input[static_cast<std::size_t>(band.start) + k] * band.weights[k];
  }
  return sum;
}

bool PowerSpectrumToMel::process(const std::vector<double>& input, std::vector<double>& output) {
  if (input.size() != static_cast<std::size_t>(fft_size_))
    throw std::runtime_error("PowerSpectrumToMel: input dimension mismatch");
  output.resize(bands_.size());
  for (std::size_t b = 0; b < bands_.size(); ++b)
    output[b] = std::log(std::max(band_energy(b, input), floor_[b]) + kLogFloor);
  return true;
}

}  // namespace pavilion::filters::dsp
