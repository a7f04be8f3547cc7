#pragma once

#include <functional>
#include <memory>
#include <string>

#include "realtime/filter.h"
#include "resources/resource_manager.h"

namespace pavilion::realtime {

// The resource manager of the realtime engine: besides the base manager's
// component types it builds filters by their type word ("rt_mfcc", ...).
// Filters are made known with registerFilter; the table is process-wide.
class ResourceManager : public pavilion::ResourceManager {
 public:
  using FilterFactory = std::function<std::unique_ptr<Filter>()>;

  ResourceManager() = default;

  // The filter table is named like the resource manager it extends.
  // NOLINTBEGIN(readability-identifier-naming)

  // Makes `createByType` build filters of `type_word` with `factory` (a
  // later registration of the same word replaces the earlier one). The
  // factory runs while the manager holds the path of the filter's
  // configuration; it constructs the filter with no arguments.
  static void registerFilter(std::string type_word, FilterFactory factory);
  // Registers F, built with its default constructor.
  template <class F>
  static void registerFilter(std::string type_word) {
    registerFilter(std::move(type_word), [] { return std::make_unique<F>(); });
  }
  static void unregisterFilter(const std::string& type_word);
  static bool isFilterRegistered(const std::string& type_word);

  // The filter of a type word (whole, case-sensitive), or null for an empty
  // or unknown word.
  static std::unique_ptr<Filter> createFilter(const std::string& type_word);
  // NOLINTEND(readability-identifier-naming)

 protected:
  std::unique_ptr<Component> createByType(const std::string& type) override;
};

}  // namespace pavilion::realtime
