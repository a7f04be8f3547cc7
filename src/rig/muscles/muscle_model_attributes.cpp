#include "rig/muscles/muscle_model_attributes.h"

#include <algorithm>

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/muscles/muscle_model.h"

namespace pavilion {

namespace {

// One number of the model: its attribute, its field and its "given" flag.
struct ModelNumber {
  const char* attribute;
  double MuscleModel::*value;
  bool MuscleModel::*given;
};

constexpr ModelNumber kNumbers[] = {
    {"contraction_duration", &MuscleModel::contractionDuration, &MuscleModel::hasContractionDuration},
    {"skew", &MuscleModel::skew, &MuscleModel::hasSkew},
    {"stiffness", &MuscleModel::stiffness, &MuscleModel::hasStiffness},
    {"arc_degree", &MuscleModel::arcDegree, &MuscleModel::hasArcDegree},
};

}  // namespace

void readMuscleModel(const tinyxml2::XMLElement* element, MuscleModel& model) {
  for (const ModelNumber& number : kNumbers) {
    model.*number.given = element->Attribute(number.attribute) != nullptr;
    model.*number.value = readRealAttribute(element, number.attribute, model.*number.value);
  }
  model.hasGroup = element->Attribute("group") != nullptr;
  model.group = readStringAttribute(element, "group", "");
}

void writeMuscleModel(tinyxml2::XMLElement* element, const MuscleModel& model) {
  for (const ModelNumber& number : kNumbers) {
    if (model.*number.given) writeRealAttribute(element, number.attribute, model.*number.value);
  }
  if (model.hasGroup) writeStringAttribute(element, "group", model.group);
}

void inheritMuscleModel(MuscleModel& child, const MuscleModel& parent) {
  for (const ModelNumber& number : kNumbers) {
    if (!(child.*number.given) && parent.*number.given) child.*number.value = parent.*number.value;
  }
  if (!child.hasArcDegree && parent.hasArcDegree) child.arcDegree = std::clamp(child.arcDegree, 0.0, 1.0);
  if (child.group.empty()) child.group = parent.group;
}

}  // namespace pavilion
