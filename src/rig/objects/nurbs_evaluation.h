#pragma once
// Evaluation of a (rational) B-spline curve by de Boor's algorithm in
// homogeneous coordinates.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <Eigen/Core>

namespace pavilion::rig {

// Control points are (x, y, z, w) already multiplied by their weight w.
// Gives the point (X/W, Y/W, Z/W) at parameter u, or nothing when u lies
// outside the curve's knot range, the knots or points are too few for the
// degree, or the result is not finite (a zero weight sum). Knots within
// 1e-5 of u count as equal to u.
std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int degree, double u);
// The same without allocating: `work` holds the points de Boor's recurrence
// combines and needs nurbsWorkSize(...) of them.
std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int degree, double u,
                                             std::span<Eigen::Vector4d> work);
// At most degree + 1 points, and never more than there are control points.
std::size_t nurbsWorkSize(std::size_t controlPoints, int degree);

}  // namespace pavilion::rig
