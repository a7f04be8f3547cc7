// A third machine on the pair's network, for the namespace tests: it joins
// the rendezvous server after the pair and offers a configuration, then
// floods both sides' data ports with datagrams that claim to come from the
// partners (decodable packets carrying the partners' user ids), for a
// bounded time.
//
//   p2p_intruder SERVER SIDE_A SIDE_B MILLISECONDS
//
// Prints "sent N" with the number of datagrams sent.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Serializer.pb.h"
#include "network/p2p_wire.h"
#include "network/rendezvous_client.h"
#include "network/stop_signal.h"

using namespace pavilion::network;
namespace asio = boost::asio;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: p2p_intruder SERVER SIDE_A SIDE_B MILLISECONDS\n");
    return 2;
  }
  const auto duration = std::chrono::milliseconds(std::min(std::atol(argv[4]), 10000L));
  if (enet_initialize() != 0) return 1;
  pavilion::network::StopSignal stop;
  {
    pavilion::network::RendezvousClient client(stop, [](std::string_view) {});
    std::string reason;
    if (client.connect(argv[1], pavilion::network::kRendezvousPort, &reason)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      client.send(pavilion::network::configurationMessage(2, 0, "not a configuration"));
      client.send(pavilion::network::configurationMessage(3, 0, "not a configuration"));
    }

    asio::io_context context;
    asio::ip::udp::socket socket(context, asio::ip::udp::v4());
    const asio::ip::udp::endpoint sides[2] = {{asio::ip::make_address_v4(argv[2]), pavilion::network::kDataPort},
                                              {asio::ip::make_address_v4(argv[3]), pavilion::network::kDataPort}};
    Serializer::Packet packet;
    packet.add_audio_data(std::string(40, '\x7f'));
    packet.add_motion_data(std::string(64, '\xff'));
    long sent = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    for (std::uint32_t frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
      packet.set_frame_index(frame);
      for (std::uint64_t user : {1u, 2u}) {
        std::string datagram(8, '\0');
        pavilion::network::writeUserId(user, datagram.data());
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
  }
  enet_deinitialize();
  return 0;
}
