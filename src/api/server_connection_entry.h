#pragma once
// One entry of the server-connection registry: it owns the connection, and
// its address is the connection handle the host holds.

#include <memory>

#include "api/transceiver_handle.h"
#include "network/server_connection.h"

namespace pavilion::api {

struct ServerConnectionEntry : TransceiverHolder {
  ServerConnectionEntry(std::unique_ptr<network::ServerConnection> owned, VX_MessageCallback hostCallback)
      : connection(std::move(owned)), callback(hostCallback) {}
  // A server connection has no transceiver of its own.
  transport::Transceiver* currentTransceiver() override { return nullptr; }

  std::unique_ptr<network::ServerConnection> connection;
  VX_MessageCallback callback;
};

// The connection behind a handle; null (with an ERROR record naming the
// export) for a null handle or one the registry does not hold.
network::ServerConnection* connectionOf(VX_ConnectionPtr handle, const char* exportName);

}  // namespace pavilion::api
