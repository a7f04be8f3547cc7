#pragma once
// The part of the rig that produces the output channels: the scene of
// objects and the functions that drive them.

#include <array>

#include "rig/nodes/node_ports.h"
#include "rig/rig_section.h"

namespace pavilion::rig {

class FunctionGroup;
class Object;

class BaseRig : public RigSection {
 public:
  BaseRig();

  Object* scene() const;
  FunctionGroup* functions() const;
  bool basePoseSet() const { return basePoseSet_; }
  // The nodes that hand out channels (transform objects and weight arrays),
  // this node first, in depth-first order; collected by link and prune.
  const std::vector<ControlNode*>& outputs() const { return outputs_.get(); }
  // Evaluates every output node in order (within the current generation).
  void evaluateOutputs();

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  void finishBuild(bool copied) override;
  void link() override;
  // Analyses the subtree, deletes what never varies, and collects the
  // outputs again.
  bool prune() override;
  void setRest(bool keepNeutral) override;

  static const std::array<PortSpec, 2> kPorts;

 protected:
  BaseRig(const BaseRig& other) = default;

  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  void collectOutputs();

  bool basePoseSet_ = false;
  NodeRefs<ControlNode> outputs_;
  NodePorts ports_{kPorts};
};

}  // namespace pavilion::rig
