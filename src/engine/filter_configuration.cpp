/*
 * Turns a file or a text into a configuration that ends in one of three states: no document, a
 * readable document, or unreadable with the document discarded. The flag is needed because root()
 * is null in both states without a document, while Filter becomes invalid only for the unreadable
 * one.
 */
#include "engine/filter_configuration.h"

#include <tinyxml2.h>

#include <string>

#include "resources/file_status.h"
#include "resources/resource_path.h"
#include "resources/xml_file_format.h"

namespace pavilion::engine {

// Defined here because destroying or moving the unique_ptr needs the complete XMLDocument, which
// the header only declares.
FilterConfiguration::FilterConfiguration() = default;
FilterConfiguration::~FilterConfiguration() = default;
FilterConfiguration::FilterConfiguration(FilterConfiguration&&) noexcept = default;
FilterConfiguration& FilterConfiguration::operator=(FilterConfiguration&&) noexcept = default;

FilterConfiguration FilterConfiguration::load(const resources::ResourcePath& path) {
  FilterConfiguration configuration;
  // Returns with the flag unset, so a missing file leaves the filter on its defaults.
  if (!path.exists()) return configuration;
  configuration.document_ = std::make_unique<tinyxml2::XMLDocument>();
  if (path.loadXml(*configuration.document_, 0) != resources::StatusOk) {
    configuration.document_.reset();
    configuration.unreadable_ = true;
  }
  return configuration;
}

FilterConfiguration FilterConfiguration::parse(std::string_view text) {
  // The same steps as a document read from a file: a root, the version
  // check and unscrambling, each failure logged.
  const std::string name = "filter configuration text";
  FilterConfiguration configuration;
  configuration.document_ = std::make_unique<tinyxml2::XMLDocument>();
  configuration.document_->Parse(text.data(), text.size());
  // The version check runs only once a root is known to exist.
  if (resources::requireRoot(*configuration.document_, name) != resources::StatusOk ||
      resources::checkVersionAndUnscramble(*configuration.document_, name, 0) != resources::StatusOk) {
    configuration.document_.reset();
    configuration.unreadable_ = true;
  }
  return configuration;
}

const tinyxml2::XMLElement* FilterConfiguration::root() const {
  return document_ ? document_->RootElement() : nullptr;
}

}  // namespace pavilion::engine
