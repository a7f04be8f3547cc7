#pragma once
// Children taken from a node's element by tag, in document order, and the
// fields that list a node's children of one class.

#include <vector>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

// Builds every child element with that tag and appends the nodes to the
// owner; elements the factory cannot build, or that build a node `accept`
// refuses, are dropped. Returns the number added.
std::size_t loadChildrenByTag(ControlNode& owner, const tinyxml2::XMLElement* element, const char* tag,
                              const NodeBuildContext& context, bool (*accept)(const ControlNode*) = nullptr);

// The children of class T, in order.
template <class T>
std::vector<T*> childrenOf(const ControlNode& owner) {
  std::vector<T*> list;
  for (std::size_t i = 0; i < owner.childCount(); ++i) {
    if (auto* node = dynamic_cast<T*>(owner.childNode(i))) list.push_back(node);
  }
  return list;
}

}  // namespace pavilion::rig
