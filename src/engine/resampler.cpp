/*
 * Converts a stream of samples from one rate to another with a bank of windowed-sinc filters, one
 * per fractional position between two inputs. process appends a block to the input history, makes
 * each output whose newest input has arrived and returns the running total; output_at then reads
 * outputs by absolute index. Both histories are trimmed at the front, and inputOffset_ and
 * outputOffset_ hold the absolute index of the first value kept.
 */
#include "engine/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "logging/log.h"

namespace pavilion::engine {

namespace {

// Histories grow to this many values before they are trimmed.
constexpr std::size_t kHistoryLimit = 1000;
// Inputs kept in front of the newest block when the input history is trimmed.
constexpr std::size_t kInputMargin = 100;
// Outputs kept when the output history is trimmed.
constexpr std::size_t kOutputKeep = 301;

}  // namespace

Resampler::Resampler(int inputRate, int outputRate, double cutoff, int zeroCrossings) : cutoff_(cutoff) {
  const double highest = std::min(inputRate, outputRate) / 2.0;
  if (cutoff_ > highest) {
    PAV_LOG(Warning) << "WARNING: the specified cutoff frequency is too high! Lowering it to "
                     << highest;
    cutoff_ = highest;
  }
  const std::int64_t a = static_cast<std::int64_t>(inputRate) * 1000;
  const std::int64_t b = static_cast<std::int64_t>(outputRate) * 1000;
  // Reduces the ratio of the rates: 44100 to 16000 gives step_ 441 and phases_ 160. Testing b
  // first avoids a remainder by zero.
  const std::int64_t g = b == 0 ? a : std::gcd(b, a % b);
  if (g > 0) {
    step_ = a / g;
    phases_ = b / g;
  }
  if (step_ <= 0 || phases_ <= 0) {
    // Non-positive rates describe no conversion; the converter then passes
    // nothing through rather than looping or dividing by zero.
    step_ = 1;
    // The cutoff is then at most 0, which leaves the taps empty, so each input yields one output
    // of 0.
    phases_ = 1;
  }
  buildTaps(inputRate, cutoff_ > 0 ? zeroCrossings / cutoff_ : 0.0);
}

void Resampler::buildTaps(double a, double w) {
  offsets_.assign(static_cast<std::size_t>(phases_), 0);
  taps_.assign(static_cast<std::size_t>(phases_), {});
  if (a <= 0) return;
  const double c = cutoff_;
  const double t = 1.0 / (static_cast<double>(phases_) * a);
  for (std::int64_t i = 0; i < phases_; ++i) {
    const double u = w - t - static_cast<double>(i) * t;
    auto offset = static_cast<std::int64_t>(std::floor(u * a));
    // When u * a is whole, the oldest tap would fall on x = -w / 2, where the window is 0, so it
    // is left out.
    if (std::abs(static_cast<double>(offset) / a - u) < 1e-6) --offset;
    auto& taps = taps_[static_cast<std::size_t>(i)];
    offsets_[static_cast<std::size_t>(i)] = offset;
    taps.assign(static_cast<std::size_t>(std::max<std::int64_t>(offset + 1, 0)), 0.0);
    for (std::size_t j = 0; j < taps.size(); ++j) {
      // x is the tap's distance in seconds from the filter's centre, which lies w / 2 - t before
      // the output time. The last tap belongs to input f, so no later input is needed.
      const double x =
          (static_cast<double>(j) - static_cast<double>(offset)) / a - static_cast<double>(i) * t - (t - w / 2);
      if (std::abs(x) > w) {
        taps[j] = 0.0;
      } else if (x == 0.0) {
        // The limit of the formula below as x goes to 0, where it would divide by zero.
        taps[j] = 2 * c / a;
      } else {
        const double pi = std::numbers::pi;
        taps[j] = std::sin(2 * pi * c * x) * (std::cos(2 * pi * x / w) + 1) / 2 / (pi * x) / a;
      }
    }
  }
}

std::int64_t Resampler::process(std::span<const double> input) {
  input_.insert(input_.end(), input.begin(), input.end());
  if (input_.size() > kHistoryLimit) {
    // With blocks of 160, the seventh brings the history to 1120 values; 260 stay and the offset
    // grows by 860. New outputs find all their inputs as long as no tap offset exceeds 100.
    const std::size_t keep = std::min(input_.size(), input.size() + kInputMargin);
    const std::size_t drop = input_.size() - keep;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop));
    inputOffset_ += static_cast<std::int64_t>(drop);
  }
  const std::int64_t newest = inputOffset_ + static_cast<std::int64_t>(input_.size()) - 1;
  // p counts in units of 1 / phases_ of an input. From 16000 to 24000, step_ is 2 and phases_ is
  // 3, so output 4 has p = 8: input 2, phase 2.
  for (std::int64_t p = step_ * produced_;; p += step_) {
    const std::int64_t phase = p % phases_;
    const std::int64_t f = (p - phase) / phases_;
    if (f > newest) break;
    output_.push_back(outputFor(p));
    ++produced_;
    if (output_.size() > kHistoryLimit) {
      // At 1001 values the oldest 700 go, even in the middle of a call, so outputs must be read
      // before they are trimmed.
      const std::size_t drop = output_.size() - kOutputKeep;
      output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(drop));
      outputOffset_ += static_cast<std::int64_t>(drop);
    }
  }
  return produced_;
}

double Resampler::outputFor(std::int64_t p) const {
  const std::int64_t phase = p % phases_;
  const std::int64_t f = (p - phase) / phases_;
  const auto& taps = taps_[static_cast<std::size_t>(phase)];
  const std::int64_t offset = offsets_[static_cast<std::size_t>(phase)];
  const auto count = static_cast<std::int64_t>(taps.size());
  double sum = 0.0;
  // Skips taps that would reach before input 0: with offset 5 and f 2, k starts at 3.
  for (std::int64_t k = std::max<std::int64_t>(offset - f, 0); k < count; ++k) {
    const std::int64_t held = f - offset + k - inputOffset_;
    // Inputs already trimmed from the history count as silence.
    if (held < 0) continue;
    sum += taps[static_cast<std::size_t>(k)] * input_[static_cast<std::size_t>(held)];
  }
  return sum;
}

std::span<const double> Resampler::output_at(std::int64_t index) const {
  const std::int64_t newest = outputOffset_ + static_cast<std::int64_t>(output_.size()) - 1;
  if (index < outputOffset_ || index > newest) {
    PAV_LOG(Warning) << "WARNING: out_buffer_offset_ is " << outputOffset_
                     << ", out_buffer.size() is " << output_.size() << ", attempted to access "
                     << index;
    return {};
  }
  // The span runs from index to the newest output and points into output_, so the next process
  // call may invalidate it.
  return std::span<const double>(output_).subspan(static_cast<std::size_t>(index - outputOffset_));
}

}  // namespace pavilion::engine
