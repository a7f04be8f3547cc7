#pragma once
// Where a server connection's requests go. A transport to a session server
// implements send; the connection composes every request the same way
// whatever the transport.

#include "network/session_request.h"

namespace pavilion::network {

class RequestTransport {
 public:
  virtual ~RequestTransport() = default;
  // Takes one composed request. Called on the thread that made the request.
  virtual void send(const SessionRequest& request) = 0;
};

// The transport of a connection without a server: it records nothing and
// sends nothing.
class DiscardingTransport final : public RequestTransport {
 public:
  void send(const SessionRequest&) override {}
};

}  // namespace pavilion::network
