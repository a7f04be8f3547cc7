#pragma once

#include <memory>

#include "data/regular_time_series.h"
#include "engine/filter.h"

namespace pavilion::filters {

// Forwards "input" to "output" unchanged and, between start_recording and
// take_recording, records every frame that passes (one sample per frame, at
// 100 samples per second).
class DebugPassThru : public engine::Filter {
 public:
  explicit DebugPassThru(engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;

  // Starts a new recording with one channel per value of "output", named
  // after its channels; an empty name, or a position the pin has no name
  // for, becomes "output_" + position.
  void start_recording() override;
  // The recording (a RegularTimeSeries), or null; the filter keeps none.
  std::unique_ptr<resources::Component> take_recording() override;

 private:
  std::unique_ptr<data::RegularTimeSeries> recording_;
};

}  // namespace pavilion::filters
