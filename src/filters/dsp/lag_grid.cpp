#include "filters/dsp/lag_grid.h"

namespace pavilion::filters::dsp {

LagGrid::LagGrid(double min_f0, double max_f0, double delta, double first_lag_seconds)
    : first_lag_seconds_(first_lag_seconds) {
  const double longest = 1.0 / min_f0;
  for (double lag = 1.0 / max_f0; lag <= longest; lag *= 1.0 + delta)
    offsets_.push_back(lag - first_lag_seconds);
}

}  // namespace pavilion::filters::dsp
