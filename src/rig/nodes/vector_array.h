#pragma once
// A list of vectors and nested vector arrays.

#include <vector>

#include <Eigen/Core>

#include "rig/nodes/control_node.h"
#include "rig/nodes/vector.h"

namespace pavilion::rig {

class VectorArray : public ControlNode {
 public:
  VectorArray();

  const std::vector<Vector*>& vectors() const { return vectors_.get(); }
  const std::vector<VectorArray*>& arrays() const { return arrays_.get(); }
  // The current values of the vectors, in a buffer the array keeps (sized
  // when its children are bound); valid until the next call.
  const std::vector<Eigen::Array3d>& values();

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;

 protected:
  VectorArray(const VectorArray& other) = default;

 private:
  NodeRefs<Vector> vectors_;
  NodeRefs<VectorArray> arrays_;
  std::vector<Eigen::Array3d> values_;
};

}  // namespace pavilion::rig
