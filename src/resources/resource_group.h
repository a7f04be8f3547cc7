#pragma once
// A searchable set of resources the resource manager asks in turn.

#include <string>
#include <vector>

#include "resources/resource_path.h"

namespace pavilion::resources {

class ResourceGroup {
 public:
  explicit ResourceGroup(std::string name = {}) : name_(std::move(name)) {}
  ResourceGroup(const ResourceGroup&) = delete;
  ResourceGroup& operator=(const ResourceGroup&) = delete;
  virtual ~ResourceGroup() = default;

  // Whether the group holds a resource of exactly this name (letter case
  // ignored).
  virtual bool contains(const std::string& name) const = 0;
  // The first resource matching the pattern (resources/name_pattern.h: "*"
  // any run of characters, "." or "?" any one), or an empty path.
  virtual ResourcePath find(const std::string& pattern) = 0;
  // Every resource name, in the group's own order.
  virtual std::vector<std::string> names() const = 0;

  const std::string& name() const { return name_; }

 protected:
  void setName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

}  // namespace pavilion::resources
