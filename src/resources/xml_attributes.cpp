#include "resources/xml_attributes.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace pavilion {

int readIntAttribute(const tinyxml2::XMLElement* element, const char* name, int fallback) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return fallback;
  // atoi without its undefined behaviour on overflow: out-of-range values
  // saturate.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double readRealAttribute(const tinyxml2::XMLElement* element, const char* name, double fallback) {
  const char* text = element->Attribute(name);
  return text == nullptr ? fallback : std::atof(text);
}

bool readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool fallback) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return fallback;
  return std::string_view(text) == "true";
}

std::string readStringAttribute(const tinyxml2::XMLElement* element, const char* name,
                                const std::string& fallback) {
  const char* text = element->Attribute(name);
  return text == nullptr ? fallback : std::string(text);
}

void writeIntAttribute(tinyxml2::XMLElement* element, const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  element->SetAttribute(name, text);
}

void writeRealAttribute(tinyxml2::XMLElement* element, const char* name, double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%f", value);
  element->SetAttribute(name, text);
}

void writeBoolAttribute(tinyxml2::XMLElement* element, const char* name, bool value) {
  element->SetAttribute(name, value ? "true" : "false");
}

void writeStringAttribute(tinyxml2::XMLElement* element, const char* name,
                          const std::string& value) {
  element->SetAttribute(name, value.c_str());
}

}  // namespace pavilion
