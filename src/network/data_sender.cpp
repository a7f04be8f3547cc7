/*
 * Sends packets over UDP behind a header that is written once, in the constructor, and reused for
 * every datagram. open fixes the destination, and each send then ends in either the sent counter
 * or one of three drop counters. Callers of send get no result, so failures show in the counters
 * and the log.
 */
#include "network/data_sender.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address.hpp>

#include "logging/log.h"
#include "network/p2p_wire.h"

namespace pavilion::network {

namespace asio = boost::asio;

DataSender::DataSender(std::uint64_t user) : socket_(context_) { writeUserId(user, header_.data()); }

DataSender::~DataSender() { close(); }

bool DataSender::open(const std::string& address, std::uint16_t port, std::string* reason) {
  boost::system::error_code error;
  // Parses address literals without resolving names, so "localhost" is refused.
  const asio::ip::address parsed = asio::ip::make_address(address, error);
  if (error) {
    if (reason != nullptr) *reason = "partner address \"" + address + "\" is not an IP address";
    return false;
  }
  partner_ = asio::ip::udp::endpoint(parsed, port);
  // The partner's address decides between an IPv4 and an IPv6 socket.
  socket_.open(partner_.protocol(), error);
  if (error) {
    if (reason != nullptr) *reason = "Failure to open socket for sending data. " + error.message();
    return false;
  }
  // Set last, so send does not use the socket or endpoint before both are ready.
  open_.store(true);
  return true;
}

void DataSender::send(std::string_view packet) {
  if (!open_.load()) {
    notOpen_.drop("no partner address yet");
    return;
  }
  if (packet.size() > kMaxPacketBytes) {
    tooLarge_.drop("a packet of " + std::to_string(packet.size()) + " bytes exceeds the " +
                    std::to_string(kMaxPacketBytes) + " bytes one datagram carries; it is not sent");
    return;
  }
  // Refers to header and packet without copying; both stay alive through the synchronous send. A
  // 100-byte packet leaves as one 108-byte datagram.
  const std::array<asio::const_buffer, 2> datagram{asio::buffer(header_), asio::buffer(packet.data(), packet.size())};
  boost::system::error_code error;
  socket_.send_to(datagram, partner_, 0, error);
  if (error) {
    failed_.drop(error.message());
    return;
  }
  // Counts datagrams handed to the system; UDP does not tell whether they arrive.
  sent_.fetch_add(1);
}

void DataSender::close() {
  open_.store(false);
  boost::system::error_code ignored;
  socket_.close(ignored);
}

}  // namespace pavilion::network
