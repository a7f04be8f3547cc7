#include "filters/dsp/pitch_settings.h"

#include <cmath>
#include <sstream>

namespace pavilion::filters::dsp {

namespace {

double exact_hop(const PitchSettings& s) {
  return s.frame_shift_ms * 0.001 * s.operating_sample_frequency;
}

bool whole_rate(double rate) {
  return std::isfinite(rate) && rate >= 1000 && rate <= 192000 && rate == std::floor(rate);
}

bool duration_in_range(double milliseconds) { return milliseconds > 0 && milliseconds <= 1000; }

bool finite_weight(double weight) { return std::isfinite(weight) && weight >= 0; }

std::string reason(const char* attribute, const char* rule, double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << '"' << attribute << "\" " << rule << " (got " << value << ")";
  return text.str();
}

}  // namespace

int PitchSettings::frame_length() const {
  return static_cast<int>(std::llround(basic_frame_length_ms * 0.001 * operating_sample_frequency));
}

int PitchSettings::hop_length() const { return static_cast<int>(std::llround(exact_hop(*this))); }

std::int64_t PitchSettings::hop_remainder_millionths() const {
  return static_cast<std::int64_t>((exact_hop(*this) - hop_length()) * 1e6);
}

int PitchSettings::first_lag() const {
  const double f = operating_sample_frequency;
  return static_cast<int>(std::ceil(f * (1.0 / max_f0 - 5.0 / (2.0 * f))));
}

int PitchSettings::last_lag() const {
  const double f = operating_sample_frequency;
  return static_cast<int>(std::floor(f * (1.0 / min_f0 + 5.0 / (2.0 * f))));
}

double PitchSettings::jump_factor() const {
  const double step = std::log1p(pitch_delta);
  return step * step * penalty_factor;
}

int PitchSettings::samples_per_step() const {
  return static_cast<int>(input_sample_frequency * 0.01);
}

std::string PitchSettings::problem() const {
  if (!whole_rate(input_sample_frequency))
    return reason("input_sample_frequency", "must be a whole number of Hz in [1000, 192000]",
                  input_sample_frequency);
  if (!whole_rate(operating_sample_frequency) ||
      operating_sample_frequency > input_sample_frequency)
    return reason(
        "operating_sample_frequency",
        "must be a whole number of Hz in [1000, 192000], not above \"input_sample_frequency\"",
        operating_sample_frequency);
  if (!duration_in_range(basic_frame_length_ms) || frame_length() < 2)
    return reason("basic_frame_length_ms", "must lie in (0, 1000] and hold two samples",
                  basic_frame_length_ms);
  if (!duration_in_range(frame_shift_ms) || hop_length() < 1)
    return reason("frame_shift_ms", "must lie in (0, 1000] and hold a sample", frame_shift_ms);
  if (!(min_f0 >= kLowestF0) || !std::isfinite(min_f0))
    return reason("min_f0", "must be at least 20 Hz", min_f0);
  if (!(max_f0 > min_f0) || !(max_f0 <= operating_sample_frequency / 4))
    return reason("max_f0",
                  "must lie above \"min_f0\" and at most at a quarter of the operating rate",
                  max_f0);
  if (!(pitch_delta > 0) || !std::isfinite(pitch_delta))
    return reason("pitch_delta", "must be above 0", pitch_delta);
  // Grid points: ln(max/min) / ln(1 + delta) + 1.
  if (std::log(max_f0 / min_f0) / std::log1p(pitch_delta) + 1 > kMaxGridPoints)
    return reason("pitch_delta",
                  "gives more lag grid points than allowed between \"min_f0\" and \"max_f0\"",
                  pitch_delta);
  if (max_latency < 0 || max_latency > kMaxLatency)
    return reason("max_latency", "must lie in [0, 1000]", max_latency);
  if (!finite_weight(penalty_factor))
    return reason("penalty_factor", "must be finite and not negative", penalty_factor);
  if (!finite_weight(soft_min_f0))
    return reason("soft_min_f0", "must be finite and not negative", soft_min_f0);
  if (!finite_weight(ballast)) return reason("ballast", "must be finite and not negative", ballast);
  return {};
}

}  // namespace pavilion::filters::dsp
