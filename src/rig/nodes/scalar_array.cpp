#include "rig/nodes/scalar_array.h"

#include "rig/nodes/node_lists.h"

namespace pavilion {

ScalarArray::ScalarArray() : ControlNode("scalar_array") {}

std::unique_ptr<ControlNode> ScalarArray::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new ScalarArray(*this));
}

std::vector<double> ScalarArray::values() const {
  std::vector<double> list;
  list.reserve(scalars_.size());
  for (const Scalar* s : scalars_) list.push_back(s->value());
  return list;
}

void ScalarArray::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  loadChildrenByTag(*this, element, "scalar", context);
  loadChildrenByTag(*this, element, "scalar_array", context);
  bindChildren();
}

void ScalarArray::bindChildren() {
  scalars_ = childrenOf<Scalar>(*this);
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
    setChannelKind(ChannelKind::None);
  }
}

std::vector<ControlNode*> ScalarArray::channelNodes() const {
  if (channelKind() != ChannelKind::WeightArray) return ControlNode::channelNodes();
  if (weights_ == nullptr) return {};
  return {weights_->scalars().begin(), weights_->scalars().end()};
}

const std::vector<float>& ScalarArray::channelValues() {
  if (channelKind() != ChannelKind::WeightArray) return ControlNode::channelValues();
  channelBuffer().clear();
  if (weights_ != nullptr) {
    for (const Scalar* s : weights_->scalars()) channelBuffer().push_back(static_cast<float>(s->value() - s->rest()));
  }
  return channelBuffer();
}

}  // namespace pavilion
