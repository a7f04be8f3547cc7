#pragma once
// A list of scalars and nested scalar arrays. An array holding a child array
// named "weight" hands out that array's scalars as weight channels.

#include <vector>

#include "rig/nodes/control_node.h"
#include "rig/nodes/scalar.h"

namespace pavilion {

class ScalarArray : public ControlNode {
 public:
  ScalarArray();

  const std::vector<Scalar*>& scalars() const { return scalars_.get(); }
  const std::vector<ScalarArray*>& arrays() const { return arrays_.get(); }
  ScalarArray* weights() const { return weights_; }
  // The current values of the scalars.
  std::vector<double> values() const;

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  std::vector<ControlNode*> channelNodes() const override;
  // Weight channels read value − rest.
  const std::vector<float>& channelValues() override;

 protected:
  ScalarArray(const ScalarArray& other) = default;

 private:
  NodeRefs<Scalar> scalars_;
  NodeRefs<ScalarArray> arrays_;
  NodeRef<ScalarArray> weights_;
};

}  // namespace pavilion
