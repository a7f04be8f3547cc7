/*
 * A receive thread alternates between waiting in poll and emptying the socket, and calls the gate
 * and the sink itself. The order of calls is open, start, stop. The receive buffer and source
 * endpoint are used by that thread alone and need no lock. A packet passed to the sink is a view
 * into the buffer, valid until the next receive.
 */
#include "network/data_receiver.h"

#include <poll.h>

#include <boost/asio/buffer.hpp>

#include "network/p2p_wire.h"
#include "network/stop_signal.h"

namespace pavilion::network {

namespace asio = boost::asio;

namespace {
}

DataReceiver::DataReceiver(DatagramGate& gate, Sink sink)
    : gate_(gate), sink_(std::move(sink)), socket_(context_), buffer_(kMaxDatagramBytes) {}

DataReceiver::~DataReceiver() { stop(); }

bool DataReceiver::open(std::uint16_t port, std::string* reason) {
  boost::system::error_code error;
  socket_.open(asio::ip::udp::v4(), error);
  if (!error) socket_.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port), error);
  // Lets drain return once the queue is empty; a blocking receive would hang there and miss stop_.
  if (!error) socket_.non_blocking(true, error);
  if (error) {
    if (reason != nullptr) *reason = "Failed to bind data socket. " + error.message();
    boost::system::error_code ignored;
    socket_.close(ignored);
    return false;
  }
  return true;
}

std::uint16_t DataReceiver::port() const {
  boost::system::error_code error;
  const auto local = socket_.local_endpoint(error);
  return error ? 0 : local.port();
}

void DataReceiver::start() {
  stop_.store(false);
  thread_ = std::thread([this] { run(); });
}

// Joins before closing, because run polls the raw socket handle until it ends. A repeated call
// finds no thread to join, so the destructor can follow an explicit stop.
void DataReceiver::stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  boost::system::error_code ignored;
  socket_.close(ignored);
}

void DataReceiver::run() {
  pollfd waiting{socket_.native_handle(), POLLIN, 0};
  while (!stop_.load()) {
    waiting.revents = 0;
    // The time-out bounds how long a silent socket can delay noticing stop_.
    if (::poll(&waiting, 1, kPollSliceMs) > 0) drain();
  }
}

void DataReceiver::drain() {
  // Checked per datagram, so a steady stream cannot keep the thread from ending.
  while (!stop_.load()) {
    boost::system::error_code error;
    const std::size_t length = socket_.receive_from(asio::buffer(buffer_), source_, 0, error);
    if (error) return;  // would block: nothing more waiting
    const auto address = source_.address();
    const std::uint32_t source = address.is_v4() ? address.to_v4().to_uint() : 0;
    if (auto packet = gate_.admit(source, std::string_view(buffer_.data(), length))) {
      // The id can be read here because admit refuses datagrams too short to hold one.
      sink_(readUserId(buffer_.data()), *packet);
    }
  }
}

}  // namespace pavilion::network
