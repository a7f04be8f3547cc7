#include "resources/resource_manager.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "resources/resource_archive.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

class Probe : public Component {
 public:
  Probe() {
    tinyxml2::XMLDocument document;
    if (loadXmlIfPresent(document)) value = document.RootElement()->IntAttribute("value");
    path().addExtension("probe");
  }
  int value = -1;
};

class ResourceManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = std::make_shared<ResourceManager>();
    ResourceManager::setInstance(manager);
    ResourceManager::registerType("probe", [] { return std::make_unique<Probe>(); });
  }
  void TearDown() override {
    ResourceManager::unregisterType("probe");
    ResourceManager::setInstance(nullptr);
  }
  std::shared_ptr<ResourceManager> manager;
};

TEST_F(ResourceManagerTest, DefaultBuildFromPatternHasEmptyName) {
  auto probe = manager->load<Probe>("*.probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->path().name(), "");
  EXPECT_EQ(probe->path().extension(), "probe");
  EXPECT_EQ(probe->value, -1);
}

TEST_F(ResourceManagerTest, BuildsFromArchiveEntry) {
  auto archive = std::make_shared<ResourceArchive>();
  tinyxml2::XMLDocument document;
  document.InsertEndChild(document.NewElement("probe"))->ToElement()->SetAttribute("value", 7);
  ASSERT_EQ(archive->saveXml("face.probe", document), kStatusOk);
  std::vector<std::uint8_t> bytes;
  archive->bufferTo(bytes);
  manager->addGroup(std::make_shared<ResourceArchive>(bytes));
  auto probe = manager->load<Probe>("*.probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->path().name(), "face");
  EXPECT_EQ(probe->value, 7);
  EXPECT_EQ(probe->typeName(), "Probe");
  manager->clearGroups();
}

}  // namespace
}  // namespace pavilion
