/*
 * Decides frame by frame when the next random event starts and which curve index to play. Each
 * step updates the running mean of the activity, turns the activity's distance from it into a
 * countdown decrement, and then advances the curve or waits near its end. To repeat a run, seed
 * first and then restart, since restart already draws an interval.
 */
#include "filters/behaviour/event_timer.h"

#include <algorithm>
#include <cmath>

namespace pavilion::filters::behaviour {

namespace {

constexpr double kFramesPerSecond = 100.0;
// Activity beyond this magnitude is taken at this magnitude, so that the
// running mean stays finite.
constexpr double kLargestActivity = 1e12;

}  // namespace

const char* EventTimer::checkParameters(double meanS, double stddevS, int curveFrames) {
  // A mean above one frame keeps rate_ below 1, so the logarithm that gives decay_ stays finite.
  if (!std::isfinite(meanS) || meanS <= 1.0 / kFramesPerSecond)
    return "the mean interval must be above 10 ms";
  if (!std::isfinite(stddevS) || stddevS <= 0.0) return "the interval deviation must be above 0";
  if (curveFrames < 2) return "the event curve needs at least 2 frames";
  return nullptr;
}

EventTimer::EventTimer(double meanS, double stddevS, int curveFrames)
    : lastIndex_(curveFrames - 1),
      position_(curveFrames - 1),
      rate_(1.0 / (meanS * kFramesPerSecond)),
      decay_(-std::log(1.0 - rate_) * kFramesPerSecond),
      sigma_(std::sqrt(std::log((stddevS / meanS) * (stddevS / meanS) + 1.0))),
      random_(std::random_device{}()) {
  // Chosen so that the log-normal mean exp(mu + sigma^2 / 2) equals meanS; for 2.5 s and 2 s,
  // sigma is about 0.703 and mu about 0.669.
  mu_ = std::log(meanS) - sigma_ * sigma_ / 2.0;
  countdown_ = sample();
}

double EventTimer::sample() { return std::exp(mu_ + sigma_ * normal_(random_)); }

void EventTimer::restart() {
  steps_ = 0;
  inputMean_ = 0.0;
  position_ = lastIndex_;
  started_ = false;
  // The distribution may hold back a second value from its last draw, which would leak into a
  // newly seeded run.
  normal_.reset();
  countdown_ = sample();
}

int EventTimer::step(double x) {
  if (!std::isfinite(x)) {
    x = inputMean_;
  } else {
    x = std::clamp(x, -kLargestActivity, kLargestActivity);
    const auto k = static_cast<double>(steps_);
    inputMean_ = steps_ == 0 ? x : k / (k + 1.0) * inputMean_ + x / (k + 1.0);
    ++steps_;
  }
  // At the running mean b equals rate_ and the countdown loses exactly 0.01 s. With a 2.5 s mean,
  // activity 1 below it doubles b to 0.008, which takes about 0.02 s.
  const double b = (inputMean_ + 1.0 - x) * rate_;
  // The logarithm below has no real value for b above 1, so the interval simply expires.
  if (b > 1.0) {
    countdown_ = -1.0;
  } else {
    countdown_ += std::log(1.0 - std::max(0.0, b)) / decay_;
  }
  started_ = false;
  // The countdown also runs during an event, but an expired one waits here until the curve has
  // played. With 130 frames, index 128 is then held until the next start.
  if (position_ >= lastIndex_ - 1) {
    if (countdown_ < 0.0) {
      position_ = 0;
      countdown_ = sample();
      started_ = true;
    }
    return position_;
  }
  return ++position_;
}

}  // namespace pavilion::filters::behaviour
