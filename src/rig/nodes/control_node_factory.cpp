/*
 * Maps element tags to creators and takes each new node through a fixed order: create empty, load,
 * then finishBuild. Copying follows a parallel path, with cloneSelf and recursive child copies in
 * place of loading. The shared instance is const, so tags can be added only to a factory built
 * separately.
 */
#include "rig/nodes/control_node_factory.h"

#include <tinyxml2.h>

namespace pavilion::rig {

std::shared_ptr<const ControlNodeFactory> ControlNodeFactory::instance() {
  static const std::shared_ptr<const ControlNodeFactory> factory = std::make_shared<ControlNodeFactory>();
  return factory;
}

ControlNodeFactory::ControlNodeFactory() {
  registerValueNodes(*this);
  registerRigStructureNodes(*this);
  registerScalarFunctions(*this);
  registerVectorFunctions(*this);
  registerObjectNodes(*this);
  registerMuscleNodes(*this);
}

// A tag added again replaces its earlier creator.
void ControlNodeFactory::add(std::string tag, Creator creator) { creators_[std::move(tag)] = std::move(creator); }

bool ControlNodeFactory::knows(std::string_view tag) const { return creators_.find(tag) != creators_.end(); }

std::unique_ptr<ControlNode> ControlNodeFactory::create(const tinyxml2::XMLElement& element,
                                                        const NodeBuildContext& context) const {
  auto it = creators_.find(std::string_view(element.Name()));
  if (it == creators_.end()) return nullptr;
  std::unique_ptr<ControlNode> node = it->second();
  node->load(&element, context);
  // A refused node is destroyed here, before finishBuild could run on half-loaded fields.
  if (node->refused()) return nullptr;
  node->finishBuild(false);
  return node;
}

std::unique_ptr<ControlNode> ControlNodeFactory::create(const tinyxml2::XMLElement& element) const {
  return create(element, NodeBuildContext{*this});
}

std::unique_ptr<ControlNode> ControlNodeFactory::createDefault(std::string_view tag,
                                                               const NodeBuildContext& context) const {
  auto it = creators_.find(tag);
  if (it == creators_.end()) return nullptr;
  std::unique_ptr<ControlNode> node = it->second();
  node->load(nullptr, context);
  node->finishBuild(false);
  return node;
}

std::unique_ptr<ControlNode> ControlNodeFactory::copy(const ControlNode& node) const {
  std::unique_ptr<ControlNode> copied = node.cloneSelf();
  // The recursion finishes each child completely before it is attached. bindChildren has to wait
  // until all of them are in place, and finishBuild comes last because it expects a complete
  // subtree.
  for (std::size_t i = 0; i < node.childCount(); ++i) copied->addChild(copy(*node.childNode(i)));
  copied->bindChildren();
  copied->finishBuild(true);
  return copied;
}

}  // namespace pavilion::rig
