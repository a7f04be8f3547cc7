#include "engine/resource_manager.h"

#include <map>
#include <mutex>

namespace pavilion::engine {

namespace {

struct FilterTable {
  std::mutex mutex;
  std::map<std::string, ResourceManager::FilterFactory> factories;
};

FilterTable& filter_table() {
  static FilterTable table;
  return table;
}

}  // namespace

void ResourceManager::registerFilter(std::string type_word, FilterFactory factory) {
  if (type_word.empty() || !factory) return;
  auto& table = filter_table();
  std::lock_guard lock(table.mutex);
  table.factories[std::move(type_word)] = std::move(factory);
}

void ResourceManager::unregisterFilter(const std::string& type_word) {
  auto& table = filter_table();
  std::lock_guard lock(table.mutex);
  table.factories.erase(type_word);
}

bool ResourceManager::isFilterRegistered(const std::string& type_word) {
  auto& table = filter_table();
  std::lock_guard lock(table.mutex);
  return table.factories.count(type_word) > 0;
}

std::unique_ptr<Filter> ResourceManager::createFilter(const std::string& type_word, const EngineContext& context) {
  FilterFactory factory;
  {
    auto& table = filter_table();
    std::lock_guard lock(table.mutex);
    auto found = table.factories.find(type_word);
    if (found == table.factories.end()) return nullptr;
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
