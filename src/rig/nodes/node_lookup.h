#pragma once
// Finding a node of one class by a name that may also be a path, the way
// muscles and the scalars that time series drive are looked up:
// - "name": the first node, depth first from `start` (itself included),
//   whose display name is `name`;
// - "/a/b": the path resolved from the root;
// - "a/b": at the first node whose display name is "a", "b" resolved from it.

#include <string_view>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

ControlNode* findNamedNode(ControlNode& start, std::string_view name, bool (*accept)(const ControlNode*));

template <class T>
T* findNamed(ControlNode& start, std::string_view name) {
  return static_cast<T*>(findNamedNode(start, name, [](const ControlNode* node) {
    return dynamic_cast<const T*>(node) != nullptr;
  }));
}

}  // namespace pavilion::rig
