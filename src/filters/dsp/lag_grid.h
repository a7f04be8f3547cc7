#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// The lags a pitch search considers, spaced logarithmically: from 1 / max_f0
// up to 1 / min_f0 seconds, each (1 + delta) times the one before. Stored as
// offsets from the first integer lag searched (firstLag / F seconds), which
// is where the correlation's samples start.
class LagGrid {
 public:
  LagGrid(double minF0, double maxF0, double delta, double firstLagSeconds);

  int size() const { return static_cast<int>(offsets_.size()); }
  // Seconds after the first searched lag.
  const std::vector<double>& offsets() const { return offsets_; }
  // The pitch of grid point k in Hz.
  double pitch(int k) const {
    return 1.0 / (firstLagSeconds_ + offsets_[static_cast<std::size_t>(k)]);
  }

 private:
  double firstLagSeconds_;
  std::vector<double> offsets_;
};

}  // namespace pavilion::filters::dsp
