#pragma once
// The host's input traits (VX_InputTraits): whether they can be taken, and
// what a creation call records of them.

#include <string>

#include "VX_Com.h"
#include "engine/stream_settings.h"

namespace pavilion::api {

// Why the traits cannot be taken, "" when they can: a sample type code
// without a sample size, a rate code outside 0 to 5, or more user data per
// call than a packet may carry.
std::string inputTraitsProblem(const VX_InputTraits& traits);

// Records the traits' sample type, user-data size and rate in `settings`.
void storeInputTraits(const VX_InputTraits& traits, engine::StreamSettings& settings);

// What a creation call records for the object it creates: the traits
// (storeInputTraits), the stream letters of the flags and the output node
// selection, over the defaults of everything else.
engine::StreamSettings creationSettings(const VX_InputTraits& traits, int flags, int outputNodeSelection);

}  // namespace pavilion::api
