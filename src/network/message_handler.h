#pragma once
// How a connection reports messages to the host: a callable taking the
// message type, its parameters and optional bytes, usually wrapping the
// host's VX_MessageCallback.

#include <functional>
#include <vector>

#include "VX_Com.h"
#include "network/message_data.h"

namespace pavilion::network {

using MessageHandler = std::function<void(MessageType, MessageData&, const std::vector<char>*)>;

// A handler that calls the host function with (host code of the type, the
// parameters as text, first byte and length of the bytes; null and 0 when
// there are none). A null callback gives a handler that does nothing.
MessageHandler hostMessageHandler(VX_MessageCallback callback);

}  // namespace pavilion::network
