/*
 * Loads, binds, saves and links the muscle section of the rig through a fixed table of two ports.
 * Loading reads the section's own attribute and then fills the ports; linking ends by working out
 * the frame couplings, which evaluates the section.
 */
#include "rig/muscle_rig.h"

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/muscles/frame_coupling.h"
#include "rig/functions/function_group.h"
#include "rig/muscles/muscle_array.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

// The accessors below cast ports_.at(0) and ports_.at(1) without a check, so the order here has to
// match theirs.
const std::array<PortSpec, 2> MuscleRig::kPorts = {
    port<MuscleArray>("muscles", "muscle_array"),
    port<FunctionGroup>("functions", "function_group"),
};

MuscleRig::MuscleRig() : RigSection("muscle_rig") {}

std::unique_ptr<ControlNode> MuscleRig::cloneSelf() const { return std::unique_ptr<ControlNode>(new MuscleRig(*this)); }

MuscleArray* MuscleRig::muscles() const { return static_cast<MuscleArray*>(ports_.at(0)); }

FunctionGroup* MuscleRig::functions() const { return static_cast<FunctionGroup*>(ports_.at(1)); }

void MuscleRig::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element != nullptr) {
    speechSpeedFactor_ = resources::readRealAttribute(element, "speech_speed_factor", kDefaultSpeechSpeedFactor);
  }
  ports_.load(*this, element, context);
}

void MuscleRig::bindChildren() { ports_.bind(*this); }

void MuscleRig::finishBuild(bool copied) {
  if (!copied) sortChildren();
}

void MuscleRig::writeAttributes(tinyxml2::XMLElement* element) const {
  // Not used by any computation, but kept so that saving loses nothing.
  if (speechSpeedFactor_ != kDefaultSpeechSpeedFactor) {
    resources::writeRealAttribute(element, "speech_speed_factor", speechSpeedFactor_);
  }
}

void MuscleRig::link() {
  RigSection::link();
  // The couplings come from evaluating the linked section, so this has to follow the base class's
  // link().
  computeFrameCouplings(*this);
}

}  // namespace pavilion::rig
