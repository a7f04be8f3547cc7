#pragma once
// The shared design of the involuntary eye generators: a filter that drives
// one rig muscle with a precomputed one-event curve (one sample per 10 ms
// frame, timed by the muscle's own dynamics) and starts a new event after a
// random log-normal interval (event_timer.h) that follows the activity of
// its input motion. BlinkGenerator and MicrodartGenerator differ only in
// the Traits below.
//
// Resources: "*.ctr" (the rig with the muscle; required), the filter's
// configuration (root attributes in ms: mean interval, its deviation, the
// minimum gap after an event), "random_seed.uint" (optional; a seeded run
// repeats exactly).
// Pins: input "input_motion" (flexible; the sum of a frame's values is the
// activity), output "output_motion" (1 channel, named after the muscle).
//
// Refused at construction with a logged reason: an unreadable
// configuration, no rig or no such muscle, intervals that are not above 0
// (the mean must exceed one frame), a curve longer than a minute. After
// construction a step allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/behaviour/event_timer.h"
#include "engine/engine_context.h"
#include "engine/filter.h"

namespace pavilion::rig {
class Muscle;
}  // namespace pavilion::rig

namespace pavilion::filters {

class EyeEventGenerator : public engine::Filter {
 public:
  // Curve points: time in ms and value.
  struct Point {
    double timeMs;
    double value;
  };

  struct Traits {
    const char* className;  // for log records
    const char* typeWord;
    const char* muscle;
    const char* meanAttribute;
    double meanMs;
    const char* stddevAttribute;
    double stddevMs;
    const char* gapAttribute;
    double gapMs;
    // The event's points from the muscle's timing and the gap.
    std::vector<Point> (*points)(const pavilion::rig::Muscle& muscle, double gapMs);
    // Whether each event reverses the output's sign.
    bool alternates;
    // Mixed into the character's seed, so that generators seeded alike do
    // not draw the same intervals.
    std::uint32_t seedSalt;
  };

  // The longest event curve (frames).
  static constexpr int kLongestCurve = 6000;

  void drop_frame() override;
  void process_frame() override;
  void reset() override;

  const std::vector<double>& curve() const { return curve_; }
  const behaviour::EventTimer& timer() const { return *timer_; }
  int direction() const { return direction_; }

  // Samples the points every 10 ms with a sinusoidal ease between them,
  // the end values held outside: round(last time / 10) samples.
  static std::vector<double> sampleCurve(const std::vector<Point>& points);

 protected:
  EyeEventGenerator(const engine::EngineContext& context, const Traits& traits, engine::FilterConfiguration document);

 private:
  bool refuse(const std::string& reason);

  const Traits& traits_;
  std::vector<double> curve_;
  std::unique_ptr<behaviour::EventTimer> timer_;
  int direction_ = 1;
  std::vector<float> output_{0.0f};
};

}  // namespace pavilion::filters
