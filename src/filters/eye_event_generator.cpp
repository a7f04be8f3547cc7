/*
 * Plays a single prepared event curve on one muscle channel again and again, at moments chosen by
 * a random timer. The constructor does the expensive work: it reads the settings, gets the curve
 * points from the rig muscle, samples them, and sets up the timer with the curve's length. Each
 * frame then feeds the summed input to the timer and outputs the sample at the index it returns.
 * process_frame and reset use the timer without a test, so they need a filter whose construction
 * succeeded.
 */
#include "filters/eye_event_generator.h"

#include <cmath>

#include "data/interpolation.h"
#include "filters/behaviour/random_seed.h"
#include "logging/log.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"

namespace pavilion::filters {

// Points must be in order of rising time, because the segment index only moves forward as t grows.
// A last point at 254 ms gives 25 samples, at 0 to 240 ms.
std::vector<double> EyeEventGenerator::sampleCurve(const std::vector<Point>& points) {
  std::vector<double> samples;
  if (points.empty()) return samples;
  const double length = std::round(points.back().timeMs * 0.1);
  // The negated comparison also catches NaN, which would otherwise reach the cast to int.
  if (!(length >= 0.0) || length > kLongestCurve) return samples;
  const data::Interpolation ease{data::InterpolationKind::SinusoidalEase, 2.0};
  std::size_t segment = 0;
  for (int i = 0; i < static_cast<int>(length); ++i) {
    const double t = i * 10.0;
    while (segment + 1 < points.size() && points[segment + 1].timeMs <= t) ++segment;
    if (segment + 1 >= points.size() || t <= points.front().timeMs) {
      samples.push_back(t <= points.front().timeMs ? points.front().value : points.back().value);
      continue;
    }
    const data::Key k0{points[segment].timeMs, points[segment].value, 0.0};
    const data::Key k1{points[segment + 1].timeMs, points[segment + 1].value, 0.0};
    samples.push_back(data::interpolate(ease, k0, k1, t));
  }
  return samples;
}

// The traits are kept by reference and read on each frame, so they must outlive the filter.
EyeEventGenerator::EyeEventGenerator(const engine::EngineContext& context, const Traits& traits,
                                     engine::FilterConfiguration document)
    : engine::Filter(std::move(document)), traits_(traits) {
  if (!valid()) {
    PAV_LOG(Error) << traits.className
                   << ": the configuration cannot be read; the filter is not built.";
    return;
  }
  const double meanMs = realSetting(traits.meanAttribute, traits.meanMs);
  const double stddevMs = realSetting(traits.stddevAttribute, traits.stddevMs);
  const double gapMs = realSetting(traits.gapAttribute, traits.gapMs);
  // Only the gap is tested here, since it shapes the curve. The mean and deviation wait for
  // checkParameters, which needs the finished curve's frame count.
  if (!std::isfinite(gapMs) || gapMs < 0.0) {
    refuse(std::string(traits.gapAttribute) + " must be a finite number of at least 0");
    return;
  }

  std::unique_ptr<rig::ControlRig> rig;
  if (context.find("*.ctr").exists()) rig = context.load<rig::ControlRig>("*.ctr");
  if (rig == nullptr || !rig->valid()) {
    refuse("Control rig failed to load");
    return;
  }
  const pavilion::rig::Muscle* muscle = rig->findMuscle(traits.muscle);
  if (muscle == nullptr) {
    refuse(std::string("the rig has no muscle \"") + traits.muscle + "\"");
    return;
  }
  // This has to come before the rig is released, because the muscle belongs to the rig. The
  // function must return at least one point, as back() is called on the result.
  const std::vector<Point> points = traits.points(*muscle, gapMs);
  rig.reset();
  // sampleCurve answers a curve this long with no samples, so it is refused here with a reason of
  // its own.
  if (points.back().timeMs * 0.1 > kLongestCurve) {
    refuse("the event curve would be longer than a minute");
    return;
  }
  curve_ = sampleCurve(points);
  const int frames = static_cast<int>(curve_.size());
  if (const char* problem =
          behaviour::EventTimer::checkParameters(meanMs / 1000.0, stddevMs / 1000.0, frames)) {
    refuse(std::string(problem) + " (" + traits.meanAttribute + ", " + traits.stddevAttribute +
           ", " + traits.gapAttribute + ")");
    return;
  }
  timer_ = std::make_unique<behaviour::EventTimer>(meanMs / 1000.0, stddevMs / 1000.0, frames);
  if (const auto seed = behaviour::readRandomSeed(context, traits.className)) {
    // The restart follows the seed so that whatever it draws comes from the seeded sequence.
    timer_->seed(*seed ^ traits.seedSalt);
    timer_->restart();
  }

  add_input(std::make_shared<engine::FloatPin>("input_motion", engine::Pin::Input));
  add_output(std::make_shared<engine::FloatPin>("output_motion", engine::Pin::Output, 1,
                                        std::vector<std::string>{traits.muscle}));
  setTypeWord(traits.typeWord);
}

bool EyeEventGenerator::refuse(const std::string& reason) {
  PAV_LOG(Error) << traits_.className << ": " << reason << "; the filter is not built.";
  setValid(false);
  return false;
}

// The timer is not stepped here, so an event under way continues from the same sample after the
// gap.
void EyeEventGenerator::drop_frame() { writeDroppedFrames(); }

void EyeEventGenerator::process_frame() {
  double activity = 0.0;
  for (float value : inputFrame(0).values) activity += value;
  const int index = timer_->step(activity);
  // Must follow step, which decides whether an event starts on this frame. As direction_ begins at
  // 1, the first start reported plays with the sign reversed.
  if (traits_.alternates && timer_->eventStarted()) direction_ = -direction_;
  // The index stays in range because the timer was built with this curve's frame count.
  const double value = curve_[static_cast<std::size_t>(index)];
  output_[0] = static_cast<float>(traits_.alternates ? direction_ * value : value);
  writeOutput(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void EyeEventGenerator::reset() {
  timer_->restart();
  engine::Filter::reset();
}

}  // namespace pavilion::filters
