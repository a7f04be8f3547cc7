#pragma once

#include <memory>
#include <vector>

#include "engine/filter.h"
#include "engine/ring_buffer.h"

namespace pavilion::filters {

// Causal polynomial smoothing of every channel of a stream ("rt_smooth"):
// each step fits a polynomial of degree "order" to the last "num_frames"
// frames of each channel by least squares and outputs the fit at the newest
// frame. The fit is a fixed weighted sum of the recent frames, its weights
// computed once when the shapes settle. Results below 0 (and NaN) become 0,
// since the smoothed quantities are non-negative activations. A young
// history reads as if it had always held its first frame.
//
// Input "rough_input" and output "smoothed_output", both flexible (the
// output takes the input's shape). Attributes: "order" (2, 0 to kMaxOrder)
// and "num_frames" (30, order + 1 to kMaxFrames). Settings outside those
// ranges make the filter invalid, with the reason logged.
class Smoother : public engine::Filter {
 public:
  static constexpr int kMaxOrder = 10;
  static constexpr int kMaxFrames = 1000;

  explicit Smoother(engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;
  void reset() override;
  void prepare() override;

  int order() const { return order_; }
  int numFrames() const { return numFrames_; }
  // Empty until the shapes settle.
  const std::vector<double>& weights() const { return weights_; }

 private:
  // Computes the weights (once) and sizes the history for `dimension`
  // channels.
  void settle(int dimension);

  int order_ = 2;
  int numFrames_ = 30;
  std::vector<double> weights_;
  std::unique_ptr<engine::RingBuffer<double>> history_;
  std::vector<double> scratch_;
};

}  // namespace pavilion::filters
