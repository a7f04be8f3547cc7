/*
 * Finds a node by plain name or by path, subject to the caller's class test. Absolute paths are
 * resolved once; other names go to a depth-first walk that tests a node before its children.
 */
#include "rig/nodes/node_lookup.h"

namespace pavilion::rig {

namespace {

ControlNode* searchTree(ControlNode& node, std::string_view name, std::string_view head, bool nested,
                        bool (*accept)(const ControlNode*)) {
  if (node.displayName() == head) {
    // For "a/b" the head is "a", so substr(2) leaves "b" to resolve from this node. A miss or a
    // refused class does not end the search.
    ControlNode* found = nested ? node.resolveNode(name.substr(head.size() + 1)) : &node;
    if (found != nullptr && accept(found)) return found;
  }
  for (std::size_t i = 0; i < node.childCount(); ++i) {
    if (ControlNode* found = searchTree(*node.childNode(i), name, head, nested, accept)) return found;
  }
  return nullptr;
}

}  // namespace

ControlNode* findNamedNode(ControlNode& start, std::string_view name, bool (*accept)(const ControlNode*)) {
  if (!name.empty() && name.front() == '/') {
    // The same from every node of the tree: resolving once decides it.
    ControlNode* found = start.resolveNode(name);
    return found != nullptr && accept(found) ? found : nullptr;
  }
  const std::size_t slash = name.find('/');
  const bool nested = slash != std::string_view::npos;
  return searchTree(start, name, name.substr(0, slash), nested, accept);
}

}  // namespace pavilion::rig
