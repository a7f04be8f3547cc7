#pragma once
// What building a node from its element needs besides the element.

namespace pavilion::rig {

class ControlNodeFactory;

struct NodeBuildContext {
  const ControlNodeFactory& factory;
  // The value a scalar without a "value" attribute takes: 0, or 1 inside
  // the ports that default to 1 (a product's multiplicands, a mean's
  // weights, ...).
  double scalarDefault = 0.0;

  NodeBuildContext withDefault(double value) const { return {factory, value}; }
};

}  // namespace pavilion::rig
