// The server-connection exports: a connection holds the session state and
// composes each request of the session protocol for its transport.

#include <memory>
#include <string>
#include <utility>

#include "VX_Com.h"
#include "api/bytes_view.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/host_callback_scope.h"
#include "api/input_traits.h"
#include "api/log_categories.h"
#include "api/server_connection_entry.h"
#include "api/text_argument.h"
#include "api/transceiver_handle.h"
#include "engine/stream_settings.h"

using pavilion::api::guarded;
using pavilion::api::requiredText;
using pavilion::network::ServerConnection;

namespace {

// Runs the request on the handle's connection; VX_ERR_TRANSCEIVER for a
// null or unknown handle.
template <class Request>
VX_Status onConnection(VX_ConnectionPtr handle, const char* exportName, Request&& request) {
  // The pointer is borrowed from the registry entry, and no lock is held while the request runs.
  // The host must therefore not destroy the connection until the call has returned.
  pavilion::network::ServerConnection* connection = pavilion::api::connectionOf(handle, exportName);
  if (connection == nullptr) return VX_ERR_TRANSCEIVER;
  // An exception from the request, such as the one requiredText throws, leaves through here to the
  // export's guarded call, so VX_OK is reached only when the request returned normally.
  request(*connection);
  return VX_OK;
}

}  // namespace

extern "C" {

// There is no start step as in VX_P2P_CreateConnection: a constructed connection is registered at
// once, and the body has no error status of its own, so a failure can only come as an exception.
VX_API VX_Status VX_CreateConnection(const char* server, VX_MessageCallback callback, VX_ConnectionPtr* out) {
  (void)server;  // no server transport reads it
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_CreateConnection");
    VX_ConnectionPtr& result = pavilion::api::outArgument(out, "VX_CreateConnection");
    // Cleared first, so an exception during construction leaves the host with null and not with an
    // old handle.
    result = nullptr;
    auto connection = std::make_unique<pavilion::network::ServerConnection>(pavilion::api::messageHandlerOf(callback));
    // The registry owns the connection from here on, until VX_DestroyConnection or resetRegistries
    // takes the entry out.
    result = pavilion::api::registries().connections.insert(
        std::make_unique<pavilion::api::ServerConnectionEntry>(std::move(connection), callback));
    return VX_OK;
  });
}

VX_API VX_Status VX_DestroyConnection(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_DestroyConnection");
    // Refused before the handle is looked at, so the entry stays registered and the host can
    // destroy it later from outside the callback.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_DestroyConnection");
    // Serves only as the check and for its error record; the returned pointer is not kept, because
    // the entry behind it goes away in the next step.
    if (pavilion::api::connectionOf(connection, "VX_DestroyConnection") == nullptr) return VX_ERR_TRANSCEIVER;
    // The entry dies here, after the registry's lock is released.
    pavilion::api::registries().connections.take(connection);
    return VX_OK;
  });
}

// The handle is checked before the texts, so an unknown handle gives VX_ERR_TRANSCEIVER whatever
// the other arguments are. Empty texts pass; null or over-long ones end the call by exception.
VX_API VX_Status VX_RequestLogin(VX_ConnectionPtr connection, const char* username, const char* password,
                                 const char* domainName) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestLogin");
    return onConnection(connection, "VX_RequestLogin", [&](pavilion::network::ServerConnection& server) {
      // All three texts are checked and copied before the request is made, so one bad argument
      // means that nothing reaches the connection. As separate statements they run in order, and
      // the first bad one is the one reported.
      std::string user = pavilion::api::requiredText(username, "VX_RequestLogin", "username");
      std::string secret = pavilion::api::requiredText(password, "VX_RequestLogin", "password");
      std::string domain = pavilion::api::requiredText(domainName, "VX_RequestLogin", "domain_name");
      // The strings are the library's own copies, so the host may release or overwrite its buffers
      // as soon as the call returns.
      server.requestLogin(std::move(user), std::move(secret), std::move(domain));
    });
  });
}

// Goes through onConnection, like the other exports without further arguments: VX_OK says that the
// handle was known and the request was made, not that the logout has taken effect.
VX_API VX_Status VX_RequestLogout(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestLogout");
    return onConnection(connection, "VX_RequestLogout", [](pavilion::network::ServerConnection& server) { server.requestLogout(); });
  });
}

VX_API VX_Status VX_RequestStartSession(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestStartSession");
    return onConnection(connection, "VX_RequestStartSession",
                        [](pavilion::network::ServerConnection& server) { server.requestStartSession(); });
  });
}

VX_API VX_Status VX_RequestEndSession(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestEndSession");
    return onConnection(connection, "VX_RequestEndSession",
                        [](pavilion::network::ServerConnection& server) { server.requestEndSession(); });
  });
}

VX_API VX_Status VX_RequestCharacterList(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestCharacterList");
    return onConnection(connection, "VX_RequestCharacterList",
                        [](pavilion::network::ServerConnection& server) { server.requestCharacterList(); });
  });
}

// The list id is handed on as given; this export sets no range for it.
VX_API VX_Status VX_RequestUserList(VX_ConnectionPtr connection, int listId) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestUserList");
    return onConnection(connection, "VX_RequestUserList",
                        [&](pavilion::network::ServerConnection& server) { server.requestUserList(listId); });
  });
}

VX_API VX_Status VX_RequestUserStatus(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestUserStatus");
    return onConnection(connection, "VX_RequestUserStatus",
                        [](pavilion::network::ServerConnection& server) { server.requestUserStatus(); });
  });
}

VX_API VX_Status VX_RequestCreateConversation(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestCreateConversation");
    return onConnection(connection, "VX_RequestCreateConversation",
                        [](pavilion::network::ServerConnection& server) { server.requestCreateConversation(); });
  });
}

// Does the lookup itself, since onConnection knows only VX_ERR_TRANSCEIVER and VX_OK while bad
// traits need a status of their own. The checks run in the order handle, token, traits, and the
// first failure decides the result.
VX_API VX_Status VX_RequestJoinConversation(VX_ConnectionPtr connection, uint64_t conversationId,
                                            const char* conversationToken, uint64_t characterId,
                                            const VX_InputTraits* traits, int flags, int outputNodeSelection,
                                            int extra) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestJoinConversation");
    pavilion::network::ServerConnection* server = pavilion::api::connectionOf(connection, "VX_RequestJoinConversation");
    if (server == nullptr) return VX_ERR_TRANSCEIVER;
    // Throws for a null or over-long token, so with both token and traits bad the traits are never
    // looked at.
    std::string token = pavilion::api::requiredText(conversationToken, "VX_RequestJoinConversation", "conversation_token");
    // Has to come before inputTraitsProblem, whose argument dereferences the pointer.
    if (traits == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits.";
      return VX_ERR_INPUT_TRAITS;
    }
    if (const std::string problem = pavilion::api::inputTraitsProblem(*traits); !problem.empty()) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits: " << problem << ".";
      return VX_ERR_INPUT_TRAITS;
    }
    pavilion::engine::StreamSettings stream = pavilion::api::creationSettings(*traits, flags, outputNodeSelection);
    // Braced initialisers are evaluated from left to right, so the move of stream must stay behind
    // the read of streamLetters. The output node selection goes in twice, once directly and once
    // within the stream settings.
    pavilion::network::JoinSettings settings{stream.streamLetters, outputNodeSelection, extra, std::move(stream)};
    server->requestJoinConversation(conversationId, std::move(token), characterId, std::move(settings));
    return VX_OK;
  });
}

// Names no conversation, so which one is left depends on the state the connection holds.
VX_API VX_Status VX_RequestLeaveConversation(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestLeaveConversation");
    return onConnection(connection, "VX_RequestLeaveConversation",
                        [](pavilion::network::ServerConnection& server) { server.requestLeaveConversation(); });
  });
}

// The token is checked inside the request and so after the handle: a null token gives
// VX_ERR_TRANSCEIVER on an unknown handle and an exception on a known one. Both ids are passed on
// as given.
VX_API VX_Status VX_RequestSendInvitation(VX_ConnectionPtr connection, uint64_t conversationId,
                                          const char* conversationToken, uint64_t inviteeId) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestSendInvitation");
    return onConnection(connection, "VX_RequestSendInvitation", [&](pavilion::network::ServerConnection& server) {
      std::string token = pavilion::api::requiredText(conversationToken, "VX_RequestSendInvitation", "conversation_token");
      server.requestSendInvitation(conversationId, std::move(token), inviteeId);
    });
  });
}

// The message is counted bytes, not text: it may contain zero bytes and needs no terminator. Null
// with length 0 is an empty message, null with any other length is refused.
VX_API VX_Status VX_RequestSendUserMessage(VX_ConnectionPtr connection, uint64_t sendeeId, const char* message,
                                           size_t length) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_RequestSendUserMessage");
    return onConnection(connection, "VX_RequestSendUserMessage", [&](pavilion::network::ServerConnection& server) {
      // The argument is built before the call is made, so a refused message never reaches the
      // connection.
      server.requestSendUserMessage(
          sendeeId, pavilion::api::requiredBytes(message, length, "VX_RequestSendUserMessage", "message"));
    });
  });
}

}  // extern "C"
