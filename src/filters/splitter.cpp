/*
 * Hands each connected output its own copy of the input frame. Output pins are looked up by name
 * or index through the numbered pins, and process_frame walks the outputs that exist at that step.
 */
#include "filters/splitter.h"

namespace pavilion::filters {

Splitter::Splitter(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  add_input(std::make_shared<engine::FloatPin>("input", engine::Pin::Input));
  setTypeWord("rt_split");
}

std::weak_ptr<engine::Pin> Splitter::output_pin(const std::string& name) { return numberedOutputs_.named(name); }

std::weak_ptr<engine::Pin> Splitter::output_pin(std::size_t index) { return numberedOutputs_.at(index); }

void Splitter::process_frame() {
  const engine::Frame& frame = inputFrame(0);
  for (std::size_t i = 0; i < outputs().size(); ++i) {
    if (outputs()[i]->writer() == nullptr) continue;
    engine::FramePtr copy = outputs()[i]->framePool().acquire();
    // The frame is moved into writeOutput, so each output needs a copy of its own.
    copy->values.assign(frame.values.begin(), frame.values.end());
    copy->dropped = frame.dropped;
    writeOutput(i, std::move(copy));
  }
}

void Splitter::drop_frame() { writeDroppedFrames(); }

}  // namespace pavilion::filters
