#pragma once
// The function nodes over scalars. Each writes its output port from its
// input ports; see the element table in the rig file documentation.

#include "rig/functions/condition_function.h"
#include "rig/functions/function.h"

namespace pavilion::rig {

// "scalar_sum": Σ wᵢ·addendᵢ (missing weights count 1).
class ScalarSum final : public Cloneable<ScalarSum, Function> {
 public:
  ScalarSum();

 protected:
  void compute() override;
};

// "scalar_subtract": minuend − (Σ subtrahends, or subtrahend when empty).
class ScalarSubtract final : public Cloneable<ScalarSubtract, Function> {
 public:
  ScalarSubtract();

 protected:
  void compute() override;
};

// "scalar_multiply": the product of the multiplicands, 1 when empty.
class ScalarMultiply final : public Cloneable<ScalarMultiply, Function> {
 public:
  ScalarMultiply();

 protected:
  void compute() override;
};

// "scalar_divide": numerator / denominator, 0 for a zero denominator.
class ScalarDivide final : public Cloneable<ScalarDivide, Function> {
 public:
  ScalarDivide();

 protected:
  void compute() override;
};

// "scalar_mean": Σ wᵢ·inputᵢ / Σ wᵢ, the plain weighted sum when Σ wᵢ = 0.
class ScalarMean final : public Cloneable<ScalarMean, Function> {
 public:
  ScalarMean();

 protected:
  void compute() override;
};

// "scalar_blend": w·input1 + (1 − w)·input2.
class ScalarBlend final : public Cloneable<ScalarBlend, Function> {
 public:
  ScalarBlend();

 protected:
  void compute() override;
};

// "scalar_linear_function": slope·x + intercept.
class ScalarLinearFunction final : public Cloneable<ScalarLinearFunction, Function> {
 public:
  ScalarLinearFunction();

 protected:
  void compute() override;
};

// "scalar_interpolation": piecewise-linear lookup of x in the keys; y = x
// without keys.
class ScalarInterpolation final : public Cloneable<ScalarInterpolation, Function> {
 public:
  ScalarInterpolation();

 protected:
  void compute() override;
};

// "scalar_power": pow(base, power).
class ScalarPower final : public Cloneable<ScalarPower, Function> {
 public:
  ScalarPower();

 protected:
  void compute() override;
};

// "scalar_condition": output_if_true or output_if_false by comparing term1
// with term2.
class ScalarCondition final : public Cloneable<ScalarCondition, ConditionFunction> {
 public:
  ScalarCondition();

 protected:
  void compute() override;
};

// "scalar_ramp": start_y + (end_y − start_y)·shape(t), t the position of x
// between start_x and end_x, the shape given by optional keys.
class ScalarRamp final : public Cloneable<ScalarRamp, Function> {
 public:
  ScalarRamp();

 protected:
  void compute() override;
};

}  // namespace pavilion::rig
