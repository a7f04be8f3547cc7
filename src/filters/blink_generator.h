#pragma once
// Whole blinks on the rig muscle "blink" at random, activity-driven
// intervals ("rt_blink_gen"; eye_event_generator.h has the shared design).
// Configuration (ms): blink_interval_mean (2500), blink_interval_stddev
// (2000), blink_interval_min (500, the rest after each blink). A blink
// closes in the muscle's full contraction time, holds for its
// "plateau_duration" and opens in its full release time.

#include "filters/eye_event_generator.h"

namespace pavilion::filters {

class BlinkGenerator : public EyeEventGenerator {
 public:
  explicit BlinkGenerator(const engine::EngineContext& context, engine::FilterConfiguration document = {});
};

}  // namespace pavilion::filters
