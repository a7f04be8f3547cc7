/*
 * Steps the lag geometrically from the highest pitch to the lowest; delta must be above 0 for this
 * to end.
 */
#include "filters/dsp/lag_grid.h"

namespace pavilion::filters::dsp {

LagGrid::LagGrid(double minF0, double maxF0, double delta, double firstLagSeconds)
    : firstLagSeconds_(firstLagSeconds) {
  const double longest = 1.0 / minF0;
  for (double lag = 1.0 / maxF0; lag <= longest; lag *= 1.0 + delta)
    offsets_.push_back(lag - firstLagSeconds);
}

}  // namespace pavilion::filters::dsp
