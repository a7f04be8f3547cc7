#pragma once

#include <istream>

#include "filters/dsp/statistics.h"

namespace pavilion::filters {

// Reads global normalisation statistics: a key, the binary marker "B" and one
// double matrix of 2 rows and D + 1 columns. Row 0 holds the per-dimension
// sums and, in its last column, the frame count; row 1 the sums of squares.
// Returns the mean and mean of squares of the D dimensions. Throws
// std::runtime_error when the stream is not binary, holds no statistics, or
// gives a mean, a mean of squares or a squared mean that is not finite.
dsp::Statistics readCmvnStats(std::istream& in);

}  // namespace pavilion::filters
