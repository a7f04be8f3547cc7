#pragma once
// Each side's client of the rendezvous server (ENet, one peer, two
// channels): it hands every message the server sends (the partner's
// address, then the relayed configuration) to the receiver on its service
// thread, and sends the side's own configuration reliably on channel 0.
//
//   RendezvousClient client(stop, [&](std::string_view message) { ... });
//   client.connect("10.0.0.1", kRendezvousPort, &reason);
//   client.send(configurationMessage(user, link, configuration));
//   client.join();   // after stop was requested

#include <enet/enet.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "network/stop_signal.h"

namespace pavilion::network {

class RendezvousClient {
 public:
  using Receiver = std::function<void(std::string_view message)>;

  RendezvousClient(StopSignal& stop, Receiver receiver) : stop_(stop), receiver_(std::move(receiver)) {}
  ~RendezvousClient();
  RendezvousClient(const RendezvousClient&) = delete;
  RendezvousClient& operator=(const RendezvousClient&) = delete;

  // Creates the client host, starts its service thread and connects to
  // (server, port); false with the reason when the host or the peer cannot
  // be made. The connection itself completes on the service thread.
  bool connect(const std::string& server, std::uint16_t port, std::string* reason);
  // Queues one reliable message on channel 0 to the server; false when it
  // could not be queued.
  bool send(std::string_view bytes);
  // Waits for the service thread (it ends within 50 ms of stop).
  void join();
  // Whether the server answered the connection, and whether it was lost
  // (the server ended it or never answered within ENet's own time-out).
  bool joined() const { return joined_.load(); }
  bool lost() const { return lost_.load(); }

 private:
  void run();

  StopSignal& stop_;
  Receiver receiver_;
  std::mutex mutex_;  // guards the ENet host between service and send
  ENetHost* host_ = nullptr;
  ENetPeer* server_ = nullptr;
  std::atomic<bool> joined_{false};
  std::atomic<bool> lost_{false};
  std::thread thread_;
};

}  // namespace pavilion::network
