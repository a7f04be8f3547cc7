#include "engine/filter_configuration.h"

#include <tinyxml2.h>

#include "resources/file_status.h"
#include "resources/resource_path.h"

namespace pavilion::engine {

FilterConfiguration::FilterConfiguration() = default;
FilterConfiguration::~FilterConfiguration() = default;
FilterConfiguration::FilterConfiguration(FilterConfiguration&&) noexcept = default;
FilterConfiguration& FilterConfiguration::operator=(FilterConfiguration&&) noexcept = default;

FilterConfiguration FilterConfiguration::load(const resources::ResourcePath& path) {
  FilterConfiguration configuration;
  if (!path.exists()) return configuration;
  configuration.document_ = std::make_unique<tinyxml2::XMLDocument>();
  if (path.loadXml(*configuration.document_, 0) != resources::StatusOk) {
    configuration.document_.reset();
    configuration.unreadable_ = true;
  }
  return configuration;
}

FilterConfiguration FilterConfiguration::parse(std::string_view text) {
  FilterConfiguration configuration;
  configuration.document_ = std::make_unique<tinyxml2::XMLDocument>();
  if (configuration.document_->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS ||
      configuration.document_->RootElement() == nullptr) {
    configuration.document_.reset();
    configuration.unreadable_ = true;
  }
  return configuration;
}

const tinyxml2::XMLElement* FilterConfiguration::root() const {
  return document_ ? document_->RootElement() : nullptr;
}

}  // namespace pavilion::engine
