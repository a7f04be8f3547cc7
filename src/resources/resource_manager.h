#pragma once
// The registry through which the system builds components of the right
// class from their data, found by name or by type ("*.ctr").
//
// What a build may look up travels with it: every build runs within a
// BuildContext (the resource set of the object being created), handed to the
// component's factory and from there to nested builds, so builds for
// different objects run on any threads at once without seeing each other's
// archives. Classes are made known by type word with registerType; the table
// is process-wide and survives the replacement of the manager instance.
//
// For tools and tests that load single resources, the manager also keeps
// groups per calling thread (addGroup, clearGroups); the calls without a
// context build within a context made of the calling thread's groups.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "resources/build_context.h"
#include "resources/component.h"
#include "resources/resource_group.h"
#include "resources/resource_path.h"
#include "resources/thread_group_lists.h"

namespace pavilion::resources {

class ResourceManager : public std::enable_shared_from_this<ResourceManager> {
 public:
  using Factory = std::function<std::unique_ptr<Component>(const BuildContext&)>;
  using PlainFactory = std::function<std::unique_ptr<Component>()>;

  ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;
  virtual ~ResourceManager();

  // The installed manager; a plain ResourceManager is created and installed
  // when there is none.
  static std::shared_ptr<ResourceManager> instance();
  // Replaces the installed manager (null releases it).
  static void setInstance(std::shared_ptr<ResourceManager> manager);

  // Makes `build` create components of a type word (the file extension, e.g.
  // "ctr") with this factory, which receives the build's context. The
  // factory runs while buildPath() holds the path being built, so the
  // component's constructor picks it up. A later registration of the same
  // word replaces the earlier one.
  static void registerType(std::string type, Factory factory);
  // The same for classes that look nothing up while they are built.
  static void registerType(std::string type, PlainFactory factory);
  // Forgets a type word (for tests and plug-ins being unloaded).
  static void unregisterType(const std::string& type);
  static bool isTypeRegistered(const std::string& type);

  // Appends the group to the calling thread's list; the list is released
  // when the thread ends.
  void addGroup(std::shared_ptr<ResourceGroup> group);
  // Empties the calling thread's list.
  void clearGroups();
  // A context over the calling thread's groups (a snapshot), building with
  // this manager.
  BuildContext threadContext();

  // Asks the calling thread's groups in registration order; the first that
  // finds an existing resource wins. Nothing found: a path with the request
  // as file name.
  ResourcePath find(const std::string& request);

  // Builds the component for a path within a context: an existing resource
  // of a known type, or a default one when the name is empty, "*",
  // "default", the type word or all digits. Null on failure (logged), also
  // when the resource is already being built on the calling thread (it
  // names itself, directly or through others). Threads build independently
  // of each other.
  std::unique_ptr<Component> build(const ResourcePath& path, const BuildContext& context);
  // The same within threadContext().
  std::unique_ptr<Component> build(const ResourcePath& path);

  // An existing file at exactly that path, else the context's find(request);
  // then build.
  template <class T>
  std::unique_ptr<T> load(const std::string& request, const BuildContext& context);
  // build, keeping the result only when it is a T. A default build from a
  // pattern ("*") gets an empty name.
  template <class T>
  std::unique_ptr<T> load(const ResourcePath& path, const BuildContext& context);
  // The same within threadContext().
  template <class T>
  std::unique_ptr<T> load(const std::string& request) {
    return load<T>(request, threadContext());
  }
  template <class T>
  std::unique_ptr<T> load(const ResourcePath& path) {
    return load<T>(path, threadContext());
  }

  // The path of the component being built on the calling thread; empty
  // outside a build.
  const ResourcePath& buildPath() const;

 protected:
  // Creates the component for a type word before the registration table is
  // consulted; null lets the table decide. Derived managers add classes here.
  virtual std::unique_ptr<Component> createByType(const std::string& type, const BuildContext& context);

 private:
  std::unique_ptr<Component> createRegistered(const ResourcePath& path, const std::string& type,
                                              const BuildContext& context);
  static ResourcePath resolve(const std::string& request, const BuildContext& context);
  // The calling thread's groups, in registration order.
  ResourceSet threadGroups();

  std::shared_ptr<ThreadGroupLists> groups_ = std::make_shared<ThreadGroupLists>();
};

template <class T>
std::unique_ptr<T> ResourceManager::load(const std::string& request, const BuildContext& context) {
  return load<T>(resolve(request, context), context);
}

template <class T>
std::unique_ptr<T> ResourceManager::load(const ResourcePath& path, const BuildContext& context) {
  std::unique_ptr<Component> built = build(path, context);
  T* typed = dynamic_cast<T*>(built.get());
  if (typed == nullptr) return nullptr;
  built.release();
  std::unique_ptr<T> result(typed);
  if (result->path().name() == "*") result->path().setName({});
  return result;
}

template <class T>
std::unique_ptr<T> BuildContext::load(const std::string& request) const {
  return manager_->load<T>(request, *this);
}

template <class T>
std::unique_ptr<T> BuildContext::load(const ResourcePath& path) const {
  return manager_->load<T>(path, *this);
}

}  // namespace pavilion::resources
