/*
 * Keeps a tree of nodes overlaid with input and dependent links, and evaluates, analyses, prunes
 * and saves it by recursion. Evaluation and analysis compare a stamp in the node with a counter in
 * the topmost node, so a node reached along several paths does its work once per generation or
 * pass. Pruning relies on the answers the analysis left in the nodes, so the analysis must come
 * first. Whatever removes or reorders children must be followed by bindChildren, or fields that
 * point at children go stale.
 */
#include "rig/nodes/control_node.h"

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/xml_attributes.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

ControlNode::ControlNode() : TreeNode("control_node") {}

ControlNode::ControlNode(std::string tag) : TreeNode(std::move(tag)) {}

// Links, channels and the refused mark are not copied: the new node starts unlinked and as the top
// of its own tree, and its channels and links have to be set up again.
ControlNode::ControlNode(const ControlNode& other)
    : TreeNode(other),
      required_(other.required_),
      parentDriven_(other.parentDriven_),
      unique_(other.unique_),
      channelKind_(other.channelKind_),
      varying_(other.varying_) {}

ControlNode::~ControlNode() {
  for (ControlNode* input : inputs_) input->dependents_.erase(this);
  inputs_.clear();
  // unlinkInput changes dependents_, so walk a copy.
  const std::set<ControlNode*> dependents = dependents_;
  // unlinkInput is virtual, so a dependent's class can drop its own pointers too. This node is
  // already reduced to its ControlNode part here, so an override must not use it as its former
  // class.
  for (ControlNode* dependent : dependents) dependent->unlinkInput(this);
  dependents_.clear();
}

// ---- tree

ControlNode* ControlNode::parentNode() const { return static_cast<ControlNode*>(parent()); }

ControlNode* ControlNode::childNode(std::size_t index) const { return static_cast<ControlNode*>(child(index)); }

// childNode and childOrderKey cast children without a check and rely on this test.
bool ControlNode::accepts(const TreeNode& child) const { return dynamic_cast<const ControlNode*>(&child) != nullptr; }

void ControlNode::rootChanged() {
  // Parents are told before their children, so the parent's top is current.
  auto* parent = dynamic_cast<ControlNode*>(this->parent());
  top_ = parent != nullptr ? parent->top_ : this;
  // One less than the current count can't match it, even at 0, where the unsigned value wraps to
  // the maximum. A stamp from the old tree could match by chance and skip an evaluation.
  updatedGeneration_ = top_->counters_.generation - 1;
  analysisPass_ = top_->counters_.analysisPass - 1;
}

ControlNode* ControlNode::addChild(std::unique_ptr<ControlNode> child) {
  return static_cast<ControlNode*>(TreeNode::addChild(std::move(child)));
}

std::unique_ptr<TreeNode> ControlNode::removeChild(TreeNode* child) {
  std::unique_ptr<TreeNode> removed = TreeNode::removeChild(child);
  // Fields that point at children must let go of the removed one, which now belongs to the caller.
  if (removed) bindChildren();
  return removed;
}

std::string ControlNode::childOrderKey(const TreeNode& child, std::size_t index) const {
  const bool isRequired = static_cast<const ControlNode&>(child).required();
  // The leading digit decides before the rest of the key, so a required child sorts ahead of an
  // optional one whatever their names.
  return (isRequired ? "0" : "1") + TreeNode::childOrderKey(child, index);
}

void ControlNode::sortChildren() {
  TreeNode::sortChildren();
  bindChildren();
}

ControlNode* ControlNode::resolveNode(std::string_view path) { return static_cast<ControlNode*>(resolve(path)); }

ControlNode* ControlNode::findChild(std::string_view displayName) const {
  for (std::size_t i = 0; i < childCount(); ++i) {
    if (child(i)->displayName() == displayName) return childNode(i);
  }
  return nullptr;
}

// ---- building and saving

void ControlNode::load(const tinyxml2::XMLElement* element, const NodeBuildContext&) {
  if (element == nullptr) return;
  setName(resources::readStringAttribute(element, "name", ""));
  required_ = resources::readBoolAttribute(element, "required", false);
  unique_ = resources::readBoolAttribute(element, "unique", false);
}

// This only sets a mark. The rest of load still runs unless the caller returns, and the factory
// checks the mark afterwards.
void ControlNode::refuse(std::string_view reason) {
  refused_ = true;
  PAV_LOG(Error) << tag() << " " << displayName() << ": " << reason << "; the node is left out.";
}

std::unique_ptr<ControlNode> ControlNode::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new ControlNode(*this));
}

void ControlNode::bindChildren() {}

void ControlNode::finishBuild(bool) {}

void ControlNode::writeAttributes(tinyxml2::XMLElement*) const {}

namespace {

// An element that says nothing but which child it is.
bool carriesOnlyName(const tinyxml2::XMLElement& element) {
  if (element.FirstChildElement() != nullptr) return false;
  for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
    const std::string_view attribute = a->Name();
    if (attribute != "name" && attribute != "required") return false;
  }
  return true;
}

}  // namespace

tinyxml2::XMLElement* ControlNode::toXml(tinyxml2::XMLDocument& document) const {
  tinyxml2::XMLElement* element = document.NewElement(tag().c_str());
  if (!name().empty()) element->SetAttribute("name", name().c_str());
  if (required_) resources::writeBoolAttribute(element, "required", true);
  if (unique_) resources::writeBoolAttribute(element, "unique", true);
  writeAttributes(element);
  for (std::size_t i = 0; i < childCount(); ++i) {
    const ControlNode* node = childNode(i);
    tinyxml2::XMLElement* childElement = node->toXml(document);
    // An optional child is written even when it has only a name, since nothing else would record
    // that it exists. A required child with unique="true" is written as well, because that
    // attribute is more than its name.
    if (node->required() && carriesOnlyName(*childElement)) {
      document.DeleteNode(childElement);
      continue;
    }
    element->InsertEndChild(childElement);
  }
  return element;
}

// ---- evaluation

bool ControlNode::update() {
  const std::uint32_t current = generation();
  if (updatedGeneration_ == current) return false;
  // Stamped before the dependencies run, so a cycle that leads back here returns false instead of
  // recursing without end.
  updatedGeneration_ = current;
  for (ControlNode* input : inputs_) input->update();
  if (isParentDriven() && parentNode() != nullptr) parentNode()->update();
  for (std::size_t i = 0; i < childCount(); ++i) {
    ControlNode* node = childNode(i);
    // A parent-driven child needs this node's finished value. Updated from here, it would find its
    // parent already stamped and evaluate before evaluate() below has run.
    if (!node->isParentDriven()) node->update();
  }
  evaluate();
  return true;
}

// ---- output channels

std::span<ControlNode* const> ControlNode::channelNodes() const {
  if (channelKind_ == ChannelKind::ChannelList || !channels_.empty()) return channels_;
  return {};
}

std::vector<std::string> ControlNode::channelNames() const {
  std::vector<std::string> names;
  for (const ControlNode* node : channelNodes()) names.push_back(channelNameOf(*node));
  return names;
}

// The result refers to this node's own buffer, so the next query overwrites it.
const std::vector<float>& ControlNode::channelValues() {
  const std::span<ControlNode* const> nodes = channelNodes();
  values_.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) values_[i] = static_cast<float>(nodes[i]->channelValue());
  return values_;
}

std::string channelNameOf(const ControlNode& node) {
  std::string name = node.displayName();
  const ControlNode* parent = node.parentNode();
  if (parent == nullptr || (name != "x" && name != "y" && name != "z")) return name;
  const std::string vector = parent->displayName();
  if (vector == "position") return "t" + name;
  if (vector == "orientation") return "r" + name;
  if (vector == "scale") return "s" + name;
  return name;
}

// ---- variability analysis and pruning

bool ControlNode::computeVarying() {
  const std::uint32_t pass = top_->counters_.analysisPass;
  // Tested before the pass stamp, which is already current while a node is being visited; the
  // other order would hide the cycle.
  if (visiting_) {
    // Reached again through its own dependencies: a cycle. The answer so far
    // stands; the cycle cannot add variability of its own.
    cyclic_ = true;
    return varying_;
  }
  if (analysisPass_ == pass) return varying_;
  analysisPass_ = pass;
  visiting_ = true;
  cyclic_ = false;
  varying_ = false;
  bool varies = varyingByItself();
  // The call stands left of the || so that it runs for every input. The other way round, the first
  // varying input would stop the rest from being analysed in this pass.
  for (ControlNode* input : inputs_) varies = input->computeVarying() || varies;
  if (isParentDriven() && parentNode() != nullptr) varies = parentNode()->computeVarying() || varies;
  for (std::size_t i = 0; i < childCount(); ++i) {
    ControlNode* node = childNode(i);
    if (!node->isParentDriven()) varies = node->computeVarying() || varies;
  }
  varying_ = varies;
  visiting_ = false;
  return varying_;
}

bool ControlNode::analyseVariability() {
  ++top_->counters_.analysisPass;
  return computeVarying();
}

bool ControlNode::prune() {
  bool invariant = !varying_ && prunable();
  // Collected first and deleted later, because removing a child inside the loop would shift the
  // indices still to come.
  std::vector<ControlNode*> doomed;
  for (std::size_t i = 0; i < childCount(); ++i) {
    ControlNode* node = childNode(i);
    const bool childInvariant = node->prune();
    // An invariant required child stays without making this node count as varying. A varying child
    // is kept and makes the result false, so this node's parent keeps it too.
    if (childInvariant && !node->required()) {
      doomed.push_back(node);
    } else if (!childInvariant) {
      invariant = false;
    }
  }
  // The base removal skips the rebinding in removeChild, which then happens once for all deleted
  // children. Each node is destroyed at once, and its destructor cuts its links.
  for (ControlNode* node : doomed) TreeNode::removeChild(node).reset();
  if (!doomed.empty()) bindChildren();
  return invariant;
}

// ---- links

void ControlNode::link() {
  for (std::size_t i = 0; i < childCount(); ++i) childNode(i)->link();
}

void ControlNode::addInput(ControlNode* node) {
  // Null and self links are ignored. Adding the same input twice changes nothing, as both sides
  // are sets.
  if (node == nullptr || node == this) return;
  inputs_.insert(node);
  node->dependents_.insert(this);
}

// Both ends of the link go together. A node that is not an input, null included, is left
// untouched, so replaceInput with a null old input just adds the new one.
void ControlNode::unlinkInput(ControlNode* node) {
  if (inputs_.erase(node) > 0) node->dependents_.erase(this);
}

void ControlNode::replaceInput(ControlNode* oldInput, ControlNode* newInput) {
  unlinkInput(oldInput);
  addInput(newInput);
}

// ---- scalars of the subtree

void ControlNode::collectScalars(std::vector<Scalar*>& list, const ScalarSelection& selection) {
  for (std::size_t i = 0; i < childCount(); ++i) {
    ControlNode* node = childNode(i);
    // Only children are tested, so calling this on a unique node itself still gathers its subtree.
    if (selection.skipUnique && node->unique()) continue;
    node->collectScalars(list, selection);
  }
}

void ControlNode::setRest(bool keepNeutral) {
  for (std::size_t i = 0; i < childCount(); ++i) childNode(i)->setRest(keepNeutral);
}

void ControlNode::restoreRest(bool fromFile) {
  for (std::size_t i = 0; i < childCount(); ++i) childNode(i)->restoreRest(fromFile);
}

void ControlNode::setParentDriven() { parentDriven_ = true; }

bool ControlNode::isParentDriven() const { return parentDriven_; }

void ControlNode::reset() {}

}  // namespace pavilion::rig
