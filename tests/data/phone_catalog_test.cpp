// The catalog makes the resource manager build phone trees and phone model
// sets by type word: from a character archive, or by default.

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "data/phone_model_set.h"
#include "data/phone_tree.h"
#include "resources/resource_manager.h"
#include "support/archive_builder.h"

namespace pavilion {
namespace {

// The resource manager is one shared instance, so groups added by one test would be found by the
// next. Clearing before and after keeps these tests apart from each other and from others in the
// same process.
class PhoneCatalog : public testing::Test {
 protected:
  void SetUp() override {
    catalog::registerBuiltinTypes();
    manager_->clearGroups();
  }
  void TearDown() override { manager_->clearGroups(); }

  std::shared_ptr<resources::ResourceManager> manager_ = resources::ResourceManager::instance();
};

// With no group to search, a wildcard load builds the default object instead of returning null.
// The model set is empty but still has a phone tree, the built-in one, as "lzh" shows.
TEST_F(PhoneCatalog, DefaultsWithoutResources) {
  auto tree = manager_->load<data::PhoneTree>("*.phone_tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->isA("AA1", "vowel"));
  auto models = manager_->load<data::PhoneModelSet>("*.phone_models");
  ASSERT_NE(models, nullptr);
  EXPECT_TRUE(models->phones().empty());
  ASSERT_NE(models->phoneTree(), nullptr);
  EXPECT_NE(models->phoneTree()->find("lzh"), nullptr);
}

// "all" and "hum" come from the archive's tree. That "vowel" is missing shows the built-in tree
// was neither used instead nor merged in.
TEST_F(PhoneCatalog, ModelSetTakesTheCharactersTree) {
  manager_->addGroup(test::archiveOf({
      {"speech.phone_tree",
       R"(<phones><phone symbol="all"/><phone symbol="hum"><parent symbol="all"/></phone></phones>)"},
      {"speech.phone_models",
       R"(<phone_models><phone_model phone="hum"><independent_muscles><muscle name="lips" target="0.5"/>)"
       R"(</independent_muscles></phone_model></phone_models>)"},
  }));
  auto models = manager_->load<data::PhoneModelSet>("*.phone_models");
  ASSERT_NE(models, nullptr);
  ASSERT_NE(models->model("hum"), nullptr);
  EXPECT_EQ(models->model("hum")->muscleValue("lips"), 0.5);
  ASSERT_NE(models->phoneTree(), nullptr);
  EXPECT_TRUE(models->phoneTree()->isA("hum", "all"));
  EXPECT_EQ(models->phoneTree()->find("vowel"), nullptr);
}

// An entry that exists but cannot be built yields null; the default is no substitute for it. Phone
// "r" has no parents, so the tree has a root and fails just because "a" and "b" are each other's
// parent.
TEST_F(PhoneCatalog, DamagedEntriesAreDiscarded) {
  manager_->addGroup(test::archiveOf({
      {"cycle.phone_tree",
       R"(<phones><phone symbol="r"/><phone symbol="a"><parent symbol="b"/></phone>)"
       R"(<phone symbol="b"><parent symbol="a"/></phone></phones>)"},
      {"bad.phone_models",
       R"(<phone_models><phone_model phone="p"><dependent_muscles names="x"><target coordinates="?"/>)"
       R"(</dependent_muscles></phone_model></phone_models>)"},
  }));
  EXPECT_EQ(manager_->load<data::PhoneTree>("*.phone_tree"), nullptr);
  EXPECT_EQ(manager_->load<data::PhoneModelSet>("*.phone_models"), nullptr);
}

}  // namespace
}  // namespace pavilion
