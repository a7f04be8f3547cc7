/*
 * Checks the host's input traits and converts them into stream settings. inputTraitsProblem tests
 * the sample type, the rate code and the user-data size in that order and reports the first
 * failure. storeInputTraits and creationSettings run no such check themselves, so unsuitable
 * traits have to be turned away before they are called.
 */
#include "api/input_traits.h"

#include "engine/sample_format.h"
#include "transport/player_streams.h"

namespace pavilion::api {

std::string inputTraitsProblem(const VX_InputTraits& traits) {
  if (engine::bytesPerSample(static_cast<int>(traits.ST)) == 0) {
    return "unknown sample type " + std::to_string(traits.ST);
  }
  // Valid codes index the rate table: with six entries, 5 passes and 6 is refused.
  if (traits.SR < 0 || static_cast<std::size_t>(traits.SR) >= engine::kSupportedSampleRates.size()) {
    return "unknown sample rate code " + std::to_string(traits.SR) + " (0 to " +
           std::to_string(engine::kSupportedSampleRates.size() - 1) + ": " + engine::supportedSampleRatesText() + ")";
  }
  // Exactly the maximum is still accepted.
  if (traits.UDSS > transport::kMaxUserDataLength) {
    return "user data of " + std::to_string(traits.UDSS) + " bytes per call is more than the " +
           std::to_string(transport::kMaxUserDataLength) + " a packet may carry";
  }
  return {};
}

void storeInputTraits(const VX_InputTraits& traits, engine::StreamSettings& settings) {
  settings.inputSampleType = static_cast<int>(traits.ST);
  settings.userDataSampleSize = static_cast<int>(traits.UDSS);
  settings.inputSampleRate = engine::sampleRateFromCode(traits.SR);
}

engine::StreamSettings creationSettings(const VX_InputTraits& traits, int flags, int outputNodeSelection) {
  engine::StreamSettings settings;
  storeInputTraits(traits, settings);
  settings.streamLetters = engine::streamLettersFromFlags(flags);
  settings.outputNodeSelection = outputNodeSelection;
  return settings;
}

}  // namespace pavilion::api
