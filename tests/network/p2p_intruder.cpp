// A third machine on the pair's network, for the namespace tests. Modes:
//
//   p2p_intruder SERVER SIDE_A SIDE_B MILLISECONDS
//     joins the rendezvous server after the pair and offers a
//     configuration, then floods both sides' data ports with datagrams that
//     claim to come from the partners (decodable packets carrying the
//     partners' user ids). Prints "sent N".
//   p2p_intruder beacons MILLISECONDS
//     broadcasts the one-byte beacon 100 times a second, without any
//     rendezvous server behind it. Prints "beacons N".
//   p2p_intruder fake-server OWN_ADDRESS MILLISECONDS
//     broadcasts the beacon 100 times a second and runs a rendezvous server
//     of its own that names itself as every joiner's partner and offers a
//     stranger's configuration (users 1 and 2, link 0); it counts the
//     datagrams that reach its data port. Prints
//     "fake JOINED CONFIGURATIONS DATAGRAMS".
//
// Every mode ends after at most 30 s.

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Serializer.pb.h"
#include "network/p2p_wire.h"
#include "network/rendezvous_client.h"
#include "network/stop_signal.h"

using namespace pavilion::network;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kBeaconEvery = std::chrono::milliseconds(10);

std::chrono::milliseconds durationOf(const char* text) {
  return std::chrono::milliseconds(std::clamp(std::atol(text), 0L, 30000L));
}

// Broadcasts the beacon on the discovery port.
class BeaconFlood {
 public:
  BeaconFlood() : socket_(context_, asio::ip::udp::v4()) {
    socket_.set_option(asio::socket_base::broadcast(true));
  }
  void send() {
    boost::system::error_code ignored;
    socket_.send_to(asio::buffer(beaconBytes().data(), beaconBytes().size()), everyone_, 0, ignored);
    ++sent_;
  }
  long sent() const { return sent_; }

 private:
  asio::io_context context_;
  asio::ip::udp::socket socket_;
  const asio::ip::udp::endpoint everyone_{asio::ip::make_address_v4(kBroadcastAddress), kDiscoveryPort};
  long sent_ = 0;
};

int floodBeacons(std::chrono::milliseconds duration) {
  BeaconFlood flood;
  const auto end = Clock::now() + duration;
  for (auto next = Clock::now(); next < end; next += kBeaconEvery) {
    flood.send();
    std::this_thread::sleep_until(next + kBeaconEvery);
  }
  std::printf("beacons %ld\n", flood.sent());
  return 0;
}

void sendReliable(ENetPeer* peer, const std::string& bytes) {
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

int fakeServer(const std::string& ownAddress, std::chrono::milliseconds duration) {
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = kRendezvousPort;
  ENetHost* host = enet_host_create(&address, 8, 2, 0, 0);
  if (host == nullptr) return 1;
  asio::io_context context;
  asio::ip::udp::socket data(context, asio::ip::udp::endpoint(asio::ip::make_address_v4(ownAddress), kDataPort));
  data.non_blocking(true);
  BeaconFlood flood;
  long joined = 0;
  long configurations = 0;
  long datagrams = 0;
  std::array<char, 65536> buffer{};
  const auto end = Clock::now() + duration;
  auto nextBeacon = Clock::now();
  while (Clock::now() < end) {
    if (Clock::now() >= nextBeacon) {
      flood.send();
      nextBeacon += kBeaconEvery;
    }
    ENetEvent event;
    while (enet_host_service(host, &event, 5) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        ++joined;
        sendReliable(event.peer, partnerAddressMessage(ownAddress));
        for (std::uint64_t user : {1u, 2u}) {
          sendReliable(event.peer, configurationMessage(user, 0, "a stranger's configuration"));
        }
        enet_host_flush(host);
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        configurations += event.packet->dataLength >= kHeaderBytes;
        enet_packet_destroy(event.packet);
      }
    }
    for (boost::system::error_code error; data.receive(asio::buffer(buffer), 0, error), !error;) ++datagrams;
  }
  enet_host_destroy(host);
  std::printf("fake %ld %ld %ld\n", joined, configurations, datagrams);
  return 0;
}

int joinAndFlood(const char* server, const char* sideA, const char* sideB, std::chrono::milliseconds duration) {
  StopSignal stop;
  RendezvousClient client(stop, [](std::string_view) {});
  std::string reason;
  if (client.connect(server, kRendezvousPort, &reason)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.send(configurationMessage(2, 0, "not a configuration"));
    client.send(configurationMessage(3, 0, "not a configuration"));
  }

  asio::io_context context;
  asio::ip::udp::socket socket(context, asio::ip::udp::v4());
  const asio::ip::udp::endpoint sides[2] = {{asio::ip::make_address_v4(sideA), kDataPort},
                                            {asio::ip::make_address_v4(sideB), kDataPort}};
  Serializer::Packet packet;
  packet.add_audio_data(std::string(40, '\x7f'));
  packet.add_motion_data(std::string(64, '\xff'));
  long sent = 0;
  const auto end = Clock::now() + duration;
  for (std::uint32_t frame = 0; Clock::now() < end; ++frame) {
    packet.set_frame_index(frame);
    for (std::uint64_t user : {1u, 2u}) {
      std::string datagram(8, '\0');
      writeUserId(user, datagram.data());
      datagram += packet.SerializeAsString();
      for (const auto& side : sides) {
        boost::system::error_code ignored;
        socket.send_to(asio::buffer(datagram), side, 0, ignored);
        ++sent;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("sent %ld\n", sent);
  stop.request();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool beacons = argc == 3 && std::strcmp(argv[1], "beacons") == 0;
  const bool fake = argc == 4 && std::strcmp(argv[1], "fake-server") == 0;
  if (!beacons && !fake && argc != 5) {
    std::fprintf(stderr,
                 "usage: p2p_intruder SERVER SIDE_A SIDE_B MILLISECONDS\n"
                 "       p2p_intruder beacons MILLISECONDS\n"
                 "       p2p_intruder fake-server OWN_ADDRESS MILLISECONDS\n");
    return 2;
  }
  if (beacons) return floodBeacons(durationOf(argv[2]));
  if (enet_initialize() != 0) return 1;
  const int result = fake ? fakeServer(argv[2], durationOf(argv[3])) : joinAndFlood(argv[1], argv[2], argv[3], durationOf(argv[4]));
  enet_deinitialize();
  return result;
}
