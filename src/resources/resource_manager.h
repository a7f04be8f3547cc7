#pragma once
// The process-wide registry through which the system finds its data by name
// or by type ("*.ctr") and builds components of the right class from it.
//
// Groups (archives) are registered per calling thread and released when the
// thread clears them or ends. Builds may run on several threads at once, each
// with its own build path. Classes are made known by type word with
// registerType; the table is process-wide and survives the replacement of the
// manager instance.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "resources/component.h"
#include "resources/resource_group.h"
#include "resources/resource_path.h"
#include "resources/thread_group_lists.h"

namespace pavilion {

class ResourceManager {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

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
  // "ctr") with this factory. The factory runs while buildPath() holds the
  // path being built, so the component's constructor picks it up. A later
  // registration of the same word replaces the earlier one.
  static void registerType(std::string type, Factory factory);
  // Forgets a type word (for tests and plug-ins being unloaded).
  static void unregisterType(const std::string& type);
  static bool isTypeRegistered(const std::string& type);

  // Appends the group to the calling thread's list; the list is released
  // when the thread ends.
  void addGroup(std::shared_ptr<ResourceGroup> group);
  // Empties the calling thread's list.
  void clearGroups();

  // Asks the calling thread's groups in registration order; the first that
  // finds an existing resource wins. Nothing found: a path with the request
  // as file name.
  ResourcePath find(const std::string& request);

  // Builds the component for a path: an existing resource of a known type,
  // or a default one when the name is empty, "*", "default", the type word
  // or all digits. Null on failure (logged), also when the resource is
  // already being built on the calling thread (it names itself, directly or
  // through others). Threads build independently of each other.
  std::unique_ptr<Component> build(const ResourcePath& path);

  // An existing file at exactly that path, else find(request); then build.
  template <class T>
  std::unique_ptr<T> load(const std::string& request);
  // build, keeping the result only when it is a T. A default build from a
  // pattern ("*") gets an empty name.
  template <class T>
  std::unique_ptr<T> load(const ResourcePath& path);

  // The path of the component being built on the calling thread; empty
  // outside a build.
  const ResourcePath& buildPath() const;

 protected:
  // Creates the component for a type word before the registration table is
  // consulted; null lets the table decide. Derived managers add classes here.
  virtual std::unique_ptr<Component> createByType(const std::string& type);

 private:
  std::unique_ptr<Component> createRegistered(const ResourcePath& path, const std::string& type);
  ResourcePath resolve(const std::string& request);

  std::shared_ptr<ThreadGroupLists> groups_ = std::make_shared<ThreadGroupLists>();
};

template <class T>
std::unique_ptr<T> ResourceManager::load(const std::string& request) {
  return load<T>(resolve(request));
}

template <class T>
std::unique_ptr<T> ResourceManager::load(const ResourcePath& path) {
  std::unique_ptr<Component> built = build(path);
  T* typed = dynamic_cast<T*>(built.get());
  if (typed == nullptr) return nullptr;
  built.release();
  std::unique_ptr<T> result(typed);
  if (result->path().name() == "*") result->path().setName({});
  return result;
}

}  // namespace pavilion
