#pragma once
// The function nodes over vectors: the scalar forms taken component by
// component, and the vector-only clamp and map.

#include "rig/functions/condition_function.h"
#include "rig/functions/function.h"

namespace pavilion::rig {

// "vector_sum": per component Σ wᵢ·addendᵢ (missing weights count 1).
class VectorSum final : public Cloneable<VectorSum, Function> {
 public:
  VectorSum();

 protected:
  void compute() override;
};

// "vector_subtract": minuend − (Σ subtrahends, or subtrahend when empty).
class VectorSubtract final : public Cloneable<VectorSubtract, Function> {
 public:
  VectorSubtract();

 protected:
  void compute() override;
};

// "vector_multiply": per component product, (1, 1, 1) when empty.
class VectorMultiply final : public Cloneable<VectorMultiply, Function> {
 public:
  VectorMultiply();

 protected:
  void compute() override;
};

// "vector_divide": per component numerator / denominator; 0/0 gives 0, x/0 stays infinite.
class VectorDivide final : public Cloneable<VectorDivide, Function> {
 public:
  VectorDivide();

 protected:
  void compute() override;
};

// "vector_mean": per component Σ wᵢ·inputᵢ / Σ wᵢ, the plain sum when Σ wᵢ = 0.
class VectorMean final : public Cloneable<VectorMean, Function> {
 public:
  VectorMean();

 protected:
  void compute() override;
};

// "vector_blend": w·input1 + (1 − w)·input2.
class VectorBlend final : public Cloneable<VectorBlend, Function> {
 public:
  VectorBlend();

 protected:
  void compute() override;
};

// "vector_linear_function": slope·x + intercept.
class VectorLinearFunction final : public Cloneable<VectorLinearFunction, Function> {
 public:
  VectorLinearFunction();

 protected:
  void compute() override;
};

// "vector_interpolation": piecewise-linear lookup of vector keys; (0, 0, 0) without keys.
class VectorInterpolation final : public Cloneable<VectorInterpolation, Function> {
 public:
  VectorInterpolation();

 protected:
  void compute() override;
};

// "vector_power": per component pow(base, power).
class VectorPower final : public Cloneable<VectorPower, Function> {
 public:
  VectorPower();

 protected:
  void compute() override;
};

// "vector_condition": output_if_true or output_if_false by comparing term1 with term2.
class VectorCondition final : public Cloneable<VectorCondition, ConditionFunction> {
 public:
  VectorCondition();

 protected:
  void compute() override;
};

// "vector_clamp": per component min(max, max(min, input)).
class VectorClamp final : public Cloneable<VectorClamp, Function> {
 public:
  VectorClamp();

 protected:
  void compute() override;
};

// "vector_ramp": start_y + (end_y − start_y)·shapeₖ with a vector shape; an empty x range
// is not guarded.
class VectorRamp final : public Cloneable<VectorRamp, Function> {
 public:
  VectorRamp();

 protected:
  void compute() override;
};

// "vector_map": per component x clamped to [min_x, max_x] mapped linearly onto
// [min_y, max_y].
class VectorMap final : public Cloneable<VectorMap, Function> {
 public:
  VectorMap();

 protected:
  void compute() override;
};

}  // namespace pavilion::rig
