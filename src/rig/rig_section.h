#pragma once
// What the base rig and the muscle rig share: the free scalars of their
// subtree, collected when they link, and a reset that returns those to rest.

#include <string>
#include <vector>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

class RigSection : public ControlNode {
 public:
  // The free scalars of the subtree, collected by link.
  const std::vector<Scalar*>& freeScalars() const { return freeScalars_.get(); }
  // Links the subtree, then collects its free scalars.
  void link() override;
  // Every free scalar back to its rest value.
  void reset() override;

 protected:
  explicit RigSection(std::string tag) : ControlNode(std::move(tag)) {}
  RigSection(const RigSection& other) = default;

 private:
  NodeRefs<Scalar> freeScalars_;
};

}  // namespace pavilion::rig
