/*
 * Supplies the curve and the settings that make the shared eye event generator produce microdarts;
 * all the running logic is in the base class.
 */
#include "filters/microdart_generator.h"

#include "rig/muscles/muscle.h"

namespace pavilion::filters {

namespace {

// Returns time and position pairs: a swing from 1 to -1, then a hold at -1 for the gap. With a
// swing of 40 ms and a gap of 500 ms the points lie at 0, 40 and 540 ms.
std::vector<EyeEventGenerator::Point> dartPoints(const pavilion::rig::Muscle& muscle, double gapMs) {
  const double swing = muscle.duration(-2.0, false, 1.0, 0.0);
  return {{0.0, 1.0}, {swing, -1.0}, {swing + gapMs, -1.0}};
}

// Filled in by position, so the entries must keep the order of the fields in Traits.
const EyeEventGenerator::Traits kMicrodart{"MicrodartGenerator",
                                           "rt_dart_gen",
                                           "microdart",
                                           "gaze_interval_mean",
                                           2500.0,
                                           "gaze_interval_stddev",
                                           100.0,
                                           "gaze_interval_min",
                                           500.0,
                                           dartPoints,
                                           true,
                                           0x9E3779B9u};

}  // namespace

MicrodartGenerator::MicrodartGenerator(const engine::EngineContext& context, engine::FilterConfiguration document)
    : EyeEventGenerator(context, kMicrodart, std::move(document)) {}

}  // namespace pavilion::filters
