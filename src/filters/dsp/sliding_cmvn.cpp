#include "filters/dsp/sliding_cmvn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pavilion::filters::dsp {

namespace {

// Checked before the history is allocated.
int checked_window(int min_window, int max_window, int dimension) {
  if (min_window < 1 || max_window < min_window)
    throw std::runtime_error("Normalizer: \"min_window\" (" + std::to_string(min_window) +
                             ") and \"max_window\" (" + std::to_string(max_window) +
                             ") must satisfy 1 <= min_window <= max_window");
  if (max_window > SlidingCmvn::kMaxWindow)
    throw std::runtime_error("Normalizer: \"max_window\" (" + std::to_string(max_window) + ") must not exceed " +
                             std::to_string(SlidingCmvn::kMaxWindow) + " frames");
  if (std::int64_t{max_window} * dimension > SlidingCmvn::kMaxHistoryValues)
    throw std::runtime_error("Normalizer: \"max_window\" (" + std::to_string(max_window) + ") frames of " +
                             std::to_string(dimension) + " values exceed the history's " +
                             std::to_string(SlidingCmvn::kMaxHistoryValues) + " values");
  return min_window;
}

}  // namespace

SlidingCmvn::SlidingCmvn(Statistics prior, int min_window, int max_window)
    : prior_(std::move(prior)),
      running_(prior_.dimension()),
      min_window_(checked_window(min_window, max_window, prior_.dimension())),
      max_window_(max_window),
      window_(min_window),
      history_(max_window, prior_.dimension()) {
  running_.add(1.0, prior_);
}

void SlidingCmvn::update(const double* x) {
  // t + 1 frames are in the history.
  const auto t = history_.newest();
  if (t < min_window_ - 1) {
    running_.add(-1.0 / min_window_, prior_);
  } else if (t < max_window_ - 1) {
    running_.scale(static_cast<double>(window_) / (window_ + 1));
    ++window_;
  } else {
    running_.add_frame(-1.0 / max_window_, history_.at(max_window_ - 1));
  }
  history_.insert(x, 1, dimension());
  running_.add_frame(1.0 / window_, x);
}

void SlidingCmvn::normalise(const double* x, bool normalize_variance, double* y) const {
  const auto& mean = running_.mean();
  const auto& meansq = running_.meansq();
  for (std::size_t i = 0; i < mean.size(); ++i) {
    y[i] = x[i] - mean[i];
    if (normalize_variance) y[i] /= std::sqrt(std::max(meansq[i] - mean[i] * mean[i], 0.0) + 1e-16);
  }
}

void SlidingCmvn::reset() {
  history_.reset();
  running_.zero();
  running_.add(1.0, prior_);
  window_ = min_window_;
}

}  // namespace pavilion::filters::dsp
