#pragma once
// The steps every XML resource goes through after parsing and before
// printing, shared by files on disk and archive entries.

#include <cstdint>
#include <string>

#include "resources/file_status.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::resources {

// Checks the root's "pavilion_version" (0 when absent) against the minimum
// as unsigned numbers, then unscrambles a scrambled document. Failures are
// logged with the resource's name.
FileStatus checkVersionAndUnscramble(tinyxml2::XMLDocument& document, const std::string& name,
                                     std::uint32_t minimumVersion);

// Sets the root's "pavilion_version" to the current format version.
void stampVersion(tinyxml2::XMLDocument& document);

// The document as text, four spaces of indentation per level.
std::string printXml(const tinyxml2::XMLDocument& document);

// Logs "<name> XML loading failed" and returns StatusReadFailed when the
// document has no root element; StatusOk otherwise.
FileStatus requireRoot(const tinyxml2::XMLDocument& document, const std::string& name);

}  // namespace pavilion::resources
