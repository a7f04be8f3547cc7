#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "filters/dsp/downsampler.h"
#include "filters/dsp/lag_grid.h"
#include "filters/dsp/lag_interpolator.h"
#include "filters/dsp/nccf.h"
#include "filters/dsp/pitch_viterbi.h"
#include "filters/dsp/pitch_settings.h"

namespace pavilion::filters::dsp {

// Online fundamental-frequency tracking: the audio is downsampled to the
// operating rate F; every hop, the normalised cross-correlation of an
// analysis frame (with ballast) is interpolated onto a logarithmic lag grid,
// turned into local costs that favour strong correlation and short lags,
// and added to a Viterbi search that decides each frame's pitch
// `max_latency` frames later.
//
// Silence and constant signals correlate with nothing: their local costs
// are all equal, so the best path stays where it was (the previous pitch;
// at the very start, the highest pitch of the grid).
//
// Every buffer is sized at construction; analysing audio allocates nothing
// once the downsampler's histories have grown.
class PitchTracker {
 public:
  // Throws std::invalid_argument naming the attribute when the settings
  // cannot work (PitchSettings::problem).
  explicit PitchTracker(const PitchSettings& settings);

  // Feeds samples at the input rate and analyses every frame that is
  // complete. Returns true when at least one pitch was decided.
  bool push(std::span<const double> samples);

  // The last pitch decided, in Hz (0 before the first decision).
  double pitch() const { return pitch_; }
  // The analysis frame that decision belongs to (-1 before the first);
  // frame t starts at downsampled sample t * hop (plus the hop corrections).
  std::int64_t decidedFrame() const { return decidedFrame_; }
  // Analysis frames so far.
  std::int64_t analysed() const { return analysed_; }
  const LagGrid& grid() const { return grid_; }
  const PitchSettings& settings() const { return settings_; }
  void reset();

 private:
  // Analyses the frame at next_frame_; true when it decided a pitch.
  bool analyse();

  PitchSettings settings_;
  int frameLength_;
  int hop_;
  std::int64_t correction_ = 0;
  std::int64_t period_ = 1;
  int firstLag_;
  int lastLag_;
  LagGrid grid_;
  Downsampler downsampler_;
  Nccf nccf_;
  LagInterpolator interpolator_;
  PitchViterbi viterbi_;
  std::vector<double> frame_;
  std::vector<double> correlation_;
  std::vector<double> onGrid_;
  std::vector<double> cost_;
  std::int64_t next_frame_ = 0;
  std::int64_t analysed_ = 0;
  std::int64_t decidedFrame_ = -1;
  double pitch_ = 0.0;
};

}  // namespace pavilion::filters::dsp
