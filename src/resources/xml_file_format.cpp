/*
 * Checks a parsed document's root, version and scrambling in that order, and provides the version
 * stamp and text output for saving. A file that is too old is rejected before its attributes are
 * unscrambled.
 */
#include "resources/xml_file_format.h"

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/attribute_scrambler.h"
#include "resources/xml_attributes.h"

namespace pavilion::resources {

FileStatus requireRoot(const tinyxml2::XMLDocument& document, const std::string& name) {
  if (document.RootElement() != nullptr) return StatusOk;
  PAV_LOG(Error) << name << " XML loading failed";
  return StatusReadFailed;
}

FileStatus checkVersionAndUnscramble(tinyxml2::XMLDocument& document, const std::string& name,
                                     std::uint32_t minimumVersion) {
  tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr) return requireRoot(document, name);
  int version = readIntAttribute(root, "pavilion_version", 0);
  // With a minimum of 7, version 5 gives StatusTooOld. The cast makes a negative version a large
  // number: -1 compares as 4294967295.
  if (static_cast<std::uint32_t>(version) < minimumVersion) {
    PAV_LOG(Error) << "File " << name << " is incompatible. (File version is " << version
                   << ". Minimum readable version is " << minimumVersion << ")";
    return StatusTooOld;
  }
  if (isScrambled(document) && !unscrambleDocument(document)) {
    PAV_LOG(Error) << name << " XML loading failed: an attribute is not properly scrambled";
    return StatusReadFailed;
  }
  return StatusOk;
}

void stampVersion(tinyxml2::XMLDocument& document) {
  if (tinyxml2::XMLElement* root = document.RootElement()) {
    writeIntAttribute(root, "pavilion_version", kFileFormatVersion);
  }
}

std::string printXml(const tinyxml2::XMLDocument& document) {
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  // CStrSize counts the terminating null, so 21 means 20 characters of text; the test keeps a size
  // of 0 from going below zero.
  return std::string(printer.CStr(),
                     static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

}  // namespace pavilion::resources
