#pragma once
// One request of the session protocol: what it asks for and its named text
// parameters, as a transport sends it to the session server.

#include <cstdint>
#include <string>
#include <string_view>

#include "network/message_data.h"

namespace pavilion::network {

enum class RequestKind {
  Login,
  Logout,
  StartSession,
  EndSession,
  CharacterList,
  UserList,
  UserStatus,
  CreateConversation,
  JoinConversation,
  LeaveConversation,
  SendInvitation,
  SendUserMessage,
};

struct SessionRequest {
  RequestKind kind;
  MessageData parameters;
  // The bytes of a user message; empty for every other request.
  std::string payload;
};

// "login", "logout", "start_session", ... (the kind in lower case with
// underscores).
const char* requestName(RequestKind kind);

// Parameters that must never reach a log: passwords and tokens.
bool isSecretParameter(std::string_view key);

// The parameters as MessageData::text() gives them, with the value of every
// secret parameter replaced by "<hidden>".
std::string redactedText(const MessageData& parameters);

}  // namespace pavilion::network
