/*
 * Builds nodes from the child elements that carry one tag and hands them to an owner, using the
 * factory that the context supplies.
 */
#include "rig/nodes/node_lists.h"

#include <string_view>

#include <tinyxml2.h>

#include "rig/nodes/control_node_factory.h"

namespace pavilion::rig {

std::size_t loadChildrenByTag(ControlNode& owner, const tinyxml2::XMLElement* element, const char* tag,
                              const NodeBuildContext& context, bool (*accept)(const ControlNode*)) {
  if (element == nullptr) return 0;
  std::size_t added = 0;
  for (const tinyxml2::XMLElement* c = element->FirstChildElement(tag); c != nullptr; c = c->NextSiblingElement(tag)) {
    std::unique_ptr<ControlNode> node = context.factory.create(*c, context);
    // A refused node is destroyed here, since the owner has not taken it yet.
    if (!node || (accept != nullptr && !accept(node.get()))) continue;
    owner.addChild(std::move(node));
    ++added;
  }
  return added;
}

}  // namespace pavilion::rig
