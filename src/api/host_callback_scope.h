#pragma once
// The host's callbacks as the library calls them. While a packet or message
// callback runs, its thread is marked: the exports that would wait for that
// very thread (destroying a transceiver or connection, restarting an
// engine, initialising or shutting down the library) see the mark and
// answer VX_ERR_IN_CALLBACK instead of deadlocking or aborting the host.
//
//   auto sink = packetSinkOf(callback);   // given to the transceiver
//   if (insideHostCallback()) return VX_ERR_IN_CALLBACK;   // in such an export

#include "VX_Com.h"
#include "network/message_handler.h"
#include "transport/transceiver.h"

namespace pavilion::api {

// Marks the calling thread for its lifetime (scopes nest).
class HostCallbackScope {
 public:
  HostCallbackScope();
  ~HostCallbackScope();
  HostCallbackScope(const HostCallbackScope&) = delete;
  HostCallbackScope& operator=(const HostCallbackScope&) = delete;
};

// Whether the calling thread is inside one of the host's callbacks.
bool insideHostCallback();

// The host's packet callback as a transceiver's sink, called inside a
// HostCallbackScope; empty for a null callback.
transport::Transceiver::PacketSink packetSinkOf(VX_PacketCallback callback);

// The host's message callback as a connection's handler, called inside a
// HostCallbackScope.
network::MessageHandler messageHandlerOf(VX_MessageCallback callback);

// The record and status of an export refused inside a callback.
VX_Status refuseInsideCallback(const char* exportName);

}  // namespace pavilion::api
