/*
 * Answers sample counts and name lookups from the fields the last advance and attach_rig left.
 */
#include "transport/player_output.h"

#include "engine/sample_format.h"

namespace pavilion::transport {

std::size_t PlayerOutput::audioSamples() const {
  const std::size_t size = engine::bytesPerSample(sampleType);
  // An unknown sample type has size 0 and yields 0 samples instead of a division by zero.
  return size > 0 ? audio.size() / size : 0;
}

rig::ControlNode* PlayerOutput::node(std::string_view name) const {
  const auto found = nodeIndex.find(name);
  return found != nodeIndex.end() && found->second < nodes.size() ? nodes[found->second] : nullptr;
}

}  // namespace pavilion::transport
