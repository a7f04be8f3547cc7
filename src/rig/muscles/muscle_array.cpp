/*
 * Loads nested arrays of muscles and hands model defaults down the tree. An inner array finishes
 * its own load, including its handing down, before the outer one passes values on, so an outer
 * default reaches the inner array but not the muscles within it.
 */
#include "rig/muscles/muscle_array.h"

#include "rig/muscles/muscle.h"
#include "rig/muscles/muscle_model_attributes.h"
#include "rig/nodes/node_lists.h"

namespace pavilion::rig {

MuscleArray::MuscleArray() : ControlNode("muscle_array") {}

std::unique_ptr<ControlNode> MuscleArray::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new MuscleArray(*this));
}

void MuscleArray::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element != nullptr) readMuscleModel(element, *this, displayName());
  loadChildrenByTag(*this, element, "muscle", context);
  loadChildrenByTag(*this, element, "muscle_array", context);
  // Fills muscles_ and arrays_, which the two loops below walk; before this they do not hold the
  // new children.
  bindChildren();
  for (Muscle* muscle : muscles_) inheritMuscleModel(*muscle, *this);
  for (MuscleArray* array : arrays_) inheritMuscleModel(*array, *this);
}

void MuscleArray::bindChildren() {
  muscles_ = childrenOf<Muscle>(*this);
  arrays_ = childrenOf<MuscleArray>(*this);
}

void MuscleArray::writeAttributes(tinyxml2::XMLElement* element) const { writeMuscleModel(element, *this); }

}  // namespace pavilion::rig
