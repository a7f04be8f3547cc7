#pragma once
// A filter's configuration document. The engine's resource manager reads it
// before the filter is built and hands it to the filter's constructor; a
// filter built without one keeps its defaults.
//
//   auto configuration = FilterConfiguration::parse(R"(<rt_smooth order="1"/>)");
//   Smoother smoother(std::move(configuration));

#include <memory>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace pavilion::resources {
class ResourcePath;
}  // namespace pavilion::resources

namespace pavilion::engine {

class FilterConfiguration {
 public:
  // No document.
  FilterConfiguration();
  ~FilterConfiguration();
  FilterConfiguration(FilterConfiguration&&) noexcept;
  FilterConfiguration& operator=(FilterConfiguration&&) noexcept;

  // The document at the path; none when nothing is there, unreadable when
  // something is there that does not read as XML.
  static FilterConfiguration load(const resources::ResourcePath& path);
  // The document of this text (unreadable when it does not parse).
  static FilterConfiguration parse(std::string_view text);

  // The root element, or null without a readable document.
  const tinyxml2::XMLElement* root() const;
  bool unreadable() const { return unreadable_; }

 private:
  std::unique_ptr<tinyxml2::XMLDocument> document_;
  bool unreadable_ = false;
};

}  // namespace pavilion::engine
