#pragma once
// The nodes of a character's expression library: groups (moods and their
// "high"/"low" subgroups) that nest, and expressions, each a set of target
// coordinates for named muscles of the character's rig.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rig/nodes/tree_node.h"

namespace pavilion::data {

class Expression;
class ExpressionGroup;

// A named node of the expression tree; written as its element followed by
// the elements of its children.
class ExpressionNode : public rig::TreeNode {
 public:
  explicit ExpressionNode(std::string name);

 protected:
  ExpressionNode(std::string name, std::string tag);
};

// A group of subgroups and expressions. Subgroups precede expressions among
// its children.
class ExpressionGroup : public ExpressionNode {
 public:
  explicit ExpressionGroup(std::string name, std::string tag = "expression_group");

  // Takes the child out of the tree and out of the subgroup or expression
  // list.
  std::unique_ptr<rig::TreeNode> removeChild(rig::TreeNode* child) override;

  ExpressionGroup* addSubgroup(std::unique_ptr<ExpressionGroup> group);
  Expression* addExpression(std::unique_ptr<Expression> expression);

  const std::vector<ExpressionGroup*>& subgroups() const { return subgroups_; }
  const std::vector<Expression*>& expressions() const { return expressions_; }

 protected:
  bool accepts(const rig::TreeNode& child) const override;

 private:
  std::vector<ExpressionGroup*> subgroups_;
  std::vector<Expression*> expressions_;
};

// Target coordinates by muscle name, ordered by name.
class Expression : public ExpressionNode {
 public:
  using Coordinates = std::map<std::string, double>;

  explicit Expression(std::string name);

  // Adds "muscles" and "coordinates" when the expression is not empty.
  tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& document) const override;

  const Coordinates& coordinates() const { return coordinates_; }
  Coordinates& coordinates() { return coordinates_; }
  // A copy with every coordinate multiplied by `factor`.
  Coordinates scaled(double factor) const;

 protected:
  bool accepts(const rig::TreeNode& child) const override;

 private:
  Coordinates coordinates_;
};

// The first node below `start` (depth first, children in order, `start`
// itself left out) named `name`; null when there is none or the name is
// empty.
ExpressionNode* findExpressionNode(const rig::TreeNode& start, const std::string& name);

// Every expression at or below `node`, depth first, children before their
// parent, in child order.
void collectExpressions(const rig::TreeNode& node, std::vector<const Expression*>& into);
std::vector<const Expression*> expressionsBelow(const rig::TreeNode& node);

// The muscle names any expression at or below `node` names, ordered, once
// each.
std::vector<std::string> muscleNamesBelow(const rig::TreeNode& node);

}  // namespace pavilion::data
