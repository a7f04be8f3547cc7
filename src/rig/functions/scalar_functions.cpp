/*
 * Implements the rig's scalar arithmetic as function nodes. A constant table per node type names
 * its ports, and the constructor passes that table to the base class together with the XML tag.
 * When the node evaluates with every port in place, compute reads the input ports by their index
 * in the table, does the arithmetic, mostly through function_math, and sets the output port, which
 * is the last entry. The registration at the end ties each tag to its class in the factory.
 */
#include "rig/functions/scalar_functions.h"

#include <array>
#include <cmath>

#include "rig/nodes/control_node_factory.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/scalar_array.h"

namespace pavilion::rig {

using namespace function_math;

namespace {

constexpr PortDefault kOne = PortDefault::One;

// An entry's position is the index that compute passes to port, so reordering a table means
// changing the matching compute as well. The tables have static lifetime, which keeps the spans
// given to the constructors valid.
const std::array<PortSpec, 3> kSumPorts = {port<ScalarArray>("addends", "scalar_array"),
                                           port<ScalarArray>("weights", "scalar_array"),
                                           outputPort<Scalar>("sum", "scalar")};
// The single subtrahend and the list are separate ports; the single one counts just while the list
// is empty.
const std::array<PortSpec, 4> kSubtractPorts = {
    port<Scalar>("minuend", "scalar"), port<Scalar>("subtrahend", "scalar"),
    port<ScalarArray>("subtrahends", "scalar_array"), outputPort<Scalar>("difference", "scalar")};
const std::array<PortSpec, 2> kMultiplyPorts = {port<ScalarArray>("multiplicands", "scalar_array", kOne),
                                                outputPort<Scalar>("product", "scalar")};
const std::array<PortSpec, 3> kDividePorts = {port<Scalar>("numerator", "scalar"), port<Scalar>("denominator", "scalar"),
                                              outputPort<Scalar>("quotient", "scalar")};
const std::array<PortSpec, 3> kMeanPorts = {port<ScalarArray>("inputs", "scalar_array"),
                                            port<ScalarArray>("weights", "scalar_array", kOne),
                                            outputPort<Scalar>("mean", "scalar")};
const std::array<PortSpec, 4> kBlendPorts = {port<Scalar>("input1", "scalar"), port<Scalar>("input2", "scalar"),
                                             port<Scalar>("weight", "scalar", kOne), outputPort<Scalar>("blend", "scalar")};
const std::array<PortSpec, 4> kLinearPorts = {port<Scalar>("slope", "scalar", kOne), port<Scalar>("intercept", "scalar"),
                                              port<Scalar>("x", "scalar"), outputPort<Scalar>("y", "scalar")};
const std::array<PortSpec, 4> kInterpolationPorts = {
    port<ScalarArray>("key_x", "scalar_array"), port<ScalarArray>("key_y", "scalar_array"), port<Scalar>("x", "scalar"),
    outputPort<Scalar>("y", "scalar")};
const std::array<PortSpec, 3> kPowerPorts = {port<Scalar>("base", "scalar"), port<Scalar>("power", "scalar"),
                                             outputPort<Scalar>("product", "scalar")};
const std::array<PortSpec, 5> kConditionPorts = {
    port<Scalar>("term1", "scalar"), port<Scalar>("term2", "scalar"), port<Scalar>("output_if_true", "scalar"),
    port<Scalar>("output_if_false", "scalar"), outputPort<Scalar>("output", "scalar")};
const std::array<PortSpec, 8> kRampPorts = {
    port<Scalar>("start_x", "scalar"),          port<Scalar>("end_x", "scalar"),
    port<Scalar>("start_y", "scalar"),          port<Scalar>("end_y", "scalar"),
    port<ScalarArray>("key_x", "scalar_array"), port<ScalarArray>("key_y", "scalar_array"),
    port<Scalar>("x", "scalar"),                outputPort<Scalar>("y", "scalar")};

}  // namespace

ScalarSum::ScalarSum() : Cloneable("scalar_sum", kSumPorts) {}

// Addends 2 and 3 with the one weight 0.5 give 0.5 * 2 + 1 * 3 = 4, and weights beyond the last
// addend are ignored.
void ScalarSum::compute() {
  port<Scalar>(2).set(weightedSum(port<ScalarArray>(0).values(), port<ScalarArray>(1).values()));
}

ScalarSubtract::ScalarSubtract() : Cloneable("scalar_subtract", kSubtractPorts) {}

// With minuend 10 and subtrahend 4 the result is 6; once the list holds 1 and 2 it is 7 and the 4
// plays no part.
void ScalarSubtract::compute() {
  port<Scalar>(3).set(difference(port<Scalar>(0).value(), port<Scalar>(1).value(), port<ScalarArray>(2).values()));
}

ScalarMultiply::ScalarMultiply() : Cloneable("scalar_multiply", kMultiplyPorts) {}

void ScalarMultiply::compute() { port<Scalar>(1).set(product(port<ScalarArray>(0).values())); }

ScalarDivide::ScalarDivide() : Cloneable("scalar_divide", kDividePorts) {}

void ScalarDivide::compute() {
  const double denominator = port<Scalar>(1).value();
  // The test is exact, so a tiny denominator still divides and can give a very large quotient.
  port<Scalar>(2).set(denominator == 0.0 ? 0.0 : port<Scalar>(0).value() / denominator);
}

ScalarMean::ScalarMean() : Cloneable("scalar_mean", kMeanPorts) {}

// Inputs 2 and 6 with weights 1 and 3 give (2 + 18) / 4 = 5. Weights 1 and -1 add up to 0, so the
// undivided sum 2 - 6 = -4 is the result.
void ScalarMean::compute() {
  port<Scalar>(2).set(weightedMean(port<ScalarArray>(0).values(), port<ScalarArray>(1).values()));
}

ScalarBlend::ScalarBlend() : Cloneable("scalar_blend", kBlendPorts) {}

// The weight belongs to input1: 10 and 20 at weight 0.25 give 2.5 + 15 = 17.5. It is not clamped,
// so a weight of 2 extrapolates to 20 - 20 = 0.
void ScalarBlend::compute() {
  port<Scalar>(3).set(blend(port<Scalar>(0).value(), port<Scalar>(1).value(), port<Scalar>(2).value()));
}

ScalarLinearFunction::ScalarLinearFunction() : Cloneable("scalar_linear_function", kLinearPorts) {}

void ScalarLinearFunction::compute() {
  // The table puts the intercept before x, hence index 2 in the product and index 1 in the
  // addition. Slope 2, intercept 3 and x = 5 give 13.
  port<Scalar>(3).set(port<Scalar>(0).value() * port<Scalar>(2).value() + port<Scalar>(1).value());
}

ScalarInterpolation::ScalarInterpolation() : Cloneable("scalar_interpolation", kInterpolationPorts) {}

void ScalarInterpolation::compute() {
  const std::vector<double>& keyX = port<ScalarArray>(0).values();
  const std::vector<double>& keyY = port<ScalarArray>(1).values();
  const double x = port<Scalar>(2).value();
  // Has to come before lookup, which takes the front and back of the key lists without checking
  // that they hold anything.
  if (keyX.empty() || keyY.empty()) {
    port<Scalar>(3).set(x);
  } else if (const auto y = lookup(keyX, keyY, x)) {
    // Keys 0, 2, 4 with values 0, 10, 30 put x = 3 halfway along the second segment: 10 + 20 * 0.5
    // = 20. When lookup finds no segment, the output port is not written.
    port<Scalar>(3).set(*y);
  }
}

ScalarPower::ScalarPower() : Cloneable("scalar_power", kPowerPorts) {}

// Follows std::pow: a negative base with a fractional power gives NaN, and a power of 0 gives 1.
void ScalarPower::compute() { port<Scalar>(2).set(std::pow(port<Scalar>(0).value(), port<Scalar>(1).value())); }

ScalarCondition::ScalarCondition() : Cloneable("scalar_condition", kConditionPorts) {}

void ScalarCondition::compute() {
  const bool chosen = holds(comparison(), port<Scalar>(0).value(), port<Scalar>(1).value());
  // Indices 2 and 3 are the true and false outputs. A NaN term makes each comparison but not_equal
  // false and so selects output_if_false.
  port<Scalar>(4).set(port<Scalar>(chosen ? 2 : 3).value());
}

ScalarRamp::ScalarRamp() : Cloneable("scalar_ramp", kRampPorts) {}

// The position t along the x range is turned into a shape, and the shape scales the y range. With
// x = 2.5 between 0 and 10 and y from 100 to 200, t is 0.25 and the result without keys is 125.
void ScalarRamp::compute() {
  const double startX = port<Scalar>(0).value();
  const double endX = port<Scalar>(1).value();
  const double startY = port<Scalar>(2).value();
  const double endY = port<Scalar>(3).value();
  const std::vector<double>& keyX = port<ScalarArray>(4).values();
  const std::vector<double>& keyY = port<ScalarArray>(5).values();
  // The guard makes an empty x range give t = 0 instead of a division by zero, so without keys the
  // output is start_y.
  const double t = rampPosition(port<Scalar>(6).value(), startX, endX, true);
  double shape = t;
  // The keys are looked up at t, not at x, so key_x is measured from 0 to 1. With key_x 0, 0.2, 1
  // and just two key_y values, t = 0.5 lies past the one usable segment and gets the fallback.
  if (!keyX.empty() && !keyY.empty()) {
    // Keys of unequal length that leave t without a segment: the full shape
    // (none for an empty range).
    shape = lookup(keyX, keyY, t).value_or(endX == startX ? 0.0 : 1.0);
  }
  // The shape is not clamped: a key value of 1.5 takes a ramp from 100 to 200 up to 250.
  port<Scalar>(7).set(startY + (endY - startY) * shape);
}

// Each tag repeats the one its class passes to the base constructor; keep the pairs equal, so that
// a node carries the tag it was created by.
void registerScalarFunctions(ControlNodeFactory& factory) {
  factory.add<ScalarSum>("scalar_sum");
  factory.add<ScalarSubtract>("scalar_subtract");
  factory.add<ScalarMultiply>("scalar_multiply");
  factory.add<ScalarDivide>("scalar_divide");
  factory.add<ScalarMean>("scalar_mean");
  factory.add<ScalarBlend>("scalar_blend");
  factory.add<ScalarLinearFunction>("scalar_linear_function");
  factory.add<ScalarInterpolation>("scalar_interpolation");
  factory.add<ScalarPower>("scalar_power");
  factory.add<ScalarCondition>("scalar_condition");
  factory.add<ScalarRamp>("scalar_ramp");
}

}  // namespace pavilion::rig
