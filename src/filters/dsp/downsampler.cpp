/*
 * Feeds input through the resampler and files the new outputs in a circular history while adding
 * them to running totals. The resampler counts its outputs from the start of priming, whereas
 * total_ and the indices of at and copy count from the first real one, so primed_ is the shift
 * between the two. The sums cover all outputs since construction or reset, including those the
 * history has since overwritten.
 */
#include "filters/dsp/downsampler.h"

#include <cmath>
#include <stdexcept>

namespace pavilion::filters::dsp {

namespace {

constexpr double kCutoffHz = 1000.0;
constexpr int kZeroCrossings = 1;
// Outputs of silence that take the resampler's histories past their trimming
// bound (it keeps about a thousand of each).
constexpr std::int64_t kPrimingOutputs = 1200;

}  // namespace

Downsampler::Downsampler(int inputRate, int outputRate, int capacity)
    : inputRate_(inputRate),
      outputRate_(outputRate),
      piece_(kPiece, 0.0),
      history_(static_cast<std::size_t>(std::max(capacity, 1)), 0.0) {
  start();
}

void Downsampler::start() {
  resampler_ = std::make_unique<engine::Resampler>(inputRate_, outputRate_, kCutoffHz, kZeroCrossings);
  // `phases` outputs for every `step` inputs.
  const std::int64_t cycles = (kPrimingOutputs + resampler_->phases() - 1) / resampler_->phases();
  // After a reset the piece still holds the last input, so it must be cleared to prime with
  // silence.
  std::fill(piece_.begin(), piece_.end(), 0.0);
  // Cycles are rounded up: with 7 phases, (1200 + 6) / 7 = 172 cycles, which makes 172 * step
  // inputs.
  for (std::int64_t left = cycles * resampler_->step(); left > 0; left -= kPiece)
    resampler_->process(std::span<const double>(
        piece_.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece))));
  primed_ = resampler_->produced();
}

void Downsampler::push(std::span<const double> input) {
  if (input.size() > static_cast<std::size_t>(kPiece))
    throw std::invalid_argument("Downsampler: more than 256 samples in one piece");
  if (input.empty()) return;
  for (std::size_t i = 0; i < input.size(); ++i)
    piece_[i] = std::isfinite(input[i]) ? input[i] : 0.0;
  const std::int64_t produced =
      resampler_->process(std::span<const double>(piece_.data(), input.size())) - primed_;
  // A short piece may complete no new output; the resampler keeps its samples for later calls.
  if (produced <= total_) return;
  const std::span<const double> fresh = resampler_->output_at(primed_ + total_);
  const auto capacity = static_cast<std::int64_t>(history_.size());
  for (std::int64_t index = total_; index < produced; ++index) {
    const double y = fresh[static_cast<std::size_t>(index - total_)];
    // The newest output overwrites the oldest: with a capacity of 4, output 5 lands in slot 1,
    // where output 1 was.
    history_[static_cast<std::size_t>(index % capacity)] = y;
    sum_ += y;
    sumOfSquares_ += y * y;
  }
  total_ = produced;
}

double Downsampler::at(std::int64_t index) const {
  const auto capacity = static_cast<std::int64_t>(history_.size());
  // With 250 outputs and a capacity of 100, indices 150 to 249 are readable.
  if (index < 0 || index >= total_ || index < total_ - capacity) return 0.0;
  return history_[static_cast<std::size_t>(index % capacity)];
}

void Downsampler::copy(std::int64_t start, int count, double* out) const {
  for (int i = 0; i < count; ++i) out[i] = at(start + i);
}

void Downsampler::reset() {
  start();
  std::fill(history_.begin(), history_.end(), 0.0);
  total_ = 0;
  sum_ = 0.0;
  sumOfSquares_ = 0.0;
}

}  // namespace pavilion::filters::dsp
