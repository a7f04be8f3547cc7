/*
 * Normalises feature vectors by a running mean, and optionally a variance, that start from prior
 * statistics and move over to recent frames. Each update first takes weight out of the running
 * statistics and then puts the new frame in with the same weight, so the total stays at 1.
 * Normalising only reads the statistics, so the caller's order decides whether a frame counts
 * towards its own mean.
 */
#include "filters/dsp/sliding_cmvn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pavilion::filters::dsp {

namespace {

// Checked before the history is allocated.
int checkedWindow(int minWindow, int maxWindow, int dimension) {
  if (minWindow < 1 || maxWindow < minWindow)
    throw std::runtime_error("Normalizer: \"min_window\" (" + std::to_string(minWindow) +
                             ") and \"max_window\" (" + std::to_string(maxWindow) +
                             ") must satisfy 1 <= min_window <= max_window");
  if (maxWindow > SlidingCmvn::kMaxWindow)
    throw std::runtime_error("Normalizer: \"max_window\" (" + std::to_string(maxWindow) + ") must not exceed " +
                             std::to_string(SlidingCmvn::kMaxWindow) + " frames");
  // Widened before multiplying so that the product cannot overflow an int.
  if (std::int64_t{maxWindow} * dimension > SlidingCmvn::kMaxHistoryValues)
    throw std::runtime_error("Normalizer: \"max_window\" (" + std::to_string(maxWindow) + ") frames of " +
                             std::to_string(dimension) + " values exceed the history's " +
                             std::to_string(SlidingCmvn::kMaxHistoryValues) + " values");
  return minWindow;
}

}  // namespace

SlidingCmvn::SlidingCmvn(Statistics prior, int minWindow, int maxWindow)
    : prior_(std::move(prior)),
      running_(prior_.dimension()),
      minWindow_(checkedWindow(minWindow, maxWindow, prior_.dimension())),
      maxWindow_(maxWindow),
      window_(minWindow),
      history_(maxWindow, prior_.dimension()) {
  running_.add(1.0, prior_);
}

void SlidingCmvn::update(const double* x) {
  // t + 1 frames are in the history.
  const auto t = history_.newest();
  if (t < minWindow_ - 1) {
    // Each of the first minWindow_ frames replaces an equal share of the prior, which is then used
    // up.
    running_.add(-1.0 / minWindow_, prior_);
  } else if (t < maxWindow_ - 1) {
    // Growing from 2 to 3 frames scales the old statistics by 2/3, and the new frame enters with
    // 1/3.
    running_.scale(static_cast<double>(window_) / (window_ + 1));
    ++window_;
  } else {
    // The oldest frame must be subtracted before the insert below pushes it out of the history.
    running_.add_frame(-1.0 / maxWindow_, history_.at(maxWindow_ - 1));
  }
  history_.insert(x, 1, dimension());
  running_.add_frame(1.0 / window_, x);
}

void SlidingCmvn::normalise(const double* x, bool normalizeVariance, double* y) const {
  const auto& mean = running_.mean();
  const auto& meansq = running_.meansq();
  for (std::size_t i = 0; i < mean.size(); ++i) {
    y[i] = x[i] - mean[i];
    // Rounding can make the variance slightly negative, hence the clamp; the added term keeps the
    // divisor at 1e-8 or more.
    if (normalizeVariance) y[i] /= std::sqrt(std::max(meansq[i] - mean[i] * mean[i], 0.0) + 1e-16);
  }
}

void SlidingCmvn::reset() {
  history_.reset();
  // Rebuilding from the prior also discards the rounding error gathered by the running sums.
  running_.zero();
  running_.add(1.0, prior_);
  window_ = minWindow_;
}

}  // namespace pavilion::filters::dsp
