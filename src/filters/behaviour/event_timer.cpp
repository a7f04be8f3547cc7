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

const char* EventTimer::check_parameters(double mean_s, double stddev_s, int curve_frames) {
  if (!std::isfinite(mean_s) || mean_s <= 1.0 / kFramesPerSecond)
    return "the mean interval must be above 10 ms";
  if (!std::isfinite(stddev_s) || stddev_s <= 0.0) return "the interval deviation must be above 0";
  if (curve_frames < 2) return "the event curve needs at least 2 frames";
  return nullptr;
}

EventTimer::EventTimer(double mean_s, double stddev_s, int curve_frames)
    : last_index_(curve_frames - 1),
      position_(curve_frames - 1),
      rate_(1.0 / (mean_s * kFramesPerSecond)),
      decay_(-std::log(1.0 - rate_) * kFramesPerSecond),
      sigma_(std::sqrt(std::log((stddev_s / mean_s) * (stddev_s / mean_s) + 1.0))),
      random_(std::random_device{}()) {
  mu_ = std::log(mean_s) - sigma_ * sigma_ / 2.0;
  countdown_ = sample();
}

double EventTimer::sample() { return std::exp(mu_ + sigma_ * normal_(random_)); }

void EventTimer::restart() {
  steps_ = 0;
  input_mean_ = 0.0;
  position_ = last_index_;
  started_ = false;
  normal_.reset();
  countdown_ = sample();
}

int EventTimer::step(double x) {
  if (!std::isfinite(x)) {
    x = input_mean_;
  } else {
    x = std::clamp(x, -kLargestActivity, kLargestActivity);
    const auto k = static_cast<double>(steps_);
    input_mean_ = steps_ == 0 ? x : k / (k + 1.0) * input_mean_ + x / (k + 1.0);
    ++steps_;
  }
  const double b = (input_mean_ + 1.0 - x) * rate_;
  if (b > 1.0) {
    countdown_ = -1.0;
  } else {
    countdown_ += std::log(1.0 - std::max(0.0, b)) / decay_;
  }
  started_ = false;
  if (position_ >= last_index_ - 1) {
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
