/*
 * Implements the rig's arithmetic on three-component vectors as function nodes. Each node type has
 * a constant port table, and its constructor passes the table and the XML tag to the base class.
 * During evaluation compute reads inputs by table index, works component by component, and sets
 * the vector in the last port. Weights, key positions, condition terms and the ramp's range are
 * scalars, so one such value acts on all three components. The registration at the end makes the
 * types available to the factory by tag.
 */
#include "rig/functions/vector_functions.h"

#include <array>
#include <cmath>

#include "rig/nodes/control_node_factory.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/scalar_array.h"
#include "rig/nodes/vector.h"
#include "rig/nodes/vector_array.h"

namespace pavilion::rig {

using namespace function_math;
using Eigen::Array3d;

namespace {

constexpr PortDefault kOne = PortDefault::One;

// Positions here are the indices used in compute, and the type named in an entry has to match the
// type compute asks for at that index: addends are vectors, but their weights are scalars.
const std::array<PortSpec, 3> kSumPorts = {port<VectorArray>("addends", "vector_array"),
                                           port<ScalarArray>("weights", "scalar_array"),
                                           outputPort<Vector>("sum", "vector")};
const std::array<PortSpec, 4> kSubtractPorts = {
    port<Vector>("minuend", "vector"), port<Vector>("subtrahend", "vector"),
    port<VectorArray>("subtrahends", "vector_array"), outputPort<Vector>("difference", "vector")};
const std::array<PortSpec, 2> kMultiplyPorts = {port<VectorArray>("multiplicands", "vector_array", kOne),
                                                outputPort<Vector>("product", "vector")};
const std::array<PortSpec, 3> kDividePorts = {port<Vector>("numerator", "vector"), port<Vector>("denominator", "vector"),
                                              outputPort<Vector>("quotient", "vector")};
const std::array<PortSpec, 3> kMeanPorts = {port<VectorArray>("inputs", "vector_array"),
                                            port<ScalarArray>("weights", "scalar_array", kOne),
                                            outputPort<Vector>("mean", "vector")};
const std::array<PortSpec, 4> kBlendPorts = {port<Vector>("input1", "vector"), port<Vector>("input2", "vector"),
                                             port<Scalar>("weight", "scalar", kOne), outputPort<Vector>("blend", "vector")};
const std::array<PortSpec, 4> kLinearPorts = {port<Scalar>("slope", "scalar", kOne), port<Scalar>("intercept", "scalar"),
                                              port<Vector>("x", "vector"), outputPort<Vector>("y", "vector")};
const std::array<PortSpec, 4> kInterpolationPorts = {
    port<ScalarArray>("key_x", "scalar_array"), port<VectorArray>("key_y", "vector_array"), port<Scalar>("x", "scalar"),
    outputPort<Vector>("y", "vector")};
const std::array<PortSpec, 3> kPowerPorts = {port<Vector>("base", "vector"), port<Vector>("power", "vector"),
                                             outputPort<Vector>("product", "vector")};
const std::array<PortSpec, 5> kConditionPorts = {
    port<Scalar>("term1", "scalar"), port<Scalar>("term2", "scalar"), port<Vector>("output_if_true", "vector"),
    port<Vector>("output_if_false", "vector"), outputPort<Vector>("output", "vector")};
const std::array<PortSpec, 4> kClampPorts = {port<Vector>("input", "vector"), port<Vector>("min", "vector"),
                                             port<Vector>("max", "vector"), outputPort<Vector>("output", "vector")};
// Here x and both ends of each range are scalars, and key_y alone holds vectors, so differences
// between the output components come from the keys.
const std::array<PortSpec, 8> kRampPorts = {
    port<Scalar>("start_x", "scalar"),          port<Scalar>("end_x", "scalar"),
    port<Scalar>("start_y", "scalar"),          port<Scalar>("end_y", "scalar"),
    port<ScalarArray>("key_x", "scalar_array"), port<VectorArray>("key_y", "vector_array"),
    port<Scalar>("x", "scalar"),                outputPort<Vector>("y", "vector")};
const std::array<PortSpec, 6> kMapPorts = {port<Vector>("min_x", "vector"), port<Vector>("max_x", "vector"),
                                           port<Vector>("x", "vector"),     port<Vector>("min_y", "vector"),
                                           port<Vector>("max_y", "vector"), outputPort<Vector>("y", "vector")};

}  // namespace

VectorSum::VectorSum() : Cloneable("vector_sum", kSumPorts) {}

// Addends (1, 0, 0) and (0, 2, 0) with the one weight 0.5 give (0.5, 2, 0), since the second
// addend has no weight and counts fully.
void VectorSum::compute() {
  port<Vector>(2).set(weightedSum(port<VectorArray>(0).values(), port<ScalarArray>(1).values()));
}

VectorSubtract::VectorSubtract() : Cloneable("vector_subtract", kSubtractPorts) {}

// From (9, 9, 9) the list (1, 0, 0), (2, 3, 0) leaves (6, 6, 9); the single subtrahend is used
// just when the list is empty.
void VectorSubtract::compute() {
  port<Vector>(3).set(difference(port<Vector>(0).value(), port<Vector>(1).value(), port<VectorArray>(2).values()));
}

VectorMultiply::VectorMultiply() : Cloneable("vector_multiply", kMultiplyPorts) {}

// A product per component, neither dot nor cross: (1, 2, 3) and (2, 2, 2) give (2, 4, 6). An empty
// list gives (1, 1, 1).
void VectorMultiply::compute() { port<Vector>(1).set(product(port<VectorArray>(0).values())); }

VectorDivide::VectorDivide() : Cloneable("vector_divide", kDividePorts) {}

void VectorDivide::compute() {
  // Stored as an Array3d so that the division is carried out once, although the next line uses the
  // result twice.
  const Array3d quotient = port<Vector>(0).value() / port<Vector>(1).value();
  // Replaces NaN alone. (6, 0, 5) / (2, 0, 0) becomes (3, 0, infinity): 0 / 0 turns into 0, while
  // a nonzero numerator over zero stays infinite, unlike in the scalar node, which gives 0 for
  // each zero denominator.
  port<Vector>(2).set(quotient.isNaN().select(Array3d::Zero(), quotient));
}

VectorMean::VectorMean() : Cloneable("vector_mean", kMeanPorts) {}

// Inputs (2, 0, 0) and (6, 4, 0) with weights 1 and 3 add up to (20, 12, 0), and dividing by 4
// gives (5, 3, 0).
void VectorMean::compute() {
  port<Vector>(2).set(weightedMean(port<VectorArray>(0).values(), port<ScalarArray>(1).values()));
}

VectorBlend::VectorBlend() : Cloneable("vector_blend", kBlendPorts) {}

// One weight serves all components: (10, 0, 4) and (20, 8, 4) at 0.25 give (17.5, 6, 4). Values
// outside 0 to 1 extrapolate.
void VectorBlend::compute() {
  port<Vector>(3).set(blend(port<Vector>(0).value(), port<Vector>(1).value(), port<Scalar>(2).value()));
}

VectorLinearFunction::VectorLinearFunction() : Cloneable("vector_linear_function", kLinearPorts) {}

void VectorLinearFunction::compute() {
  // The scalar intercept is added to every component: slope 2, intercept 1 and x = (1, 2, 3) give
  // (3, 5, 7).
  port<Vector>(3).set(port<Scalar>(0).value() * port<Vector>(2).value() + port<Scalar>(1).value());
}

VectorInterpolation::VectorInterpolation() : Cloneable("vector_interpolation", kInterpolationPorts) {}

void VectorInterpolation::compute() {
  const std::vector<double>& keyX = port<ScalarArray>(0).values();
  const std::vector<Array3d>& keyY = port<VectorArray>(1).values();
  // Without keys the result is zero, because the scalar x cannot stand in for a vector as it does
  // in the scalar node. The test also keeps lookup from reading the ends of an empty list.
  if (keyX.empty() || keyY.empty()) {
    port<Vector>(3).set(Array3d::Zero());
  } else if (const auto y = lookup(keyX, keyY, port<Scalar>(2).value())) {
    // Reached when a key or a segment applies; otherwise the output port is not written in this
    // evaluation.
    port<Vector>(3).set(*y);
  }
}

VectorPower::VectorPower() : Cloneable("vector_power", kPowerPorts) {}

// Each component has its own exponent: base (2, 3, 4) with power (3, 2, 0.5) gives (8, 9, 2).
void VectorPower::compute() { port<Vector>(2).set(port<Vector>(0).value().pow(port<Vector>(1).value())); }

VectorCondition::VectorCondition() : Cloneable("vector_condition", kConditionPorts) {}

void VectorCondition::compute() {
  // The terms are scalars, so a single comparison picks one whole vector; components are never
  // mixed from both outputs.
  const bool chosen = holds(comparison(), port<Scalar>(0).value(), port<Scalar>(1).value());
  port<Vector>(4).set(port<Vector>(chosen ? 2 : 3).value());
}

VectorClamp::VectorClamp() : Cloneable("vector_clamp", kClampPorts) {}

void VectorClamp::compute() {
  Array3d output;
  const Array3d input = port<Vector>(0).value();
  const Array3d low = port<Vector>(1).value();
  const Array3d high = port<Vector>(2).value();
  // The upper bound is applied last and wins when the bounds cross: low 5 and high 2 give 2. The
  // argument order also matters for a NaN input, which std::max drops in favour of low.
  for (int k = 0; k < 3; ++k) output[k] = std::min(high[k], std::max(low[k], input[k]));
  port<Vector>(3).set(output);
}

VectorRamp::VectorRamp() : Cloneable("vector_ramp", kRampPorts) {}

// The keys give each component its own shape. With y from 10 to 20, t = 0.5, key_x 0, 1 and key_y
// (0, 0, 0), (1, 2, 0), the shape is (0.5, 1, 0) and the output (15, 20, 10).
void VectorRamp::compute() {
  const double startY = port<Scalar>(2).value();
  const double endY = port<Scalar>(3).value();
  const std::vector<double>& keyX = port<ScalarArray>(4).values();
  const std::vector<Array3d>& keyY = port<VectorArray>(5).values();
  // No guard here, so an empty x range at 4 gives 1 for x = 5, 0 for x = 3 and NaN for x = 4.
  const double t = rampPosition(port<Scalar>(6).value(), port<Scalar>(0).value(), port<Scalar>(1).value(), false);
  Array3d shape = Array3d::Zero();
  // A NaN t matches no segment when there are several keys and falls back to zero. A zero shape,
  // which is also the result without keys, puts start_y in every component.
  if (!keyX.empty() && !keyY.empty()) shape = lookup(keyX, keyY, t).value_or(Array3d::Zero());
  port<Vector>(7).set(startY + (endY - startY) * shape);
}

VectorMap::VectorMap() : Cloneable("vector_map", kMapPorts) {}

void VectorMap::compute() {
  const Array3d minX = port<Vector>(0).value();
  const Array3d maxX = port<Vector>(1).value();
  const Array3d x = port<Vector>(2).value();
  const Array3d minY = port<Vector>(3).value();
  const Array3d maxY = port<Vector>(4).value();
  Array3d y;
  // Each component has its own ranges: x = 15 with the x range 0 to 10 and the y range 5 to 25
  // clamps to 10, and slope 2 with intercept 5 gives 25.
  for (int k = 0; k < 3; ++k) y[k] = mapValue(minX[k], maxX[k], x[k], minY[k], maxY[k]);
  port<Vector>(5).set(y);
}

// The tags must stay equal to those in the constructors above; clamp and map exist for vectors and
// have no counterpart among the scalar nodes.
void registerVectorFunctions(ControlNodeFactory& factory) {
  factory.add<VectorSum>("vector_sum");
  factory.add<VectorSubtract>("vector_subtract");
  factory.add<VectorMultiply>("vector_multiply");
  factory.add<VectorDivide>("vector_divide");
  factory.add<VectorMean>("vector_mean");
  factory.add<VectorBlend>("vector_blend");
  factory.add<VectorLinearFunction>("vector_linear_function");
  factory.add<VectorInterpolation>("vector_interpolation");
  factory.add<VectorPower>("vector_power");
  factory.add<VectorCondition>("vector_condition");
  factory.add<VectorClamp>("vector_clamp");
  factory.add<VectorRamp>("vector_ramp");
  factory.add<VectorMap>("vector_map");
}

}  // namespace pavilion::rig
