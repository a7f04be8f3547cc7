/*
 * Folds the lifter and the scaling into the cosine matrix at construction, so that each frame
 * costs a single matrix product. After construction the matrix does not change, and process keeps
 * nothing between calls.
 */
#include "filters/dsp/mel_to_mfcc.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "filters/dsp/power_spectrum_to_mel.h"

namespace pavilion::filters::dsp {

MelToMFCC::MelToMFCC(int numMel, int numMfcc, int lifter)
    : numMel_(numMel), numMfcc_(numMfcc) {
  if (numMel < 1 || numMfcc < 1)
    throw std::runtime_error(
        "MelToMFCC: the numbers of mel bands and coefficients must be at least 1");
  if (numMfcc > numMel || numMel > kMaxMelBands)
    throw std::runtime_error("MelToMFCC: " + std::to_string(numMfcc) + " coefficients of " +
                             std::to_string(numMel) + " mel bands: at most one per band and " +
                             std::to_string(kMaxMelBands) + " bands");
  // The lifter divides by q, so 0 has no meaning here.
  if (lifter == 0) throw std::runtime_error("MelToMFCC: the lifter parameter must not be 0");

  const double q = lifter;
  dct_.resize(numMel, numMfcc);
  for (int j = 0; j < numMfcc; ++j) {
    // For q = 22 the gain is 1 at j = 0 and peaks at 1 + 11 = 12 at j = 11.
    const double lift = 1.0 + q / 2.0 * std::sin(std::numbers::pi * j / q);
    // Coefficient 0 has a constant cosine, and its smaller factor gives its column unit length
    // like the others before liftering.
    const double scale = std::sqrt((j == 0 ? 1.0 : 2.0) / numMel);
    for (int b = 0; b < numMel; ++b)
      dct_(b, j) = lift * scale * std::cos(std::numbers::pi * j * (b + 0.5) / numMel);
  }
}

bool MelToMFCC::process(const std::vector<double>& input, std::vector<double>& output) {
  if (input.size() != static_cast<std::size_t>(numMel_))
    throw std::runtime_error("MelToMFCC: input dimension mismatch");
  output.resize(static_cast<std::size_t>(numMfcc_));
  Eigen::Map<const Eigen::VectorXd> mel(input.data(), numMel_);
  Eigen::Map<Eigen::VectorXd> cepstrum(output.data(), numMfcc_);
  // noalias writes straight into the output without a temporary, so input and output must be
  // different vectors.
  cepstrum.noalias() = dct_.transpose() * mel;
  return true;
}

}  // namespace pavilion::filters::dsp
