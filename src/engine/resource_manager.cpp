/*
 * Keeps one process-wide map from type words to factories and builds filters from it.
 * Registration, removal and lookup take the table's mutex, so they may run on different threads.
 * The createByType override derives an engine context from the build context and hands over to
 * createFilter.
 */
#include "engine/resource_manager.h"

#include <map>
#include <mutex>

namespace pavilion::engine {

namespace {

struct FilterTable {
  std::mutex mutex;
  std::map<std::string, ResourceManager::FilterFactory> factories;
};

// The table is constructed on the first call, so a registration made during another file's static
// initialisation already finds it built.
FilterTable& filterTable() {
  static FilterTable table;
  return table;
}

}  // namespace

void ResourceManager::registerFilter(std::string typeWord, FilterFactory factory) {
  if (typeWord.empty() || !factory) return;
  auto& table = filterTable();
  std::lock_guard lock(table.mutex);
  table.factories[std::move(typeWord)] = std::move(factory);
}

void ResourceManager::unregisterFilter(const std::string& typeWord) {
  auto& table = filterTable();
  std::lock_guard lock(table.mutex);
  table.factories.erase(typeWord);
}

bool ResourceManager::isFilterRegistered(const std::string& typeWord) {
  auto& table = filterTable();
  std::lock_guard lock(table.mutex);
  return table.factories.count(typeWord) > 0;
}

std::unique_ptr<Filter> ResourceManager::createFilter(const std::string& typeWord, const EngineContext& context) {
  FilterFactory factory;
  {
    auto& table = filterTable();
    std::lock_guard lock(table.mutex);
    auto found = table.factories.find(typeWord);
    if (found == table.factories.end()) return nullptr;
    // The factory is copied, not referenced, because once the lock is released another thread may
    // erase or replace the map entry while the factory runs.
    factory = found->second;
  }
  // The factory runs outside the lock: a filter constructor may load further
  // resources, which may build filters in turn.
  return factory(context);
}

std::unique_ptr<resources::Component> ResourceManager::createByType(const std::string& type, const resources::BuildContext& context) {
  return createFilter(type, EngineContext::of(context));
}

}  // namespace pavilion::engine
