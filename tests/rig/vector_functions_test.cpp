// Arithmetic of the vector function nodes.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "rig/functions/vector_functions.h"
#include "support/rig_test_support.h"

namespace pavilion {
namespace {

using Eigen::Array3d;
using test::buildNode;

constexpr double kInf = std::numeric_limits<double>::infinity();

// std::to_string keeps six decimals, so 0.5 becomes 0.500000 and a value such as 1e-7 would turn
// into zero. Infinity is spelled out because its printf text may differ between libraries.
std::string number(double v) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return std::to_string(v);
}

// A null name leaves the attribute out, as for the elements of a vector_array.
std::string vec(const char* name, Array3d v) {
  std::string text = "<vector";
  if (name != nullptr) text += std::string(" name=\"") + name + "\"";
  return text + "><scalar name=\"x\" value=\"" + number(v[0]) + "\"/><scalar name=\"y\" value=\"" + number(v[1]) +
         "\"/><scalar name=\"z\" value=\"" + number(v[2]) + "\"/></vector>";
}

std::string vectors(const char* name, std::initializer_list<Array3d> list) {
  std::string text = std::string("<vector_array name=\"") + name + "\">";
  for (const Array3d& v : list) text += vec(nullptr, v);
  return text + "</vector_array>";
}

std::string scalars(const char* name, std::initializer_list<double> values) {
  std::string text = std::string("<scalar_array name=\"") + name + "\">";
  for (double v : values) text += "<scalar value=\"" + number(v) + "\"/>";
  return text + "</scalar_array>";
}

std::string scalar(const char* name, double value) {
  return std::string("<scalar name=\"") + name + "\" value=\"" + number(value) + "\"/>";
}

// One table row: the node's XML, the path of the output vector below that node, and the value
// expected after one evaluation. The what text also becomes the test's name, so it must stay
// unique even after its punctuation is replaced.
struct Case {
  const char* what;
  std::string xml;
  const char* output;
  Array3d expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace; without
// it a failure prints the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class VectorFunctionTest : public testing::TestWithParam<Case> {};

TEST_P(VectorFunctionTest, ComputesItsOutput) {
  const Case& c = GetParam();
  std::unique_ptr<rig::ControlNode> node = buildNode(c.xml);
  ASSERT_NE(node, nullptr);
  node->link();
  test::evaluate(*node);
  const Array3d got = test::vectorAt(*node, c.output).value();
  for (int k = 0; k < 3; ++k) {
    // NaN is unequal to itself and the difference of two infinities is NaN, so neither can be
    // judged by a tolerance.
    if (std::isnan(c.expected[k])) {
      EXPECT_TRUE(std::isnan(got[k])) << "component " << k << ": " << got[k];
    } else if (std::isinf(c.expected[k])) {
      EXPECT_EQ(got[k], c.expected[k]) << "component " << k;
    } else {
      EXPECT_NEAR(got[k], c.expected[k], 1e-9) << "component " << k;
    }
  }
}

const Array3d kA(1, 2, 3);
const Array3d kB(4, 5, 6);

// The y range is fixed at 2 to 4. x becomes a fraction of the way from startX to endX, the keys
// turn it into a weight for each component, and y is 2 + 2 * weight. Without keys the weight is 0,
// so y stays at 2.
std::string ramp(double startX, double endX, double x, const std::string& keys) {
  return "<vector_ramp>" + scalar("start_x", startX) + scalar("end_x", endX) + scalar("start_y", 2) +
         scalar("end_y", 4) + keys + scalar("x", x) + "</vector_ramp>";
}

// Halfway along, these keys give weights 0.5, 0.25 and -0.5, so y is 3, 2.5 and 1. With equal ends
// there is no range to divide by: x at the ends counts as fraction 0 and x beyond them as 1,
// giving 2, 2, 2 and 4, 3, 0.
const std::string kRampKeys = scalars("key_x", {0, 1}) + vectors("key_y", {Array3d(0, 0, 0), Array3d(1, 0.5, -1)});

// Some rows fix less obvious rules. Missing sum weights count as 1: 2 * 1 + 4 = 6. A subtrahends
// list replaces the single subtrahend: 4 - 1 - 1 = 2. Dividing 0 by 0 gives 0, while 1 / 0 stays
// infinite. Weights 1 and 3 give the mean (1 + 12) / 4 = 3.25, and weights that are all zero give
// 0. Map holds x inside its range, so 20 in 0 to 10 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, VectorFunctionTest,
    testing::Values(
        Case{"sum with short weights", "<vector_sum>" + vectors("addends", {kA, kB}) + scalars("weights", {2}) + "</vector_sum>", "sum", Array3d(6, 9, 12)},
        Case{"subtract single", "<vector_subtract>" + vec("minuend", kB) + vec("subtrahend", kA) + "</vector_subtract>", "difference", Array3d(3, 3, 3)},
        Case{"subtract list", "<vector_subtract>" + vec("minuend", kB) + vec("subtrahend", kA) + vectors("subtrahends", {kA, kA}) + "</vector_subtract>", "difference", Array3d(2, 1, 0)},
        Case{"multiply", "<vector_multiply>" + vectors("multiplicands", {kA, kB}) + "</vector_multiply>", "product", Array3d(4, 10, 18)},
        Case{"multiply empty", "<vector_multiply/>", "product", Array3d(1, 1, 1)},
        Case{"divide", "<vector_divide>" + vec("numerator", Array3d(0, 1, -1)) + vec("denominator", Array3d(0, 0, 2)) + "</vector_divide>", "quotient", Array3d(0, kInf, -0.5)},
        Case{"mean", "<vector_mean>" + vectors("inputs", {kA, kB}) + scalars("weights", {1, 3}) + "</vector_mean>", "mean", Array3d(3.25, 4.25, 5.25)},
        Case{"mean with zero weights", "<vector_mean>" + vectors("inputs", {kA, kB}) + scalars("weights", {0, 0}) + "</vector_mean>", "mean", Array3d(0, 0, 0)},
        Case{"mean default weights", "<vector_mean>" + vectors("inputs", {kA, kB}) + "</vector_mean>", "mean", Array3d(2.5, 3.5, 4.5)},
        Case{"blend", "<vector_blend>" + vec("input1", kA) + vec("input2", kB) + scalar("weight", 0.5) + "</vector_blend>", "blend", Array3d(2.5, 3.5, 4.5)},
        Case{"blend default weight", "<vector_blend>" + vec("input1", kA) + vec("input2", kB) + "</vector_blend>", "blend", kA},
        Case{"linear", "<vector_linear_function>" + scalar("slope", 2) + scalar("intercept", 1) + vec("x", kA) + "</vector_linear_function>", "y", Array3d(3, 5, 7)},
        Case{"interpolation", "<vector_interpolation>" + scalars("key_x", {0, 1}) + vectors("key_y", {kA, kB}) + scalar("x", 0.5) + "</vector_interpolation>", "y", Array3d(2.5, 3.5, 4.5)},
        Case{"interpolation beyond", "<vector_interpolation>" + scalars("key_x", {0, 1}) + vectors("key_y", {kA, kB}) + scalar("x", 7) + "</vector_interpolation>", "y", kB},
        Case{"interpolation without keys", "<vector_interpolation>" + scalar("x", 0.5) + "</vector_interpolation>", "y", Array3d(0, 0, 0)},
        Case{"power", "<vector_power>" + vec("base", Array3d(2, 3, 4)) + vec("power", Array3d(3, 2, 0.5)) + "</vector_power>", "product", Array3d(8, 9, 2)},
        Case{"condition true", "<vector_condition operation=\"greater_than\">" + scalar("term1", 2) + scalar("term2", 1) + vec("output_if_true", kA) + vec("output_if_false", kB) + "</vector_condition>", "output", kA},
        Case{"condition false", "<vector_condition operation=\"less_than\">" + scalar("term1", 2) + scalar("term2", 1) + vec("output_if_true", kA) + vec("output_if_false", kB) + "</vector_condition>", "output", kB},
        Case{"clamp", "<vector_clamp>" + vec("input", Array3d(-1, 0.5, 9)) + vec("min", Array3d(0, 0, 0)) + vec("max", Array3d(1, 1, 1)) + "</vector_clamp>", "output", Array3d(0, 0.5, 1)},
        Case{"ramp", ramp(0, 10, 5, kRampKeys), "y", Array3d(3, 2.5, 1)},
        Case{"ramp without keys", ramp(0, 10, 5, ""), "y", Array3d(2, 2, 2)},
        Case{"ramp with equal ends", ramp(5, 5, 5, kRampKeys), "y", Array3d(2, 2, 2)},
        Case{"ramp with equal ends, x beyond", ramp(5, 5, 6, kRampKeys), "y", Array3d(4, 3, 0)},
        Case{"map", "<vector_map>" + vec("min_x", Array3d(0, 0, 0)) + vec("max_x", Array3d(10, 10, 0)) + vec("x", Array3d(5, 20, 3)) + vec("min_y", Array3d(1, 1, 7)) + vec("max_y", Array3d(3, 3, 7)) + "</vector_map>", "y", Array3d(2, 3, 7)}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // GoogleTest wants only letters, digits and underscores in a test name. The cast is needed
        // because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(VectorFunctionOutput, SetComponentKeepsItsValue) {
  auto node = buildNode("<vector_sum>" + vectors("addends", {kA}) + "</vector_sum>");
  node->link();
  // Done after linking and before evaluation. In Set mode the component is not overwritten, so y
  // stays at 0 where the addend would have given 2.
  test::scalarAt(*node, "sum/y").setMode(rig::ScalarMode::Set);
  test::evaluate(*node);
  const Array3d sum = test::vectorAt(*node, "sum").value();
  EXPECT_EQ(sum[0], 1);
  EXPECT_EQ(sum[1], 0);
  EXPECT_EQ(sum[2], 3);
}

// Nothing is evaluated here: the modes and the default weight of 1, which makes the blend equal
// input1, are in place after link().
TEST(VectorFunctionOutput, OutputComponentsAreParentDriven) {
  auto node = buildNode("<vector_blend/>");
  node->link();
  rig::Vector& blend = test::vectorAt(*node, "blend");
  EXPECT_TRUE(blend.isParentDriven());
  EXPECT_EQ(blend.x()->mode(), rig::ScalarMode::Driven);
  EXPECT_DOUBLE_EQ(test::scalarAt(*node, "weight").value(), 1.0);
}

}  // namespace
}  // namespace pavilion
