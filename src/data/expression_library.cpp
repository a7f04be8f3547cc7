/*
 * Reads an expression library from XML into a tree of groups and expressions, finds its default
 * node and writes the tree back. The constructor loads the document, then reads groups recursively
 * from the root element down. A fault inside an expression or an overly deep group costs just that
 * part and is logged, while a document that fails to load leaves the library without a root, which
 * the other methods allow for.
 */
#include "data/expression_library.h"

#include <optional>
#include <set>
#include <string_view>

#include <tinyxml2.h>

#include "data/number_text.h"
#include "logging/log.h"
#include "rig/nodes/list_attribute.h"

namespace pavilion::data {

namespace {

const char* attributeOr(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : "";
}

// Logs every name that appears more than once among a group's children.
void reportRepeatedNames(const ExpressionGroup& group, const std::string& file) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < group.childCount(); ++i) {
    const std::string& name = group.child(i)->name();
    // Unnamed children are passed over, because a lookup by an empty name finds nothing anyway.
    if (!name.empty() && !seen.insert(name).second) {
      PAV_LOG(Warning) << "ExpressionLibrary: " << file << ": the name \"" << name << "\" appears twice in group \""
                       << group.name() << "\"; lookups find the first.";
    }
  }
}

}  // namespace

ExpressionLibrary::ExpressionLibrary() {
  tinyxml2::XMLDocument document;
  const bool present = path().exists();
  // Leaving here keeps root_ null, which tells a failed load apart from a missing file; the latter
  // gets an empty root further down.
  if (present && !loadXmlIfPresent(document, kMinimumVersion)) {
    assignId();
    path().addExtension("exp");
    return;
  }
  if (const tinyxml2::XMLElement* element = present ? document.RootElement() : nullptr) {
    root_ = readGroup(*element, 0);
    defaultNode_ = attributeOr(*element, "default_node");
  }
  if (root_ == nullptr) root_ = std::make_unique<ExpressionGroup>("");
  assignId();
  path().addExtension("exp");
}

std::unique_ptr<ExpressionGroup> ExpressionLibrary::readGroup(const tinyxml2::XMLElement& element, int depth) const {
  auto group = std::make_unique<ExpressionGroup>(attributeOr(element, "name"), element.Name());
  // Subgroups are read in a pass of their own before the expressions, so they come first among the
  // children even where the file mixes the two.
  for (auto* child = element.FirstChildElement("expression_group"); child != nullptr;
       child = child->NextSiblingElement("expression_group")) {
    // The root has depth 0, so a group at depth 32 is still read and its own subgroups are dropped
    // with all they contain. The limit also bounds the recursion.
    if (depth + 1 > kMaxDepth) {
      PAV_LOG(Error) << "ExpressionLibrary: " << path().fullName() << ": group \"" << attributeOr(*child, "name")
                     << "\" is nested deeper than " << kMaxDepth << " levels and is left out.";
      continue;
    }
    group->addSubgroup(readGroup(*child, depth + 1));
  }
  for (auto* child = element.FirstChildElement("expression"); child != nullptr;
       child = child->NextSiblingElement("expression")) {
    group->addExpression(readExpression(*child));
  }
  reportRepeatedNames(*group, path().fullName());
  return group;
}

std::unique_ptr<Expression> ExpressionLibrary::readExpression(const tinyxml2::XMLElement& element) const {
  auto expression = std::make_unique<Expression>(attributeOr(element, "name"));
  const std::vector<std::string> muscles = rig::splitListAttribute(attributeOr(element, "muscles"));
  const std::vector<std::string> items = rig::splitListAttribute(attributeOr(element, "coordinates"));
  if (muscles.size() != items.size()) {
    PAV_LOG(Error) << "ExpressionGenerator: mismatch in vector lengths";
    return expression;
  }
  // Collected apart and moved in after the last item has passed, so a bad item leaves the
  // expression empty instead of half filled.
  Expression::Coordinates coordinates;
  for (std::size_t i = 0; i < muscles.size(); ++i) {
    const std::optional<double> value = parseReal(items[i]);
    if (!value || muscles[i].empty()) {
      PAV_LOG(Error) << "ExpressionLibrary: " << path().fullName() << ": expression \"" << expression->name()
                     << "\" has " << (value ? "an empty muscle name" : "the coordinate \"" + items[i] + "\"")
                     << "; the expression is left empty.";
      return expression;
    }
    // emplace() does not replace an existing key, hence the assignment below: muscle "smile"
    // listed with 0.2 and then 0.7 ends up at 0.7.
    if (!coordinates.emplace(muscles[i], *value).second) {
      PAV_LOG(Warning) << "ExpressionLibrary: " << path().fullName() << ": expression \"" << expression->name()
                       << "\" names muscle \"" << muscles[i] << "\" twice; the later coordinate is kept.";
      coordinates[muscles[i]] = *value;
    }
  }
  expression->coordinates() = std::move(coordinates);
  return expression;
}

ExpressionNode* ExpressionLibrary::defaultNode() const {
  if (root_ == nullptr) return nullptr;
  // The search covers the whole tree below the root, so the default may be a nested group or a
  // single expression.
  if (ExpressionNode* named = findExpressionNode(*root_, defaultNode_)) return named;
  if (root_->childCount() == 0) return nullptr;
  return static_cast<ExpressionNode*>(root_->child(0));
}

resources::FileStatus ExpressionLibrary::save() {
  tinyxml2::XMLDocument document;
  const ExpressionGroup empty("");
  tinyxml2::XMLElement* element = (root_ != nullptr ? *root_ : empty).toXml(document);
  // A default name that matches no node is left out of the file, although the library in memory
  // keeps it.
  if (root_ != nullptr && findExpressionNode(*root_, defaultNode_) != nullptr) {
    element->SetAttribute("default_node", defaultNode_.c_str());
  }
  document.InsertEndChild(element);
  return path().saveXml(document);
}

int ExpressionLibrary::minimumVersion() const { return kMinimumVersion; }

}  // namespace pavilion::data
