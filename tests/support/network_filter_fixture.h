#pragma once
// A test fixture for a network filter built through the resource manager:
// registers the filter type, offers resources from in-memory archives and
// builds the filter from a configuration document of a given file name.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/filter.h"
#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "support/temp_folder.h"

namespace pavilion::test {

template <class FilterType>
class NetworkFilterTest : public testing::Test {
 protected:
  // `type_word` names the filter type; `configuration_file` the document
  // build() writes (its extension is the type word).
  NetworkFilterTest(std::string type_word, std::string configuration_file)
      : type_word_(std::move(type_word)), configuration_file_(std::move(configuration_file)) {}

  void SetUp() override {
    engine::ResourceManager::registerFilter<FilterType>(type_word_);
    manager = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager);
  }
  void TearDown() override {
    manager->clearGroups();
    pavilion::resources::ResourceManager::setInstance(nullptr);
    engine::ResourceManager::unregisterFilter(type_word_);
  }

  // Makes the entries the character's resources.
  void provide(const std::map<std::string, std::string>& entries) {
    resources::ResourceArchive writer;
    for (const auto& [name, bytes] : entries) writer.addEntry(name, bytes);
    std::vector<std::uint8_t> zip;
    writer.bufferTo(zip);
    manager->addGroup(std::make_shared<resources::ResourceArchive>(std::move(zip)));
  }

  // The filter built through the resource manager, with a configuration;
  // null when it is not valid.
  std::unique_ptr<engine::Filter> build(const std::string& configuration) {
    const auto file = folder.path() / configuration_file_;
    std::ofstream(file) << configuration;
    return manager->load<engine::Filter>(file.string());
  }

  // The resources offered so far, as the engine context a filter is built
  // from.
  engine::EngineContext context() const { return engine::EngineContext::of(manager->threadContext()); }

  TempFolder folder;
  std::shared_ptr<engine::ResourceManager> manager;

 private:
  std::string type_word_;
  std::string configuration_file_;
};

}  // namespace pavilion::test
