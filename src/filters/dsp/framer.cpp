/*
 * Keeps a running count of samples pushed and the absolute position where the next window starts;
 * a window can be cut once the count reaches its end. One push may complete several windows, so a
 * caller repeats cut until it returns false. Falling too far behind loses the oldest samples,
 * since the ring buffer holds a limited history.
 */
#include "filters/dsp/framer.h"

#include <climits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace pavilion::filters::dsp {

namespace {

constexpr std::int64_t kMillion = 1'000'000;

// The sample history: the window and 99 hops.
int historyLength(int windowLength, int hopLength) {
  if (windowLength < 1 || hopLength < 1)
    throw std::invalid_argument("Framer: the window (" + std::to_string(windowLength) + ") and the hop (" +
                                std::to_string(hopLength) + ") must hold at least one sample each");
  const std::int64_t length = std::int64_t{windowLength} + 99 * std::int64_t{hopLength};
  if (length > INT_MAX) throw std::invalid_argument("Framer: the window and its hop are too long");
  return static_cast<int>(length);
}

}  // namespace

Framer::Framer(int windowLength, int hopLength, std::int64_t hopRemainderMillionths)
    : windowLength_(windowLength),
      hopLength_(hopLength),
      samples_(historyLength(windowLength, hopLength), 1) {
  const std::int64_t f = hopRemainderMillionths;
  // std::gcd returns a positive value, so the sign of f stays in p: f = -500000 gives g = 500000,
  // p = -1 and q = 2.
  const std::int64_t g = f == 0 ? kMillion : std::gcd(kMillion, f);
  correction_ = f / g;
  period_ = kMillion / g;
}

void Framer::push(const double* samples, int count) {
  if (count <= 0) return;
  samples_.insert(samples, count, 1);
  pushed_ += count;
}

bool Framer::cut(std::vector<double>& window) {
  // The window passed in is left untouched when this returns false.
  if (next_start_ + windowLength_ > pushed_) return false;

  // Samples older than the buffer's capacity are gone and read as 0.
  const std::int64_t oldestHeld = pushed_ - samples_.capacity();
  window.resize(static_cast<std::size_t>(windowLength_));
  double sum = 0.0;
  for (int i = 0; i < windowLength_; ++i) {
    const std::int64_t index = next_start_ + i;
    double sample = 0.0;
    // The buffer is read by age, so the newest sample, index pushed_ - 1, has age 0.
    if (index >= oldestHeld && index >= 0) sample = *samples_.at(pushed_ - 1 - index);
    window[static_cast<std::size_t>(i)] = sample;
    sum += sample;
  }
  const double mean = sum / windowLength_;
  for (double& sample : window) sample -= mean;

  next_start_ += hopLength_;
  ++emitted_;
  // With S = 221, p = -1 and q = 2 the windows start at 0, 221, 441, 662.
  if (emitted_ % period_ == 0) next_start_ += correction_;
  return true;
}

void Framer::reset() {
  pushed_ = 0;
  next_start_ = 0;
  emitted_ = 0;
  samples_.reset();
}

}  // namespace pavilion::filters::dsp
