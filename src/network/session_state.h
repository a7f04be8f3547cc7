#pragma once
// What a server connection knows of its session: the ids and the login
// token that requests carry. All start as 0 or empty; a transport that
// reads the server's replies fills them.

#include <cstdint>
#include <string>

#include "engine/stream_settings.h"

namespace pavilion::network {

struct SessionState {
  std::uint64_t userId = 0;
  std::uint64_t sessionId = 0;
  std::uint64_t conversationId = 0;
  std::string loginToken;
};

// What the last request to join a conversation asked for.
struct JoinSettings {
  std::string streamLetters;
  int outputNodeSelection = 0;
  // The request's last argument, kept as given.
  int extra = 0;
  // Everything the request recorded for the transceiver of the
  // conversation (input format, stream letters, output node selection).
  engine::StreamSettings stream;
};

}  // namespace pavilion::network
