/*
 * Maintains two equally long vectors of moments and changes them in place, so scaling by k/(k+1)
 * and then adding a frame with weight 1/(k+1) extends a mean over k frames by one.
 */
#include "filters/dsp/statistics.h"

#include <algorithm>
#include <stdexcept>

namespace pavilion::filters::dsp {

// A negative dimension becomes 0 here, since casting it to size_t would ask for a huge vector.
Statistics::Statistics(int dimension)
    : mean_(static_cast<std::size_t>(std::max(dimension, 0))),
      meansq_(static_cast<std::size_t>(std::max(dimension, 0))) {}

Statistics::Statistics(std::vector<double> mean, std::vector<double> meansq)
    : mean_(std::move(mean)), meansq_(std::move(meansq)) {
  // Compares the members because the parameters have already been moved from.
  if (mean_.size() != meansq_.size())
    throw std::runtime_error("Dimension of given statistics does not match.\n");
}

void Statistics::add(double weight, const Statistics& other) {
  // Checked before the loop, so a mismatch leaves the sums untouched.
  if (other.mean_.size() != mean_.size())
    throw std::runtime_error("Dimension of given statistics does not match.\n");
  for (std::size_t i = 0; i < mean_.size(); ++i) {
    mean_[i] += weight * other.mean_[i];
    meansq_[i] += weight * other.meansq_[i];
  }
}

void Statistics::add_frame(double weight, const double* x) {
  for (std::size_t i = 0; i < mean_.size(); ++i) {
    mean_[i] += weight * x[i];
    meansq_[i] += weight * x[i] * x[i];
  }
}

void Statistics::scale(double factor) {
  for (std::size_t i = 0; i < mean_.size(); ++i) {
    mean_[i] *= factor;
    meansq_[i] *= factor;
  }
}

void Statistics::zero() {
  std::fill(mean_.begin(), mean_.end(), 0.0);
  std::fill(meansq_.begin(), meansq_.end(), 0.0);
}

}  // namespace pavilion::filters::dsp
