/*
 * Turns the integer codes of a creation call into settings without rejecting any: out-of-range
 * codes fall back to the default, unknown flag bits are ignored, and flags 6 give "ma".
 */
#include "engine/stream_settings.h"

namespace pavilion::engine {

int sampleRateFromCode(int code) {
  const auto& rates = kSupportedSampleRates;
  if (code < 0 || static_cast<std::size_t>(code) >= rates.size()) return kDefaultSampleRate;
  return rates[static_cast<std::size_t>(code)];
}

std::string streamLettersFromFlags(int flags) {
  std::string letters;
  if (flags & 2) letters += 'm';
  if (flags & 4) letters += 'a';
  if (flags & 8) letters += 'u';
  return letters;
}

}  // namespace pavilion::engine
