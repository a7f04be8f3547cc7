#pragma once
// The random clock of the involuntary eye events (blinks, microdarts): after
// each event the next one may start after an interval drawn from a
// log-normal distribution. The interval runs at its normal pace (10 ms per
// frame) while the input activity equals its running mean, faster while the
// activity is below it, and stands still while the activity is more than 1
// above it. The timer also walks the event's curve: an event plays indices
// 0 .. lastIndex - 1, one per frame.
//
//   EventTimer timer(2.5, 2.0, 130);  // mean 2.5 s, deviation 2 s, 130 frames
//   timer.seed(42);
//   timer.restart();
//   int index = timer.step(activity);  // index into the curve, per frame

#include <cstdint>
#include <random>

namespace pavilion::filters::behaviour {

class EventTimer {
 public:
  // Mean and deviation of the interval in seconds and the curve's length in
  // frames. The caller checks the arguments with checkParameters first.
  EventTimer(double meanS, double stddevS, int curveFrames);

  // Null when the parameters make a working timer, else the reason: the mean
  // must be above 10 ms (one frame), the deviation above 0, both finite;
  // the curve needs at least 2 frames.
  static const char* checkParameters(double meanS, double stddevS, int curveFrames);

  void seed(std::uint32_t value) { random_.seed(value); }
  // Idle at the curve's end, activity statistics forgotten, a new interval.
  void restart();
  // One frame with activity x: the curve index to play. Non-finite activity
  // counts as the running mean (the interval keeps its normal pace).
  int step(double x);

  bool eventStarted() const { return started_; }
  double countdown() const { return countdown_; }
  double mu() const { return mu_; }
  double sigma() const { return sigma_; }

 private:
  double sample();

  int lastIndex_;
  int position_;
  std::int64_t steps_ = 0;
  double inputMean_ = 0.0;
  double rate_;
  double decay_;
  double mu_;
  double sigma_;
  double countdown_ = 0.0;
  bool started_ = false;
  std::mt19937 random_;
  std::normal_distribution<double> normal_;
};

}  // namespace pavilion::filters::behaviour
