/*
 * Gives each request kind its protocol name and produces the log form of its parameters, with
 * secret values masked.
 */
#include "network/session_request.h"

namespace pavilion::network {

const char* requestName(RequestKind kind) {
  switch (kind) {
    case RequestKind::Login: return "login";
    case RequestKind::Logout: return "logout";
    case RequestKind::StartSession: return "start_session";
    case RequestKind::EndSession: return "end_session";
    case RequestKind::CharacterList: return "character_list";
    case RequestKind::UserList: return "user_list";
    case RequestKind::UserStatus: return "user_status";
    case RequestKind::CreateConversation: return "create_conversation";
    case RequestKind::JoinConversation: return "join_conversation";
    case RequestKind::LeaveConversation: return "leave_conversation";
    case RequestKind::SendInvitation: return "send_invitation";
    case RequestKind::SendUserMessage: return "send_user_message";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new kind lacks a name.
  return "unknown";
}

// The match is exact and case-sensitive. A new parameter that carries a secret must be added here,
// or its value appears in the log.
bool isSecretParameter(std::string_view key) {
  return key == "password" || key == "login_token" || key == "conversation_token";
}

std::string redactedText(const MessageData& parameters) {
  MessageData shown;
  for (const auto& [key, value] : parameters.entries()) shown.set(key, isSecretParameter(key) ? "<hidden>" : value);
  return shown.text();
}

}  // namespace pavilion::network
