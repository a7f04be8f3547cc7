#pragma once
// A named node of an ordered tree that owns its children. Nodes are addressed
// by "/"-separated paths of display names (see path() and resolve()).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace pavilion::rig {

class TreeNode {
 public:
  TreeNode();
  TreeNode& operator=(const TreeNode&) = delete;
  // Destroys the subtree and detaches this node from its parent.
  virtual ~TreeNode();

  // Takes the child out of this node: it no longer has a parent and the
  // caller owns it. Null when it is not a child of this node.
  virtual std::unique_ptr<TreeNode> removeChild(TreeNode* child);
  virtual void setName(std::string name);
  // A new element with this node's tag, "name" when set, and the children.
  virtual tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& document) const;
  // Orders the children by display name, then sorts every child.
  virtual void sortChildren();

  const std::string& name() const { return name_; }
  // The element name this node reads from and writes to.
  const std::string& tag() const { return tag_; }
  TreeNode* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  TreeNode* child(std::size_t index) const { return children_[index].get(); }
  // Appends the child (taken from any earlier parent by the caller) and
  // returns it. Throws std::invalid_argument when this node cannot hold it.
  TreeNode* addChild(std::unique_ptr<TreeNode> child);

  // The name, or the index among the parent's children when the name is
  // empty; the empty string for an unnamed root.
  std::string displayName() const;
  // The position among the parent's children; 0 for a root.
  std::size_t indexInParent() const;
  // The parent's path, "/", the display name; "/" for an unnamed root.
  std::string path() const;
  // The path from the root written as "/a/b", whatever the root is called:
  // it resolves to this node from anywhere in the tree.
  std::string rootedPath() const;
  TreeNode* root();
  // "/..." from the root, otherwise child by child by display name; null
  // when a component matches no child.
  TreeNode* resolve(std::string_view path);

 protected:
  explicit TreeNode(std::string tag);
  // Copies the name and tag, not the tree position or the children (a deep
  // copy adds copies of the children afterwards).
  TreeNode(const TreeNode& other);

  void setTag(std::string tag) { tag_ = std::move(tag); }
  // Whether a node of this kind may hold the child; addChild refuses others.
  virtual bool accepts(const TreeNode& child) const;
  // Called on every node of a subtree that was attached to a parent or
  // taken from one, parents before their children, once the move is done.
  virtual void rootChanged() {}
  // The key children are ordered by (byte-wise): the name, or the
  // zero-padded index for an unnamed child, so that unnamed siblings keep
  // their order among themselves ("10" would otherwise sort before "2").
  virtual std::string childOrderKey(const TreeNode& child, std::size_t index) const;

 private:
  void notifyRootChanged();

  std::string name_;
  std::vector<std::unique_ptr<TreeNode>> children_;
  TreeNode* parent_ = nullptr;
  std::string tag_;
};

}  // namespace pavilion::rig
