/*
 * Supplies what is particular to blinks, a curve builder and a table of names and defaults, and
 * hands both to the shared generator through the constructor.
 */
#include "filters/blink_generator.h"

#include <algorithm>

#include "rig/muscles/muscle.h"

namespace pavilion::filters {

namespace {

// Times accumulate from the blink's start: closing in 100 ms, holding 50, opening in 150 and a gap
// of 500 give points at 0, 100, 150, 300 and 800 ms.
std::vector<EyeEventGenerator::Point> blinkPoints(const pavilion::rig::Muscle& muscle, double gapMs) {
  const double close = muscle.duration(1.0, false, 1.0, 0.0);
  // A negative plateau counts as 0, since it would put the hold's end before the closing.
  const double hold = close + std::max(0.0, muscle.plateauDuration());
  const double open = hold + muscle.duration(-1.0, false, 1.0, 0.0);
  return {{0.0, 0.0}, {close, 1.0}, {hold, 1.0}, {open, 0.0}, {open + gapMs, 0.0}};
}

const EyeEventGenerator::Traits kBlink{"BlinkGenerator",
                                       "rt_blink_gen",
                                       "blink",
                                       "blink_interval_mean",
                                       2500.0,
                                       "blink_interval_stddev",
                                       2000.0,
                                       "blink_interval_min",
                                       500.0,
                                       blinkPoints,
                                       false,
                                       0u};

}  // namespace

BlinkGenerator::BlinkGenerator(const engine::EngineContext& context, engine::FilterConfiguration document)
    : EyeEventGenerator(context, kBlink, std::move(document)) {}

}  // namespace pavilion::filters
