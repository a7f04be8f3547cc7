#pragma once
// The part of the rig that generators and time series drive: the muscles and
// the functions over them.

#include <array>

#include "rig/nodes/node_ports.h"
#include "rig/rig_section.h"

namespace pavilion::rig {

class FunctionGroup;
class MuscleArray;

class MuscleRig : public RigSection {
 public:
  MuscleRig();

  MuscleArray* muscles() const;
  FunctionGroup* functions() const;
  double speechSpeedFactor() const { return speechSpeedFactor_; }
  bool enabled() const { return enabled_; }

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  // Sorts the subtree once it is loaded.
  void finishBuild(bool copied) override;
  void link() override;

  static const std::array<PortSpec, 2> kPorts;

 protected:
  MuscleRig(const MuscleRig& other) = default;

  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  double speechSpeedFactor_ = kDefaultSpeechSpeedFactor;
  bool enabled_ = true;
  NodePorts ports_{kPorts};

  static constexpr double kDefaultSpeechSpeedFactor = 1.6;
};

}  // namespace pavilion::rig
