// The peer-to-peer exports: a connection that pairs this host with one
// partner on the local network, its transceiver, and its end.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "VX_Com.h"
#include "api/bytes_view.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/host_callback_scope.h"
#include "api/input_traits.h"
#include "api/log_categories.h"
#include "api/transceiver_handle.h"
#include "network/p2p_connection.h"
#include "engine/stream_settings.h"

using pavilion::api::bytesOf;
using pavilion::api::guarded;
using pavilion::api::outArgument;
using pavilion::network::P2P_Connection;

namespace pavilion::api {
namespace {

// One entry of the peer-to-peer registry; its address is the handle.
struct P2PEntry : TransceiverHolder {
  // Takes over the connection; the callback is kept only as the raw pointer the host passed.
  P2PEntry(std::unique_ptr<network::P2P_Connection> owned, VX_MessageCallback hostCallback)
      : connection(std::move(owned)), callback(hostCallback) {}
  // Asks the connection on each call instead of storing a pointer at construction, so the entry's
  // cell can be brought up to date whenever the host asks for it.
  transport::Transceiver* currentTransceiver() override { return connection->transceiver(); }

  // Sole owner: destroying the entry destroys the connection, so the destroy export only has to
  // drop the entry.
  std::unique_ptr<network::P2P_Connection> connection;
  VX_MessageCallback callback;
};

// Seconds as the host gives them: not above 0 (or not a number) is the
// default, anything else is kept up to a day.
std::chrono::milliseconds timeoutOf(float seconds, std::chrono::milliseconds fallback) {
  // The comparison is negated so that NaN, which compares false with everything, takes the
  // fallback together with 0 and negative values.
  if (!(seconds > 0.0f)) return fallback;
  // The cap is applied in double, before the integer conversion, so that infinity or a huge float
  // cannot overflow the cast: 1e9 seconds becomes 86400000 ms.
  const double ms = std::min(static_cast<double>(seconds) * 1000.0, 86400.0 * 1000.0);
  // Rounds up so that a tiny positive timeout does not turn into 0: 0.0004 s is 0.4 ms and becomes
  // 1 ms.
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(ms)));
}

}  // namespace
}  // namespace pavilion::api

extern "C" {

// Validates the traits, clears the handle, starts the connection and registers it last, so the
// host receives a handle only for a connection that has started.
VX_API VX_Status VX_P2P_CreateConnection(uint64_t userId, uint64_t link, const char* bufferA, size_t lengthA,
                                         const char* bufferB, size_t lengthB, const VX_InputTraits* traits,
                                         int flags, int outputNodeSelection, int threadCount,
                                         float discoveryTimeoutSec, float connectTimeoutSec,
                                         VX_MessageCallback callback, VX_ConnectionPtr* out) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_P2P_CreateConnection");
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_P2P_CreateConnection start.";
    if (traits == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits.";
      return VX_ERR_INPUT_TRAITS;
    }
    if (const std::string problem = pavilion::api::inputTraitsProblem(*traits); !problem.empty()) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Invalid input traits: " << problem << ".";
      // The out pointer has not been checked at this point, hence the test; a host that ignores
      // the status finds null here and not a stale handle.
      if (out != nullptr) *out = nullptr;
      return VX_ERR_INPUT_TRAITS;
    }
    VX_ConnectionPtr& result = pavilion::api::outArgument(out, "VX_P2P_CreateConnection");
    // Cleared before the steps that can fail, so an error return or an exception further down
    // leaves null in the host's variable.
    result = nullptr;
    const pavilion::engine::StreamSettings settings = pavilion::api::creationSettings(*traits, flags, outputNodeSelection);

    pavilion::network::P2PTimeouts timeouts;
    // The struct's initial value serves as its own fallback: 0 leaves it as it is, 2.5 replaces it
    // with 2500 ms.
    timeouts.discovery = pavilion::api::timeoutOf(discoveryTimeoutSec, timeouts.discovery);
    timeouts.connect = pavilion::api::timeoutOf(connectTimeoutSec, timeouts.connect);
    auto connection = std::make_unique<pavilion::network::P2P_Connection>(
        userId, link, pavilion::api::bytesOf(bufferA, lengthA), pavilion::api::bytesOf(bufferB, lengthB), settings, threadCount,
        pavilion::api::messageHandlerOf(callback), timeouts);
    // Anything but Started ends the call; the unique_ptr then destroys the connection, and no
    // handle to it was ever given out.
    if (connection->start() != pavilion::network::P2P_Connection::Started) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "Failed to initialise VX_P2P_CreateConnection.";
      return VX_ERR_P2P_INIT;
    }
    result = pavilion::api::registries().peerToPeer.insert(
        std::make_unique<pavilion::api::P2PEntry>(std::move(connection), callback));
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_P2P_CreateConnection completed.";
    return VX_OK;
  });
}

VX_API VX_Status VX_P2P_GetTransceiver(VX_ConnectionPtr connection, TransceiverPtr* out) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_P2P_GetTransceiver");
    // The registry's lock is released when find returns, so the host must not destroy this
    // connection while the call runs. The cast of a null result is null again, which covers
    // unknown handles.
    auto* entry = dynamic_cast<pavilion::api::P2PEntry*>(pavilion::api::registries().peerToPeer.find(connection));
    if (entry == nullptr) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_P2P_GetTransceiver: invalid connection.";
      return VX_ERR_TRANSCEIVER;
    }
    TransceiverPtr& result = pavilion::api::outArgument(out, "VX_P2P_GetTransceiver");
    entry->cell = entry->currentTransceiver();
    // Points into the entry: repeated calls give the same address, and it is valid only as long as
    // the connection exists.
    result = &entry->cell;
    return VX_OK;
  });
}

VX_API VX_Status VX_P2P_DestroyConnection(VX_ConnectionPtr connection) {
  return pavilion::api::guarded([&]() -> VX_Status {
    VX_ENTRY("VX_P2P_DestroyConnection");
    // The connection joins its threads, the message callback's among them.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_P2P_DestroyConnection");
    // Once taken, the handle is unknown, so a second destroy ends in the error below and not in a
    // double delete.
    auto entry = pavilion::api::registries().peerToPeer.take(connection);
    if (!entry) {
      PAV_LOG_TO(pavilion::api::kLibraryLog, Error) << "VX_P2P_DestroyConnection: invalid connection.";
      return VX_ERR_TRANSCEIVER;
    }
    // Runs outside the lock, which both connection registries share, so joining the threads does
    // not hold up other calls that look up a connection.
    entry.reset();
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "VX_P2P_DestroyConnection completed.";
    return VX_OK;
  });
}

}  // extern "C"
