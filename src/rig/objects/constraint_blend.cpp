/*
 * Reduces a list of transforms to one in a single pass, summing weighted positions and scales
 * while folding each rotation into a running mix, and returns nothing when the weights or the
 * result give no usable blend.
 */
#include "rig/objects/constraint_blend.h"

#include <algorithm>

#include "rig/functions/function_math.h"

namespace pavilion::rig {

std::optional<TransformParts> blendTransforms(const std::vector<TransformParts>& sources,
                                              const std::vector<double>& weights) {
  if (sources.empty()) return std::nullopt;
  if (std::none_of(weights.begin(), weights.end(), [](double w) { return w > 0.0; })) return std::nullopt;

  TransformParts blend;
  blend.position.setZero();
  blend.scale.setZero();
  Eigen::Vector4d rotation = sources.front().rotation.coeffs();
  double total = 0.0;
  for (std::size_t j = 0; j < sources.size(); ++j) {
    const double w = function_math::weightAt(weights, j);
    blend.position += w * sources[j].position;
    blend.scale += w * sources[j].scale;
    const double previous = total;
    total += w;
    if (j == 0 || total == 0.0) continue;  // a zero running sum has no share to give
    const Eigen::Vector4d qj = sources[j].rotation.coeffs();
    // previous / total is the share the mix so far keeps. With weights 1, 1, 2 it is 1/2 at the
    // second source and 2/4 at the third.
    const Eigen::Vector4d mixed = qj + (rotation - qj) * (previous / total);
    const double norm = mixed.norm();
    // Opposite quaternions can cancel exactly; the newer source then wins.
    rotation = norm > 0.0 ? Eigen::Vector4d(mixed / norm) : qj;
  }
  // Negative weights can cancel positive ones, as 1 and -1 do, and the divisions below would then
  // be by zero.
  if (total == 0.0) return std::nullopt;
  blend.position /= total;
  blend.scale /= total;
  blend.rotation = Eigen::Quaterniond(rotation);
  if (!blend.position.allFinite() || !blend.scale.allFinite() || !rotation.allFinite()) return std::nullopt;
  return blend;
}

}  // namespace pavilion::rig
