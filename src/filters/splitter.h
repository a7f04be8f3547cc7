#pragma once

#include "engine/filter.h"
#include "filters/numbered_pins.h"

namespace pavilion::filters {

// Copies its input "input" to any number of outputs "output_0",
// "output_1", ..., created when a connection names them: an output pin
// feeds only one input, so fan-out goes through a splitter.
class Splitter : public engine::Filter {
 public:
  explicit Splitter(engine::FilterConfiguration document = {});

  using engine::Filter::output_pin;
  std::weak_ptr<engine::Pin> output_pin(const std::string& name) override;
  std::weak_ptr<engine::Pin> output_pin(std::size_t index) override;

  void process_frame() override;
  void drop_frame() override;

 private:
  NumberedPins numberedOutputs_{*this, "output_", engine::Pin::Output};
};

}  // namespace pavilion::filters
