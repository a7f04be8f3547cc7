// Tree structure: display names, paths, resolution, sorting and ownership.

#include <stdexcept>

#include <gtest/gtest.h>

#include "rig/nodes/control_node.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/tree_node.h"

namespace pavilion {
namespace {

// An empty name leaves the node unnamed. The caller owns the node until addChild takes it over;
// the tests then hold on to the raw pointer addChild returns.
std::unique_ptr<rig::ControlNode> named(const std::string& name, bool required = false) {
  auto node = std::make_unique<rig::ControlNode>();
  node->setName(name);
  node->setRequired(required);
  return node;
}

// The index counts all siblings, named ones too: after "a" and one unnamed child, the next unnamed
// child is "2".
TEST(TreeNode, UnnamedChildrenAreNamedByIndex) {
  rig::ControlNode root;
  rig::ControlNode* a = root.addChild(named("a"));
  root.addChild(named(""));
  rig::ControlNode* third = root.addChild(named(""));
  rig::ControlNode* deep = third->addChild(named("leaf"));

  EXPECT_EQ(root.displayName(), "");
  EXPECT_EQ(root.path(), "/");
  EXPECT_EQ(a->path(), "/a");
  EXPECT_EQ(third->displayName(), "2");
  EXPECT_EQ(third->path(), "/2");
  EXPECT_EQ(deep->path(), "/2/leaf");
  EXPECT_EQ(deep->rootedPath(), "/2/leaf");
}

// path() starts with the root's name while rootedPath() leaves it out, so with a named root it is
// rootedPath() that resolve() can take back.
TEST(TreeNode, NamedRootPrefixesPathsButIsNeverMatched) {
  rig::ControlNode root;
  root.setName("rig");
  rig::ControlNode* a = root.addChild(named("a"));
  rig::ControlNode* b = a->addChild(named("b"));
  EXPECT_EQ(b->path(), "rig/a/b");
  EXPECT_EQ(b->rootedPath(), "/a/b");
  EXPECT_EQ(root.resolve("rig"), nullptr);
  EXPECT_EQ(root.resolve("/rig/a"), nullptr);
  EXPECT_EQ(b->resolve(b->rootedPath()), b);
}

// A leading slash starts at the root whichever node is asked; without it the search starts below
// the node itself. An unnamed child is found by its index: in "a/2" the two "x" children take 0
// and 1.
TEST(TreeNode, Resolve) {
  rig::ControlNode root;
  rig::ControlNode* a = root.addChild(named("a"));
  rig::ControlNode* first = a->addChild(named("x"));
  a->addChild(named("x"));  // a second "x": the first match wins
  rig::ControlNode* unnamed = a->addChild(named(""));

  EXPECT_EQ(a->resolve("/"), &root);
  EXPECT_EQ(first->resolve("/a/x"), first);
  EXPECT_EQ(root.resolve("a/x"), first);
  EXPECT_EQ(root.resolve("a/2"), unnamed);
  EXPECT_EQ(a->resolve("x"), first);
  EXPECT_EQ(root.resolve("a/missing"), nullptr);
  EXPECT_EQ(root.resolve("a/x/deeper"), nullptr);
  EXPECT_EQ(root.resolve("a//x"), nullptr);
  EXPECT_EQ(root.resolve(""), nullptr);
}

TEST(TreeNode, SortPutsRequiredFirstAndKeepsUnnamedOrder) {
  rig::ControlNode root;
  root.addChild(named("zeta"));
  root.addChild(named("beta", true));
  // Eleven is the fewest that reaches index 10, where sorting by text would differ from sorting by
  // position. They end up in slots 2 to 12, after the two required nodes.
  for (int i = 0; i < 11; ++i) {
    auto unnamed = named("");
    unnamed->addChild(named(std::to_string(i)));  // remembers where it came from
    root.addChild(std::move(unnamed));
  }
  root.addChild(named("alpha"));
  root.addChild(named("gamma", true));
  root.sortChildren();

  EXPECT_EQ(root.child(0)->name(), "beta");
  EXPECT_EQ(root.child(1)->name(), "gamma");
  // Unnamed children keep their order ("10" does not jump ahead of "2").
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(root.child(2 + i)->child(0)->name(), std::to_string(i));
  EXPECT_EQ(root.child(13)->name(), "alpha");
  EXPECT_EQ(root.child(14)->name(), "zeta");
}

TEST(TreeNode, SortOfPlainTreeNodesIgnoresRequired) {
  rig::TreeNode root;
  for (const char* name : {"c", "a", "b"}) {
    auto child = std::make_unique<rig::TreeNode>();
    child->setName(name);
    root.addChild(std::move(child));
  }
  root.sortChildren();
  EXPECT_EQ(root.child(0)->name(), "a");
  EXPECT_EQ(root.child(2)->name(), "c");
  EXPECT_EQ(root.tag(), "tree_node");
}

TEST(TreeNode, OwnershipAndDetaching) {
  rig::ControlNode root;
  EXPECT_EQ(root.tag(), "control_node");
  rig::ControlNode* a = root.addChild(named("a"));
  rig::ControlNode* b = root.addChild(named("b"));

  // removeChild hands ownership back, and taken keeps the node alive so that a can still be read
  // below.
  std::unique_ptr<rig::TreeNode> taken = root.removeChild(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(root.childCount(), 1u);
  EXPECT_EQ(root.removeChild(a), nullptr);

  // Valid though root owned b, because the destructor takes the node out of its parent; otherwise
  // root would free it a second time.
  delete b;  // a node destroyed directly leaves its parent
  EXPECT_EQ(root.childCount(), 0u);

  EXPECT_THROW(root.addChild(std::unique_ptr<rig::ControlNode>()), std::invalid_argument);
  // The cast selects the base overload, which accepts a plain TreeNode at compile time, so the
  // refusal has to come at run time.
  EXPECT_THROW(static_cast<rig::TreeNode&>(root).addChild(std::make_unique<rig::TreeNode>()), std::invalid_argument);
}

}  // namespace
}  // namespace pavilion
