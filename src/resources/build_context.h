#pragma once
// What a component being built may look up: the resource set of the object
// it is built for, and the manager that builds the components it needs in
// turn. The resource manager hands it to every factory; components that load
// further resources ("*.ctr", "*.phone_tree", ...) take it in their
// constructor. Derived contexts add what their layer needs (the realtime
// engine's stream settings).

#include <memory>
#include <string>
#include <type_traits>

#include "resources/resource_path.h"
#include "resources/resource_set.h"

namespace pavilion::resources {

class Component;
class ResourceManager;

class BuildContext {
 public:
  // A context over `resources` that builds with `manager` (null: the
  // installed manager at the time of this call).
  explicit BuildContext(ResourceSet resources, std::shared_ptr<ResourceManager> manager = nullptr);
  BuildContext(const BuildContext&) = default;
  BuildContext& operator=(const BuildContext&) = default;
  virtual ~BuildContext();

  const ResourceSet& resources() const { return resources_; }
  ResourceManager& manager() const { return *manager_; }

  // The resource set's answer for a name or pattern.
  ResourcePath find(const std::string& request) const { return resources_.find(request); }
  // An existing file at exactly that path, else find(request); then the
  // manager builds it within this context. Null when it is not a T.
  // (Defined with the manager: resources/resource_manager.h.)
  template <class T>
  std::unique_ptr<T> load(const std::string& request) const;
  template <class T>
  std::unique_ptr<T> load(const ResourcePath& path) const;

 private:
  ResourceSet resources_;
  std::shared_ptr<ResourceManager> manager_;
};

// A T built within a build's context when it takes one, else with its
// default constructor (for the factories of the type table).
template <class T>
std::unique_ptr<T> constructWithin(const BuildContext& context) {
  if constexpr (std::is_constructible_v<T, const BuildContext&>) {
    return std::make_unique<T>(context);
  } else {
    return std::make_unique<T>();
  }
}

}  // namespace pavilion::resources

