/*
 * Gathers the scalars and nested arrays among a node's children into typed lists and exposes
 * weights as channels. bindChildren rebuilds the lists from the children, so the other methods
 * rely on it having run; ScalarArray::load calls it once the children are added. A child array
 * shown as "weight" switches the channel kind, and the channel methods then read that child's
 * lists.
 */
#include "rig/nodes/scalar_array.h"

#include "rig/nodes/node_lists.h"

namespace pavilion::rig {

ScalarArray::ScalarArray() : ControlNode("scalar_array") {}

std::unique_ptr<ControlNode> ScalarArray::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new ScalarArray(*this));
}

const std::vector<double>& ScalarArray::values() {
  values_.resize(scalars_.size());
  for (std::size_t i = 0; i < scalars_.size(); ++i) values_[i] = scalars_[i]->value();
  return values_;
}

void ScalarArray::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  loadChildrenByTag(*this, element, "scalar", context);
  // A second pass by tag puts these arrays after the scalars even when the file mixes them, which
  // matters to unnamed nodes, whose index serves as their name.
  loadChildrenByTag(*this, element, "scalar_array", context);
  bindChildren();
}

void ScalarArray::bindChildren() {
  scalars_ = childrenOf<Scalar>(*this);
  scalarNodes_ = std::vector<ControlNode*>(scalars_.begin(), scalars_.end());
  values_.reserve(scalars_.size());
  arrays_ = childrenOf<ScalarArray>(*this);
  weights_ = nullptr;
  for (ScalarArray* array : arrays_) {
    if (array->displayName() == "weight") {
      weights_ = array;
      break;
    }
  }
  if (weights_ != nullptr) {
    setChannelKind(ChannelKind::WeightArray);
  } else if (channelKind() == ChannelKind::WeightArray) {
    // Only the weight kind is cleared; a kind set for another purpose stays.
    setChannelKind(ChannelKind::None);
  }
}

std::span<ControlNode* const> ScalarArray::channelNodes() const {
  if (channelKind() != ChannelKind::WeightArray) return ControlNode::channelNodes();
  if (weights_ == nullptr) return {};
  return weights_->scalarNodes_.get();
}

const std::vector<float>& ScalarArray::channelValues() {
  if (channelKind() != ChannelKind::WeightArray) return ControlNode::channelValues();
  std::vector<float>& values = channelBuffer();
  const std::size_t count = weights_ != nullptr ? weights_->scalars_.size() : 0;
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Scalar* s = weights_->scalars_[i];
    // A weight at 0.75 with a rest of 0.5 is handed out as 0.25.
    values[i] = static_cast<float>(s->value() - s->rest());
  }
  return values;
}

}  // namespace pavilion::rig
