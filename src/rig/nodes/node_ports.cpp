/*
 * Fills a node's fixed set of named ports and finds them again among its children. NodePorts::load
 * builds each port from XML or from the factory's default, gives it to the owner and finally calls
 * bind, which stores raw pointers in spec order. The owner holds the nodes, so these pointers are
 * good only while those children stay in place.
 */
#include "rig/nodes/node_ports.h"

#include <string_view>

#include <tinyxml2.h>

#include "rig/nodes/control_node_factory.h"

namespace pavilion::rig {

namespace {

const tinyxml2::XMLElement* childNamed(const tinyxml2::XMLElement* element, std::string_view name) {
  if (element == nullptr) return nullptr;
  for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
    const char* attribute = c->Attribute("name");
    if (attribute != nullptr && name == attribute) return c;
  }
  return nullptr;
}

NodeBuildContext portContext(const PortSpec& spec, const NodeBuildContext& context) {
  switch (spec.defaultValue) {
    case PortDefault::One:
      return context.withDefault(1.0);
    case PortDefault::Zero:
      return context.withDefault(0.0);
    case PortDefault::Inherit:
      break;
  }
  return context;
}

}  // namespace

void NodePorts::load(ControlNode& owner, const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  for (const PortSpec& spec : specs_) {
    const NodeBuildContext inner = portContext(spec, context);
    std::unique_ptr<ControlNode> node;
    if (const tinyxml2::XMLElement* found = childNamed(element, spec.name)) {
      node = inner.factory.create(*found, inner);
      if (node && !spec.accepts(node.get())) node.reset();
    }
    if (!node) {
      node = inner.factory.createDefault(spec.tag, inner);
      if (!node) continue;  // the factory does not know the class (yet)
      // bind matches on the name, so a default node must carry the one from its spec.
      node->setName(spec.name);
    }
    node->setRequired(true);
    if (spec.output) node->setParentDriven();
    owner.addChild(std::move(node));
  }
  bind(owner);
}

void NodePorts::bind(const ControlNode& owner) {
  ports_.assign(specs_.size(), nullptr);
  for (std::size_t p = 0; p < specs_.size(); ++p) {
    // The first child with both the right name and an accepted class wins; a namesake of another
    // class is passed over.
    for (std::size_t i = 0; i < owner.childCount() && ports_[p] == nullptr; ++i) {
      ControlNode* node = owner.childNode(i);
      if (node->name() == specs_[p].name && specs_[p].accepts(node)) ports_[p] = node;
    }
  }
}

bool NodePorts::complete() const {
  // Before the first bind, as in a fresh copy, the list is empty and counts as incomplete unless
  // there are no specs.
  if (ports_.size() != specs_.size()) return false;
  for (const ControlNode* node : ports_) {
    if (node == nullptr) return false;
  }
  return true;
}

}  // namespace pavilion::rig
