#pragma once
// The network layer's own log categories (the peer-to-peer connection writes
// as its transceiver, transport/log_categories.h).

#include "logging/log_category.h"

namespace pavilion::network {

inline constexpr logging::LogCategory kServerConnectionLog{"[DERIR::ServerConnection] : "};
inline constexpr logging::LogCategory kDiscoveryLog{"[Connection:broadcast_server_IP] "};

}  // namespace pavilion::network
