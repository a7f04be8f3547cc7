/*
 * Reads, writes and inherits the muscle timing model through one table of its numbers, so the
 * three operations agree on attributes and flags. A flag records that the element itself gave a
 * number; inheriting changes values but not flags, which keeps inherited numbers out of the saved
 * child.
 */
#include "rig/muscles/muscle_model_attributes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/muscles/muscle_model.h"
#include "rig/nodes/checked_attribute.h"

namespace pavilion::rig {

namespace {

// A skew below -1 would make movements towards lower values take negative
// time; a stiffness of 1 or more makes short movements take forever.
const RealRange kSkewRange{[](double v) { return std::isfinite(v) && v >= -1.0; }, "a finite number of at least -1"};
const RealRange kStiffnessRange{[](double v) { return std::isfinite(v) && v < 1.0; }, "a finite number below 1"};

// One number of the model: its attribute, its field, its "given" flag and
// the values it accepts.
struct ModelNumber {
  const char* attribute;
  double MuscleModel::*value;
  bool MuscleModel::*given;
  const RealRange* range;
};

// A number added here is read, saved and inherited without further code; it needs a value and a
// flag in MuscleModel.
const ModelNumber kNumbers[] = {
    {"contraction_duration", &MuscleModel::contractionDuration, &MuscleModel::hasContractionDuration,
     &kFiniteNonNegative},
    {"skew", &MuscleModel::skew, &MuscleModel::hasSkew, &kSkewRange},
    {"stiffness", &MuscleModel::stiffness, &MuscleModel::hasStiffness, &kStiffnessRange},
    {"arc_degree", &MuscleModel::arcDegree, &MuscleModel::hasArcDegree, &kAnyFinite},
};

}  // namespace

void readMuscleModel(const tinyxml2::XMLElement* element, MuscleModel& model, std::string_view owner) {
  for (const ModelNumber& number : kNumbers) {
    const std::optional<double> value = readCheckedReal(element, number.attribute, *number.range, owner);
    model.*number.given = value.has_value();
    // Without a value the field keeps what it held, which for a new model is its default, such as
    // 0.8 for stiffness.
    if (value) model.*number.value = *value;
  }
  model.hasGroup = element->Attribute("group") != nullptr;
  model.group = resources::readStringAttribute(element, "group", "");
}

void writeMuscleModel(tinyxml2::XMLElement* element, const MuscleModel& model) {
  for (const ModelNumber& number : kNumbers) {
    if (model.*number.given) resources::writeRealAttribute(element, number.attribute, model.*number.value);
  }
  if (model.hasGroup) resources::writeStringAttribute(element, "group", model.group);
}

void inheritMuscleModel(MuscleModel& child, const MuscleModel& parent) {
  for (const ModelNumber& number : kNumbers) {
    // A number the child was given wins. With a skew of 0.5 on the parent only, the child gets 0.5
    // while its hasSkew stays false.
    if (!(child.*number.given) && parent.*number.given) child.*number.value = parent.*number.value;
  }
  // Only an inherited arc degree is limited: 1.5 on the parent becomes 1.0 here, while a child's
  // own 1.5 stays.
  if (!child.hasArcDegree && parent.hasArcDegree) child.arcDegree = std::clamp(child.arcDegree, 0.0, 1.0);
  if (child.group.empty()) child.group = parent.group;
}

}  // namespace pavilion::rig
