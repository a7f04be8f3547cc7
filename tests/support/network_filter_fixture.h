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
  // `typeWord` names the filter type; `configurationFile` the document
  // build() writes (its extension is the type word).
  NetworkFilterTest(std::string typeWord, std::string configurationFile)
      : typeWord_(std::move(typeWord)), configurationFile_(std::move(configurationFile)) {}

  void SetUp() override {
    engine::ResourceManager::registerFilter<FilterType>(typeWord_);
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
  }
  void TearDown() override {
    manager_->clearGroups();
    pavilion::resources::ResourceManager::setInstance(nullptr);
    engine::ResourceManager::unregisterFilter(typeWord_);
  }

  // Makes the entries the character's resources.
  void provide(const std::map<std::string, std::string>& entries) {
    resources::ResourceArchive writer;
    for (const auto& [name, bytes] : entries) writer.addEntry(name, bytes);
    std::vector<std::uint8_t> zip;
    writer.bufferTo(zip);
    manager_->addGroup(std::make_shared<resources::ResourceArchive>(std::move(zip)));
  }

  // The filter built through the resource manager, with a configuration;
  // null when it is not valid.
  std::unique_ptr<engine::Filter> build(const std::string& configuration) {
    const auto file = folder_.path() / configurationFile_;
    std::ofstream(file) << configuration;
    return manager_->load<engine::Filter>(file.string());
  }

  // The resources offered so far, as the engine context a filter is built
  // from.
  engine::EngineContext context() const { return engine::EngineContext::of(manager_->threadContext()); }

  TempFolder folder_;
  std::shared_ptr<engine::ResourceManager> manager_;

 private:
  std::string typeWord_;
  std::string configurationFile_;
};

}  // namespace pavilion::test
