/*
 * Reads a real attribute and passes it on only if a range's predicate accepts it, keeping absent
 * and refused apart in the log but not in the result.
 */
#include "rig/nodes/checked_attribute.h"

#include <cmath>

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/xml_attributes.h"

namespace pavilion::rig {

const RealRange kAnyFinite{[](double v) { return std::isfinite(v); }, "a finite number"};
const RealRange kFiniteNonNegative{[](double v) { return std::isfinite(v) && v >= 0.0; },
                                   "a finite number of at least 0"};

std::optional<double> readCheckedReal(const tinyxml2::XMLElement* element, const char* name, const RealRange& range,
                                      std::string_view owner) {
  const char* text = element != nullptr ? element->Attribute(name) : nullptr;
  if (text == nullptr) return std::nullopt;
  // The raw text was fetched first so that a refusal can quote what the file says, not the parsed
  // number.
  const double value = resources::readRealAttribute(element, name, 0.0);
  if (range.accepts(value)) return value;
  PAV_LOG(Error) << owner << ": " << name << " " << text << " refused (it must be " << range.description << ")";
  return std::nullopt;
}

}  // namespace pavilion::rig
