#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/engine_context.h"
#include "engine/filter.h"
#include "resources/resource_manager.h"

namespace pavilion::engine {

// The resource manager of the realtime engine: besides the base manager's
// component types it builds filters by their type word ("rt_mfcc", ...),
// each from the engine context of the build (a build outside an engine
// gives default stream settings).
// Filters are made known with registerFilter; the table is process-wide.
class ResourceManager : public pavilion::resources::ResourceManager {
 public:
  using FilterFactory = std::function<std::unique_ptr<Filter>(const EngineContext&)>;

  ResourceManager() = default;

  // The filter table is named like the resource manager it extends.
  // NOLINTBEGIN(readability-identifier-naming)

  // Makes `createByType` build filters of `typeWord` with `factory` (a
  // later registration of the same word replaces the earlier one). The
  // factory runs while the manager holds the path of the filter's
  // configuration; it receives the context of the engine being built.
  static void registerFilter(std::string type_word, FilterFactory factory);
  // Registers F, built from its configuration document and the engine
  // context as constructConfigured builds it.
  template <class F>
  static void registerFilter(std::string type_word) {
    registerFilter(std::move(type_word),
                   [](const EngineContext& context) -> std::unique_ptr<Filter> { return constructConfigured<F>(context); });
  }
  static void unregisterFilter(const std::string& type_word);
  static bool isFilterRegistered(const std::string& type_word);

  // The filter of a type word (whole, case-sensitive) built within the
  // context, or null for an empty or unknown word.
  static std::unique_ptr<Filter> createFilter(const std::string& type_word, const EngineContext& context);
  // NOLINTEND(readability-identifier-naming)

 protected:
  std::unique_ptr<resources::Component> createByType(const std::string& type, const resources::BuildContext& context) override;
};

}  // namespace pavilion::engine
