#pragma once
// The logistic function in a form that never overflows: the exponential is
// only taken of non-positive arguments. Evaluated in double precision and
// rounded to single.

#include <cmath>

namespace pavilion::filters::nnet {

inline float stableSigmoid(float z) {
  if (z > 0.0f) return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(z))));
  const double e = std::exp(static_cast<double>(z));
  return static_cast<float>(e / (e + 1.0));
}

}  // namespace pavilion::filters::nnet
