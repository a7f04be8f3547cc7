/*
 * Checks the curve evaluation function by itself, without a rig. Its results are compared with a
 * slow but direct Cox-de Boor sum written here, over random rational curves of degree 0 to 4.
 * Curve ends, interior knots and unusable input have cases of their own, and the last of these
 * must give an empty result.
 */
#include "rig/objects/nurbs_evaluation.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace pavilion {
namespace {

// Cox-de Boor recursion on half-open knot intervals.
double basis(const std::vector<double>& t, int i, int p, double u) {
  // The half-open interval keeps neighbouring spans from both counting a shared knot. It also
  // makes the basis 0 at the last knot, so the reference cannot be used there and curve ends are
  // compared with the control points instead.
  if (p == 0) return (t[i] <= u && u < t[i + 1]) ? 1.0 : 0.0;
  double left = 0.0, right = 0.0;
  // Repeated knots make this span zero; its term then counts as 0, which avoids dividing by zero.
  if (t[i + p] != t[i]) left = (u - t[i]) / (t[i + p] - t[i]) * basis(t, i, p - 1, u);
  if (t[i + p + 1] != t[i + 1]) right = (t[i + p + 1] - u) / (t[i + p + 1] - t[i + 1]) * basis(t, i + 1, p - 1, u);
  return left + right;
}

Eigen::Vector3d referencePoint(const std::vector<Eigen::Vector4d>& points, const std::vector<double>& knots, int p,
                               double u) {
  // Points are homogeneous, with x, y and z already multiplied by the weight, so the weighted sum
  // is divided by its own w at the end.
  Eigen::Vector4d sum = Eigen::Vector4d::Zero();
  for (std::size_t i = 0; i < points.size(); ++i) sum += basis(knots, static_cast<int>(i), p, u) * points[i];
  return sum.head<3>() / sum.w();
}

std::vector<Eigen::Vector4d> line() { return {{0, 0, 0, 1}, {10, 0, 0, 1}}; }

TEST(NurbsEvaluationTest, DegreeOneLine) {
  const auto point = rig::evaluateNurbs(line(), {0, 0, 1, 1}, 1, 0.25);
  ASSERT_TRUE(point);
  EXPECT_TRUE(point->isApprox(Eigen::Vector3d(2.5, 0, 0)));
  EXPECT_TRUE(rig::evaluateNurbs(line(), {0, 0, 1, 1}, 1, 0.0)->isApprox(Eigen::Vector3d(0, 0, 0)));
  EXPECT_TRUE(rig::evaluateNurbs(line(), {0, 0, 1, 1}, 1, 1.0)->isApprox(Eigen::Vector3d(10, 0, 0)));
}

// The fixed seed makes runs repeatable, and weights of at least 0.2 keep the divisor positive.
TEST(NurbsEvaluationTest, RationalCurvesMatchCoxDeBoor) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0), weight(0.2, 3.0);
  for (int degree = 0; degree <= 4; ++degree) {
    const int count = degree + 4;
    std::vector<double> knots;
    for (int i = 0; i <= degree; ++i) knots.push_back(0.0);
    // Three uneven interior knots, 0.5, 1.2 and 1.5, between degree + 1 copies of each end. That
    // makes 2 * degree + 5 knots, the count + degree + 1 that the points require.
    for (int i = 1; i < count - degree; ++i) knots.push_back(i * 0.5 + (i == 2 ? 0.2 : 0.0));
    const double end = knots.back() + 1.0;
    for (int i = 0; i <= degree; ++i) knots.push_back(end);
    std::vector<Eigen::Vector4d> points;
    for (int i = 0; i < count; ++i) {
      const double w = weight(random);
      points.emplace_back(coordinate(random) * w, coordinate(random) * w, coordinate(random) * w, w);
    }
    for (int step = 0; step < 100; ++step) {
      // With end at 2.5 the samples run from 0.003 to 2.478. The offset keeps them inside the
      // curve and off the knots, which the next test covers.
      const double u = end * step / 100.0 + 0.003;
      const auto point = rig::evaluateNurbs(points, knots, degree, u);
      ASSERT_TRUE(point) << "degree " << degree << " u " << u;
      ASSERT_TRUE(point->isApprox(referencePoint(points, knots, degree, u), 1e-9)) << "degree " << degree << " u " << u;
    }
    // The clamped ends pass through the end control points.
    if (degree > 0) {
      EXPECT_TRUE(rig::evaluateNurbs(points, knots, degree, 0.0)->isApprox(points.front().head<3>() / points.front().w()));
      EXPECT_TRUE(rig::evaluateNurbs(points, knots, degree, end)->isApprox(points.back().head<3>() / points.back().w()));
    }
  }
}

TEST(NurbsEvaluationTest, ParameterOnAnInteriorKnot) {
  const std::vector<Eigen::Vector4d> points = {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 0, 1}, {4, 0, 0, 1}};
  const std::vector<double> knots = {0, 0, 0, 0.5, 1, 1, 1};
  // Parameters 4e-6 away must give the point of the knot itself. The curve moves at speed 4 there,
  // so without snapping x would be off by about 1.6e-5, far beyond the tolerance.
  for (double u : {0.5, 0.5 + 4e-6, 0.5 - 4e-6}) {
    const auto point = rig::evaluateNurbs(points, knots, 2, u);
    ASSERT_TRUE(point);
    EXPECT_TRUE(point->isApprox(referencePoint(points, knots, 2, 0.5), 1e-9)) << u;
  }
}

// NaN compares false with everything, so a check for below or above the range would not catch it.
// Zero weights pass the size checks and fail only at the final division.
TEST(NurbsEvaluationTest, BadInputGivesNothing) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<Eigen::Vector4d> points;
    std::vector<double> knots;
    int degree;
    double u;
  } cases[] = {
      {"below the knots", line(), {0, 0, 1, 1}, 1, -0.5},
      {"above the knots", line(), {0, 0, 1, 1}, 1, 1.5},
      {"NaN parameter", line(), {0, 0, 1, 1}, 1, nan},
      {"no knots", line(), {}, 1, 0.5},
      {"too few knots", line(), {0, 1}, 1, 0.5},
      {"too few points", {{0, 0, 0, 1}}, {0, 0, 1, 1}, 1, 0.5},
      {"too few points at the end", {{0, 0, 0, 1}}, {0, 0, 1, 1}, 1, 1.0},
      {"no points", {}, {0, 0, 0, 1, 1, 1}, 2, 0.5},
      {"negative degree", line(), {0, 0, 1, 1}, -1, 0.5},
      {"zero weights", {{0, 0, 0, 0}, {10, 0, 0, 0}}, {0, 0, 1, 1}, 1, 0.5},
  };
  for (const Case& c : cases) EXPECT_FALSE(rig::evaluateNurbs(c.points, c.knots, c.degree, c.u)) << c.what;
}

}  // namespace
}  // namespace pavilion
