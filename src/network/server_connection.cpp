/*
 * Builds the requests of the session protocol and passes them to a replaceable transport. Each
 * request method fills a parameter set from its arguments and from state_, then ends in the
 * private send, directly or through sendSessionOnly; send logs a redacted line and hands the
 * request over. Ids and the login token are read from state_ at the moment of the call, and
 * nothing here fills them in, so a request made before they are set through state() carries "0" or
 * an empty text. Only joining a conversation records something, in join_.
 */
#include "network/server_connection.h"

#include <utility>

#include "network/log_categories.h"

namespace pavilion::network {

namespace {

std::string decimal(std::uint64_t value) { return std::to_string(value); }

// A user message shows in the log only by its length.
std::string payloadNote(const std::string& payload) {
  // An empty payload adds nothing to the log line, while a five-byte one adds " : message of 5
  // bytes".
  return payload.empty() ? std::string() : " : message of " + std::to_string(payload.size()) + " bytes";
}

}  // namespace

ServerConnection::ServerConnection(MessageHandler handler, std::unique_ptr<RequestTransport> transport)
    : handler_(std::move(handler)), transport_(std::move(transport)) {
  // Together with the same substitution in setTransport this keeps transport_ non-null, which send
  // relies on when it dereferences it without a check.
  if (!transport_) transport_ = std::make_unique<DiscardingTransport>();
}

// The previous transport is destroyed by the assignment, so a pointer to it kept elsewhere dangles
// afterwards. Passing null goes back to discarding requests.
void ServerConnection::setTransport(std::unique_ptr<RequestTransport> transport) {
  transport_ = transport ? std::move(transport) : std::make_unique<DiscardingTransport>();
}

void ServerConnection::report(MessageType type, MessageData& data, const std::vector<char>* bytes) {
  // With an empty handler the message is dropped. The data is passed by reference, so the handler
  // works on the caller's own object.
  if (handler_) handler_(type, data, bytes);
}

void ServerConnection::send(RequestKind kind, MessageData parameters, std::string payload) {
  // Secrets never reach a record: the text shows "<hidden>" in their place.
  PAV_LOG_TO(kServerConnectionLog, Debug) << "request " << requestName(kind) << " : "
                 << redactedText(parameters) << payloadNote(payload);
  // The moves must stay after the log statement, which still reads both values. The transport gets
  // the real parameters, since redaction works on a copy.
  transport_->send(SessionRequest{kind, std::move(parameters), std::move(payload)});
}

void ServerConnection::sendSessionOnly(RequestKind kind) {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  send(kind, std::move(parameters));
}

void ServerConnection::requestLogin(std::string username, std::string password, std::string domainName) {
  MessageData parameters;
  parameters.set("username", std::move(username));
  parameters.set("password", std::move(password));
  parameters.set("domain_name", std::move(domainName));
  send(RequestKind::Login, std::move(parameters));
}

void ServerConnection::requestLogout() {
  MessageData parameters;
  parameters.set("user_ID", decimal(state_.userId));
  parameters.set("login_token", state_.loginToken);
  send(RequestKind::Logout, std::move(parameters));
}

void ServerConnection::requestStartSession() {
  MessageData parameters;
  parameters.set("user_ID", decimal(state_.userId));
  parameters.set("login_token", state_.loginToken);
  parameters.set("algorithm_file_hash", "");
  send(RequestKind::StartSession, std::move(parameters));
}

void ServerConnection::requestEndSession() { sendSessionOnly(RequestKind::EndSession); }

void ServerConnection::requestCharacterList() { sendSessionOnly(RequestKind::CharacterList); }

void ServerConnection::requestUserList(int listId) {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  // The cast goes through 32 bits, so a negative list id wraps there and not at 64 bits: -1 is
  // sent as "4294967295".
  parameters.set("list_ID", decimal(static_cast<std::uint32_t>(listId)));
  send(RequestKind::UserList, std::move(parameters));
}

void ServerConnection::requestUserStatus() {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  parameters.set("user_ID", decimal(state_.userId));
  send(RequestKind::UserStatus, std::move(parameters));
}

void ServerConnection::requestCreateConversation() { sendSessionOnly(RequestKind::CreateConversation); }

void ServerConnection::requestJoinConversation(std::uint64_t conversationId, std::string conversationToken,
                                               std::uint64_t characterId, JoinSettings settings) {
  // Stored before the request goes out, so joinSettings() already gives the new values while the
  // transport handles it. A second join overwrites them, whatever became of the first.
  join_ = std::move(settings);
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  // The id goes into the request only. state_.conversationId, which leaving and user messages
  // read, is not changed by joining.
  parameters.set("conversation_ID", decimal(conversationId));
  parameters.set("conversation_token", std::move(conversationToken));
  parameters.set("character_ID", decimal(characterId));
  parameters.set("character_file_hash", "");
  send(RequestKind::JoinConversation, std::move(parameters));
}

void ServerConnection::requestLeaveConversation() {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  parameters.set("conversation_ID", decimal(state_.conversationId));
  send(RequestKind::LeaveConversation, std::move(parameters));
}

// The conversation and its token come from the caller and not from state_, so an invitation can
// name a conversation other than the connection's current one.
void ServerConnection::requestSendInvitation(std::uint64_t conversationId, std::string conversationToken,
                                             std::uint64_t inviteeId) {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  parameters.set("conversation_ID", decimal(conversationId));
  parameters.set("conversation_token", std::move(conversationToken));
  parameters.set("invitee_ID", decimal(inviteeId));
  send(RequestKind::SendInvitation, std::move(parameters));
}

void ServerConnection::requestSendUserMessage(std::uint64_t sendeeId, std::string message) {
  MessageData parameters;
  parameters.set("session_ID", decimal(state_.sessionId));
  parameters.set("conversation_ID", decimal(state_.conversationId));
  parameters.set("sendee_ID", decimal(sendeeId));
  // The message travels outside the parameters because redactedText writes out every value it does
  // not know as secret, which would put the user's text in the log.
  send(RequestKind::SendUserMessage, std::move(parameters), std::move(message));
}

}  // namespace pavilion::network
