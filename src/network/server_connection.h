#pragma once
// A connection to a session server: the session state and the requests of
// the session protocol. Each request is composed as its parameters (named
// texts; integers as unsigned decimal text) from the call's arguments and
// the session state, and handed to the connection's transport.

#include <cstdint>
#include <memory>
#include <string>

#include "network/message_handler.h"
#include "network/request_transport.h"
#include "network/session_state.h"

namespace pavilion::network {

class ServerConnection {
 public:
  // Without a transport the requests are composed and discarded.
  explicit ServerConnection(MessageHandler handler,
                            std::unique_ptr<RequestTransport> transport = std::make_unique<DiscardingTransport>());

  // "username", "password", "domain_name".
  void requestLogin(std::string username, std::string password, std::string domainName);
  // "user_ID", "login_token".
  void requestLogout();
  // "user_ID", "login_token", "algorithm_file_hash" (empty).
  void requestStartSession();
  // "session_ID".
  void requestEndSession();
  // "session_ID".
  void requestCharacterList();
  // "session_ID", "list_ID".
  void requestUserList(int listId);
  // "session_ID", "user_ID" (the connection's own).
  void requestUserStatus();
  // "session_ID".
  void requestCreateConversation();
  // Records the join settings, then "session_ID", "conversation_ID",
  // "conversation_token", "character_ID", "character_file_hash" (empty).
  void requestJoinConversation(std::uint64_t conversationId, std::string conversationToken,
                               std::uint64_t characterId, JoinSettings settings);
  // "session_ID", "conversation_ID" (the connection's).
  void requestLeaveConversation();
  // "session_ID", "conversation_ID", "conversation_token", "invitee_ID".
  void requestSendInvitation(std::uint64_t conversationId, std::string conversationToken, std::uint64_t inviteeId);
  // "session_ID", "conversation_ID" (the connection's), "sendee_ID"; the
  // message bytes travel as the request's payload.
  void requestSendUserMessage(std::uint64_t sendeeId, std::string message);

  SessionState& state() { return state_; }
  const SessionState& state() const { return state_; }
  const JoinSettings& joinSettings() const { return join_; }
  // Replaces the transport (a server transport, or a test's recorder).
  void setTransport(std::unique_ptr<RequestTransport> transport);
  // Reports a message to the host through the handler.
  void report(MessageType type, MessageData& data, const std::vector<char>* bytes);

 private:
  void send(RequestKind kind, MessageData parameters, std::string payload = {});
  // A request whose only parameter is "session_ID".
  void sendSessionOnly(RequestKind kind);

  MessageHandler handler_;
  std::unique_ptr<RequestTransport> transport_;
  SessionState state_;
  JoinSettings join_;
};

}  // namespace pavilion::network
