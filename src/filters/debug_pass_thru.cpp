/*
 * Passes frames through and copies their values while recording_ is set; that pointer is the only
 * switch, set by start_recording and emptied by take_recording. Dropped frames are not recorded.
 */
#include "filters/debug_pass_thru.h"

#include <algorithm>

namespace pavilion::filters {

DebugPassThru::DebugPassThru(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  // An invalid configuration leaves the filter without pins.
  if (!valid()) return;
  add_input(std::make_shared<engine::FloatPin>("input", engine::Pin::Input));
  add_output(std::make_shared<engine::FloatPin>("output", engine::Pin::Output));
  setTypeWord("debugpt");
}

void DebugPassThru::process_frame() {
  engine::FramePtr frame;
  inputs().front()->reader()->take(frame);
  if (!frame) return;
  // Copied before the move below gives the frame away.
  if (recording_) recording_->appendFrame(std::vector<double>(frame->values.begin(), frame->values.end()));
  writeOutput(0, std::move(frame));
}

void DebugPassThru::drop_frame() { writeDroppedFrames(); }

// Starting again discards a recording that was not taken.
void DebugPassThru::start_recording() {
  const engine::Pin& output = *outputs().front();
  std::vector<std::string> names = output.channel_names();
  // A pin with fewer names than values still records every value.
  if (names.size() < static_cast<std::size_t>(std::max(output.dimension(), 0)))
    names.resize(static_cast<std::size_t>(output.dimension()));
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (names[j].empty()) names[j] = "output_" + std::to_string(j);
  }
  recording_ = std::make_unique<data::RegularTimeSeries>(names, 100.0);
}

std::unique_ptr<resources::Component> DebugPassThru::take_recording() { return std::move(recording_); }

}  // namespace pavilion::filters
