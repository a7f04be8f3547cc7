#pragma once
// The shared part of the condition nodes: the comparison read from and saved
// to the "operation" attribute.

#include "rig/functions/function.h"
#include "rig/functions/function_math.h"

namespace pavilion::rig {

class ConditionFunction : public Function {
 public:
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  function_math::Comparison comparison() const { return comparison_; }

 protected:
  using Function::Function;
  ConditionFunction(const ConditionFunction& other) = default;

  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  function_math::Comparison comparison_ = function_math::Comparison::Equal;
};

}  // namespace pavilion::rig
