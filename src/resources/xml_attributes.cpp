/*
 * Converts between attribute text and typed values, leaving number parsing and formatting to the
 * shared helpers. A fallback applies only when the attribute is absent; text that is present is
 * always interpreted, whatever it holds. The element is dereferenced unchecked, so callers must
 * pass a non-null one.
 */
#include "resources/xml_attributes.h"

#include <tinyxml2.h>

#include "resources/number_text.h"

namespace pavilion::resources {

int readIntAttribute(const tinyxml2::XMLElement* element, const char* name, int fallback) {
  const char* text = element->Attribute(name);
  return text == nullptr ? fallback : leadingInt(text);
}

double readRealAttribute(const tinyxml2::XMLElement* element, const char* name, double fallback) {
  const char* text = element->Attribute(name);
  return text == nullptr ? fallback : leadingReal(text);
}

bool readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool fallback) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return fallback;
  // Case and spacing count: "True" or "1" reads as false, even when the fallback is true.
  return std::string_view(text) == "true";
}

std::string readStringAttribute(const tinyxml2::XMLElement* element, const char* name,
                                const std::string& fallback) {
  const char* text = element->Attribute(name);
  return text == nullptr ? fallback : std::string(text);
}

void writeIntAttribute(tinyxml2::XMLElement* element, const char* name, int value) {
  // Formatting happens before SetAttribute, because the library's own numeric overloads would
  // bypass formatInt.
  element->SetAttribute(name, formatInt(value).c_str());
}

void writeRealAttribute(tinyxml2::XMLElement* element, const char* name, double value) {
  element->SetAttribute(name, formatReal(value).c_str());
}

void writeBoolAttribute(tinyxml2::XMLElement* element, const char* name, bool value) {
  element->SetAttribute(name, value ? "true" : "false");
}

void writeStringAttribute(tinyxml2::XMLElement* element, const char* name,
                          const std::string& value) {
  // Passed as a C string, so the value ends at its first null character.
  element->SetAttribute(name, value.c_str());
}

}  // namespace pavilion::resources
