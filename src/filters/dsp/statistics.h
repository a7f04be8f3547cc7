#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// First and second moments of a feature stream, per dimension: `mean` and
// `meansq` (mean of squares). Weighted sums of such statistics and of single
// frames build running averages.
class Statistics {
 public:
  explicit Statistics(int dimension = 0);
  Statistics(std::vector<double> mean, std::vector<double> meansq);

  int dimension() const { return static_cast<int>(mean_.size()); }
  const std::vector<double>& mean() const { return mean_; }
  const std::vector<double>& meansq() const { return meansq_; }

  // this += weight * other. Throws std::runtime_error when the dimensions differ.
  void add(double weight, const Statistics& other);
  // mean += weight * x, meansq += weight * x^2 (x holds dimension() values).
  void add_frame(double weight, const double* x);
  void scale(double factor);
  void zero();

 private:
  std::vector<double> mean_;
  std::vector<double> meansq_;
};

}  // namespace pavilion::filters::dsp
