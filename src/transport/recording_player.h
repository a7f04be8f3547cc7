#pragma once
// The receiving end of an engine's packets during the offline processing of
// a recorded event: a player (no output nodes) that records the motion it
// decodes and adds it to the event.

#include <memory>
#include <string>

#include "engine/packet_recorder.h"

namespace pavilion::transport {

// Null, logged, when the decoding configuration does not split into its
// two parts.
std::unique_ptr<engine::PacketRecorder> makeRecordingPlayer(const std::string& decodingConfiguration);

}  // namespace pavilion::transport
