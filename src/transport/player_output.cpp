#include "transport/player_output.h"

#include "engine/sample_format.h"

namespace pavilion::transport {

std::size_t PlayerOutput::audio_samples() const {
  const std::size_t size = engine::bytes_per_sample(sample_type);
  return size > 0 ? audio.size() / size : 0;
}

rig::ControlNode* PlayerOutput::node(std::string_view name) const {
  const auto found = node_index.find(name);
  return found != node_index.end() && found->second < nodes.size() ? nodes[found->second] : nullptr;
}

}  // namespace pavilion::transport
