#pragma once
// The five object constraints. Each writes its output port(s) in the
// constrained object's parent space; the object reads them through "source"
// links on its position, orientation or scale.

#include <array>

#include "rig/objects/object_constraint.h"

namespace pavilion::rig {

// Blended world position plus "offset".
class PositionConstraint final : public Cloneable<PositionConstraint, ObjectConstraint> {
 public:
  PositionConstraint();
  static const std::array<PortSpec, 3> kPorts;

 protected:
  void apply(const TransformParts& blend, Object& constrained) override;
};

// Blended world rotation followed by the "offset" rotation (Euler XYZ).
class OrientationConstraint final : public Cloneable<OrientationConstraint, ObjectConstraint> {
 public:
  OrientationConstraint();
  static const std::array<PortSpec, 3> kPorts;

 protected:
  void apply(const TransformParts& blend, Object& constrained) override;
};

// Blended scale times "offset", divided by the parent's scale.
class ScaleConstraint final : public Cloneable<ScaleConstraint, ObjectConstraint> {
 public:
  ScaleConstraint();
  static const std::array<PortSpec, 3> kPorts;

 protected:
  void apply(const TransformParts& blend, Object& constrained) override;
};

// Position and rotation together; each source may carry its own offsets in
// its local space ("position_offsets", "orientation_offsets").
class PoseConstraint final : public Cloneable<PoseConstraint, ObjectConstraint> {
 public:
  PoseConstraint();
  static const std::array<PortSpec, 5> kPorts;

 protected:
  TransformParts sourceTransform(std::size_t index, Object& source) override;
  void apply(const TransformParts& blend, Object& constrained) override;
};

// Turns the constrained object's aim axis towards the blended position.
class AimConstraint final : public Cloneable<AimConstraint, ObjectConstraint> {
 public:
  AimConstraint();
  static const std::array<PortSpec, 3> kPorts;

  const Eigen::Vector3d& aimAxis() const { return aimAxis_; }
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;

 protected:
  void apply(const TransformParts& blend, Object& constrained) override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  Eigen::Vector3d aimAxis_{0.0, 0.0, -1.0};
};

}  // namespace pavilion::rig
