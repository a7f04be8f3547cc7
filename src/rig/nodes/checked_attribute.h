#pragma once
// Real attributes of the rig files that must lie in a range: a value outside
// it is refused with a logged reason, and the node keeps its default.

#include <optional>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::rig {

struct RealRange {
  bool (*accepts)(double value);
  const char* description;  // completes "it must be ..."
};

// Finite numbers.
extern const RealRange kAnyFinite;
// Finite numbers of at least 0.
extern const RealRange kFiniteNonNegative;

// The attribute's value when present and accepted; nothing when it is absent
// or refused. A refusal logs an error:
// "<owner>: <name> <text> refused (it must be <description>)".
std::optional<double> readCheckedReal(const tinyxml2::XMLElement* element, const char* name, const RealRange& range,
                                      std::string_view owner);

}  // namespace pavilion::rig
