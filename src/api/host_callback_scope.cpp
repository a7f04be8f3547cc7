/*
 * Counts, per thread, how deep the caller is in host callbacks. The two adapters wrap a callback
 * so that it runs under a HostCallbackScope, and insideHostCallback reads the count of the thread
 * it is called on.
 */
#include "api/host_callback_scope.h"

#include "api/log_categories.h"
#include "logging/log.h"

namespace pavilion::api {

namespace {
// A counter, not a flag, so leaving a nested scope keeps the outer mark: going from 2 to 1 still
// reads as inside.
thread_local int callbackDepth = 0;
}  // namespace

HostCallbackScope::HostCallbackScope() { ++callbackDepth; }
HostCallbackScope::~HostCallbackScope() { --callbackDepth; }

bool insideHostCallback() { return callbackDepth > 0; }

transport::Transceiver::PacketSink packetSinkOf(VX_PacketCallback callback) {
  if (callback == nullptr) return {};
  return [callback](const char* data, std::size_t length) {
    // The destructor lowers the count even when the callback throws.
    HostCallbackScope scope;
    callback(data, length);
  };
}

network::MessageHandler messageHandlerOf(VX_MessageCallback callback) {
  return [handler = network::hostMessageHandler(callback)](network::MessageType type, network::MessageData& data,
                                                           const std::vector<char>* bytes) {
    HostCallbackScope scope;
    handler(type, data, bytes);
  };
}

VX_Status refuseInsideCallback(const char* exportName) {
  PAV_LOG_TO(kLibraryLog, Error) << exportName
                                 << ": not allowed from inside a packet or message callback; call it after the "
                                    "callback has returned.";
  return VX_ERR_IN_CALLBACK;
}

}  // namespace pavilion::api
