/*
 * Builds the tree of groups and expressions and answers searches over it. The base tree owns the
 * children, while a group also keeps plain pointers to them in two typed lists, so adding and
 * removing must change both sides together. Searches walk the tree depth first and pick out nodes
 * by their dynamic type.
 */
#include "data/expression_nodes.h"

#include <algorithm>
#include <set>

#include <tinyxml2.h>

#include "rig/nodes/list_attribute.h"

namespace pavilion::data {

ExpressionNode::ExpressionNode(std::string name) : ExpressionNode(std::move(name), "expression_node") {}

ExpressionNode::ExpressionNode(std::string name, std::string tag) : rig::TreeNode(std::move(tag)) {
  rig::TreeNode::setName(std::move(name));
}

ExpressionGroup::ExpressionGroup(std::string name, std::string tag) : ExpressionNode(std::move(name), std::move(tag)) {}

bool ExpressionGroup::accepts(const rig::TreeNode& child) const {
  return dynamic_cast<const ExpressionGroup*>(&child) != nullptr || dynamic_cast<const Expression*>(&child) != nullptr;
}

ExpressionGroup* ExpressionGroup::addSubgroup(std::unique_ptr<ExpressionGroup> group) {
  // The unique_ptr is given away here, so the list entry has to come from the returned pointer.
  // The cast holds because the node passed in was a group.
  auto* added = static_cast<ExpressionGroup*>(addChild(std::move(group)));
  subgroups_.push_back(added);
  return added;
}

Expression* ExpressionGroup::addExpression(std::unique_ptr<Expression> expression) {
  auto* added = static_cast<Expression*>(addChild(std::move(expression)));
  expressions_.push_back(added);
  return added;
}

std::unique_ptr<rig::TreeNode> ExpressionGroup::removeChild(rig::TreeNode* child) {
  std::unique_ptr<rig::TreeNode> removed = rig::TreeNode::removeChild(child);
  // Null means the base tree gave up no child, so the typed lists stay as they are. Otherwise
  // `removed` keeps the node alive while its address is looked up in them.
  if (removed == nullptr) return removed;
  auto expression = std::find(expressions_.begin(), expressions_.end(), child);
  if (expression != expressions_.end()) {
    expressions_.erase(expression);
  } else {
    auto group = std::find(subgroups_.begin(), subgroups_.end(), child);
    if (group != subgroups_.end()) subgroups_.erase(group);
  }
  return removed;
}

Expression::Expression(std::string name) : ExpressionNode(std::move(name), "expression") {}

// Expressions are the leaves of the tree.
bool Expression::accepts(const rig::TreeNode&) const { return false; }

tinyxml2::XMLElement* Expression::toXml(tinyxml2::XMLDocument& document) const {
  tinyxml2::XMLElement* element = rig::TreeNode::toXml(document);
  if (coordinates_.empty()) return element;
  std::vector<std::string> names;
  std::vector<double> values;
  // One pass over the map fills both lists, so position i of each belongs to the same muscle. The
  // order is by name: smile 0.8 and eye_wide 0.3 are written as eye_wide, smile with 0.3, 0.8.
  for (const auto& [muscle, value] : coordinates_) {
    names.push_back(muscle);
    values.push_back(value);
  }
  element->SetAttribute("muscles", rig::joinList(names).c_str());
  element->SetAttribute("coordinates", rig::joinRealList(values).c_str());
  return element;
}

Expression::Coordinates Expression::scaled(double factor) const {
  Coordinates copy = coordinates_;
  for (auto& entry : copy) entry.second *= factor;
  return copy;
}

ExpressionNode* findExpressionNode(const rig::TreeNode& start, const std::string& name) {
  if (name.empty()) return nullptr;
  // Recursive without allocating (the generator looks moods up while it
  // runs); loaded libraries nest at most ExpressionLibrary::kMaxDepth deep.
  for (std::size_t i = 0; i < start.childCount(); ++i) {
    rig::TreeNode* child = start.child(i);
    // A node is tested before its descendants, so a group hides an expression of the same name
    // inside it. A match that is not an ExpressionNode is not returned, but the search still goes
    // on below it.
    if (child->name() == name) {
      if (auto* found = dynamic_cast<ExpressionNode*>(child)) return found;
    }
    if (ExpressionNode* found = findExpressionNode(*child, name)) return found;
  }
  return nullptr;
}

// Appends to `into` without clearing it. The pointers are borrowed from the tree and last as long
// as their nodes do.
void collectExpressions(const rig::TreeNode& node, std::vector<const Expression*>& into) {
  for (std::size_t i = 0; i < node.childCount(); ++i) collectExpressions(*node.child(i), into);
  if (const auto* expression = dynamic_cast<const Expression*>(&node)) into.push_back(expression);
}

std::vector<const Expression*> expressionsBelow(const rig::TreeNode& node) {
  std::vector<const Expression*> found;
  collectExpressions(node, found);
  return found;
}

std::vector<std::string> muscleNamesBelow(const rig::TreeNode& node) {
  // The set both orders the names and drops repeats: expressions naming smile, brow and smile
  // again give brow, smile.
  std::set<std::string> names;
  for (const Expression* expression : expressionsBelow(node)) {
    for (const auto& entry : expression->coordinates()) names.insert(entry.first);
  }
  return {names.begin(), names.end()};
}

}  // namespace pavilion::data
