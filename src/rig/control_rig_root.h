#pragma once
// The top of a rig tree: the muscle rig and the base rig, and the rig's
// evaluation pass.

#include <string_view>
#include <vector>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

class BaseRig;
class Muscle;
class MuscleRig;

class ControlRigRoot : public ControlNode {
 public:
  ControlRigRoot();

  BaseRig* baseRig() const { return baseRig_; }
  MuscleRig* muscleRig() const { return muscleRig_; }

  // One rig evaluation: a new generation; the base rig's free scalars back
  // to rest; the muscles; then every output node of the base rig.
  bool update() override;
  // The muscle rig's reset: every muscle and free control back to rest.
  void reset() override;
  // The muscle rig's free scalars: the muscles and free controls that
  // generators and time series drive.
  std::vector<Scalar*> muscles() const;
  // A muscle by name or path (see findNamed); null when there is none.
  Muscle* findMuscle(std::string_view name);

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  // Links the muscle rig once the tree is complete.
  void finishBuild(bool copied) override;

 protected:
  ControlRigRoot(const ControlRigRoot& other) = default;

 private:
  NodeRef<MuscleRig> muscleRig_;
  NodeRef<BaseRig> baseRig_;
};

}  // namespace pavilion::rig
