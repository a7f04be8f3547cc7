#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// The weights of a causal least-squares polynomial fit (a causal
// Savitzky-Golay smoother): fitting a polynomial of degree `order` to the
// last `numFrames` values of a series (frame age i = 0 newest, at time
// -0.1 i) and evaluating it at the newest frame is the weighted sum
// sum_i weights[i] * value[i]. The weights are row 0 of the pseudo-inverse
// of the fit's design matrix (singular values up to 1e-10 count as zero);
// they sum to 1 and reproduce every polynomial of degree <= order.
// Throws std::invalid_argument for order < 0 or numFrames < order + 1.
std::vector<double> causalPolynomialWeights(int order, int numFrames);

}  // namespace pavilion::filters::dsp
