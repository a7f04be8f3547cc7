/*
 * Keeps a named tree in which a parent owns its children and each child points back at its parent.
 * Nodes change hands through addChild and removeChild, which update the parent link and then tell
 * the moved subtree that its root has changed. Nodes are addressed by slash-separated paths, which
 * path and rootedPath write and resolve reads, with the index among siblings standing in for a
 * missing name.
 */
#include "rig/nodes/tree_node.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

#include <tinyxml2.h>

namespace pavilion::rig {

namespace {
constexpr char kSeparator = '/';
}

TreeNode::TreeNode() : tag_("tree_node") {}

TreeNode::TreeNode(std::string tag) : tag_(std::move(tag)) {}

// Takes over the name and tag only: a copy starts with no parent and no children.
TreeNode::TreeNode(const TreeNode& other) : name_(other.name_), tag_(other.tag_) {}

TreeNode::~TreeNode() {
  // Children go first (last to first, so indices of the rest stay valid),
  // each detaching itself from this node.
  while (!children_.empty()) {
    std::unique_ptr<TreeNode> last = std::move(children_.back());
    children_.pop_back();
    // With the parent link cleared, the child's own destructor skips the search through this
    // node's list.
    last->parent_ = nullptr;
  }
  if (parent_ != nullptr) {
    // Destroyed while still held by a parent: give up the parent's ownership
    // without destroying again.
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    if (it != siblings.end()) {
      (void)it->release();
      // The slot is null after release, so erasing it deletes nothing.
      siblings.erase(it);
    }
  }
}

std::unique_ptr<TreeNode> TreeNode::removeChild(TreeNode* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<TreeNode> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  // Sent after the parent link is cleared, so that root() called from rootChanged already gives
  // the detached node.
  owned->notifyRootChanged();
  return owned;
}

void TreeNode::notifyRootChanged() {
  // Iterative: a subtree from a file may be deep.
  std::vector<TreeNode*> pending{this};
  while (!pending.empty()) {
    TreeNode* node = pending.back();
    pending.pop_back();
    node->rootChanged();
    // Pushed in reverse so that the stack hands the children out first to last, each after its
    // parent.
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) pending.push_back(it->get());
  }
}

void TreeNode::setName(std::string name) { name_ = std::move(name); }

bool TreeNode::accepts(const TreeNode&) const { return true; }

TreeNode* TreeNode::addChild(std::unique_ptr<TreeNode> child) {
  // The checks run before anything is linked; a refused child is destroyed along with the
  // argument.
  if (!child) throw std::invalid_argument("TreeNode::addChild: null child");
  if (child->parent_ != nullptr) throw std::invalid_argument("TreeNode::addChild: the node has a parent");
  if (!accepts(*child)) throw std::invalid_argument("TreeNode::addChild: a " + tag_ + " cannot hold a " + child->tag_);
  child->parent_ = this;
  children_.push_back(std::move(child));
  children_.back()->notifyRootChanged();
  return children_.back().get();
}

std::size_t TreeNode::indexInParent() const {
  if (parent_ == nullptr) return 0;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return i;
  }
  return 0;
}

// An unnamed child goes by its position, so the third child is "2". That name shifts when earlier
// siblings are removed or the children are sorted.
std::string TreeNode::displayName() const {
  if (!name_.empty()) return name_;
  if (parent_ == nullptr) return {};
  return std::to_string(indexInParent());
}

std::string TreeNode::path() const {
  if (parent_ == nullptr) return name_.empty() ? std::string(1, kSeparator) : name_;
  std::string parentPath = parent_->path();
  std::string own = displayName();
  // An unnamed root gives "/", which already ends in the separator: "/" and "arm" join to "/arm",
  // not "//arm".
  if (parentPath != "/" && own != "/") parentPath += kSeparator;
  return parentPath + own;
}

// Leaves out the root's own name. With "hand" under "arm" under a root named "rig", path gives
// "rig/arm/hand" and this gives "/arm/hand", the form resolve accepts from any node of the tree.
std::string TreeNode::rootedPath() const {
  std::vector<std::string> names;
  for (const TreeNode* node = this; node->parent_ != nullptr; node = node->parent_) names.push_back(node->displayName());
  std::string text;
  for (auto it = names.rbegin(); it != names.rend(); ++it) text += kSeparator + *it;
  return text.empty() ? std::string(1, kSeparator) : text;
}

TreeNode* TreeNode::root() {
  TreeNode* node = this;
  while (node->parent_ != nullptr) node = node->parent_;
  return node;
}

TreeNode* TreeNode::resolve(std::string_view path) {
  TreeNode* node = this;
  if (!path.empty() && path.front() == kSeparator) {
    node = root();
    path.remove_prefix(1);
    if (path.empty()) return node;
  }
  // One step for each component: "arm/2" goes to the child shown as "arm", then to its child shown
  // as "2", which may be an unnamed third child. A child's display name is not empty, so an empty
  // path or a trailing separator gives null.
  while (node != nullptr) {
    const std::size_t end = path.find(kSeparator);
    const std::string_view component = path.substr(0, end);
    TreeNode* match = nullptr;
    for (std::size_t i = 0; i < node->children_.size() && match == nullptr; ++i) {
      if (node->children_[i]->displayName() == component) match = node->children_[i].get();
    }
    node = match;
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return node;
}

tinyxml2::XMLElement* TreeNode::toXml(tinyxml2::XMLDocument& document) const {
  // The document owns the elements made here, so callers must not delete the returned pointer.
  tinyxml2::XMLElement* element = document.NewElement(tag_.c_str());
  if (!name_.empty()) element->SetAttribute("name", name_.c_str());
  for (const auto& child : children_) element->InsertEndChild(child->toXml(document));
  return element;
}

std::string TreeNode::childOrderKey(const TreeNode& child, std::size_t index) const {
  if (!child.name_.empty()) return child.name_;
  char padded[24];
  // Keys are compared as text, where a plain "10" would sort before "2". Twenty digits are enough
  // for any 64-bit index.
  std::snprintf(padded, sizeof padded, "%020zu", index);
  return padded;
}

void TreeNode::sortChildren() {
  std::vector<std::string> keys;
  keys.reserve(children_.size());
  // Collected before anything moves, because the key of an unnamed child is built from its current
  // index.
  for (std::size_t i = 0; i < children_.size(); ++i) keys.push_back(childOrderKey(*children_[i], i));
  std::vector<std::size_t> order(children_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::unique_ptr<TreeNode>> sorted;
  sorted.reserve(children_.size());
  // Only the owning pointers move, so node addresses and parent links stay valid.
  for (std::size_t i : order) sorted.push_back(std::move(children_[i]));
  children_ = std::move(sorted);
  for (const auto& child : children_) child->sortChildren();
}

}  // namespace pavilion::rig
