// The expression library file: reading, nesting, the default node, writing
// back, and what a hostile file may not do.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data/expression_library.h"
#include "resources/resource_manager.h"
#include "support/comma_locale.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

// Writes expression libraries as XML text, loads them through the resource manager and walks the
// resulting tree of groups and expressions. The "exp" type has to be registered first, which the
// fixture does before each test. load() goes through write(), while read() fetches saved files so
// that two saves can be compared as text. Faults inside an expression or in the nesting are logged
// and the rest is kept; a file that is not well-formed XML yields no library.
class ExpressionLibraryFile : public ::testing::Test {
 protected:
  void SetUp() override { resources::ResourceManager::registerType("exp", [] { return std::make_unique<data::ExpressionLibrary>(); }); }

  // Returns the full path, which callers pass on to the manager or set as the target of a save.
  // The stream is closed before the return.
  std::string write(const std::string& name, const std::string& text) {
    const auto file = folder_.path() / name;
    std::ofstream(file) << text;
    return file.string();
  }
  std::unique_ptr<data::ExpressionLibrary> load(const std::string& text) {
    return resources::ResourceManager::instance()->load<data::ExpressionLibrary>(write("face.exp", text));
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder folder_;
};

// Laid out to test ordering: "loose" stands before the two subgroups of its group, its muscles are
// not in name order, and a space follows one comma.
const char* kLibrary = R"(<expression_library pavilion_version="51" default_node="happy">
  <expression_group name="neutral">
    <expression name="rest" muscles="smile" coordinates="0"/>
  </expression_group>
  <expression_group name="happy">
    <expression name="loose" muscles="smile, brow_raise" coordinates="0.5,1"/>
    <expression_group name="high">
      <expression name="grin" muscles="smile,eye_wide" coordinates="0.8,0.25"/>
    </expression_group>
    <expression_group name="low">
      <expression name="warm" muscles="smile" coordinates="0.4"/>
    </expression_group>
  </expression_group>
  <expression_group name="lookat"/>
</expression_library>)";

TEST_F(ExpressionLibraryFile, ReadsGroupsExpressionsAndDefault) {
  auto library = load(kLibrary);
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(library->valid());
  const data::ExpressionGroup& root = *library->root();
  // The root keeps the tag of the file's top element; other tests load files whose top element is
  // "lib".
  EXPECT_EQ(root.tag(), "expression_library");
  ASSERT_EQ(root.subgroups().size(), 3u);
  const data::ExpressionGroup& happy = *root.subgroups()[1];
  // Subgroups come first among the children, whatever the file's order.
  ASSERT_EQ(happy.childCount(), 3u);
  EXPECT_EQ(happy.child(0)->name(), "high");
  EXPECT_EQ(happy.child(2)->name(), "loose");
  const data::Expression& loose = *happy.expressions()[0];
  // Names and numbers are paired by position, smile with 0.5 and brow_raise with 1, and then held
  // in name order. The space before "brow_raise" is not part of the name.
  EXPECT_EQ(loose.coordinates(), (data::Expression::Coordinates{{"brow_raise", 1.0}, {"smile", 0.5}}));
  // Scaling multiplies and does not limit the result: 1 becomes 2.
  EXPECT_EQ(loose.scaled(2.0), (data::Expression::Coordinates{{"brow_raise", 2.0}, {"smile", 1.0}}));
  // The default is the node in the tree itself, not a copy.
  EXPECT_EQ(library->defaultNode(), &happy);
  // "smile" is used by three expressions below this group but listed once.
  EXPECT_EQ(data::muscleNamesBelow(happy), (std::vector<std::string>{"brow_raise", "eye_wide", "smile"}));
  std::vector<std::string> order;
  for (const data::Expression* e : data::expressionsBelow(happy)) order.push_back(e->name());
  // The walk goes down into the subgroups before it takes the group's own expressions, so "loose"
  // comes last although the file has it first.
  EXPECT_EQ(order, (std::vector<std::string>{"grin", "warm", "loose"}));
}

TEST_F(ExpressionLibraryFile, WithoutDefaultTheFirstChild) {
  auto library = load(R"(<lib pavilion_version="51"><expression_group name="a"/><expression_group name="b"/></lib>)");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->defaultNode()->name(), "a");
  auto empty = load("<lib pavilion_version=\"51\"/>");
  // With no children there is nothing to fall back on, so callers must expect a null default.
  EXPECT_EQ(empty->defaultNode(), nullptr);
}

TEST_F(ExpressionLibraryFile, SaveLoadSaveIsIdentical) {
  const CommaLocale comma;  // numbers read and written the same under a decimal comma
  auto library = load(kLibrary);
  // write() is used here for the path it returns; the save replaces the content.
  const std::string first = write("first.exp", "");
  library->path().setPath(first);
  ASSERT_EQ(library->save(), resources::StatusOk);
  const std::string text = read(first);
  // Muscles in name order, coordinates with six decimals.
  EXPECT_NE(text.find("muscles=\"brow_raise,smile\" coordinates=\"1.000000,0.500000\""), std::string::npos) << text;
  EXPECT_NE(text.find("default_node=\"happy\""), std::string::npos);
  auto again = resources::ResourceManager::instance()->load<data::ExpressionLibrary>(first);
  ASSERT_NE(again, nullptr);
  const std::string second = write("second.exp", "");
  again->path().setPath(second);
  ASSERT_EQ(again->save(), resources::StatusOk);
  // The second save is compared with the first and not with the source text, because saving
  // already changes the muscle order and the decimals.
  EXPECT_EQ(read(second), text);
}

TEST_F(ExpressionLibraryFile, HostileContentIsRefusedWithAReason) {
  struct Case {
    const char* expression;
    // The number of coordinates left after loading. A list that cannot be used leaves none, while
    // a repeated muscle is reported and keeps one entry.
    std::size_t entries;
    const char* logged;
  };
  const Case cases[] = {
      {R"(muscles="a,b" coordinates="0.5,1")", 2, ""},
      {R"(muscles="a,b" coordinates="0.5")", 0, "ExpressionGenerator: mismatch in vector lengths"},
      {R"(muscles="a,b" coordinates="0.5,nan")", 0, "the coordinate \"nan\""},
      {R"(muscles="a" coordinates="1e999")", 0, "the coordinate \"1e999\""},
      {R"(muscles="a" coordinates="zero")", 0, "the coordinate \"zero\""},
      {R"(muscles="a,,b" coordinates="1,2,3")", 0, "an empty muscle name"},
      {R"(muscles="a,a" coordinates="1,2")", 1, "names muscle \"a\" twice"},
      {R"()", 0, ""},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    auto library = load(std::string("<lib pavilion_version=\"51\"><expression_group name=\"g\"><expression name=\"e\" ") + c.expression +
                        "/></expression_group></lib>");
    // A bad expression does not cost the user the library: the file loads and the expression stays
    // in its group.
    ASSERT_NE(library, nullptr) << c.expression;
    const auto& coordinates = library->root()->subgroups()[0]->expressions()[0]->coordinates();
    EXPECT_EQ(coordinates.size(), c.entries) << c.expression;
    // A case without an expected message skips this check; it does not claim that the log is
    // empty.
    if (*c.logged != '\0') {
      EXPECT_NE(log.finish().find(c.logged), std::string::npos) << c.expression;
    }
  }
}

TEST_F(ExpressionLibraryFile, DeepNestingIsCutAndRepeatedNamesReported) {
  std::string text = "<lib pavilion_version=\"51\">";
  // Sixty levels go well past the limit. The twins are added beside the chain, after it, so the
  // first child of the root is still g0.
  for (int i = 0; i < 60; ++i) text += "<expression_group name=\"g" + std::to_string(i) + "\">";
  for (int i = 0; i < 60; ++i) text += "</expression_group>";
  text += "<expression_group name=\"twin\"/><expression_group name=\"twin\"/></lib>";
  CapturedLog log;
  auto library = load(text);
  ASSERT_NE(library, nullptr);
  int depth = 0;
  // Counts the steps from the root down the first children. With the 32 levels named in the
  // message, g0 to g31 remain and the deeper groups are gone.
  for (const rig::TreeNode* node = library->root(); node->childCount() > 0; node = node->child(0)) ++depth;
  EXPECT_EQ(depth, data::ExpressionLibrary::kMaxDepth);
  const std::string& logged = log.finish();
  EXPECT_NE(logged.find("nested deeper than 32 levels"), std::string::npos);
  // Repeated names are reported, but the library still loads.
  EXPECT_NE(logged.find("the name \"twin\" appears twice"), std::string::npos);
}

TEST_F(ExpressionLibraryFile, UnreadableFileIsInvalid) {
  CapturedLog log;
  // The inner element is not closed before </lib>, so the XML is malformed. build() then gives
  // null, not an object marked invalid.
  auto library = resources::ResourceManager::instance()->build(resources::ResourcePath(write("bad.exp", "<lib pavilion_version=\"51\"><unclosed></lib>")));
  EXPECT_EQ(library, nullptr);
}

TEST_F(ExpressionLibraryFile, RemovingAChildUpdatesTheLists) {
  auto library = load(kLibrary);
  data::ExpressionGroup& happy = *library->root()->subgroups()[1];
  rig::TreeNode* loose = happy.expressions()[0];
  // A node belongs to the list of all children and to the list of its kind, and removal must clear
  // it from both, or the second would keep a pointer to a node that has left the group.
  EXPECT_NE(happy.removeChild(loose), nullptr);
  EXPECT_TRUE(happy.expressions().empty());
  // Takes out "high". Of the three children, "low" is left, which is why both counts below are 1.
  EXPECT_NE(happy.removeChild(happy.subgroups()[0]), nullptr);
  EXPECT_EQ(happy.subgroups().size(), 1u);
  EXPECT_EQ(happy.childCount(), 1u);
}

}  // namespace
}  // namespace pavilion::test
