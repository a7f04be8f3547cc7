#pragma once
// Finding the rendezvous server: the side that hosts it broadcasts a beacon
// every 200 ms while a place in the pair is open; every side (the host too)
// listens for it and takes a beacon's sender as a candidate server.
//
// Anyone on the network can send the one-byte beacon, so a listener keeps
// every distinct sender it hears (up to kMaxBeaconSources) instead of only
// the first; the connection tries them in turn (see RendezvousAttempt).
// Datagrams that are not a beacon are dropped and the listening goes on.
//
//   Beacon beacon(kDiscoveryPort, stop, [&] { return server.paired() < 2; });
//   BeaconListener listener;
//   listener.open(kDiscoveryPort, &reason);
//   listener.listen(100ms);                 // again and again
//   listener.sources();                     // "10.0.0.1", ...

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "network/drop_report.h"
#include "network/stop_signal.h"

namespace pavilion::network {

// How many distinct beacon senders a listener keeps.
inline constexpr std::size_t kMaxBeaconSources = 16;

// True when `address` (dotted IPv4) is one of this machine's own addresses.
bool isOwnAddress(const std::string& address);

class BeaconListener {
 public:
  // Decides whether a beacon sender may become a candidate (all do when
  // empty); a sender refused once is not asked again.
  using Admit = std::function<bool(const std::string& address)>;

  explicit BeaconListener(Admit admit = {});
  BeaconListener(const BeaconListener&) = delete;
  BeaconListener& operator=(const BeaconListener&) = delete;

  // Binds 0.0.0.0:port; false with the reason when it cannot.
  bool open(std::uint16_t port, std::string* reason);
  // Waits up to `wait` for datagrams and takes every one that has arrived
  // (at most a bounded number per call, so that a flood cannot hold the
  // caller).
  void listen(std::chrono::milliseconds wait);
  // The admitted beacon senders, in the order they were first heard.
  const std::vector<std::string>& sources() const { return sources_; }

 private:
  void take(const std::string& sender);

  Admit admit_;
  boost::asio::io_context context_;
  boost::asio::ip::udp::socket socket_;
  std::vector<std::string> sources_;
  std::vector<std::string> refusedSources_;
  DropReport foreign_{"Datagram on the discovery port that is not a beacon"};
  DropReport refused_{"Beacon from a sender that is not a candidate", 1};
  DropReport tooMany_{"Beacon from one sender too many"};
};

// Listens on 0.0.0.0:port for the first beacon and returns its sender's
// address as text. Empty, with the reason, when the port cannot be bound
// or no beacon arrives within `timeout` or before stop.
std::string discoverServer(std::uint16_t port, std::chrono::milliseconds timeout, StopSignal& stop,
                           std::string* reason);

// Broadcasts the beacon to 255.255.255.255:port every 200 ms on its own
// thread whenever `wanted` answers true (asked every 200 ms, so that the
// beacon resumes when a place in the pair opens again), until stop. Send
// errors are logged (ERROR).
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
