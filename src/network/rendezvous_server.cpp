/*
 * Introduces two peers to each other and relays their configurations. One service thread handles
 * the ENet events and changes the pair, the held messages and the flags; the beacon's condition
 * reads the paired count as well. The second connection completes the pair, and each peer is sent
 * the other's address. With a zero link, messages then pass straight through; with a non-zero link
 * they are held until both peers have shown it, and a peer that does not is removed to free its
 * place.
 */
#include "network/rendezvous_server.h"

#include <chrono>

#include "network/p2p_wire.h"
#include "transport/log_categories.h"

namespace pavilion::network {

namespace {
// One slot beyond the pair, so that a third peer is seen and refused.
constexpr std::size_t kPeerSlots = 3;
}  // namespace

std::string addressText(const ENetAddress& address) {
  char text[64] = {};
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return std::string();
  return text;
}

RendezvousServer::~RendezvousServer() {
  join();
  if (host_ != nullptr) enet_host_destroy(host_);
}

bool RendezvousServer::open(std::uint16_t port, std::string* reason) {
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  host_ = enet_host_create(&address, kPeerSlots, 2, 0, 0);
  if (host_ == nullptr && reason != nullptr) *reason = "Failure to create ENET server.";
  return host_ != nullptr;
}

void RendezvousServer::start() { thread_ = std::thread([this] { run(); }); }

void RendezvousServer::join() {
  if (thread_.joinable()) thread_.join();
}

void RendezvousServer::run() {
  ENetEvent event;
  while (!stop_.requested()) {
    const int serviced = enet_host_service(host_, &event, kPollSliceMs);
    // A failing socket answers at once: wait out the slice instead of spinning.
    if (serviced < 0) stop_.wait_for(std::chrono::milliseconds(kPollSliceMs));
    // Runs on idle turns too, since a silent peer causes no event that could trigger it.
    dropSilent();
    if (serviced <= 0) continue;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: onConnect(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        onReceive(event.peer, event.packet);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(event.peer); break;
      default: break;
    }
  }
  enet_host_flush(host_);
}

int RendezvousServer::slotOf(const ENetPeer* peer) const {
  for (int i = 0; i < 2; ++i) {
    if (pair_[i] == peer) return i;
  }
  return -1;
}

void RendezvousServer::onConnect(ENetPeer* peer) {
  // pairingDone_ stays true when a finished pair loses a member, so a late peer is refused even
  // though a slot is empty.
  if (pairingDone_ || paired_.load() >= 2) {
    extraPeer_.drop("peer " + addressText(peer->address) + " refused: the pair is complete");
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  const int count = paired_.load();
  // The count doubles as the next free index, which works because release moves a remaining peer
  // to slot 0.
  pair_[count] = peer;
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Rendezvous peer " << count + 1 << " connected from " << addressText(peer->address) << ".";
  if (count + 1 < 2) {
    paired_.store(count + 1);
    return;
  }
  pairingDone_ = true;
  pairedAt_ = std::chrono::steady_clock::now();
  send(pair_[1], partnerAddressMessage(addressText(pair_[0]->address)));
  send(pair_[0], partnerAddressMessage(addressText(pair_[1]->address)));
  enet_host_flush(host_);
  // Stored last, so that the count reaches 2 only after both address messages were passed to send.
  paired_.store(2);
}

void RendezvousServer::onReceive(ENetPeer* peer, const ENetPacket* packet) {
  const int slot = slotOf(peer);
  if (slot < 0 || !pairingDone_ || pair_[1 - slot] == nullptr || confirmed_) {
    unpaired_.drop("message of " + std::to_string(packet->dataLength) + " bytes from " + addressText(peer->address) +
                   " is not relayed");
    return;
  }
  std::string message(reinterpret_cast<const char*>(packet->data), packet->dataLength);
  if (link_ != 0) {
    holdOrRelay(slot, std::move(message));
    return;
  }
  send(pair_[1 - slot], message);
  enet_host_flush(host_);
}

void RendezvousServer::holdOrRelay(int slot, std::string message) {
  const auto parsed = parseConfigurationMessage(message, nullptr);
  if (!parsed || parsed->link != link_) {
    otherLink_.drop("peer " + addressText(pair_[slot]->address) + " does not show this pairing's link; it leaves the pair");
    enet_peer_disconnect_now(pair_[slot], 0);
    // enet_peer_disconnect_now raises no local disconnect event, so onDisconnect will not free the
    // slot.
    release(slot);
    return;
  }
  // The first message waits here and the other peer's message sends both on. A repeated message
  // before that replaces the held one.
  held_[slot] = std::move(message);
  if (held_[1 - slot].empty()) return;
  send(pair_[1 - slot], held_[slot]);
  send(pair_[slot], held_[1 - slot]);
  enet_host_flush(host_);
  confirmed_ = true;
}

void RendezvousServer::dropSilent() {
  if (link_ == 0 || !pairingDone_ || confirmed_ || std::chrono::steady_clock::now() - pairedAt_ < kShowWindow) return;
  // Slot 1 goes first because release moves the remaining peer to slot 0. Counting upwards,
  // dropping slot 0 would shift the other peer into it, and the loop would pass that peer by.
  for (int slot = 1; slot >= 0; --slot) {
    if (pair_[slot] == nullptr || !held_[slot].empty()) continue;
    otherLink_.drop("peer " + addressText(pair_[slot]->address) + " did not show this pairing's link in time; it leaves the pair");
    enet_peer_disconnect_now(pair_[slot], 0);
    release(slot);
  }
}

// Keeps the other peer together with its held message. If slot 0 is released, the peer in slot 1
// moves to slot 0 and the count becomes 1; the next peer takes slot 1, and once it shows the link,
// the message already held is relayed without being sent again.
void RendezvousServer::release(int slot) {
  ENetPeer* stays = pair_[1 - slot];
  std::string staysHeld = std::move(held_[1 - slot]);
  pair_ = {stays, nullptr};
  held_ = {std::move(staysHeld), std::string()};
  pairingDone_ = false;
  paired_.store(stays != nullptr ? 1 : 0);
}

void RendezvousServer::onDisconnect(ENetPeer* peer) {
  const int slot = slotOf(peer);
  if (slot < 0) return;
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Rendezvous peer " << slot + 1 << " left.";
  // Before the pair is complete (with a link: confirmed) its slot opens
  // again for the next peer.
  if (!pairingDone_ || (link_ != 0 && !confirmed_)) {
    release(slot);
  } else {
    // A completed pair does not reopen: the flag and the count stay, and the null pointer makes
    // onReceive stop relaying to the lost peer.
    pair_[slot] = nullptr;
  }
}

void RendezvousServer::send(ENetPeer* peer, const std::string& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr || enet_peer_send(peer, 0, packet) != 0) {
    // ENet takes over the packet only when the send succeeds, so a refused one is destroyed here.
    if (packet != nullptr) enet_packet_destroy(packet);
    PAV_LOG_TO(transport::kTransceiverLog, Error) << "Failure to send reliable packet.";
  }
}

}  // namespace pavilion::network
