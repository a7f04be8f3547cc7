/*
 * Brings up one side of a two-party connection and tears it down again. The constructor routes the
 * transceiver's packets to the sender; start then runs its stages in a fixed order: ENet, the
 * hosting side's server and beacon, discovery, the data socket, pairing, and last the sender's
 * socket. Pairing polls on the caller's thread while relayed messages arrive on the attempt's
 * service thread; the intake's connected state ends the loop. A failed start requests stop before
 * it returns its status.
 */
#include "network/p2p_connection.h"

#include <enet/enet.h>

#include <boost/asio/ip/address_v4.hpp>

#include "network/p2p_wire.h"
#include "transport/log_categories.h"
#include "transport/transceiver.h"

namespace pavilion::network {

namespace {
constexpr auto kPartnerPoll = std::chrono::milliseconds(100);
// After leaving a candidate server, the next join waits this long, so that
// a server that refuses at once is not joined ten times a second.
constexpr auto kRetryPause = std::chrono::milliseconds(500);
}  // namespace

P2P_Connection::P2P_Connection(std::uint64_t user, std::uint64_t link, std::string_view voice,
                               std::string_view face, const engine::StreamSettings& settings, int threadCount,
                               MessageHandler handler, P2PTimeouts timeouts)
    : user_(user), link_(link), timeouts_(timeouts), handler_(std::move(handler)), sender_(user) {
  transceiver_ = std::make_unique<transport::Transceiver>(
      voice, face, settings,
      [this](const char* data, std::size_t length) { sender_.send(std::string_view(data, length)); }, threadCount,
      nullptr);
  intake_ = std::make_unique<ConfigurationIntake>(user_, link_, *transceiver_, handler_, gate_);
}

// Stop is requested before the joins, because the server's loop ends only on that signal. ENet is
// shut down last, after the attempt and the server have destroyed their ENet hosts, and only if
// its initialization succeeded.
P2P_Connection::~P2P_Connection() {
  stop_.request();
  if (beacon_) beacon_->join();
  if (server_) server_->join();
  if (attempt_) attempt_->end();
  if (receiver_) receiver_->stop();
  // No task calls into the transceiver any more; its engine stops here, so
  // nothing sends afterwards.
  transceiver_.reset();
  sender_.close();
  receiver_.reset();
  attempt_.reset();
  beacon_.reset();
  server_.reset();
  if (enetReady_) enet_deinitialize();
}

// Returns the status so that a caller can log and leave in one statement; the stop request also
// ends a server task that start has already launched.
int P2P_Connection::fail(int status, const std::string& message) {
  PAV_LOG_TO(transport::kTransceiverLog, Error) << message;
  stop_.request();
  return status;
}

int P2P_Connection::start() {
  if (enet_initialize() != 0) return fail(EnetFailed, "Failure to initialize ENET.");
  enetReady_ = true;
  std::string reason;
  if (user_ == kHostingUser) {
    server_ = std::make_unique<RendezvousServer>(stop_, link_);
    if (!server_->open(kRendezvousPort, &reason)) return fail(ServerFailed, "Failure to create ENET server.");
    server_->start();
    beacon_ = std::make_unique<Beacon>(kDiscoveryPort, stop_, [this] { return server_->paired() < 2; });
  }

  // The own server only for the hosting side: a beacon from anyone else
  // cannot take it elsewhere.
  BeaconListener listener(user_ == kHostingUser ? BeaconListener::Admit(isOwnAddress) : BeaconListener::Admit());
  if (!listener.open(kDiscoveryPort, &reason)) return fail(NoServer, "Failed to find ENET server. " + reason);

  // The data socket is bound before the configuration goes out, so that the
  // partner's first packets find it; the gate admits nothing before the
  // partner's configuration connected.
  receiver_ = std::make_unique<DataReceiver>(gate_, [this](std::uint64_t user, std::string_view packet) {
    transceiver_->Receive(user, packet);
  });
  if (!receiver_->open(kDataPort, &reason)) return fail(DataSocketFailed, reason);
  receiver_->start();

  const int paired = pair(listener, configurationMessage(user_, link_, transceiver_->decodingConfiguration()));
  if (paired != Started) return paired;
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Partner at " << partnerAddress_ << ".";
  if (!sender_.open(partnerAddress_, kDataPort, &reason)) return fail(DataSocketFailed, reason);
  return Started;
}

int P2P_Connection::pair(BeaconListener& listener, const std::string& ownMessage) {
  using Clock = std::chrono::steady_clock;
  const auto discoveryDeadline = Clock::now() + timeouts_.discovery;
  std::optional<Clock::time_point> connectDeadline;
  std::size_t next = 0;
  Clock::time_point retryAt{};
  std::string reason;
  while (!intake_->partnerConnected()) {
    if (stop_.requested()) return fail(NoPartner, "Failure to connect peers. stopped");
    listener.listen(kPartnerPoll);
    const auto& sources = listener.sources();
    const auto now = Clock::now();
    if (sources.empty()) {
      if (now >= discoveryDeadline) {
        return fail(NoServer, "Failed to find ENET server. no beacon within the discovery time-out");
      }
      continue;
    }
    // The connect time-out counts from the first beacon seen, not from the call: with the
    // defaults, a beacon after 200 s leaves the partner until 500 s.
    if (!connectDeadline) connectDeadline = now + timeouts_.connect;
    if (now >= *connectDeadline) return fail(NoPartner, "Failure to connect peers.");
    if (attempt_) {
      // Before the join, the last progress is the begin time, so a silent server is left after
      // 2000 ms. A joined server is left for lack of progress only when there is a second source;
      // a sole candidate may stay until the connect deadline.
      const bool othersWait = sources.size() > 1;
      const bool unanswered = !attempt_->joined() && now - attempt_->lastProgress() > kJoinWindow;
      const bool stalled = othersWait && now - attempt_->lastProgress() > kCandidateWindow;
      if (!attempt_->failed() && !unanswered && !stalled) continue;
      PAV_LOG_TO(transport::kTransceiverLog, Info)
          << "Rendezvous server at " << attempt_->server() << " left: "
          << (attempt_->failed() ? "lost, or it relayed no acceptable partner" : "no answer") << ".";
      attempt_->end();
      attempt_.reset();
      retryAt = now + kRetryPause;
      continue;
    }
    if (now < retryAt) continue;
    // With sources A and B the joins go A, B, A; the modulo keeps the index valid if the list
    // changes size.
    const std::string server = sources[next % sources.size()];
    next = (next + 1) % sources.size();
    attempt_ = std::make_unique<RendezvousAttempt>(
        server, ownMessage, [this](const std::string& partner, std::string_view m) { return takeRelayed(partner, m); });
    if (!attempt_->begin(kRendezvousPort, &reason)) return fail(ConnectFailed, reason);
  }
  return Started;
}

bool P2P_Connection::takeRelayed(const std::string& partnerAddress, std::string_view message) {
  if (!intake_->partnerConnected()) {
    partnerAddress_ = partnerAddress;
    gate_.setPartnerAddress(boost::asio::ip::make_address_v4(partnerAddress).to_uint());
  }
  return intake_->take(message);
}

}  // namespace pavilion::network
