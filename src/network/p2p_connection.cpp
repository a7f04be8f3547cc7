#include "network/p2p_connection.h"

#include <enet/enet.h>

#include <boost/asio/ip/address_v4.hpp>

#include "network/p2p_wire.h"
#include "transport/log_categories.h"
#include "transport/transceiver.h"

namespace pavilion::network {

namespace {
constexpr auto kPartnerPoll = std::chrono::milliseconds(100);
}  // namespace

P2P_Connection::P2P_Connection(std::uint64_t user, std::uint64_t link, std::string_view voice,
                               std::string_view face, const engine::StreamSettings& settings, int threadCount,
                               MessageHandler handler, P2PTimeouts timeouts)
    : user_(user), link_(link), timeouts_(timeouts), handler_(std::move(handler)), sender_(user) {
  transceiver_ = std::make_unique<transport::Transceiver>(
      voice, face, settings,
      [this](const char* data, std::size_t length) { sender_.send(std::string_view(data, length)); }, threadCount,
      nullptr);
  intake_ = std::make_unique<ConfigurationIntake>(user_, *transceiver_, handler_, gate_);
}

P2P_Connection::~P2P_Connection() {
  stop_.request();
  if (beacon_) beacon_->join();
  if (server_) server_->join();
  if (client_) client_->join();
  if (receiver_) receiver_->stop();
  // No task calls into the transceiver any more; its engine stops here, so
  // nothing sends afterwards.
  transceiver_.reset();
  sender_.close();
  receiver_.reset();
  client_.reset();
  beacon_.reset();
  server_.reset();
  if (enetReady_) enet_deinitialize();
}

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
    server_ = std::make_unique<RendezvousServer>(stop_);
    if (!server_->open(kRendezvousPort, &reason)) return fail(ServerFailed, "Failure to create ENET server.");
    server_->start();
    beacon_ = std::make_unique<Beacon>(kDiscoveryPort, stop_, [this] { return server_->paired() < 2; });
  }

  const std::string server = discoverServer(kDiscoveryPort, timeouts_.discovery, stop_, &reason);
  if (server.empty()) return fail(NoServer, "Failed to find ENET server. " + reason);
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Rendezvous server found at " << server << ".";

  // The data socket is bound before the configuration goes out, so that the
  // partner's first packets find it.
  receiver_ = std::make_unique<DataReceiver>(gate_, [this](std::uint64_t user, std::string_view packet) {
    transceiver_->Receive(user, packet);
  });
  if (!receiver_->open(kDataPort, &reason)) return fail(DataSocketFailed, reason);

  client_ = std::make_unique<RendezvousClient>(stop_, [this](std::string_view m) { takeRendezvousMessage(m); });
  if (!client_->connect(server, kRendezvousPort, &reason)) return fail(ConnectFailed, reason);

  const auto deadline = std::chrono::steady_clock::now() + timeouts_.connect;
  while (!partnerKnown_.load()) {
    if (std::chrono::steady_clock::now() >= deadline) return fail(NoPartner, "Failure to connect peers.");
    stop_.wait_for(kPartnerPoll);
  }
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Partner at " << partnerAddress_ << ".";

  if (!sender_.open(partnerAddress_, kDataPort, &reason)) return fail(DataSocketFailed, reason);
  receiver_->start();
  if (!client_->send(configurationMessage(user_, link_, transceiver_->decodingConfiguration()))) {
    PAV_LOG_TO(transport::kTransceiverLog, Error) << "Failure to send reliable packet.";
  }
  return Started;
}

void P2P_Connection::takeRendezvousMessage(std::string_view message) {
  if (partnerKnown_.load()) {
    intake_->take(message);
    return;
  }
  std::string reason;
  const auto address = parsePartnerAddress(message, &reason);
  if (!address) {
    badAddress_.drop(reason);
    return;
  }
  partnerAddress_ = *address;
  gate_.setPartnerAddress(boost::asio::ip::make_address_v4(*address).to_uint());
  partnerKnown_.store(true);
}

}  // namespace pavilion::network
