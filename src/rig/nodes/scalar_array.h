#pragma once
// A list of scalars and nested scalar arrays. An array holding a child array
// named "weight" hands out that array's scalars as weight channels.

#include <vector>

#include "rig/nodes/control_node.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

class ScalarArray : public ControlNode {
 public:
  ScalarArray();

  const std::vector<Scalar*>& scalars() const { return scalars_.get(); }
  const std::vector<ScalarArray*>& arrays() const { return arrays_.get(); }
  ScalarArray* weights() const { return weights_; }
  // The current values of the scalars, in a buffer the array keeps (sized
  // when its children are bound, so reading allocates nothing); valid until
  // the next call.
  const std::vector<double>& values();

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  std::span<ControlNode* const> channelNodes() const override;
  // Weight channels read value − rest.
  const std::vector<float>& channelValues() override;

 protected:
  ScalarArray(const ScalarArray& other) = default;

 private:
  NodeRefs<Scalar> scalars_;
  // The same scalars as plain nodes: the channels of a parent's weights.
  NodeRefs<ControlNode> scalarNodes_;
  NodeRefs<ScalarArray> arrays_;
  NodeRef<ScalarArray> weights_;
  std::vector<double> values_;
};

}  // namespace pavilion::rig
