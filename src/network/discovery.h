#pragma once
// Finding the rendezvous server: the side that hosts it broadcasts a beacon
// every 200 ms until both peers have joined; every side (the host too)
// listens for it and takes the sender's address as the server's.
//
//   Beacon beacon(kDiscoveryPort, stop, [&] { return server.paired() < 2; });
//   std::string server = discoverServer(kDiscoveryPort, 5s, stop, &reason);

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "network/drop_report.h"
#include "network/stop_signal.h"

namespace pavilion::network {

// Listens on 0.0.0.0:port for the first beacon (exactly the one byte
// 0x00; other datagrams are dropped with a logged reason) and returns its
// sender's address as text. Empty, with the reason, when the port cannot
// be bound or no beacon arrives within `timeout` or before stop.
std::string discoverServer(std::uint16_t port, std::chrono::milliseconds timeout, StopSignal& stop,
                           std::string* reason);

// Broadcasts the beacon to 255.255.255.255:port every 200 ms on its own
// thread while `wanted` answers true and stop is not requested. Send errors
// are logged (ERROR).
class Beacon {
 public:
  Beacon(std::uint16_t port, StopSignal& stop, std::function<bool()> wanted);
  ~Beacon();
  Beacon(const Beacon&) = delete;
  Beacon& operator=(const Beacon&) = delete;
  // Waits for the thread, which ends within 200 ms of stop.
  void join();

 private:
  void run(std::uint16_t port);

  StopSignal& stop_;
  std::function<bool()> wanted_;
  std::thread thread_;
};

}  // namespace pavilion::network
