/*
 * Implements both ends of server discovery: a thread that broadcasts beacons, and a listener that
 * collects their senders. The address learned is the datagram's source address, not something in
 * its payload. The listener has no thread of its own and works only inside listen, so its lists
 * are unlocked and belong to the calling thread. discoverServer wraps a listener for callers that
 * want just the first sender.
 */
#include "network/discovery.h"

#include <poll.h>

#include <algorithm>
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

// Lets a caller set the optional reason and return the empty result in one statement.
std::string fail(std::string* reason, const std::string& why) {
  if (reason != nullptr) *reason = why;
  return std::string();
}

// Datagrams taken per listen call at most; the rest wait for the next.
constexpr int kDatagramsPerListen = 256;

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Asks the system by binding a temporary socket, which normally fails for another machine's
// address. Port 0 picks a free port, so a port in use cannot cause a wrong no. Text that is not
// dotted IPv4 gives false.
bool isOwnAddress(const std::string& address) {
  boost::system::error_code error;
  const auto parsed = asio::ip::make_address_v4(address, error);
  if (error) return false;
  asio::io_context context;
  asio::ip::udp::socket socket(context);
  socket.open(asio::ip::udp::v4(), error);
  if (!error) socket.bind(asio::ip::udp::endpoint(parsed, 0), error);
  return !error;
}

BeaconListener::BeaconListener(Admit admit) : admit_(std::move(admit)), socket_(context_) {}

bool BeaconListener::open(std::uint16_t port, std::string* reason) {
  boost::system::error_code error;
  socket_.open(asio::ip::udp::v4(), error);
  // Has to be set before bind; it lets several sockets on one machine share the discovery port
  // when each sets it.
  if (!error) socket_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) socket_.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port), error);
  // The receive loop in listen relies on this to end with would_block when the queue is empty.
  if (!error) socket_.non_blocking(true, error);
  if (error) {
    if (reason != nullptr) *reason = "Failure to bind to server broadcast port. " + error.message();
    return false;
  }
  return true;
}

void BeaconListener::listen(std::chrono::milliseconds wait) {
  // Returns at once instead of waiting when no socket is open, so a loop around listen is then not
  // slowed by it.
  if (!socket_.is_open()) return;
  pollfd waiting{socket_.native_handle(), POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(wait.count())) <= 0) return;
  std::array<char, 1024> buffer{};
  asio::ip::udp::endpoint sender;
  for (int i = 0; i < kDatagramsPerListen; ++i) {
    boost::system::error_code error;
    const std::size_t length = socket_.receive_from(asio::buffer(buffer), sender, 0, error);
    if (error == asio::error::would_block) return;
    // Other errors still use up one of the 256 turns, so a repeating error cannot hold the loop.
    if (error) continue;
    const std::string address = sender.address().to_string();
    if (!isBeacon(std::string_view(buffer.data(), length))) {
      foreign_.drop("from " + address + ", " + std::to_string(length) + " bytes");
      continue;
    }
    take(address);
  }
}

// Known senders are sorted out first: a server repeating its beacon five times a second is neither
// put to admit_ nor logged again.
void BeaconListener::take(const std::string& sender) {
  if (contains(sources_, sender) || contains(refusedSources_, sender)) return;
  if (admit_ && !admit_(sender)) {
    // Bounded like the accepted list. Once it is full, a further refused sender is put to admit_
    // again at its next beacon.
    if (refusedSources_.size() < kMaxBeaconSources) refusedSources_.push_back(sender);
    refused_.drop("from " + sender);
    return;
  }
  // Checked after admit_, so senders that are no candidates take none of the 16 places. The
  // earliest heard stay; later ones are counted and not remembered.
  if (sources_.size() >= kMaxBeaconSources) {
    tooMany_.drop("from " + sender + ": " + std::to_string(kMaxBeaconSources) + " senders are kept already");
    return;
  }
  sources_.push_back(sender);
  PAV_LOG_TO(kDiscoveryLog, Info) << "Beacon from " << sender << ".";
}

std::string discoverServer(std::uint16_t port, std::chrono::milliseconds timeout, StopSignal& stop,
                           std::string* reason) {
  BeaconListener listener;
  if (!listener.open(port, reason)) return std::string();
  // The steady clock keeps the time-out right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!stop.requested() && std::chrono::steady_clock::now() < deadline) {
    // Waits in short slices so that stop is noticed; the last slice may run past the deadline by
    // its own length.
    listener.listen(std::chrono::milliseconds(kPollSliceMs));
    if (!listener.sources().empty()) return listener.sources().front();
  }
  return fail(reason, stop.requested() ? "stopped" : "no beacon within the discovery time-out");
}

// thread_ is declared last in the class, so stop_ and wanted_ are initialised before run can use
// them.
Beacon::Beacon(std::uint16_t port, StopSignal& stop, std::function<bool()> wanted)
    : stop_(stop), wanted_(std::move(wanted)), thread_([this, port] { run(port); }) {}

// Only waits and does not request stop itself: the owner must do that first, or destruction blocks
// while the beacon keeps running.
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
  // Without this option the system refuses to send to the broadcast address.
  if (!error) socket.set_option(asio::socket_base::broadcast(true), error);
  if (error) {
    PAV_LOG_TO(kDiscoveryLog, Error) << "error sending : " << error.value();
    return;
  }
  const asio::ip::udp::endpoint everyone(asio::ip::make_address_v4(kBroadcastAddress), port);
  while (!stop_.requested()) {
    // Called on the beacon thread, so whatever it reads must be fit for use from another thread.
    if (wanted_()) {
      socket.send_to(asio::buffer(beaconBytes().data(), beaconBytes().size()), everyone, 0, error);
      // A failed send does not end the thread; the next period tries again, so beacons resume once
      // the network is back.
      if (error) {
        PAV_LOG_TO(kDiscoveryLog, Error) << "error sending : " << error.value();
      }
    }
    // The pause between beacons is spent on the stop signal, and a true answer ends the loop.
    if (stop_.wait_for(kBeaconPeriod)) break;
  }
  socket.close(error);
}

}  // namespace pavilion::network
