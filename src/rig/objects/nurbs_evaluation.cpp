#include "rig/objects/nurbs_evaluation.h"

#include <cmath>

namespace pavilion {
namespace {

constexpr double kKnotTolerance = 1e-5;

struct KnotSpan {
  int next = 0;          // index of the first knot greater than u
  int multiplicity = 0;  // knots equal to u within the tolerance
};

KnotSpan locate(const std::vector<double>& knots, double u) {
  KnotSpan span;
  span.next = static_cast<int>(knots.size());
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (std::abs(knots[i] - u) < kKnotTolerance) {
      ++span.multiplicity;
    } else if (knots[i] > u) {
      span.next = static_cast<int>(i);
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

std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int degree, double u) {
  if (degree < 0 || knots.empty()) return std::nullopt;
  const int knotCount = static_cast<int>(knots.size());
  const int pointCount = static_cast<int>(controlPoints.size());
  const auto [k, s] = locate(knots, u);
  if (s > degree + 1 || k <= degree || (k == knotCount && s == 0) || k > knotCount - (degree - s + 1)) {
    return std::nullopt;
  }

  if (s == degree + 1) {
    // u sits on a knot of full multiplicity: the curve passes a control point.
    const int index = (k - 1 == degree) ? 0 : (k == knotCount ? k - 1 - s : k - s);
    if (index < 0 || index >= pointCount) return std::nullopt;
    return project(controlPoints[index]);
  }

  if (std::abs(u - knots[k - 1]) < kKnotTolerance) u = knots[k - 1];
  const int first = k - 1 - degree;
  const int last = k - 1 - s;
  if (first < 0 || last >= pointCount) return std::nullopt;
  std::vector<Eigen::Vector4d> points(controlPoints.begin() + first, controlPoints.begin() + last + 1);
  for (int r = 1; r <= degree - s; ++r) {
    // Working backwards keeps the previous level's lower point available.
    for (int i = last; i >= first + r; --i) {
      const double denominator = knots[i + degree + 1 - r] - knots[i];
      const double alpha = denominator != 0.0 ? (u - knots[i]) / denominator : 0.0;
      Eigen::Vector4d& point = points[i - first];
      point = (1.0 - alpha) * points[i - first - 1] + alpha * point;
    }
  }
  return project(points.back());
}

}  // namespace pavilion
