#pragma once
// What a server connection knows of its session: the ids and the login
// token that requests carry. All start as 0 or empty; a transport that
// reads the server's replies fills them.

#include <cstdint>
#include <string>

namespace pavilion::network {

struct SessionState {
  std::uint64_t user_ID = 0;
  std::uint64_t session_ID = 0;
  std::uint64_t conversation_ID = 0;
  std::string login_token;
};

// What the last request to join a conversation asked for.
struct JoinSettings {
  std::string stream_letters;
  int output_node_selection = 0;
  // The request's last argument, kept as given.
  int extra = 0;
};

}  // namespace pavilion::network
