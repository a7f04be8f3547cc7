#pragma once
// What became of the audio of one input call. The source answers it, the
// engine passes it on, and the transceiver turns it into the status that
// VX_Input gives the host.

namespace pavilion::engine {

enum class InputResult {
  Stored,   // every sample was stored
  Empty,    // the call gave no samples: nothing to store
  Dropped,  // some or all samples were not stored (no room left, no samples
            // at the pointer, or an input format that stores nothing)
  Stopped   // the engine does not run: the audio was discarded
};

}  // namespace pavilion::engine
