/*
 * Turns durations in milliseconds and pitches in Hz into sample counts, lags and a jump weight,
 * and checks that the values can work together. The derived sizes are recomputed from the fields
 * on each call and do no checking themselves, so problem() has to come back empty before they are
 * relied on.
 */
#include "filters/dsp/pitch_settings.h"

#include <cmath>
#include <sstream>

namespace pavilion::filters::dsp {

namespace {

double exactHop(const PitchSettings& s) {
  return s.frameShiftMs * 0.001 * s.operatingSampleFrequency;
}

bool wholeRate(double rate) {
  return std::isfinite(rate) && rate >= 1000 && rate <= 192000 && rate == std::floor(rate);
}

bool durationInRange(double milliseconds) { return milliseconds > 0 && milliseconds <= 1000; }

bool finiteWeight(double weight) { return std::isfinite(weight) && weight >= 0; }

// The classic locale keeps the number's format independent of the program's global locale.
std::string reason(const char* attribute, const char* rule, double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << '"' << attribute << "\" " << rule << " (got " << value << ")";
  return text.str();
}

}  // namespace

int PitchSettings::frameLength() const {
  return static_cast<int>(std::llround(basicFrameLengthMs * 0.001 * operatingSampleFrequency));
}

int PitchSettings::hopLength() const { return static_cast<int>(std::llround(exactHop(*this))); }

// The cast drops any fraction of a millionth. A 10 ms hop at 11025 Hz is 110.25 samples, so S is
// 110 and the remainder 250000.
std::int64_t PitchSettings::hopRemainderMillionths() const {
  return static_cast<std::int64_t>((exactHop(*this) - hopLength()) * 1e6);
}

// Equals F / maxF0 - 2.5 rounded up: 4000 / 400 - 2.5 = 7.5 gives 8. The 2.5 extra lags lie beyond
// the shortest pitch period, and the limit of F / 4 on maxF0 keeps the result at 2 or more.
int PitchSettings::firstLag() const {
  const double f = operatingSampleFrequency;
  return static_cast<int>(std::ceil(f * (1.0 / maxF0 - 5.0 / (2.0 * f))));
}

// The same margin on the long side, rounded down: 4000 / 50 + 2.5 = 82.5 gives 82.
int PitchSettings::lastLag() const {
  const double f = operatingSampleFrequency;
  return static_cast<int>(std::floor(f * (1.0 / minF0 + 5.0 / (2.0 * f))));
}

// The path search multiplies this by the squared number of grid steps, so a jump costs
// penaltyFactor times the square of its log pitch ratio.
double PitchSettings::jumpFactor() const {
  const double step = std::log1p(pitchDelta);
  return step * step * penaltyFactor;
}

// Truncates: 11025 Hz gives 110, not 110.25.
int PitchSettings::samplesPerStep() const {
  return static_cast<int>(inputSampleFrequency * 0.01);
}

// Reports the first failure only. The order matters: rates come first because the length checks
// use them, and each duration is bounded before it is converted to an int. Conditions written as
// !(a > b) also reject NaN.
std::string PitchSettings::problem() const {
  if (!wholeRate(inputSampleFrequency))
    return reason("input_sample_frequency", "must be a whole number of Hz in [1000, 192000]",
                  inputSampleFrequency);
  if (!wholeRate(operatingSampleFrequency) ||
      operatingSampleFrequency > inputSampleFrequency)
    return reason(
        "operating_sample_frequency",
        "must be a whole number of Hz in [1000, 192000], not above \"input_sample_frequency\"",
        operatingSampleFrequency);
  if (!durationInRange(basicFrameLengthMs) || frameLength() < 2)
    return reason("basic_frame_length_ms", "must lie in (0, 1000] and hold two samples",
                  basicFrameLengthMs);
  if (!durationInRange(frameShiftMs) || hopLength() < 1)
    return reason("frame_shift_ms", "must lie in (0, 1000] and hold a sample", frameShiftMs);
  if (!(minF0 >= kLowestF0) || !std::isfinite(minF0))
    return reason("min_f0", "must be at least 20 Hz", minF0);
  if (!(maxF0 > minF0) || !(maxF0 <= operatingSampleFrequency / 4))
    return reason("max_f0",
                  "must lie above \"min_f0\" and at most at a quarter of the operating rate",
                  maxF0);
  // Must precede the grid check, which divides by ln(1 + delta). The defaults give about 417.9
  // there, well under the limit.
  if (!(pitchDelta > 0) || !std::isfinite(pitchDelta))
    return reason("pitch_delta", "must be above 0", pitchDelta);
  // Grid points: ln(max/min) / ln(1 + delta) + 1.
  if (std::log(maxF0 / minF0) / std::log1p(pitchDelta) + 1 > kMaxGridPoints)
    return reason("pitch_delta",
                  "gives more lag grid points than allowed between \"min_f0\" and \"max_f0\"",
                  pitchDelta);
  if (maxLatency < 0 || maxLatency > kMaxLatency)
    return reason("max_latency", "must lie in [0, 1000]", maxLatency);
  if (!finiteWeight(penaltyFactor))
    return reason("penalty_factor", "must be finite and not negative", penaltyFactor);
  if (!finiteWeight(softMinF0))
    return reason("soft_min_f0", "must be finite and not negative", softMinF0);
  if (!finiteWeight(ballast)) return reason("ballast", "must be finite and not negative", ballast);
  return {};
}

}  // namespace pavilion::filters::dsp
