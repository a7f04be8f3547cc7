/*
 * Gathers child vectors and nested arrays into typed lists, and refills one contiguous buffer with
 * the vectors' values on each call to values().
 */
#include "rig/nodes/vector_array.h"

#include "rig/nodes/node_lists.h"

namespace pavilion::rig {

VectorArray::VectorArray() : ControlNode("vector_array") {}

std::unique_ptr<ControlNode> VectorArray::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new VectorArray(*this));
}

const std::vector<Eigen::Array3d>& VectorArray::values() {
  values_.resize(vectors_.size());
  for (std::size_t i = 0; i < vectors_.size(); ++i) values_[i] = vectors_[i]->value();
  return values_;
}

void VectorArray::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  loadChildrenByTag(*this, element, "vector", context);
  loadChildrenByTag(*this, element, "vector_array", context);
  bindChildren();
}

void VectorArray::bindChildren() {
  vectors_ = childrenOf<Vector>(*this);
  // Reserving here lets values() resize its buffer without allocating for as long as this list
  // stays the same.
  values_.reserve(vectors_.size());
  arrays_ = childrenOf<VectorArray>(*this);
}

}  // namespace pavilion::rig
