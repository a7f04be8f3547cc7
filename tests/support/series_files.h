#pragma once
// Loading and saving data files in tests: a file in a temporary folder is
// built through the resource manager as the class its extension names.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "resources/resource_manager.h"
#include "support/temp_folder.h"

namespace pavilion::test {

class SeriesFiles {
 public:
  // Writes the text as `name` and builds it as a T (registered under the
  // file's extension for this test); null when the build fails.
  template <class T>
  std::unique_ptr<T> load(const std::string& name, const std::string& text) {
    writeFile(folder_.path() / name, text);
    return loadExisting<T>(name);
  }

  template <class T>
  std::unique_ptr<T> loadExisting(const std::string& name) {
    const std::filesystem::path file = folder_.path() / name;
    resources::ResourceManager::registerType(file.extension().string().substr(1),
                                  [](const resources::BuildContext& context) -> std::unique_ptr<resources::Component> {
                                    return resources::constructWithin<T>(context);
                                  });
    return resources::ResourceManager::instance()->load<T>(file.string());
  }

  // Saves the component as `name` in the folder and returns the text.
  std::string save(resources::Component& component, const std::string& name) {
    const std::filesystem::path file = folder_.path() / name;
    component.path().setPath(file.string());
    EXPECT_EQ(component.save(), resources::StatusOk) << name;
    return readFile(file);
  }

  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// What print() writes to the stream it is given.
inline std::string printed(const resources::Component& component) {
  std::ostringstream out;
  component.print(out);
  return out.str();
}

}  // namespace pavilion::test
