#include "filters/dsp/mel_to_mfcc.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "filters/dsp/power_spectrum_to_mel.h"

namespace pavilion::filters::dsp {

MelToMFCC::MelToMFCC(int num_mel, int num_mfcc, int lifter)
    : num_mel_(num_mel), num_mfcc_(num_mfcc) {
  if (num_mel < 1 || num_mfcc < 1)
    throw std::runtime_error(
        "MelToMFCC: the numbers of mel bands and coefficients must be at least 1");
  if (num_mfcc > num_mel || num_mel > kMaxMelBands)
    throw std::runtime_error("MelToMFCC: " + std::to_string(num_mfcc) + " coefficients of " +
                             std::to_string(num_mel) + " mel bands: at most one per band and " +
                             std::to_string(kMaxMelBands) + " bands");
  if (lifter == 0) throw std::runtime_error("MelToMFCC: the lifter parameter must not be 0");

  const double q = lifter;
  dct_.resize(num_mel, num_mfcc);
  for (int j = 0; j < num_mfcc; ++j) {
    const double lift = 1.0 + q / 2.0 * std::sin(std::numbers::pi * j / q);
    const double scale = std::sqrt((j == 0 ? 1.0 : 2.0) / num_mel);
    for (int b = 0; b < num_mel; ++b)
      dct_(b, j) = lift * scale * std::cos(std::numbers::pi * j * (b + 0.5) / num_mel);
  }
}

bool MelToMFCC::process(const std::vector<double>& input, std::vector<double>& output) {
  if (input.size() != static_cast<std::size_t>(num_mel_))
    throw std::runtime_error("MelToMFCC: input dimension mismatch");
  output.resize(static_cast<std::size_t>(num_mfcc_));
  Eigen::Map<const Eigen::VectorXd> mel(input.data(), num_mel_);
  Eigen::Map<Eigen::VectorXd> cepstrum(output.data(), num_mfcc_);
  cepstrum.noalias() = dct_.transpose() * mel;
  return true;
}

}  // namespace pavilion::filters::dsp
