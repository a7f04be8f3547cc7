#pragma once
// The base of the rig's arithmetic: a node whose ports are named children
// (see NodePorts) and that writes its output ports from its input ports each
// time it evaluates.

#include <memory>
#include <span>
#include <string>

#include "rig/nodes/control_node.h"
#include "rig/nodes/node_ports.h"

namespace pavilion::rig {

class Function : public ControlNode {
 public:
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  void bindChildren() override;
  const NodePorts& ports() const { return ports_; }

 protected:
  Function(std::string tag, std::span<const PortSpec> ports);
  Function(const Function& other) = default;

  // Computes the outputs when every port is in place.
  void evaluate() override;
  virtual void compute() = 0;

  template <class T>
  T& port(std::size_t index) const {
    return ports_.get<T>(index);
  }

 private:
  NodePorts ports_;
};

// The cloneSelf of a concrete class, written once:
//   class ScalarSum final : public Cloneable<ScalarSum, Function> { ... };
template <class Derived, class Base>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<ControlNode> cloneSelf() const override {
    return std::unique_ptr<ControlNode>(new Derived(static_cast<const Derived&>(*this)));
  }
};

}  // namespace pavilion::rig
