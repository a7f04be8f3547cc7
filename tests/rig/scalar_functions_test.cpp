// Arithmetic of the scalar function nodes.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "rig/functions/scalar_functions.h"
#include "support/rig_test_support.h"

namespace pavilion {
namespace {

using test::buildNode;
using test::scalarAt;

// One function node to evaluate and the value expected at one of its outputs. The label in what
// also becomes the test's name, so two labels must differ in more than punctuation.
struct Case {
  const char* what;
  std::string xml;
  const char* output;
  double expected;
};

// The scalars get no names, so they are known by position. std::to_string writes six decimals, so
// a value such as 0.0000001 would arrive as 0.
std::string scalars(const char* name, std::initializer_list<double> values) {
  std::string text = std::string("<scalar_array name=\"") + name + "\">";
  for (double v : values) text += "<scalar value=\"" + std::to_string(v) + "\"/>";
  return text + "</scalar_array>";
}

std::string scalar(const char* name, double value) {
  return std::string("<scalar name=\"") + name + "\" value=\"" + std::to_string(value) + "\"/>";
}

// Goes into the document as text and is read as a NaN. If it were read as 0, comparing it with
// itself for equality would give 1, not the expected -1.
const std::string kNaN = "nan";

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ScalarFunctionTest : public testing::TestWithParam<Case> {};

TEST_P(ScalarFunctionTest, ComputesItsOutput) {
  const Case& c = GetParam();
  std::unique_ptr<rig::ControlNode> node = buildNode(c.xml);
  ASSERT_NE(node, nullptr);
  // Linking makes the output ports driven, so it has to come before the evaluation that fills
  // them.
  node->link();
  test::evaluate(*node);
  const double got = scalarAt(*node, c.output).value();
  // NaN differs from every number and from itself, so EXPECT_NEAR cannot accept it and an expected
  // NaN needs its own check.
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_NEAR(got, c.expected, 1e-9);
  }
}

// The keys form a tent: (0, 0), (1, 10), (2, 0). At 0.5 and at 1.5 y is halfway, 5; below the
// first and beyond the last key it stays at that key's value, 0.
std::string interpolation(double x) {
  return "<scalar_interpolation>" + scalars("key_x", {0, 1, 2}) + scalars("key_y", {0, 10, 0}) + scalar("x", x) +
         "</scalar_interpolation>";
}

// x becomes a fraction of the way from start_x to end_x. The keys, if given, map it to another
// fraction, which is then spread from start_y = 2 to end_y = 4. With x = 5 between 0 and 10 the
// fraction is 0.5 and y is 3; keys (0, 0) and (1, 0.5) make it 0.25 and y 2.5. When both ends are
// equal, y is start_y.
std::string ramp(double startX, double endX, double x, const std::string& keys = "") {
  return "<scalar_ramp>" + scalar("start_x", startX) + scalar("end_x", endX) + scalar("start_y", 2) +
         scalar("end_y", 4) + keys + scalar("x", x) + "</scalar_ramp>";
}

// The terms are text, not doubles, so that NaN can be passed in. With a NaN term equal,
// greater_than and less_or_equal are false and not_equal is true. An unknown operation works as
// equal.
std::string condition(const char* operation, const std::string& term1, const std::string& term2) {
  return std::string("<scalar_condition operation=\"") + operation + "\"><scalar name=\"term1\" value=\"" + term1 +
         "\"/><scalar name=\"term2\" value=\"" + term2 + "\"/>" + scalar("output_if_true", 1) +
         scalar("output_if_false", -1) + "</scalar_condition>";
}

// Missing weights count as 1: weights {2} on 1, 2, 3 give 2 + 2 + 3 = 7. A mean divides by the sum
// of its weights, (2 + 12) / 4 = 3.5, but when that sum is 0 it gives the undivided sum, 2 - 4 =
// -2. Dividing by 0 gives 0, not infinity. A blend's weight belongs to input1: 0.25 * 10 + 0.75 *
// 20 = 17.5. At two interpolation keys with equal x the first counts, here y = 4.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ScalarFunctionTest,
    testing::Values(
        Case{"sum with short weights", "<scalar_sum>" + scalars("addends", {1, 2, 3}) + scalars("weights", {2}) + "</scalar_sum>", "sum", 7},
        Case{"sum without addends", "<scalar_sum/>", "sum", 0},
        Case{"subtract single", "<scalar_subtract>" + scalar("minuend", 10) + scalar("subtrahend", 3) + "</scalar_subtract>", "difference", 7},
        Case{"subtract list ignores single", "<scalar_subtract>" + scalar("minuend", 10) + scalar("subtrahend", 3) + scalars("subtrahends", {1, 2}) + "</scalar_subtract>", "difference", 7},
        Case{"multiply", "<scalar_multiply>" + scalars("multiplicands", {2, 3, 4}) + "</scalar_multiply>", "product", 24},
        Case{"multiply empty", "<scalar_multiply/>", "product", 1},
        Case{"multiply defaults to one", "<scalar_multiply><scalar_array name=\"multiplicands\"><scalar/><scalar value=\"5\"/></scalar_array></scalar_multiply>", "product", 5},
        Case{"divide", "<scalar_divide>" + scalar("numerator", 3) + scalar("denominator", 4) + "</scalar_divide>", "quotient", 0.75},
        Case{"divide by zero", "<scalar_divide>" + scalar("numerator", 3) + "</scalar_divide>", "quotient", 0},
        Case{"mean unweighted", "<scalar_mean>" + scalars("inputs", {2, 4}) + "</scalar_mean>", "mean", 3},
        Case{"mean weighted", "<scalar_mean>" + scalars("inputs", {2, 4}) + scalars("weights", {1, 3}) + "</scalar_mean>", "mean", 3.5},
        Case{"mean with zero weights", "<scalar_mean>" + scalars("inputs", {2, 4}) + scalars("weights", {0, 0}) + "</scalar_mean>", "mean", 0},
        Case{"mean with cancelling weights", "<scalar_mean>" + scalars("inputs", {2, 4}) + scalars("weights", {1, -1}) + "</scalar_mean>", "mean", -2},
        Case{"mean without inputs", "<scalar_mean/>", "mean", 0},
        Case{"blend", "<scalar_blend>" + scalar("input1", 10) + scalar("input2", 20) + scalar("weight", 0.25) + "</scalar_blend>", "blend", 17.5},
        Case{"blend default weight", "<scalar_blend>" + scalar("input1", 10) + scalar("input2", 20) + "</scalar_blend>", "blend", 10},
        Case{"linear", "<scalar_linear_function>" + scalar("slope", 2) + scalar("intercept", 1) + scalar("x", 3) + "</scalar_linear_function>", "y", 7},
        Case{"linear default slope", "<scalar_linear_function>" + scalar("x", 3) + "</scalar_linear_function>", "y", 3},
        Case{"interpolation inside rising", interpolation(0.5), "y", 5},
        Case{"interpolation inside falling", interpolation(1.5), "y", 5},
        Case{"interpolation below", interpolation(-1), "y", 0},
        Case{"interpolation above", interpolation(3), "y", 0},
        Case{"interpolation on a key", interpolation(1), "y", 10},
        Case{"interpolation without keys", "<scalar_interpolation>" + scalar("x", 0.3) + "</scalar_interpolation>", "y", 0.3},
        Case{"interpolation single key", "<scalar_interpolation>" + scalars("key_x", {0, 1}) + scalars("key_y", {7}) + scalar("x", 0.3) + "</scalar_interpolation>", "y", 7},
        Case{"interpolation equal keys", "<scalar_interpolation>" + scalars("key_x", {0, 1, 1, 2}) + scalars("key_y", {0, 4, 8, 9}) + scalar("x", 1) + "</scalar_interpolation>", "y", 4},
        Case{"interpolation short key_y leaves output", "<scalar_interpolation>" + scalars("key_x", {0, 1, 2}) + scalars("key_y", {0, 10}) + scalar("x", 1.5) + "</scalar_interpolation>", "y", 0},
        Case{"power", "<scalar_power>" + scalar("base", 2) + scalar("power", 10) + "</scalar_power>", "product", 1024},
        Case{"power of negative base", "<scalar_power>" + scalar("base", -8) + scalar("power", 0.5) + "</scalar_power>", "product", std::numeric_limits<double>::quiet_NaN()},
        Case{"equal", condition("equal", "1", "1"), "output", 1},
        Case{"equal with NaN", condition("equal", kNaN, kNaN), "output", -1},
        Case{"not equal with NaN", condition("not_equal", kNaN, "1"), "output", 1},
        Case{"not equal", condition("not_equal", "1", "1"), "output", -1},
        Case{"greater than", condition("greater_than", "2", "1"), "output", 1},
        Case{"greater than with NaN", condition("greater_than", kNaN, "1"), "output", -1},
        Case{"greater or equal", condition("greater_or_equal", "1", "1"), "output", 1},
        Case{"less than", condition("less_than", "1", "1"), "output", -1},
        Case{"less or equal", condition("less_or_equal", "1", "2"), "output", 1},
        Case{"less or equal with NaN", condition("less_or_equal", "1", kNaN), "output", -1},
        Case{"unknown operation is equal", condition("bigger", "1", "1"), "output", 1},
        Case{"unknown operation is equal, false", condition("", "1", "2"), "output", -1},
        Case{"ramp inside", ramp(0, 10, 5), "y", 3},
        Case{"ramp beyond end without keys", ramp(0, 10, 50), "y", 4},
        Case{"ramp before start", ramp(0, 10, -5), "y", 2},
        Case{"ramp with equal ends", ramp(5, 5, 7), "y", 2},
        Case{"ramp with keys", ramp(0, 10, 5, scalars("key_x", {0, 1}) + scalars("key_y", {0, 0.5})), "y", 2.5},
        Case{"ramp with a single key", ramp(0, 10, 5, scalars("key_x", {0.2}) + scalars("key_y", {0.5})), "y", 3},
        Case{"ramp keys past their end", ramp(0, 10, 9, scalars("key_x", {0, 0.5}) + scalars("key_y", {0, 0.25})), "y", 2.5},
        Case{"ramp with keys of unequal length", ramp(0, 10, 5, scalars("key_x", {0, 0.2, 0.4, 1}) + scalars("key_y", {0, 0.1})), "y", 4}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // GoogleTest allows only letters, digits and underscores in these names. The cast is
        // needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ScalarFunctionOutput, SetOutputKeepsItsValue) {
  auto node = buildNode(R"(<scalar_sum><scalar_array name="addends"><scalar value="3"/></scalar_array>
                           <scalar name="sum" value="0.5"/></scalar_sum>)");
  node->link();
  rig::Scalar& sum = scalarAt(*node, "sum");
  // A port loaded from the file is parent-driven; linking makes it driven.
  EXPECT_EQ(sum.mode(), rig::ScalarMode::Driven);
  // Comes after link(), which has just made the port driven. In Set mode the function leaves the
  // port alone: the addends give 3, yet it stays 0.5.
  sum.setMode(rig::ScalarMode::Set);
  test::evaluate(*node);
  EXPECT_DOUBLE_EQ(sum.value(), 0.5);
}

TEST(ScalarFunctionOutput, OutputLimitsApply) {
  auto node = buildNode(R"(<scalar_linear_function><scalar name="x" value="3"/>
                           <scalar name="y" max="0.5" min="-0.25"/></scalar_linear_function>)");
  node->link();
  test::evaluate(*node);
  // y equals x with the default slope 1 and intercept 0, so 3 is cut to the maximum 0.5, and -3
  // below to the minimum -0.25.
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 0.5);
  scalarAt(*node, "x").setMode(rig::ScalarMode::Free);
  scalarAt(*node, "x").set(-3);
  test::evaluate(*node);
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), -0.25);
}

TEST(ScalarFunctionOutput, EvaluatesOncePerGeneration) {
  auto node = buildNode(R"(<scalar_linear_function><scalar name="x" value="3" free="true"/></scalar_linear_function>)");
  node->link();
  test::evaluate(*node);
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 3);
  scalarAt(*node, "x").set(4);
  // The generation has not advanced since the last evaluation, so update() does nothing and y
  // keeps 3 although x is 4 by now. test::evaluate then starts a new generation and picks the
  // change up.
  EXPECT_FALSE(node->update());
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 3);
  test::evaluate(*node);
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 4);
}

TEST(ScalarFunctionOutput, OutputDrivesItsFunctionWhenEvaluatedAlone) {
  auto node = buildNode(R"(<scalar_linear_function><scalar name="slope" value="2"/><scalar name="x" value="3"/>
                           </scalar_linear_function>)");
  node->link();
  // A node evaluates once per generation, so a new one has to begin first. Updating just y runs
  // the function it belongs to: 2 * 3 + 0 = 6.
  node->advanceGeneration();
  EXPECT_TRUE(scalarAt(*node, "y").update());
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 6);
}

TEST(ScalarFunctionPorts, MissingAndMistypedPortsAreReplaced) {
  // "minuend" is a vector (wrong class), "subtrahend" is missing.
  auto node = buildNode(R"(<scalar_subtract><vector name="minuend"/><bogus name="x"/></scalar_subtract>)");
  ASSERT_NE(node, nullptr);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < node->childCount(); ++i) {
    names.push_back(node->child(i)->name());
    EXPECT_TRUE(node->childNode(i)->required());
  }
  // The ports come in this order, although the document held only a mistyped minuend and an
  // unknown element. The vector is replaced by a scalar of the same name, and bogus is gone.
  EXPECT_EQ(names, (std::vector<std::string>{"minuend", "subtrahend", "subtrahends", "difference"}));
  EXPECT_NE(node->resolveAs<rig::Scalar>("minuend"), nullptr);
  EXPECT_TRUE(node->resolveAs<rig::Scalar>("difference")->parentDriven());
}

TEST(ScalarFunctionPorts, DefaultOnePortsAndArrays) {
  auto mean = buildNode("<scalar_mean><scalar_array name=\"weights\"><scalar/></scalar_array></scalar_mean>");
  // Elements of the weights array start at 1, not 0, so an empty scalar there counts as a full
  // weight. The path uses the position 0 as its name.
  EXPECT_DOUBLE_EQ(scalarAt(*mean, "weights/0").value(), 1.0);
  auto blend = buildNode("<scalar_blend/>");
  const rig::Scalar& weight = scalarAt(*blend, "weight");
  EXPECT_DOUBLE_EQ(weight.value(), 1.0);
  EXPECT_DOUBLE_EQ(weight.rest(), 1.0);
  EXPECT_DOUBLE_EQ(weight.neutralValue(), 1.0);
  EXPECT_DOUBLE_EQ(scalarAt(*blend, "input1").value(), 0.0);
}

TEST(ScalarFunctionPorts, ConditionSavesItsOperation) {
  auto node = buildNode(R"(<scalar_condition operation="bogus"/>)");
  // An unknown operation is saved as equal, so the text bogus does not survive loading and saving.
  EXPECT_NE(test::toText(*node).find("operation=\"equal\""), std::string::npos);
  node = buildNode(R"(<scalar_condition operation="less_or_equal"/>)");
  EXPECT_NE(test::toText(*node).find("operation=\"less_or_equal\""), std::string::npos);
}

}  // namespace
}  // namespace pavilion
