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
  MelToMFCC(int num_mel, int num_mfcc, int lifter);

  bool process(const std::vector<double>& input, std::vector<double>& output) override;
  int output_length() const override { return num_mfcc_; }

  const Eigen::MatrixXd& matrix() const { return dct_; }

 private:
  int num_mel_;
  int num_mfcc_;
  Eigen::MatrixXd dct_;
};

}  // namespace pavilion::filters::dsp
