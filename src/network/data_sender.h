#pragma once
// Sends each packet the local transceiver emits to the partner as one UDP
// datagram: the local user_ID (8 bytes, little-endian) and the packet.
//
//   DataSender sender(1);
//   sender.open("10.0.0.2", kDataPort, &reason);
//   sender.send(packet);          // engine thread, per packet
//
// A packet that one datagram cannot carry is refused with a logged reason,
// never cut. Packets before open are dropped and counted. send allocates
// nothing: header and packet go out as two buffers of one datagram.

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "network/drop_report.h"

namespace pavilion::network {

class DataSender {
 public:
  explicit DataSender(std::uint64_t user);
  ~DataSender();
  DataSender(const DataSender&) = delete;
  DataSender& operator=(const DataSender&) = delete;

  // Opens the socket towards (address, port): false with the reason for an
  // address that is not IPv4 or IPv6 text or a socket that cannot open.
  bool open(const std::string& address, std::uint16_t port, std::string* reason);
  // Sends one packet; from one thread at a time.
  void send(std::string_view packet);
  // Closes the socket; no send may run concurrently.
  void close();

  std::uint64_t sent() const { return sent_.load(); }
  std::uint64_t refused() const { return tooLarge_.count() + notOpen_.count() + failed_.count(); }

 private:
  std::array<char, 8> header_{};
  boost::asio::io_context context_;
  boost::asio::ip::udp::socket socket_;
  boost::asio::ip::udp::endpoint partner_;
  std::atomic<bool> open_{false};
  std::atomic<std::uint64_t> sent_{0};
  DropReport tooLarge_{"Packet too large for one datagram"};
  DropReport notOpen_{"Packet before the partner was known"};
  DropReport failed_{"Failed to send data packet."};
};

}  // namespace pavilion::network
