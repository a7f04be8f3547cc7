/*
 * Reads a muscle and its components from XML, saves it again, and turns its activation into calls
 * on those components. Loading adds the rotation and translation children, and bindChildren() then
 * sorts them by sign into the two lists that evaluate() walks. The bidirectional flag decides both
 * the value range and whether negative components are kept, so it is read before either is
 * settled.
 */
#include "rig/muscles/muscle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/xml_attributes.h"
#include "rig/nodes/checked_attribute.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/nodes/list_attribute.h"
#include "rig/muscles/muscle_array.h"
#include "rig/muscles/muscle_component.h"
#include "rig/muscles/muscle_model_attributes.h"
#include "rig/nodes/node_lists.h"
#include "rig/muscles/rotation.h"
#include "rig/muscles/translation.h"

namespace pavilion::rig {

namespace {

// Writes the pose as two parallel lists, the form readPose() takes apart again. The map orders
// them by name, so the order in the source file is not kept.
void writePose(tinyxml2::XMLElement* element, const Muscle::Pose& pose, const char* names, const char* coordinates) {
  if (pose.empty()) return;
  std::vector<std::string> keys;
  std::vector<double> values;
  for (const auto& [name, value] : pose) {
    keys.push_back(name);
    values.push_back(value);
  }
  resources::writeStringAttribute(element, names, joinList(keys));
  resources::writeStringAttribute(element, coordinates, joinRealList(values));
}

// Generators hold a plateau for a whole number of time units.
const RealRange kPlateauRange{[](double v) { return std::isfinite(v) && v >= 0.0 && v <= INT_MAX; },
                              "a finite number from 0 to 2147483647"};

bool isComponent(const ControlNode* node) { return dynamic_cast<const MuscleComponent*>(node) != nullptr; }

}  // namespace

Muscle::Muscle() : Scalar("muscle") {}

std::unique_ptr<ControlNode> Muscle::cloneSelf() const { return std::unique_ptr<ControlNode>(new Muscle(*this)); }

Muscle::Pose Muscle::readPose(const tinyxml2::XMLElement* element, const char* names, const char* coordinates,
                              const char* what) const {
  const std::vector<std::string> keys = splitListAttribute(resources::readStringAttribute(element, names, ""));
  const std::vector<double> values = parseRealList(resources::readStringAttribute(element, coordinates, ""));
  Pose pose;
  if (keys.size() != values.size()) {
    PAV_LOG(Error) << displayName() << ": mismatch in vector lengths of " << what;
    return pose;
  }
  // A repeated name keeps its last coordinate: names a, b, a with 0.1, 0.2, 0.3 give a = 0.3 and b
  // = 0.2.
  for (std::size_t i = 0; i < keys.size(); ++i) pose[keys[i]] = values[i];
  return pose;
}

void Muscle::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  Scalar::load(element, context);
  if (element != nullptr) {
    // Fills the MuscleModel base and its "given" flags; the enclosing array later uses those flags
    // to decide which numbers to hand down.
    readMuscleModel(element, *this, displayName());
    bidirectional_ = resources::readBoolAttribute(element, "bidirectional", false);
    speech_ = resources::readBoolAttribute(element, "speech", false);
    plateauDuration_ = readCheckedReal(element, "plateau_duration", kPlateauRange, displayName()).value_or(0.0);
    framePose_ = readPose(element, "frame_muscles", "frame_coordinates", "frame pose");
    initPose_ = readPose(element, "init_muscles", "init_coordinates", "initialization pose");
    description_ = resources::readStringAttribute(element, "description", "");
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
      const std::string_view tag = c->Name();
      if (tag != "rotation" && tag != "translation") continue;
      std::unique_ptr<ControlNode> node = context.factory.create(*c, context);
      // The cast gives null for a null node as well as for one of another kind. A skipped node is
      // still owned by the local pointer and is destroyed at the end of the pass.
      auto* component = dynamic_cast<MuscleComponent*>(node.get());
      // Negative components only act on the negative half of a bidirectional muscle.
      if (component == nullptr || (!component->positive() && !bidirectional_)) continue;
      addChild(std::move(node));
    }
  }
  // These settings follow Scalar::load(), so they have the last word on range, mode, uniqueness
  // and rest value. They also apply without an element, where a new muscle gets the range 0 to 1.
  setMin(bidirectional_ ? -1.0 : 0.0);
  setMax(1.0);
  force(value());
  setMode(ScalarMode::Free);
  setUnique(true);
  setRestValue(0.0);
  bindChildren();
}

void Muscle::bindChildren() {
  Scalar::bindChildren();
  // Emptying both lists first makes it possible to bind again without entering a component twice.
  positiveComponents_.clear();
  negativeComponents_.clear();
  for (std::size_t i = 0; i < childCount(); ++i) {
    if (!isComponent(childNode(i))) continue;
    auto* component = static_cast<MuscleComponent*>(childNode(i));
    (component->positive() ? positiveComponents_ : negativeComponents_).push_back(component);
  }
}

void Muscle::writeAttributes(tinyxml2::XMLElement* element) const {
  Scalar::writeAttributes(element);
  if (bidirectional_) resources::writeBoolAttribute(element, "bidirectional", true);
  if (speech_) resources::writeBoolAttribute(element, "speech", true);
  if (plateauDuration_ != 0.0 && std::isfinite(plateauDuration_)) {
    // Converting a double outside the range of int is undefined, hence the clamp before the cast.
    // The cast drops the fraction, so 2.7 is saved as 2.
    const double whole = std::clamp(plateauDuration_, double(INT_MIN), double(INT_MAX));
    resources::writeIntAttribute(element, "plateau_duration", static_cast<int>(whole));
  }
  // Only the two poses read from the file are saved; the frame coupling is left out because
  // linking the muscle rig computes it.
  writePose(element, framePose_, "frame_muscles", "frame_coordinates");
  writePose(element, initPose_, "init_muscles", "init_coordinates");
  if (!description_.empty()) resources::writeStringAttribute(element, "description", description_);
  writeMuscleModel(element, *this);
}

void Muscle::evaluate() {
  Scalar::evaluate();
  if (positiveComponents_.empty()) return;
  const double x = value();
  // The sign is flipped so that negative components receive a positive amount: a value of -0.5
  // reaches them as 0.5. Without negative components, the positive ones get -0.5 itself.
  if (x < 0.0 && !negativeComponents_.empty()) {
    for (MuscleComponent* component : negativeComponents_) component->apply(-x);
  } else {
    // A value of 0 takes this branch too, so at rest the components are still applied, with 0.
    for (MuscleComponent* component : positiveComponents_) component->apply(x);
  }
}

// Muscle::load() creates its rotation and translation children through the factory, so these tags
// have to be registered before a muscle is loaded.
void registerMuscleNodes(ControlNodeFactory& factory) {
  factory.add<Muscle>("muscle");
  factory.add<MuscleArray>("muscle_array");
  factory.add<Translation>("translation");
  factory.add<Rotation>("rotation");
}

}  // namespace pavilion::rig
