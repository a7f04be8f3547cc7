/*
 * Turns resource paths into components and keeps the process-wide manager and the table of
 * factories by type. A build picks a type from the path, decides whether the path may be built at
 * all, then asks createByType and after it the registered factory. The groups to search travel in
 * a BuildContext taken from the thread's list. The instance slot and the type table each have
 * their own lock, held only while the pointer or table is touched, never while a factory runs.
 */
#include "resources/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "logging/log.h"
#include "resources/build_scope.h"

namespace pavilion::resources {
namespace {

struct InstanceSlot {
  std::mutex lock;
  std::shared_ptr<ResourceManager> manager;
};

// A local static is created on first use, so it is ready even when static initialisers elsewhere
// call in early.
InstanceSlot& instanceSlot() {
  static InstanceSlot slot;
  return slot;
}

struct TypeTable {
  std::mutex lock;
  std::map<std::string, ResourceManager::Factory> factories;
};

TypeTable& typeTable() {
  static TypeTable table;
  return table;
}

// "042" passes, "4a" and the empty string do not. The unsigned char keeps negative values away
// from isdigit, where they would be undefined.
bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() = default;

// Created under the lock, so threads arriving together get the same manager. The returned pointer
// keeps it alive even if setInstance replaces it meanwhile.
std::shared_ptr<ResourceManager> ResourceManager::instance() {
  InstanceSlot& slot = instanceSlot();
  std::lock_guard<std::mutex> guard(slot.lock);
  if (!slot.manager) slot.manager = std::make_shared<ResourceManager>();
  return slot.manager;
}

// Passing null empties the slot, and the next instance() call makes a new manager.
void ResourceManager::setInstance(std::shared_ptr<ResourceManager> manager) {
  InstanceSlot& slot = instanceSlot();
  std::shared_ptr<ResourceManager> previous;
  {
    std::lock_guard<std::mutex> guard(slot.lock);
    previous = std::move(slot.manager);
    slot.manager = std::move(manager);
  }
  // The previous manager (and the groups only it held) goes here, outside
  // the lock.
}

// A second registration under the same type replaces the first.
void ResourceManager::registerType(std::string type, Factory factory) {
  TypeTable& table = typeTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.factories[std::move(type)] = std::move(factory);
}

void ResourceManager::registerType(std::string type, PlainFactory factory) {
  // An empty factory has to be caught here: once wrapped in the lambda it would look callable to
  // createRegistered.
  if (!factory) return;
  registerType(std::move(type), Factory([factory = std::move(factory)](const BuildContext&) { return factory(); }));
}

void ResourceManager::unregisterType(const std::string& type) {
  TypeTable& table = typeTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.factories.erase(type);
}

bool ResourceManager::isTypeRegistered(const std::string& type) {
  TypeTable& table = typeTable();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.factories.count(type) != 0;
}

void ResourceManager::addGroup(std::shared_ptr<ResourceGroup> group) {
  if (!group) return;
  PAV_LOG(Info) << "Adding resource group: " << group->name();
  groups_->add(std::move(group));
}

void ResourceManager::clearGroups() { groups_->clear(); }

const ResourcePath& ResourceManager::buildPath() const { return currentBuildPath(); }

ResourceSet ResourceManager::threadGroups() {
  // The lambda returns the list by value, so the set is built from a copy.
  return ResourceSet(groups_->withList([](const ThreadGroupLists::List& list) { return list; }));
}

BuildContext ResourceManager::threadContext() {
  std::shared_ptr<ResourceManager> self = weak_from_this().lock();
  // A manager not owned by a shared pointer (a test's local one) is named
  // without being owned; it outlives the builds it runs.
  if (!self) self = std::shared_ptr<ResourceManager>(std::shared_ptr<ResourceManager>(), this);
  return BuildContext(threadGroups(), std::move(self));
}

ResourcePath ResourceManager::find(const std::string& request) { return threadGroups().find(request); }

// The request taken directly as a path wins if it exists; the context is searched only otherwise.
ResourcePath ResourceManager::resolve(const std::string& request, const BuildContext& context) {
  ResourcePath onDisk(request);
  return onDisk.exists() ? onDisk : context.find(request);
}

// Null is no failure here: build goes on to createRegistered.
std::unique_ptr<Component> ResourceManager::createByType(const std::string&, const BuildContext&) { return nullptr; }

std::unique_ptr<Component> ResourceManager::createRegistered(const ResourcePath& path, const std::string& type,
                                                             const BuildContext& context) {
  Factory factory;
  {
    TypeTable& table = typeTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.factories.find(type);
    // Copied so that it can run after the lock is released. A factory may then register types or
    // build further resources without a deadlock, and unregisterType cannot remove it in mid-call.
    if (it != table.factories.end()) factory = it->second;
  }
  if (!factory) {
    PAV_LOG(Error) << "Loading of " << path.fullName() << " failed. Unrecognized file type.";
    return nullptr;
  }
  return factory(context);
}

std::unique_ptr<Component> ResourceManager::build(const ResourcePath& path) { return build(path, threadContext()); }

std::unique_ptr<Component> ResourceManager::build(const ResourcePath& path, const BuildContext& context) {
  // With name "12" and extension "door" the type is "door"; without an extension the full name
  // serves as the type.
  const std::string type = path.extension().empty() ? path.fullName() : path.extension();
  const std::string& name = path.name();
  bool buildDefault = false;
  bool buildFromName = false;
  if (path.exists()) {
    // Stops a resource that leads back to itself from recursing without end. Default and numbered
    // builds have no existing path and skip this test.
    if (isBeingBuilt(path)) {
      PAV_LOG(Error) << "Loading of " << path.fullName()
                     << " refused: it is already being built (the resource names itself)";
      return nullptr;
    }
  } else {
    // A path that does not exist can still be built as a default or, if the name is a number, from
    // that name. Other names fail before a factory is asked.
    buildDefault = name.empty() || name == "*" || name == "default" || name == type;
    buildFromName = !buildDefault && allDigits(name);
    if (!buildDefault && !buildFromName) {
      PAV_LOG(Error) << ": Loading of " << path.fullName() << " failed.";
      return nullptr;
    }
  }

  std::unique_ptr<Component> component;
  {
    // The block limits the scope to the creation itself; it has ended before the component is
    // checked.
    BuildScope scope(path);
    component = createByType(type, context);
    if (!component) component = createRegistered(path, type, context);
  }
  if (!component) return nullptr;
  // An invalid component is destroyed on return, so callers see null for this failure too.
  if (!component->valid()) {
    PAV_LOG(Error) << component->typeName() << ": Loading of " << path.fullName() << " failed.";
    return nullptr;
  }
  if (buildDefault) {
    PAV_LOG(Info) << "Built default: " << type;
  } else if (buildFromName) {
    PAV_LOG(Info) << "Built from name: " << path.fullName();
  }
  return component;
}

}  // namespace pavilion::resources
