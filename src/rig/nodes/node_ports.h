#pragma once
// Named child ports: children that a node finds by their "name" attribute
// and needs to be of one class (a function's inputs and output, a vector's
// x, y, z, the base rig's scene). A port missing from the file, or of the
// wrong class, is replaced by a new one built with defaults; every port is
// required, so pruning keeps it and saving may leave it out when it says
// nothing.

#include <cstddef>
#include <span>
#include <vector>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

// The value scalars inside a port take when their element has no "value".
enum class PortDefault { Zero, One, Inherit };

struct PortSpec {
  const char* name;
  const char* tag;                             // built when the port is missing
  bool (*accepts)(const ControlNode* node);    // the port's class
  PortDefault defaultValue = PortDefault::Zero;
  bool output = false;                         // written by its parent: parent-driven
};

template <class T>
bool isNodeOf(const ControlNode* node) {
  return dynamic_cast<const T*>(node) != nullptr;
}

template <class T>
constexpr PortSpec port(const char* name, const char* tag, PortDefault defaultValue = PortDefault::Zero) {
  return {name, tag, &isNodeOf<T>, defaultValue, false};
}

template <class T>
constexpr PortSpec outputPort(const char* name, const char* tag) {
  return {name, tag, &isNodeOf<T>, PortDefault::Zero, true};
}

// The ports of one node, in the order of their specs.
class NodePorts {
 public:
  explicit NodePorts(std::span<const PortSpec> specs) : specs_(specs) {}
  // A copy starts unbound (its ports are the copy's children).
  NodePorts(const NodePorts& other) : specs_(other.specs_) {}
  NodePorts& operator=(const NodePorts&) = delete;

  // Builds every port from the owner's element (null: all defaults) and
  // appends them to the owner's children.
  void load(ControlNode& owner, const tinyxml2::XMLElement* element, const NodeBuildContext& context);
  // Finds every port among the owner's children.
  void bind(const ControlNode& owner);
  // Whether every port is present (a port removed from the tree leaves a
  // gap, and the owner then stops evaluating).
  bool complete() const;

  std::span<const PortSpec> specs() const { return specs_; }
  ControlNode* at(std::size_t index) const { return index < ports_.size() ? ports_[index] : nullptr; }
  // The port as its class; call only when complete().
  template <class T>
  T& get(std::size_t index) const {
    return *static_cast<T*>(ports_[index]);
  }

 private:
  std::span<const PortSpec> specs_;
  std::vector<ControlNode*> ports_;
};

}  // namespace pavilion::rig
