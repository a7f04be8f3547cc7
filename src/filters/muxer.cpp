/*
 * Merges the channels of all inputs into one output frame, joining channels of the same name with
 * a blend function. propagate_dimensions builds the channel table from the shapes of the input
 * pins and gives the output its shape from it; process_frame then walks that table at each step.
 * The table stores input and channel indices, so it holds only for the inputs it was built from.
 */
#include "filters/muxer.h"

#include <tinyxml2.h>

#include <algorithm>

#include "resources/xml_attributes.h"

namespace pavilion::filters {

namespace {

float blendSum(const std::vector<float>& values) {
  float sum = 0.0f;
  for (float value : values) sum += value;
  return sum;
}

// The test for empty input avoids a division by zero.
float blendAverage(const std::vector<float>& values) {
  return values.empty() ? 0.0f : blendSum(values) / static_cast<float>(values.size());
}

// min_element and max_element both pick the first of equal values.
float blendMin(const std::vector<float>& values) {
  return values.empty() ? 0.0f : *std::min_element(values.begin(), values.end());
}

float blendMax(const std::vector<float>& values) {
  return values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
}

}  // namespace

// An unknown or empty name gives nullptr, which the callers take to mean that the default blend
// stays in force.
BlendFunction blendFunctionNamed(const std::string& name) {
  if (name == "sum") return blendSum;
  if (name == "average") return blendAverage;
  if (name == "min") return blendMin;
  if (name == "max") return blendMax;
  return nullptr;
}

Muxer::Muxer(engine::FilterConfiguration document)
    : engine::Filter(std::move(document)), default_blend_(blendMax) {
  if (!valid()) return;
  add_output(std::make_shared<engine::FloatPin>("output", engine::Pin::Output));
  readBlends();
  setTypeWord("rt_mux");
}

void Muxer::readBlends() {
  // default_blend_ is replaced only by a known name, so it is never null and process_frame can
  // call it unchecked.
  if (BlendFunction blend = blendFunctionNamed(stringSetting("default_blend_function", ""))) default_blend_ = blend;
  if (configuration() == nullptr) return;
  for (const tinyxml2::XMLElement* element = configuration()->FirstChildElement("output_channel");
       element != nullptr; element = element->NextSiblingElement("output_channel")) {
    configured_blends_.emplace(resources::readStringAttribute(element, "name", ""),
                               blendFunctionNamed(resources::readStringAttribute(element, "blend_function", "")));
  }
}

std::weak_ptr<engine::Pin> Muxer::input_pin(const std::string& name) { return numberedInputs_.named(name); }

std::weak_ptr<engine::Pin> Muxer::input_pin(std::size_t index) { return numberedInputs_.at(index); }

// Channels appear in the order in which their names are first met. Inputs with channels (x, y) and
// (y, z) give three entries, x, y and z, where y has two sources.
void Muxer::buildChannelTable() {
  channels_.clear();
  std::int64_t order = 0;
  for (std::size_t input = 0; input < inputs().size(); ++input) {
    const engine::Pin& pin = *inputs()[input];
    const std::vector<std::string>& names = pin.channel_names();
    // A negative dimension counts as 0; cast directly to size_t it would become a huge loop bound.
    for (std::size_t channel = 0; channel < static_cast<std::size_t>(std::max(pin.dimension(), 0));
         ++channel, ++order) {
      const std::string name = channel < names.size() ? names[channel] : std::string();
      auto same = std::find_if(channels_.begin(), channels_.end(), [&name](const Channel& c) { return c.name == name; });
      // Unnamed channels are not merged, even with each other: each gets an entry of its own.
      if (!name.empty() && same != channels_.end()) {
        same->sources.emplace_back(input, channel);
      } else {
        channels_.push_back(Channel{name, order, nullptr, {{input, channel}}});
      }
    }
  }
  for (const auto& [name, blend] : configured_blends_) {
    // A named copy: clang 14 cannot capture a structured binding.
    auto entry = std::find_if(channels_.begin(), channels_.end(),
                              [&wanted = name](const Channel& c) { return c.name == wanted; });
    // A blend configured for a name that no input carries is passed over.
    if (entry != channels_.end()) entry->blend = blend;
  }
}

void Muxer::propagate_dimensions() {
  engine::Pin& output = *outputs().front();
  // Table and output shape are set together, and only while the output is flexible, so that
  // channels_ keeps matching the frame that is written.
  if (!output.flexible()) return;
  buildChannelTable();
  std::vector<std::string> names;
  for (const auto& channel : channels_) names.push_back(channel.name);
  output.set_shape(static_cast<int>(channels_.size()), std::move(names));
}

void Muxer::process_frame() {
  std::vector<const engine::Frame*>& frames = stepFrames_;
  frames.clear();
  for (const auto& pin : inputs()) {
    const engine::Frame* frame = pin->reader()->current();
    // One input without a current frame ends the step with no output, so a partial mix is not
    // written.
    if (frame == nullptr) return;
    frames.push_back(frame);
  }
  engine::FramePtr output = outputs()[0]->framePool().acquire();
  std::vector<float>& result = output->values;
  result.reserve(channels_.size());
  std::vector<float>& values = blendValues_;
  for (const auto& channel : channels_) {
    values.clear();
    for (const auto& [input, index] : channel.sources) {
      // A frame may be shorter than the pin's dimension promised; its missing values are left out
      // of the blend.
      if (input < frames.size() && index < frames[input]->values.size()) values.push_back(frames[input]->values[index]);
    }
    // Blending needs two values: 0.2 and 0.6 give 0.6 with max, 0.8 with sum and 0.4 with average.
    // A single value passes unchanged, and a channel without values gets 0, so the output keeps
    // one value per table entry.
    if (values.size() >= 2)
      result.push_back(channel.blend != nullptr ? channel.blend(values) : default_blend_(values));
    else
      result.push_back(values.empty() ? 0.0f : values.front());
  }
  writeOutput(0, std::move(output));
}

void Muxer::drop_frame() { writeDroppedFrames(); }

}  // namespace pavilion::filters
