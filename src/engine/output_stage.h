#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/stream_settings.h"

namespace pavilion::engine {

// What the engine asks of the filter at the tail of its graph (the emitter):
// where each time step's serialised packet goes, and the description a
// receiver needs to decode those packets. The engine reaches it through
// set_output_callback and output_description without knowing the transport
// classes.
class OutputStage {
 public:
  // Receives one serialised packet per time step, on an engine worker
  // thread. The bytes are valid only during the call.
  using OutputCallback = std::function<void(std::string_view packet)>;

  virtual ~OutputStage() = default;

  // Replaces the callback (an empty one discards the packets). Install it
  // while the engine is stopped.
  virtual void set_output_callback(OutputCallback callback) = 0;
  // The decoding configuration of the packets produced from now on, for an
  // engine running with these settings (the input sample type is named in
  // it).
  virtual std::string describe(const StreamSettings& settings) = 0;
};

}  // namespace pavilion::engine
