/*
 * Runs an ENet client on its own thread and passes received messages to a callback. connect
 * creates the host and the peer before it starts the thread; from then on the thread and send
 * share the host under one mutex. The thread ends only once stop is requested, so that must come
 * before join or destruction.
 */
#include "network/rendezvous_client.h"

#include <chrono>

namespace pavilion::network {

RendezvousClient::~RendezvousClient() {
  join();
  if (host_ != nullptr) {
    // The thread has ended by now, so the host can be freed without taking the mutex.
    if (server_ != nullptr) enet_peer_reset(server_);
    enet_host_destroy(host_);
  }
}

bool RendezvousClient::connect(const std::string& server, std::uint16_t port, std::string* reason) {
  host_ = enet_host_create(nullptr, 1, 2, 0, 0);
  if (host_ == nullptr) {
    if (reason != nullptr) *reason = "Failure to create ENET client.";
    return false;
  }
  ENetAddress address{};
  address.port = port;
  if (enet_address_set_host_ip(&address, server.c_str()) != 0) {
    if (reason != nullptr) *reason = "Failure to connect to server: \"" + server + "\" is not an IPv4 address.";
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    server_ = enet_host_connect(host_, &address, 2, 0);
  }
  if (server_ == nullptr) {
    if (reason != nullptr) *reason = "Failure to connect to server.";
    return false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

bool RendezvousClient::send(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (server_ == nullptr) return false;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr) return false;
  // A successful send hands the packet to ENet; after a failure it still has to be destroyed here.
  if (enet_peer_send(server_, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  // Sends at once instead of waiting for the service thread's next turn.
  enet_host_flush(host_);
  return true;
}

void RendezvousClient::join() {
  if (thread_.joinable()) thread_.join();
}

void RendezvousClient::run() {
  ENetEvent event;
  std::string message;
  while (!stop_.requested()) {
    bool received = false;
    int serviced = 0;
    {
      std::lock_guard lock(mutex_);
      // Waits up to one slice with the mutex held, so a concurrent send can be delayed that long.
      serviced = enet_host_service(host_, &event, kServiceSliceMs);
      if (serviced > 0 && event.type == ENET_EVENT_TYPE_CONNECT) joined_.store(true);
      if (serviced > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) lost_.store(true);
      if (serviced > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
        message.assign(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
        enet_packet_destroy(event.packet);
        received = true;
      }
    }
    // Called with the mutex released: the receiver may call send, as RendezvousAttempt::take does,
    // and send locks the same non-recursive mutex.
    if (received) receiver_(message);
    // A failing socket answers at once: wait out the slice instead of spinning.
    if (serviced < 0) stop_.wait_for(std::chrono::milliseconds(kServiceSliceMs));
  }
  std::lock_guard lock(mutex_);
  if (server_ != nullptr) {
    enet_peer_disconnect_now(server_, 0);
    enet_host_flush(host_);
  }
}

}  // namespace pavilion::network
