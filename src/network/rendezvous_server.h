#pragma once
// The rendezvous server the side with user_ID 1 hosts (ENet, port 53000):
// it pairs the first two peers that connect, tells each the other's
// address, and relays what one of them sends to the other (the
// configuration messages). Peers beyond the pair are refused with a logged
// reason, and nothing from them is relayed.
//
//   RendezvousServer server(stop);
//   server.open(kRendezvousPort, &reason);
//   server.start();            // service thread, 100 ms slices
//   server.paired();           // 0, 1 or 2
//   server.join();             // after stop was requested

#include <enet/enet.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "network/drop_report.h"
#include "network/stop_signal.h"

namespace pavilion::network {

class RendezvousServer {
 public:
  explicit RendezvousServer(StopSignal& stop) : stop_(stop) {}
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
  std::uint64_t refused() const { return extraPeer_.count() + unpaired_.count(); }

 private:
  void run();
  void onConnect(ENetPeer* peer);
  void onReceive(ENetPeer* peer, const ENetPacket* packet);
  void onDisconnect(ENetPeer* peer);
  void send(ENetPeer* peer, const std::string& bytes);
  int slotOf(const ENetPeer* peer) const;

  StopSignal& stop_;
  ENetHost* host_ = nullptr;
  std::array<ENetPeer*, 2> pair_{};
  std::atomic<int> paired_{0};
  bool pairingDone_ = false;
  std::thread thread_;
  DropReport extraPeer_{"Rendezvous connection beyond the pair"};
  DropReport unpaired_{"Rendezvous message from a peer outside the pair"};
};

// The dotted address of an ENet address.
std::string addressText(const ENetAddress& address);

}  // namespace pavilion::network
