#pragma once
// A muscle component that turns an object's orientation about a fixed axis
// by activation x angle.

#include <Eigen/Core>

#include "rig/muscles/muscle_component.h"

namespace pavilion {

class Object;

class Rotation final : public MuscleComponent {
 public:
  Rotation();

  // The turn at activation 1, from the "x", "y", "z" Euler degrees (XYZ).
  const Eigen::Vector3d& axis() const { return axis_; }
  double angle() const { return angle_; }
  Object* targetObject() const;

  // R_new = R_current * R(axis, activation * angle) in the target's rotation
  // order, written back to its orientation (set components keep their
  // values, limits apply).
  void apply(double activation) override;
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;

 protected:
  Rotation(const Rotation& other) = default;

  ControlNode* resolveTarget() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  Eigen::Vector3d axis_ = Eigen::Vector3d::UnitX();
  double angle_ = 0.0;
};

}  // namespace pavilion
