#pragma once
// Receives the partner's data datagrams on its own thread and hands each
// admitted packet (see DatagramGate) to the sink.
//
//   DataReceiver receiver(gate, [&](std::uint64_t user, std::string_view packet) {
//     transceiver.Receive(user, packet);
//   });
//   receiver.open(kDataPort, &reason);   // binds 0.0.0.0:port (0: any port)
//   receiver.start();
//   ...
//   receiver.stop();                     // returns within about 100 ms
//
// The buffer holds the largest UDP datagram, so nothing arrives cut. The
// receive loop allocates nothing.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "network/datagram_gate.h"

namespace pavilion::network {

class DataReceiver {
 public:
  using Sink = std::function<void(std::uint64_t user, std::string_view packet)>;

  DataReceiver(DatagramGate& gate, Sink sink);
  ~DataReceiver();
  DataReceiver(const DataReceiver&) = delete;
  DataReceiver& operator=(const DataReceiver&) = delete;

  // Binds to 0.0.0.0:port; false with the reason when that fails.
  bool open(std::uint16_t port, std::string* reason);
  // The bound port (after open).
  std::uint16_t port() const;
  // Starts the receive thread (after a successful open).
  void start();
  // Ends the thread and closes the socket.
  void stop();

 private:
  void run();
  void drain();

  DatagramGate& gate_;
  Sink sink_;
  boost::asio::io_context context_;
  boost::asio::ip::udp::socket socket_;
  boost::asio::ip::udp::endpoint source_;
  std::vector<char> buffer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pavilion::network
