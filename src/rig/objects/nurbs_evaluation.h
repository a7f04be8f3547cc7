#pragma once
// Evaluation of a (rational) B-spline curve by de Boor's algorithm in
// homogeneous coordinates.

#include <optional>
#include <vector>

#include <Eigen/Core>

namespace pavilion {

// Control points are (x, y, z, w) already multiplied by their weight w.
// Gives the point (X/W, Y/W, Z/W) at parameter u, or nothing when u lies
// outside the curve's knot range, the knots or points are too few for the
// degree, or the result is not finite (a zero weight sum). Knots within
// 1e-5 of u count as equal to u.
std::optional<Eigen::Vector3d> evaluateNurbs(const std::vector<Eigen::Vector4d>& controlPoints,
                                             const std::vector<double>& knots, int degree, double u);

}  // namespace pavilion
