#pragma once
// A muscle component that turns an object's orientation about a fixed axis
// by activation x angle.

#include <Eigen/Core>

#include "rig/muscles/muscle_component.h"

namespace pavilion::rig {

class Object;

class Rotation final : public MuscleComponent {
 public:
  Rotation();

  // The turn at activation 1, from the "x", "y", "z" Euler degrees (XYZ):
  // a turn about one axis keeps its angle as given (270 degrees turns three
  // quarters, not a quarter back), so activation x turns x times as far.
  // Degrees about several axes give the axis of their combined rotation and
  // the angle, among those ending on it, nearest to the degrees' length.
  const Eigen::Vector3d& axis() const { return axis_; }
  double angle() const { return angle_; }
  // The "x", "y", "z" degrees as the file gave them; saving writes them back.
  const Eigen::Vector3d& degrees() const { return degrees_; }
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
  Eigen::Vector3d degrees_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d axis_ = Eigen::Vector3d::UnitX();
  double angle_ = 0.0;  // radians, any size
};

}  // namespace pavilion::rig
