#pragma once
// Reading and writing typed XML attributes the way every component format
// does: integers like atoi (clamped to the int range), reals like atof,
// booleans true only for the exact text "true"; written with "%d", "%f" and
// "true"/"false". Numbers always as in the "C" locale (resources/number_text.h),
// whatever locale the host has set.

#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::resources {

int readIntAttribute(const tinyxml2::XMLElement* element, const char* name, int fallback);
double readRealAttribute(const tinyxml2::XMLElement* element, const char* name, double fallback);
bool readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool fallback);
std::string readStringAttribute(const tinyxml2::XMLElement* element, const char* name,
                                const std::string& fallback);

void writeIntAttribute(tinyxml2::XMLElement* element, const char* name, int value);
void writeRealAttribute(tinyxml2::XMLElement* element, const char* name, double value);
void writeBoolAttribute(tinyxml2::XMLElement* element, const char* name, bool value);
void writeStringAttribute(tinyxml2::XMLElement* element, const char* name,
                          const std::string& value);

}  // namespace pavilion::resources
