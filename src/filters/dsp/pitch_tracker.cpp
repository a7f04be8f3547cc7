/*
 * Runs audio through downsampling, correlation, interpolation onto the lag grid and a path search,
 * one analysis frame at a time. Incoming samples are cut into pieces, and after each piece the
 * frames that have become complete are analysed in order. The position of the next frame is kept
 * in downsampled samples, with a periodic correction so that a fractional hop does not drift.
 * Results stay in member variables until a later decision replaces them.
 */
#include "filters/dsp/pitch_tracker.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace pavilion::filters::dsp {

namespace {

constexpr std::int64_t kMillion = 1'000'000;
constexpr int kInterpolationZeros = 5;

// Called from the first member's initialiser, so bad settings throw before the other members are
// built from them.
const PitchSettings& checked(const PitchSettings& settings) {
  const std::string problem = settings.problem();
  if (!problem.empty()) throw std::invalid_argument("PitchDetector: " + problem);
  return settings;
}

double firstLagSeconds(const PitchSettings& s) {
  return s.firstLag() / s.operatingSampleFrequency;
}

// The downsampled samples kept: one full frame, a hop and its correction,
// and what one piece of input adds before it is analysed.
int historyFor(const PitchSettings& s) {
  return s.frameLength() + s.lastLag() + 2 * s.hopLength() + Downsampler::kPiece + 2;
}

}  // namespace

PitchTracker::PitchTracker(const PitchSettings& settings)
    : settings_(checked(settings)),
      frameLength_(settings.frameLength()),
      hop_(settings.hopLength()),
      firstLag_(settings.firstLag()),
      lastLag_(settings.lastLag()),
      grid_(settings.minF0, settings.maxF0, settings.pitchDelta, firstLagSeconds(settings)),
      downsampler_(static_cast<int>(settings.inputSampleFrequency),
                   static_cast<int>(settings.operatingSampleFrequency), historyFor(settings)),
      nccf_(frameLength_, firstLag_, lastLag_),
      interpolator_(grid_.offsets(), lastLag_ - firstLag_ + 1,
                    settings.operatingSampleFrequency, settings.operatingSampleFrequency / 2,
                    kInterpolationZeros),
      viterbi_(grid_.size(), settings.jumpFactor(), settings.maxLatency),
      frame_(static_cast<std::size_t>(frameLength_ + lastLag_), 0.0),
      correlation_(static_cast<std::size_t>(lastLag_ - firstLag_ + 1), 0.0),
      onGrid_(static_cast<std::size_t>(grid_.size()), 0.0),
      cost_(static_cast<std::size_t>(grid_.size()), 0.0) {
  // Reduces the hop remainder to correction_ samples every period_ frames. A remainder of 250000
  // gives 1 sample every 4 frames; a negative one gives a negative correction, and 0 gives no
  // correction.
  const std::int64_t f = settings.hopRemainderMillionths();
  const std::int64_t g = f == 0 ? kMillion : std::gcd(kMillion, f);
  correction_ = f / g;
  period_ = kMillion / g;
}

bool PitchTracker::push(std::span<const double> samples) {
  bool decided = false;
  while (!samples.empty()) {
    // The downsampled history has room for one piece beyond the frame and hops, so frames must be
    // read out before the next piece goes in.
    const std::size_t piece = std::min<std::size_t>(samples.size(), Downsampler::kPiece);
    downsampler_.push(samples.first(piece));
    samples = samples.subspan(piece);
    while (next_frame_ + frameLength_ + lastLag_ < downsampler_.total()) {
      // analyse() stands on the left so that it runs even when a decision was already made. One
      // call may decide several pitches, of which pitch() keeps the last.
      decided = analyse() || decided;
    }
  }
  return decided;
}

bool PitchTracker::analyse() {
  downsampler_.copy(next_frame_, frameLength_ + lastLag_, frame_.data());
  const double ballast =
      nccfBallast(downsampler_.sum(), downsampler_.sumOfSquares(),
                   static_cast<double>(downsampler_.total()), frameLength_, settings_.ballast);
  nccf_.compute(frame_.data(), ballast, correlation_.data());
  interpolator_.resample(correlation_.data(), onGrid_.data());
  const auto& offsets = grid_.offsets();
  for (std::size_t k = 0; k < cost_.size(); ++k) {
    const double r = onGrid_[k];
    // With r = 0.8 and weight 10, an offset of 0.0025 gives 0.22 and one of 0.01 gives 0.28, so
    // the shorter lag wins. With r = 0 the cost is 1 at any offset.
    cost_[k] = 1.0 - r + r * offsets[k] * settings_.softMinF0;
  }
  const bool decided = viterbi_.add(cost_.data());
  if (decided) {
    // analysed_ is still the index of the current frame here; with latency 10, frame 10 decides
    // frame 0.
    decidedFrame_ = analysed_ - viterbi_.latency();
    pitch_ = grid_.pitch(viterbi_.decision());
  }
  ++analysed_;
  next_frame_ += hop_;
  // For a hop of 110.25, four frames advance 4 * 110 + 1 = 441 samples, which is exact.
  if (analysed_ % period_ == 0) next_frame_ += correction_;
  return decided;
}

void PitchTracker::reset() {
  downsampler_.reset();
  viterbi_.reset();
  next_frame_ = 0;
  analysed_ = 0;
  decidedFrame_ = -1;
  pitch_ = 0.0;
}

}  // namespace pavilion::filters::dsp
