/*
 * Turns a recorded animation into the script text the viewer loads, appended piece by piece to one
 * string. pageData writes the fields in order and turns the per-frame rows into one array per
 * channel. Times, values and peaks go through putNumber, and the title and channel names through
 * scriptString, which keeps the result parseable. The audio itself is represented only by its
 * peaks and a file name.
 */
#include "page_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace vx_animate {

namespace {

// The shortest text that reads back as the same number, in every locale.
template <typename Number>
void putNumber(std::string& out, Number value) {
  // JSON has no literal for NaN or infinity.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // to_chars writes no terminating zero, so the text ends at result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + Number(0));  // no "-0"
  out.append(buffer, result.ptr);
}

template <typename Range>
void putArray(std::string& out, const Range& numbers) {
  out += '[';
  bool first = true;
  for (const auto value : numbers) {
    if (!first) out += ',';
    first = false;
    putNumber(out, value);
  }
  out += ']';
}

// The largest magnitude in each 1/kPeaksPerSecond s of the audio, rounded
// to a thousandth: enough to draw the waveform along the timeline.
std::vector<float> peaks(const std::vector<float>& audio, int sampleRate) {
  std::vector<float> out;
  if (sampleRate <= 0) return out;
  // 48000 Hz gives buckets of 480 samples. A rate below 100 would divide to 0 and the loop would
  // never advance, hence the minimum of 1.
  const std::size_t bucket = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate / kPeaksPerSecond));
  for (std::size_t at = 0; at < audio.size(); at += bucket) {
    float peak = 0.0f;
    const std::size_t end = std::min(audio.size(), at + bucket);
    for (std::size_t k = at; k < end; ++k) {
      if (std::isfinite(audio[k])) peak = std::max(peak, std::fabs(audio[k]));
    }
    // Samples beyond full scale are drawn as 1; a peak of 0.12345 becomes 0.123.
    out.push_back(std::round(std::min(peak, 1.0f) * 1000.0f) / 1000.0f);
  }
  return out;
}

}  // namespace

std::string scriptString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Plain char may be signed, and 0xE2 would then compare as a negative number.
    const auto c = static_cast<unsigned char>(text[k]);
    const bool lineSeparator = c == 0xE2 && k + 2 < text.size() && static_cast<unsigned char>(text[k + 1]) == 0x80 &&
                                (static_cast<unsigned char>(text[k + 2]) == 0xA8 ||
                                 static_cast<unsigned char>(text[k + 2]) == 0xA9);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else if (lineSeparator) {
      out += static_cast<unsigned char>(text[k + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Skips the separator's last two bytes; the loop's own increment passes the first.
      k += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string pageData(const Animation& animation, const std::string& title) {
  std::string out = "// Written by vx-animate: the animation that index.html shows.\nwindow.VX_ANIMATION = ";
  out += "{\"title\":" + scriptString(title) + ",\"times_ms\":";
  putArray(out, animation.timesMs);
  out += ",\"channels\":[";
  for (std::size_t k = 0; k < animation.channels.size(); ++k) {
    if (k > 0) out += ',';
    out += scriptString(animation.channels[k]);
  }
  out += "],\"values\":[";
  std::vector<float> column(animation.rows.size());
  for (std::size_t k = 0; k < animation.channels.size(); ++k) {
    for (std::size_t row = 0; row < animation.rows.size(); ++row) {
      const std::vector<float>& values = animation.rows[row];
      // A row shorter than the channel list yields NaN, written as null, so each channel still has
      // one entry per frame.
      column[row] = k < values.size() ? values[k] : std::numeric_limits<float>::quiet_NaN();
    }
    if (k > 0) out += ',';
    putArray(out, column);
  }
  out += "],\"audio\":{\"file\":\"audio.wav\",\"sample_rate\":" + std::to_string(animation.sample_rate) +
         ",\"duration_s\":";
  // The rate check avoids dividing by zero; 48000 samples at 24000 Hz give 2 s.
  putNumber(out, animation.sample_rate > 0
                     ? static_cast<double>(animation.audio.size()) / static_cast<double>(animation.sample_rate)
                     : 0.0);
  out += ",\"peaks_per_second\":" + std::to_string(kPeaksPerSecond) + ",\"peaks\":";
  putArray(out, peaks(animation.audio, animation.sample_rate));
  out += "}};\n";
  return out;
}

}  // namespace vx_animate
