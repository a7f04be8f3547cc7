#pragma once
// The rendezvous server the side with user_ID 1 hosts (ENet, port 53000):
// it pairs the first two peers that connect, tells each the other's
// address, and relays what one of them sends to the other (the
// configuration messages). Peers beyond the pair are refused with a logged
// reason, and nothing from them is relayed.
//
// With a non-zero link (the hosting side's pairing code) it relays only
// configurations that show that link, and only once both members of the
// pair have shown it: a member's configuration is held until its partner's
// arrives. A member that shows another link (or leaves) before both have
// shown it, or has not shown it within kShowWindow of the pairing, is
// dropped from the pair, and its place opens for the next peer; the pair
// then learns each other's address anew.
//
//   RendezvousServer server(stop, link);
//   server.open(kRendezvousPort, &reason);
//   server.start();            // service thread, 100 ms slices
//   server.paired();           // 0, 1 or 2
//   server.join();             // after stop was requested

#include <enet/enet.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "network/drop_report.h"
#include "network/stop_signal.h"

namespace pavilion::network {

class RendezvousServer {
 public:
  // How long, with a link, a member of a new pair may take to show it.
  static constexpr std::chrono::milliseconds kShowWindow{5000};

  explicit RendezvousServer(StopSignal& stop, std::uint64_t link = 0) : stop_(stop), link_(link) {}
  ~RendezvousServer();
  RendezvousServer(const RendezvousServer&) = delete;
  RendezvousServer& operator=(const RendezvousServer&) = delete;

  // Creates the ENet host on any address and `port`; false with the reason.
  bool open(std::uint16_t port, std::string* reason);
  void start();
  // Waits for the service thread (it ends within 100 ms of stop).
  void join();
  // How many peers are paired (2 once the partner address went out).
  int paired() const { return paired_.load(); }
  std::uint64_t refused() const { return extraPeer_.count() + unpaired_.count() + otherLink_.count(); }

 private:
  void run();
  void onConnect(ENetPeer* peer);
  void onReceive(ENetPeer* peer, const ENetPacket* packet);
  void onDisconnect(ENetPeer* peer);
  // With a link: holds a member's configuration, relays both once both
  // have shown the link, drops a member that shows another.
  void holdOrRelay(int slot, std::string message);
  // Drops the members that have not shown the link within kShowWindow.
  void dropSilent();
  // Frees a member's place before the pair is complete (or confirmed).
  void release(int slot);
  void send(ENetPeer* peer, const std::string& bytes);
  int slotOf(const ENetPeer* peer) const;

  StopSignal& stop_;
  std::uint64_t link_;
  ENetHost* host_ = nullptr;
  std::array<ENetPeer*, 2> pair_{};
  std::array<std::string, 2> held_{};  // configurations that showed the link
  bool confirmed_ = false;              // both showed the link; relayed
  std::chrono::steady_clock::time_point pairedAt_{};
  std::atomic<int> paired_{0};
  bool pairingDone_ = false;
  std::thread thread_;
  DropReport extraPeer_{"Rendezvous connection beyond the pair"};
  DropReport unpaired_{"Rendezvous message from a peer outside the pair"};
  DropReport otherLink_{"Rendezvous configuration with another link"};
};

// The dotted address of an ENet address.
std::string addressText(const ENetAddress& address);

}  // namespace pavilion::network
