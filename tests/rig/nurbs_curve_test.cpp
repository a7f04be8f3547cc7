/*
 * Checks the curve node from its XML text to its output: the text is built around a parameter u,
 * the node is linked, evaluated, and its output vector read. Parameters or knots that yield no
 * point must leave the output untouched, while a degree out of range keeps the node from loading.
 * The last test covers saving and reloading.
 */
#include "rig/objects/nurbs_curve.h"

#include <gtest/gtest.h>

#include "rig/functions/function_group.h"
#include "support/rig_test_support.h"
#include "support/log_capture.h"

namespace pavilion {
namespace {

// The two control points are (0, 0, 0) and (10, 4, 0), as coordinates left out count as 0. With
// degree 1 and knots 0,0,1,1 the output is therefore (10u, 4u, 0).
std::string curveText(const std::string& attributes, double u) {
  return "<nurbs_curve name=\"c\" " + attributes + "><scalar name=\"u\" value=\"" + std::to_string(u) +
         "\" free=\"true\"/><control_points><control_point x=\"0\" w=\"1\"/>"
         "<control_point x=\"10\" y=\"4\" w=\"1\"/></control_points></nurbs_curve>";
}

// A curve linked on its own, so that its output is driven.
std::unique_ptr<rig::ControlNode> linkedCurve(const std::string& text) {
  std::unique_ptr<rig::ControlNode> curve = test::buildNode(text);
  curve->link();
  return curve;
}

Eigen::Vector3d outputOf(rig::ControlNode& curve) {
  test::evaluate(curve);
  return test::vectorAt(curve, "output").value().matrix();
}

TEST(NurbsCurveTest, EvaluatesAtTheParameter) {
  auto curve = linkedCurve(curveText("degree=\"1\" knots=\"0, 0,1,1\"", 0.25));
  ASSERT_NE(dynamic_cast<rig::NurbsCurve*>(curve.get()), nullptr);
  EXPECT_TRUE(outputOf(*curve).isApprox(Eigen::Vector3d(2.5, 1, 0)));
  test::scalarAt(*curve, "u").set(1.0);
  EXPECT_TRUE(outputOf(*curve).isApprox(Eigen::Vector3d(10, 4, 0)));
}

// The first curve shows that the same setup does produce a point, (5, 2, 0), so an unchanged
// output below comes from the bad input.
TEST(NurbsCurveTest, OutsideTheCurveTheOutputStays) {
  struct Case {
    const char* what;
    std::string attributes;
    double u;
  } cases[] = {
      {"parameter below the knots", "degree=\"1\" knots=\"0,0,1,1\"", -0.5},
      {"parameter above the knots", "degree=\"1\" knots=\"0,0,1,1\"", 1.5},
      {"too few knots", "degree=\"1\" knots=\"0,1\"", 0.5},
      {"no knots", "degree=\"1\"", 0.5},
      {"degree too high for the points", "degree=\"3\" knots=\"0,0,0,0,1,1,1,1\"", 0.5},
  };
  for (const Case& c : cases) {
    auto curve = linkedCurve(curveText("degree=\"1\" knots=\"0,0,1,1\"", 0.5));
    EXPECT_TRUE(outputOf(*curve).isApprox(Eigen::Vector3d(5, 2, 0)));
    auto bad = linkedCurve(curveText(c.attributes, c.u));
    // Marker values set before the evaluation; exact equality proves that nothing was written over
    // them.
    test::vectorAt(*bad, "output").set(Eigen::Array3d(7, 8, 9));
    EXPECT_EQ(outputOf(*bad), Eigen::Vector3d(7, 8, 9)) << c.what;
  }
}

// The degrees include both ends of the 32-bit range and a number beyond it. The refused curve is
// dropped and logged, but its group and the rest of the rig still load and update.
TEST(NurbsCurveTest, ADegreeOutOfRangeLeavesTheCurveOut) {
  for (const char* degree : {"-1", "-2147483648", "2147483647", "99999999999", "5"}) {
    test::CapturedLog log;
    auto rig = test::buildRig("<control_rig><muscle_rig><function_group name=\"functions\">" +
                              curveText(std::string("degree=\"") + degree + "\" knots=\"0,0,1,1\"", 0.5) +
                              "</function_group></muscle_rig></control_rig>");
    const std::string& text = log.finish();
    // The muscle rig has no name here, so the path reaches it by its index 0.
    auto* functions = rig->resolveAs<rig::FunctionGroup>("/0/functions");
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->childCount(), 0u) << degree;
    EXPECT_NE(text.find("nurbs_curve c: degree"), std::string::npos) << degree << ": " << text;
    rig->update();
  }
  // The highest degree the knots or points allow still loads.
  EXPECT_NE(test::buildNode(curveText("degree=\"4\" knots=\"0,0,1,1\"", 0.5)), nullptr);
}

// Knots are written in short form, 0.1 and not 0.100000, and must read back as exactly the same
// doubles; control points use six decimals.
TEST(NurbsCurveTest, SavesWhatItLoaded) {
  auto curve = linkedCurve(curveText("degree=\"1\" knots=\"0,0,0.1,1,1\"", 0.25));
  const std::string saved = test::toText(*curve);
  EXPECT_NE(saved.find("knots=\"0,0,0.1,1,1\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<control_point x=\"10.000000\" y=\"4.000000\" z=\"0.000000\" w=\"1.000000\"/>"),
            std::string::npos)
      << saved;
  auto reloaded = test::buildNode(saved);
  auto* copy = dynamic_cast<rig::NurbsCurve*>(reloaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->degree(), 1);
  EXPECT_EQ(copy->knots(), (std::vector<double>{0, 0, 0.1, 1, 1}));
  EXPECT_EQ(copy->controlPoints().size(), 2u);
  EXPECT_EQ(test::toText(*reloaded), saved);
}

}  // namespace
}  // namespace pavilion
