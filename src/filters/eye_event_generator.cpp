#include "filters/eye_event_generator.h"

#include <cmath>

#include "data/interpolation.h"
#include "filters/behaviour/random_seed.h"
#include "logging/log.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"

namespace pavilion::filters {

std::vector<double> EyeEventGenerator::sample_curve(const std::vector<Point>& points) {
  std::vector<double> samples;
  if (points.empty()) return samples;
  const double length = std::round(points.back().time_ms * 0.1);
  if (!(length >= 0.0) || length > kLongestCurve) return samples;
  const data::Interpolation ease{data::InterpolationKind::SinusoidalEase, 2.0};
  std::size_t segment = 0;
  for (int i = 0; i < static_cast<int>(length); ++i) {
    const double t = i * 10.0;
    while (segment + 1 < points.size() && points[segment + 1].time_ms <= t) ++segment;
    if (segment + 1 >= points.size() || t <= points.front().time_ms) {
      samples.push_back(t <= points.front().time_ms ? points.front().value : points.back().value);
      continue;
    }
    const data::Key k0{points[segment].time_ms, points[segment].value, 0.0};
    const data::Key k1{points[segment + 1].time_ms, points[segment + 1].value, 0.0};
    samples.push_back(data::interpolate(ease, k0, k1, t));
  }
  return samples;
}

EyeEventGenerator::EyeEventGenerator(const engine::EngineContext& context, const Traits& traits,
                                     engine::FilterConfiguration document)
    : engine::Filter(std::move(document)), traits_(traits) {
  if (!valid()) {
    PAV_LOG(Error) << traits.class_name
                   << ": the configuration cannot be read; the filter is not built.";
    return;
  }
  const double mean_ms = real_setting(traits.mean_attribute, traits.mean_ms);
  const double stddev_ms = real_setting(traits.stddev_attribute, traits.stddev_ms);
  const double gap_ms = real_setting(traits.gap_attribute, traits.gap_ms);
  if (!std::isfinite(gap_ms) || gap_ms < 0.0) {
    refuse(std::string(traits.gap_attribute) + " must be a finite number of at least 0");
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
  const std::vector<Point> points = traits.points(*muscle, gap_ms);
  rig.reset();
  if (points.back().time_ms * 0.1 > kLongestCurve) {
    refuse("the event curve would be longer than a minute");
    return;
  }
  curve_ = sample_curve(points);
  const int frames = static_cast<int>(curve_.size());
  if (const char* problem =
          behaviour::EventTimer::check_parameters(mean_ms / 1000.0, stddev_ms / 1000.0, frames)) {
    refuse(std::string(problem) + " (" + traits.mean_attribute + ", " + traits.stddev_attribute +
           ", " + traits.gap_attribute + ")");
    return;
  }
  timer_ = std::make_unique<behaviour::EventTimer>(mean_ms / 1000.0, stddev_ms / 1000.0, frames);
  if (const auto seed = behaviour::read_random_seed(context, traits.class_name)) {
    timer_->seed(*seed ^ traits.seed_salt);
    timer_->restart();
  }

  add_input(std::make_shared<engine::FloatPin>("input_motion", engine::Pin::Input));
  add_output(std::make_shared<engine::FloatPin>("output_motion", engine::Pin::Output, 1,
                                        std::vector<std::string>{traits.muscle}));
  set_type_word(traits.type_word);
}

bool EyeEventGenerator::refuse(const std::string& reason) {
  PAV_LOG(Error) << traits_.class_name << ": " << reason << "; the filter is not built.";
  setValid(false);
  return false;
}

void EyeEventGenerator::drop_frame() { write_dropped_frames(); }

void EyeEventGenerator::process_frame() {
  double activity = 0.0;
  for (float value : input_frame(0).values) activity += value;
  const int index = timer_->step(activity);
  if (traits_.alternates && timer_->event_started()) direction_ = -direction_;
  const double value = curve_[static_cast<std::size_t>(index)];
  output_[0] = static_cast<float>(traits_.alternates ? direction_ * value : value);
  write_output(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void EyeEventGenerator::reset() {
  timer_->restart();
  engine::Filter::reset();
}

}  // namespace pavilion::filters
