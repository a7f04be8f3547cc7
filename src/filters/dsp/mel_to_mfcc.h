#pragma once

#include <Eigen/Dense>
#include <vector>

#include "filters/dsp/feat_processor.h"

namespace pavilion::filters::dsp {

// Orthonormal DCT-II of the log mel energies with sinusoidal liftering, as one
// precomputed num_mel x num_mfcc matrix (row per mel band).
class MelToMFCC : public FeatProcessor {
 public:
  // Throws std::runtime_error for lifter 0 (undefined lifter), sizes below 1,
  // more coefficients than bands, or more than kMaxMelBands bands.
  MelToMFCC(int numMel, int numMfcc, int lifter);

  bool process(const std::vector<double>& input, std::vector<double>& output) override;
  int outputLength() const override { return numMfcc_; }

  const Eigen::MatrixXd& matrix() const { return dct_; }

 private:
  int numMel_;
  int numMfcc_;
  Eigen::MatrixXd dct_;
};

}  // namespace pavilion::filters::dsp
