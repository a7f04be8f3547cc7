#include "rig/nodes/vector_array.h"

#include "rig/nodes/node_lists.h"

namespace pavilion {

VectorArray::VectorArray() : ControlNode("vector_array") {}

std::unique_ptr<ControlNode> VectorArray::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new VectorArray(*this));
}

std::vector<Eigen::Array3d> VectorArray::values() const {
  std::vector<Eigen::Array3d> list;
  list.reserve(vectors_.size());
  for (const Vector* v : vectors_) list.push_back(v->value());
  return list;
}

void VectorArray::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  loadChildrenByTag(*this, element, "vector", context);
  loadChildrenByTag(*this, element, "vector_array", context);
  bindChildren();
}

void VectorArray::bindChildren() {
  vectors_ = childrenOf<Vector>(*this);
  arrays_ = childrenOf<VectorArray>(*this);
}

}  // namespace pavilion
