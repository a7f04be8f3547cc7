#pragma once
// The part of the rig that generators and time series drive: the muscles and
// the functions over them.

#include <array>

#include "rig/control_node.h"
#include "rig/node_ports.h"

namespace pavilion {

class FunctionGroup;
class MuscleArray;

class MuscleRig : public ControlNode {
 public:
  MuscleRig();

  MuscleArray* muscles() const;
  FunctionGroup* functions() const;
  // The muscles and free controls of the subtree, collected by link.
  const std::vector<Scalar*>& freeScalars() const { return freeScalars_.get(); }
  double speechSpeedFactor() const { return speechSpeedFactor_; }
  bool enabled() const { return enabled_; }

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  // Sorts the subtree once it is loaded.
  void finishBuild(bool copied) override;
  void link() override;
  // Every free scalar (every muscle) back to its rest value.
  void reset() override;

  static const std::array<PortSpec, 2> kPorts;

 protected:
  MuscleRig(const MuscleRig& other) = default;

  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  NodeRefs<Scalar> freeScalars_;
  double speechSpeedFactor_ = kDefaultSpeechSpeedFactor;
  bool enabled_ = true;
  NodePorts ports_{kPorts};

  static constexpr double kDefaultSpeechSpeedFactor = 1.6;
};

}  // namespace pavilion
