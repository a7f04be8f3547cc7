/*
 * Loads the comparison of a condition node from its attribute and saves it by name; an unknown
 * word loads as Equal and is therefore saved as "equal".
 */
#include "rig/functions/condition_function.h"

#include "resources/xml_attributes.h"

namespace pavilion::rig {

void ConditionFunction::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  Function::load(element, context);
  if (element != nullptr) comparison_ = function_math::parseComparison(resources::readStringAttribute(element, "operation", ""));
}

void ConditionFunction::writeAttributes(tinyxml2::XMLElement* element) const {
  resources::writeStringAttribute(element, "operation", function_math::comparisonName(comparison_));
}

}  // namespace pavilion::rig
