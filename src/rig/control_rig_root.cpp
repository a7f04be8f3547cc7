/*
 * Builds the top node of a rig tree from XML and runs its evaluation pass. Loading adds a muscle
 * rig and then a base rig as children, and binding finds them again by type and caches them.
 * Update, reset and the muscle list go through these cached references, so without a binding they
 * have no rig to work on.
 */
#include "rig/control_rig_root.h"

#include <tinyxml2.h>

#include "rig/base_rig.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/functions/function_group.h"
#include "rig/muscles/muscle.h"
#include "rig/muscles/muscle_array.h"
#include "rig/muscle_rig.h"
#include "rig/nodes/node_lists.h"
#include "rig/nodes/node_lookup.h"

namespace pavilion::rig {

ControlRigRoot::ControlRigRoot() : ControlNode("control_rig") {}

std::unique_ptr<ControlNode> ControlRigRoot::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new ControlRigRoot(*this));
}

namespace {

// The first child element with that tag built as a T, or a new default one;
// either way required.
template <class T>
std::unique_ptr<ControlNode> firstByTag(const tinyxml2::XMLElement* element, const char* tag,
                                        const NodeBuildContext& context) {
  std::unique_ptr<ControlNode> node;
  const tinyxml2::XMLElement* found = element != nullptr ? element->FirstChildElement(tag) : nullptr;
  if (found != nullptr) node = context.factory.create(*found, context);
  // A cast of null is null, so this one test covers a missing element, a null result from the
  // factory and a node of another type.
  if (dynamic_cast<T*>(node.get()) == nullptr) node = context.factory.createDefault(tag, context);
  node->setRequired(true);
  return node;
}

}  // namespace

void ControlRigRoot::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  addChild(firstByTag<MuscleRig>(element, "muscle_rig", context));
  addChild(firstByTag<BaseRig>(element, "base_rig", context));
  bindChildren();
}

void ControlRigRoot::bindChildren() {
  const std::vector<MuscleRig*> muscleRigs = childrenOf<MuscleRig>(*this);
  const std::vector<BaseRig*> baseRigs = childrenOf<BaseRig>(*this);
  muscleRig_ = muscleRigs.empty() ? nullptr : muscleRigs.front();
  baseRig_ = baseRigs.empty() ? nullptr : baseRigs.front();
}

void ControlRigRoot::finishBuild(bool) {
  if (muscleRig_ != nullptr) muscleRig_->link();
}

bool ControlRigRoot::update() {
  // Comes first, because a node evaluates at most once per generation and would otherwise keep its
  // earlier result.
  advanceGeneration();
  if (muscleRig_ != nullptr && muscleRig_->enabled()) {
    // Resting the base rig before the muscles run means the reset cannot undo anything they write
    // in this pass.
    if (baseRig_ != nullptr) baseRig_->reset();
    if (MuscleArray* array = muscleRig_->muscles()) array->update();
  }
  // Runs even with the muscle rig disabled or absent; the reset above is skipped then, so outputs
  // evaluate from the values the base rig already holds.
  if (baseRig_ != nullptr) baseRig_->evaluateOutputs();
  return true;
}

void ControlRigRoot::reset() {
  if (muscleRig_ != nullptr) muscleRig_->reset();
}

std::vector<Scalar*> ControlRigRoot::muscles() const {
  if (muscleRig_ == nullptr) return {};
  return muscleRig_->freeScalars();
}

Muscle* ControlRigRoot::findMuscle(std::string_view name) { return findNamed<Muscle>(*this, name); }

void registerRigStructureNodes(ControlNodeFactory& factory) {
  factory.add<ControlRigRoot>("control_rig");
  factory.add<BaseRig>("base_rig");
  factory.add<MuscleRig>("muscle_rig");
  factory.add<FunctionGroup>("function_group");
}

}  // namespace pavilion::rig
