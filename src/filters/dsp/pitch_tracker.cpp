#include "filters/dsp/pitch_tracker.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace pavilion::filters::dsp {

namespace {

constexpr std::int64_t kMillion = 1'000'000;
constexpr int kInterpolationZeros = 5;

const PitchSettings& checked(const PitchSettings& settings) {
  const std::string problem = settings.problem();
  if (!problem.empty()) throw std::invalid_argument("PitchDetector: " + problem);
  return settings;
}

double first_lag_seconds(const PitchSettings& s) {
  return s.first_lag() / s.operating_sample_frequency;
}

// The downsampled samples kept: one full frame, a hop and its correction,
// and what one piece of input adds before it is analysed.
int history_for(const PitchSettings& s) {
  return s.frame_length() + s.last_lag() + 2 * s.hop_length() + Downsampler::kPiece + 2;
}

}  // namespace

PitchTracker::PitchTracker(const PitchSettings& settings)
    : settings_(checked(settings)),
      frame_length_(settings.frame_length()),
      hop_(settings.hop_length()),
      first_lag_(settings.first_lag()),
      last_lag_(settings.last_lag()),
      grid_(settings.min_f0, settings.max_f0, settings.pitch_delta, first_lag_seconds(settings)),
      downsampler_(static_cast<int>(settings.input_sample_frequency),
                   static_cast<int>(settings.operating_sample_frequency), history_for(settings)),
      nccf_(frame_length_, first_lag_, last_lag_),
      interpolator_(grid_.offsets(), last_lag_ - first_lag_ + 1,
                    settings.operating_sample_frequency, settings.operating_sample_frequency / 2,
                    kInterpolationZeros),
      viterbi_(grid_.size(), settings.jump_factor(), settings.max_latency),
      frame_(static_cast<std::size_t>(frame_length_ + last_lag_), 0.0),
      correlation_(static_cast<std::size_t>(last_lag_ - first_lag_ + 1), 0.0),
      on_grid_(static_cast<std::size_t>(grid_.size()), 0.0),
      cost_(static_cast<std::size_t>(grid_.size()), 0.0) {
  const std::int64_t f = settings.hop_remainder_millionths();
  const std::int64_t g = f == 0 ? kMillion : std::gcd(kMillion, f);
  correction_ = f / g;
  period_ = kMillion / g;
}

bool PitchTracker::push(std::span<const double> samples) {
  bool decided = false;
  while (!samples.empty()) {
    const std::size_t piece = std::min<std::size_t>(samples.size(), Downsampler::kPiece);
    downsampler_.push(samples.first(piece));
    samples = samples.subspan(piece);
    while (next_frame_ + frame_length_ + last_lag_ < downsampler_.total()) {
      decided = analyse() || decided;
    }
  }
  return decided;
}

bool PitchTracker::analyse() {
  downsampler_.copy(next_frame_, frame_length_ + last_lag_, frame_.data());
  const double ballast =
      nccf_ballast(downsampler_.sum(), downsampler_.sum_of_squares(),
                   static_cast<double>(downsampler_.total()), frame_length_, settings_.ballast);
  nccf_.compute(frame_.data(), ballast, correlation_.data());
  interpolator_.resample(correlation_.data(), on_grid_.data());
  const auto& offsets = grid_.offsets();
  for (std::size_t k = 0; k < cost_.size(); ++k) {
    const double r = on_grid_[k];
    cost_[k] = 1.0 - r + r * offsets[k] * settings_.soft_min_f0;
  }
  const bool decided = viterbi_.add(cost_.data());
  if (decided) {
    decided_frame_ = analysed_ - viterbi_.latency();
    pitch_ = grid_.pitch(viterbi_.decision());
  }
  ++analysed_;
  next_frame_ += hop_;
  if (analysed_ % period_ == 0) next_frame_ += correction_;
  return decided;
}

void PitchTracker::reset() {
  downsampler_.reset();
  viterbi_.reset();
  next_frame_ = 0;
  analysed_ = 0;
  decided_frame_ = -1;
  pitch_ = 0.0;
}

}  // namespace pavilion::filters::dsp
