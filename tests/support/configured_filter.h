#pragma once
// Builds one kind of filter from a configuration document as the engine
// does: registers the type word, installs a realtime resource manager, and
// loads "voice.<type>" holding <type ATTRIBUTES/> (or builds the filter
// without a document). The manager is uninstalled when the object goes.
//
//   test::ConfiguredFilter<Smoother> filters("rt_smooth");
//   auto smoother = filters.load(R"(order="1" num_frames="5")");  // null when invalid
//   filters.expectRefused(R"(order="-1")", "Smoother: ", "\"order\"");

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/filter.h"
#include "engine/resource_manager.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {

template <class F>
class ConfiguredFilter {
 public:
  explicit ConfiguredFilter(std::string type) : type_(std::move(type)) {
    engine::ResourceManager::registerFilter<F>(type_.c_str());
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
  }
  ~ConfiguredFilter() { pavilion::resources::ResourceManager::setInstance(nullptr); }
  ConfiguredFilter(const ConfiguredFilter&) = delete;
  ConfiguredFilter& operator=(const ConfiguredFilter&) = delete;

  // The filter of a document with these root attributes; null when the
  // manager refused it (an invalid filter).
  std::unique_ptr<F> load(const std::string& attributes) {
    const auto file = folder_.path() / ("voice." + type_);
    std::ofstream(file) << "<" << type_ << " " << attributes << "/>";
    auto filter = manager_->load<engine::Filter>(file.string());
    return std::unique_ptr<F>(dynamic_cast<F*>(filter.release()));
  }

  // Records a failure unless a document with these attributes is refused
  // and the log of its refusal holds `logger` (the filter's name and ": ")
  // and `reason`.
  void expectRefused(const std::string& attributes, const std::string& logger,
                      const std::string& reason) {
    CapturedLog log;
    EXPECT_EQ(load(attributes), nullptr) << attributes;
    const std::string text = log.finish();
    EXPECT_NE(text.find(logger), std::string::npos) << attributes << "\n" << text;
    EXPECT_NE(text.find(reason), std::string::npos) << attributes << "\n" << text;
  }

 private:
  std::string type_;
  TempFolder folder_;
  std::shared_ptr<engine::ResourceManager> manager_;
};

}  // namespace pavilion::test
