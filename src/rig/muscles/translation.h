#pragma once
// A muscle component that adds activation x amount to a base-rig scalar.

#include "rig/muscles/muscle_component.h"

namespace pavilion::rig {

class Scalar;

class Translation final : public MuscleComponent {
 public:
  Translation();

  double amount() const { return amount_; }
  Scalar* targetScalar() const;

  // target += activation * amount, then the target's limits; a set target
  // keeps its value.
  void apply(double activation) override;
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;

 protected:
  Translation(const Translation& other) = default;

  ControlNode* resolveTarget() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  double amount_ = 0.0;
};

}  // namespace pavilion::rig
