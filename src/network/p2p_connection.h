#pragma once
// Two transceivers on one local network streaming to each other. The side
// whose user_ID is 1 hosts the rendezvous server and broadcasts the beacon;
// both sides find the server by its beacon, learn the partner's address
// from it, exchange decoding configurations through it, and then send every
// packet their transceiver emits to the partner over UDP.
//
// Pairing with the intended partner only: the hosting side joins only its
// own server (a beacon from one of its own addresses). The other side keeps
// every distinct beacon sender as a candidate and tries them in turn: a
// server that does not answer within kJoinWindow, is lost, relays a
// configuration this side refuses, or makes no progress for
// kCandidateWindow while other candidates wait, is left for the next one.
// With a non-zero link the partner's configuration must carry the same
// link. Data goes to the partner only once its configuration connected.
//
//   P2P_Connection connection(2, 0, voice, face, "ma", 0, 1, handler);
//   if (connection.start() != P2P_Connection::Started) ...;   // blocks
//   connection.transceiver()->Input(...);                       // host
//   connection.transceiver()->FindOutput(1);                    // partner
//
// Ports: rendezvous 53000 (ENet), discovery 53001, data 53002 (UDP).
// Tasks: rendezvous service and beacon (user_ID 1 only), client service,
// data receiver. Destruction stops every task within about 100 ms and waits
// for them, then destroys the transceiver.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "network/configuration_intake.h"
#include "network/data_receiver.h"
#include "network/data_sender.h"
#include "network/datagram_gate.h"
#include "network/discovery.h"
#include "network/message_handler.h"
#include "network/rendezvous_attempt.h"
#include "network/rendezvous_server.h"
#include "network/stop_signal.h"
#include "engine/stream_settings.h"

namespace pavilion::transport {
class Transceiver;
}  // namespace pavilion::transport

namespace pavilion::network {

// How long start waits for the beacon and then for the partner.
struct P2PTimeouts {
  std::chrono::milliseconds discovery{std::chrono::seconds(300)};
  std::chrono::milliseconds connect{std::chrono::seconds(300)};
};

class P2P_Connection {  // NOLINT(readability-identifier-naming): the system's established name
 public:
  // The user_ID of the side that hosts the rendezvous server.
  static constexpr std::uint64_t kHostingUser = 1;

  // How long a candidate server may take to answer the join, and how long
  // it may go without progress while other candidates wait.
  static constexpr std::chrono::milliseconds kJoinWindow{2000};
  static constexpr std::chrono::milliseconds kCandidateWindow{5000};

  // Results of start; each failure is logged at ERROR.
  enum Status : int {
    Started = 0,
    EnetFailed = 1,       // "Failure to initialize ENET."
    ServerFailed = 2,     // "Failure to create ENET server."
    NoServer = 3,         // "Failed to find ENET server."
    ConnectFailed = 4,    // "Failure to connect to server."
    NoPartner = 5,        // "Failure to connect peers."
    DataSocketFailed = 6  // the data socket could not be bound or opened
  };

  // Builds the transceiver from what the creation recorded (its packets go
  // to the partner); connects nothing yet. Throws what the transceiver's
  // construction throws.
  P2P_Connection(std::uint64_t user, std::uint64_t link, std::string_view voice, std::string_view face,
                 const engine::StreamSettings& settings, int threadCount, MessageHandler handler, P2PTimeouts timeouts = {});
  ~P2P_Connection();
  P2P_Connection(const P2P_Connection&) = delete;
  P2P_Connection& operator=(const P2P_Connection&) = delete;

  // Finds the partner and connects it; once only. Started once the
  // partner's configuration connected; blocks up to the discovery time-out
  // for a first beacon, then up to the connect time-out for the partner.
  int start();

  transport::Transceiver* transceiver() const { return transceiver_.get(); }
  std::uint64_t user() const { return user_; }
  // The partner's address once known (empty before).
  const std::string& partnerAddress() const { return partnerAddress_; }
  const DatagramGate& gate() const { return gate_; }
  const ConfigurationIntake& intake() const { return *intake_; }
  const DataSender& sender() const { return sender_; }

 private:
  int fail(int status, const std::string& message);
  // Waits for the partner, trying the candidate servers in turn.
  int pair(BeaconListener& listener, const std::string& ownMessage);
  bool takeRelayed(const std::string& partnerAddress, std::string_view message);

  std::uint64_t user_;
  std::uint64_t link_;
  P2PTimeouts timeouts_;
  MessageHandler handler_;
  StopSignal stop_;
  DatagramGate gate_;
  DataSender sender_;
  std::unique_ptr<transport::Transceiver> transceiver_;
  std::unique_ptr<ConfigurationIntake> intake_;
  bool enetReady_ = false;
  std::unique_ptr<RendezvousServer> server_;
  std::unique_ptr<Beacon> beacon_;
  std::unique_ptr<RendezvousAttempt> attempt_;
  std::unique_ptr<DataReceiver> receiver_;
  std::string partnerAddress_;
};

}  // namespace pavilion::network
