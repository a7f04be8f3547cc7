#pragma once
// Small gaze jumps on the rig muscle "microdart" that alternate in
// direction, at random, activity-driven intervals ("rt_dart_gen";
// eye_event_generator.h has the shared design). Configuration (ms):
// gaze_interval_mean (2500), gaze_interval_stddev (100), gaze_interval_min
// (500, the rest after each jump). A jump swings across the muscle's whole
// range (-1 to 1) in the muscle's own time for that distance; each jump
// starts from where the last one ended.

#include "filters/eye_event_generator.h"

namespace pavilion::filters {

class MicrodartGenerator : public EyeEventGenerator {
 public:
  explicit MicrodartGenerator(const engine::EngineContext& context, engine::FilterConfiguration document = {});
};

}  // namespace pavilion::filters
