/*
 * Evaluates a curve at one parameter by finding its place among the knots, copying the few control
 * points that matter and mixing neighbours level by level until one is left. locate() gives the
 * place and the knot multiplicity, which decide the range check, the shortcut for a full knot and
 * the number of levels. project() then divides by the weight. The knots must be in ascending
 * order, since the search stops at the first one above the parameter.
 */
#include "rig/objects/nurbs_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pavilion::rig {
namespace {

constexpr double kKnotTolerance = 1e-5;

// Indices and counts in 64 bits: degree + 1 cannot overflow.
using Index = std::int64_t;

struct KnotSpan {
  Index next = 0;          // index of the first knot greater than u
  Index multiplicity = 0;  // knots equal to u within the tolerance
};

// For knots 0 0 0 0 1 1 1 1, u = 0.5 gives next 4 and multiplicity 0; u = 1 finds no greater knot,
// so next stays 8 with multiplicity 4.
KnotSpan locate(const std::vector<double>& knots, double u) {
  KnotSpan span;
  span.next = static_cast<Index>(knots.size());
  for (std::size_t i = 0; i < knots.size(); ++i) {
    // Tested before the comparison, so a knot a hair above u counts as equal and does not end the
    // search.
    if (std::abs(knots[i] - u) < kKnotTolerance) {
      ++span.multiplicity;
    } else if (knots[i] > u) {
      span.next = static_cast<Index>(i);
      break;
    }
  }
  return span;
}

std::optional<Eigen::Vector3d> project(const Eigen::Vector4d& point) {
  const Eigen::Vector3d result = point.head<3>() / point.w();
  if (!result.allFinite()) return std::nullopt;
  return result;
}

}  // namespace

std::size_t nurbsWorkSize(std::size_t controlPoints, int degree) {
  if (degree < 0) return 0;
  return std::min(controlPoints, static_cast<std::size_t>(degree) + 1);
}

std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int degree, double u) {
  std::vector<Eigen::Vector4d> work(nurbsWorkSize(controlPoints.size(), degree));
  return evaluateNurbs(controlPoints, knots, degree, u, work);
}

std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int curveDegree, double u,
                                             std::span<Eigen::Vector4d> work) {
  if (curveDegree < 0 || knots.empty()) return std::nullopt;
  const Index degree = curveDegree;
  const Index knotCount = static_cast<Index>(knots.size());
  const Index pointCount = static_cast<Index>(controlPoints.size());
  const auto [k, s] = locate(knots, u);
  // With those eight knots and degree 3, u = 0.5 passes: k = 4 is above 3 and not above 8 - 4. For
  // u = -0.5, k is 0 and too low; for u = 1.5, k is 8 with s = 0, past the end.
  if (s > degree + 1 || k <= degree || (k == knotCount && s == 0) || k > knotCount - (degree - s + 1)) {
    return std::nullopt;
  }

  if (s == degree + 1) {
    // u sits on a knot of full multiplicity: the curve passes a control point.
    const Index index = (k - 1 == degree) ? 0 : (k == knotCount ? k - 1 - s : k - s);
    if (index < 0 || index >= pointCount) return std::nullopt;
    return project(controlPoints[index]);
  }

  // A knot counted as equal must also be equal in the arithmetic below, so u moves onto it.
  if (std::abs(u - knots[k - 1]) < kKnotTolerance) u = knots[k - 1];
  const Index first = k - 1 - degree;
  // For k = 4, degree 3 and s = 0 the points are 0 to 3. Each knot equal to u saves one point and
  // one level.
  const Index last = k - 1 - s;
  if (first < 0 || last >= pointCount || last - first + 1 > static_cast<Index>(work.size())) return std::nullopt;
  const std::span<Eigen::Vector4d> points = work.first(static_cast<std::size_t>(last - first + 1));
  std::copy(controlPoints.begin() + first, controlPoints.begin() + last + 1, points.begin());
  for (Index r = 1; r <= degree - s; ++r) {
    // Working backwards keeps the previous level's lower point available.
    for (Index i = last; i >= first + r; --i) {
      const double denominator = knots[i + degree + 1 - r] - knots[i];
      // A knot interval of zero length would divide by zero; alpha 0 takes the lower neighbour
      // instead.
      const double alpha = denominator != 0.0 ? (u - knots[i]) / denominator : 0.0;
      Eigen::Vector4d& point = points[i - first];
      point = (1.0 - alpha) * points[i - first - 1] + alpha * point;
    }
  }
  // Level r rewrites the entries from r upwards, so the last one has been through every level.
  return project(points.back());
}

}  // namespace pavilion::rig
