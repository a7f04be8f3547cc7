#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/filter.h"
#include "filters/numbered_pins.h"

namespace pavilion::filters {

// Combines a list of values into one; 0 for an empty list.
using BlendFunction = float (*)(const std::vector<float>& values);

// "sum", "average", "min" or "max"; null for any other name.
BlendFunction blendFunctionNamed(const std::string& name);

// Merges the channels of any number of inputs "input_0", "input_1", ...
// (created when a connection names them) into the one output "output".
// Channels that share a name become one output channel whose value blends
// the inputs' values; unnamed channels are copied through one by one.
//
// Configuration:
//   <mux default_blend_function="max">
//     <output_channel name="jaw_open" blend_function="sum"/>
//   </mux>
class Muxer : public engine::Filter {
 public:
  struct Channel {
    std::string name;
    std::int64_t order = 0;
    BlendFunction blend = nullptr;
    // (input index, channel index within that input)
    std::vector<std::pair<std::size_t, std::size_t>> sources;
  };

  explicit Muxer(engine::FilterConfiguration document = {});

  using engine::Filter::input_pin;
  std::weak_ptr<engine::Pin> input_pin(const std::string& name) override;
  std::weak_ptr<engine::Pin> input_pin(std::size_t index) override;

  // Builds the channel table from the inputs' shapes and gives "output" one
  // channel per entry.
  void propagate_dimensions() override;
  void process_frame() override;
  void drop_frame() override;

  const std::vector<Channel>& channels() const { return channels_; }

 private:
  void readBlends();
  void buildChannelTable();

  NumberedPins numberedInputs_{*this, "input_", engine::Pin::Input};
  BlendFunction default_blend_;
  std::map<std::string, BlendFunction> configured_blends_;
  std::vector<Channel> channels_;
  // Scratch of a step, kept so that steps reuse their capacity.
  std::vector<const engine::Frame*> stepFrames_;
  std::vector<float> blendValues_;
};

}  // namespace pavilion::filters
