#pragma once
// Builds control nodes from rig file elements by their tag, and deep-copies
// nodes.
//
// Every node class is known by its element tag. A new class is made known by
// adding it to one of the registration functions the factory's constructor
// calls (one per family of classes, e.g. registerFunctionNodes), with
//
//   factory.add<MyNode>("my_node");
//
// and by implementing in the class: load (attributes and children, null
// element = defaults), cloneSelf, bindChildren (when fields point at
// children), writeAttributes, and evaluate.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

class ControlNodeFactory {
 public:
  using Creator = std::function<std::unique_ptr<ControlNode>()>;

  // The process-wide factory, created on first use.
  static std::shared_ptr<const ControlNodeFactory> instance();

  // A factory that knows every node class of the system.
  ControlNodeFactory();

  // The node for the element's tag, loaded from it; null for an unknown tag
  // or a node that refused what the element says (the reason is logged).
  std::unique_ptr<ControlNode> create(const tinyxml2::XMLElement& element, const NodeBuildContext& context) const;
  // Same, with a context on this factory and scalar default 0.
  std::unique_ptr<ControlNode> create(const tinyxml2::XMLElement& element) const;
  // A node of that tag built with all its defaults; null for an unknown tag.
  std::unique_ptr<ControlNode> createDefault(std::string_view tag, const NodeBuildContext& context) const;
  // A node of the same class with copied fields and copied children.
  // Every node of the copy gets finishBuild(true), children before parents.
  std::unique_ptr<ControlNode> copy(const ControlNode& node) const;

  bool knows(std::string_view tag) const;
  void add(std::string tag, Creator creator);
  template <class T>
  void add(std::string tag) {
    add(std::move(tag), [] { return std::unique_ptr<ControlNode>(new T()); });
  }

 private:
  std::map<std::string, Creator, std::less<>> creators_;
};

// The families of node classes, each registered by the file that defines it.
void registerValueNodes(ControlNodeFactory& factory);
void registerRigStructureNodes(ControlNodeFactory& factory);
void registerScalarFunctions(ControlNodeFactory& factory);
void registerVectorFunctions(ControlNodeFactory& factory);
void registerObjectNodes(ControlNodeFactory& factory);
void registerMuscleNodes(ControlNodeFactory& factory);

}  // namespace pavilion::rig
