#pragma once
// The muscles of a muscle rig, in nested arrays. An array's model
// attributes are defaults for the muscles and arrays directly inside it.

#include "rig/nodes/control_node.h"
#include "rig/muscles/muscle_model.h"
#include "rig/nodes/node_ref.h"

namespace pavilion::rig {

class Muscle;

class MuscleArray : public ControlNode, public MuscleModel {
 public:
  MuscleArray();

  const std::vector<Muscle*>& muscles() const { return muscles_.get(); }
  const std::vector<MuscleArray*>& arrays() const { return arrays_.get(); }

  // Reads the model, the "muscle" children, then the "muscle_array" ones,
  // and hands the model down to them (one level).
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;

 protected:
  MuscleArray(const MuscleArray& other) = default;

  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  NodeRefs<Muscle> muscles_;
  NodeRefs<MuscleArray> arrays_;
};

}  // namespace pavilion::rig
