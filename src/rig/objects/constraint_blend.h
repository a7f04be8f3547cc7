#pragma once
// The weighted blend of the source transforms that every object constraint
// starts from.

#include <optional>
#include <vector>

#include "rig/objects/transform_math.h"

namespace pavilion::rig {

// Blends the sources (source j weighs weights[j], or 1 past the list's end): positions and scales by their weighted mean,
// rotations by normalised linear blending in source order (q = q0, then
// q = normalise(qj + (q - qj) * W(j-1) / W(j)) with W the running weight sum,
// no sign flipping). Nothing when there are no sources, when no entry of
// `weights` is above 0 (so an empty weight list blends nothing either), or
// when the weights sum to 0.
std::optional<TransformParts> blendTransforms(const std::vector<TransformParts>& sources,
                                              const std::vector<double>& weights);

}  // namespace pavilion::rig
