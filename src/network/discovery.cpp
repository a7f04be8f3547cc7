#include "network/discovery.h"

#include <poll.h>

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "network/log_categories.h"
#include "network/p2p_wire.h"

namespace pavilion::network {

namespace asio = boost::asio;

namespace {

constexpr auto kBeaconPeriod = std::chrono::milliseconds(200);

std::string fail(std::string* reason, const std::string& why) {
  if (reason != nullptr) *reason = why;
  return std::string();
}

}  // namespace

std::string discoverServer(std::uint16_t port, std::chrono::milliseconds timeout, StopSignal& stop,
                           std::string* reason) {
  asio::io_context context;
  asio::ip::udp::socket socket(context);
  boost::system::error_code error;
  socket.open(asio::ip::udp::v4(), error);
  if (!error) socket.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port), error);
  if (!error) socket.non_blocking(true, error);
  if (error) return fail(reason, "Failure to bind to server broadcast port. " + error.message());

  DropReport foreign("Datagram on the discovery port that is not a beacon");
  std::array<char, 1024> buffer{};
  asio::ip::udp::endpoint sender;
  pollfd waiting{socket.native_handle(), POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!stop.requested() && std::chrono::steady_clock::now() < deadline) {
    waiting.revents = 0;
    if (::poll(&waiting, 1, kPollSliceMs) <= 0) continue;
    const std::size_t length = socket.receive_from(asio::buffer(buffer), sender, 0, error);
    if (error) continue;
    if (!isBeacon(std::string_view(buffer.data(), length))) {
      foreign.drop("from " + sender.address().to_string() + ", " + std::to_string(length) + " bytes");
      continue;
    }
    return sender.address().to_string();
  }
  return fail(reason, stop.requested() ? "stopped" : "no beacon within the discovery time-out");
}

Beacon::Beacon(std::uint16_t port, StopSignal& stop, std::function<bool()> wanted)
    : stop_(stop), wanted_(std::move(wanted)), thread_([this, port] { run(port); }) {}

Beacon::~Beacon() { join(); }

void Beacon::join() {
  if (thread_.joinable()) thread_.join();
}

void Beacon::run(std::uint16_t port) {
  asio::io_context context;
  asio::ip::udp::socket socket(context);
  boost::system::error_code error;
  socket.open(asio::ip::udp::v4(), error);
  if (!error) socket.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) socket.set_option(asio::socket_base::broadcast(true), error);
  if (error) {
    PAV_LOG_TO(kDiscoveryLog, Error) << "error sending : " << error.value();
    return;
  }
  const asio::ip::udp::endpoint everyone(asio::ip::make_address_v4(kBroadcastAddress), port);
  while (!stop_.requested() && wanted_()) {
    socket.send_to(asio::buffer(beaconBytes().data(), beaconBytes().size()), everyone, 0, error);
    if (error) {
      PAV_LOG_TO(kDiscoveryLog, Error) << "error sending : " << error.value();
    }
    if (stop_.wait_for(kBeaconPeriod)) break;
  }
  socket.close(error);
}

}  // namespace pavilion::network
