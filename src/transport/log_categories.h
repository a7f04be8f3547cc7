#pragma once
// The transport's log categories; the peer-to-peer connection writes as the
// transceiver it carries.

#include "logging/log_category.h"

namespace pavilion::transport {

inline constexpr logging::LogCategory kEmitterLog{"[DERIR::Emitter] : "};
inline constexpr logging::LogCategory kPlayerLog{"[DERIR::Player] : "};
inline constexpr logging::LogCategory kTransceiverLog{"[DERIR::Transceiver] : "};

}  // namespace pavilion::transport
