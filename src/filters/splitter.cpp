#include "filters/splitter.h"

namespace pavilion::filters {

Splitter::Splitter(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  add_input(std::make_shared<engine::FloatPin>("input", engine::Pin::Input));
  set_type_word("rt_split");
}

std::weak_ptr<engine::Pin> Splitter::output_pin(const std::string& name) { return numbered_outputs_.named(name); }

std::weak_ptr<engine::Pin> Splitter::output_pin(std::size_t index) { return numbered_outputs_.at(index); }

void Splitter::process_frame() {
  const engine::Frame& frame = input_frame(0);
  for (std::size_t i = 0; i < outputs().size(); ++i) {
    if (outputs()[i]->writer() == nullptr) continue;
    engine::FramePtr copy = outputs()[i]->frame_pool().acquire();
    copy->values.assign(frame.values.begin(), frame.values.end());
    copy->dropped = frame.dropped;
    write_output(i, std::move(copy));
  }
}

void Splitter::drop_frame() { write_dropped_frames(); }

}  // namespace pavilion::filters
