// Discovery and the rendezvous over loopback on free ports: the beacon is
// recognised among other datagrams and every distinct sender is kept; the
// server pairs the first two peers, tells each the other's address, relays
// between them only (with a link: only once both showed it), and refuses a
// third peer with a logged reason.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/discovery.h"
#include "network/p2p_wire.h"
#include "network/rendezvous_client.h"
#include "network/rendezvous_server.h"
#include "support/log_capture.h"

namespace pavilion::network {
namespace {

namespace asio = boost::asio;

// A UDP port that was free a moment ago.
std::uint16_t freePort() {
  asio::io_context context;
  asio::ip::udp::socket socket(context, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  return socket.local_endpoint().port();
}

void sendFrom(const char* from, std::uint16_t port, const std::string& bytes) {
  asio::io_context context;
  asio::ip::udp::socket socket(context, asio::ip::udp::endpoint(asio::ip::make_address_v4(from), 0));
  socket.send_to(asio::buffer(bytes), asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
}

bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(Discovery, TakesTheBeaconsSenderAndSkipsOtherDatagrams) {
  const std::uint16_t port = freePort();
  StopSignal stop;
  test::CapturedLog log;
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sendFrom("127.0.0.7", port, "not a beacon");
    sendFrom("127.0.0.8", port, std::string(2, '\0'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sendFrom("127.0.0.9", port, std::string(1, '\0'));
  });
  std::string reason;
  const std::string server = discoverServer(port, std::chrono::seconds(5), stop, &reason);
  sender.join();
  EXPECT_EQ(server, "127.0.0.9") << reason;
  EXPECT_NE(log.finish().find("Datagram on the discovery port that is not a beacon dropped"), std::string::npos);
}

TEST(Discovery, GivesUpAfterItsTimeOutOrAtStop) {
  const std::uint16_t port = freePort();
  StopSignal stop;
  std::string reason;
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(discoverServer(port, std::chrono::milliseconds(300), stop, &reason), "");
  EXPECT_NE(reason.find("no beacon"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));

  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request();
  });
  begin = std::chrono::steady_clock::now();
  EXPECT_EQ(discoverServer(port, std::chrono::seconds(60), stop, &reason), "");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  stopper.join();
}

// Under a flood of beacons and other datagrams the listener keeps every
// distinct beacon sender once, in the order first heard, skips senders its
// admission refuses, and keeps listening.
TEST(Discovery, ListenerKeepsEachDistinctBeaconSenderThroughAFlood) {
  const std::uint16_t port = freePort();
  BeaconListener listener([](const std::string& address) { return address != "127.0.0.6"; });
  std::string reason;
  ASSERT_TRUE(listener.open(port, &reason)) << reason;
  test::CapturedLog log;
  const std::string beacon(1, '\0');
  for (int i = 0; i < 300; ++i) {
    sendFrom("127.0.0.5", port, beacon);
    sendFrom("127.0.0.6", port, beacon);
    sendFrom("127.0.0.7", port, "x");
    if (i % 20 == 0) listener.listen(std::chrono::milliseconds(0));  // as the connection does, slice by slice
  }
  sendFrom("127.0.0.8", port, beacon);
  sendFrom("127.0.0.5", port, beacon);
  const std::vector<std::string> expected = {"127.0.0.5", "127.0.0.8"};
  EXPECT_TRUE(waitFor([&] {
    listener.listen(std::chrono::milliseconds(20));
    return listener.sources() == expected;
  })) << testing::PrintToString(listener.sources());
  const std::string logged = log.finish();
  EXPECT_NE(logged.find("not a beacon dropped"), std::string::npos);
  EXPECT_NE(logged.find("Beacon from a sender that is not a candidate dropped (1 so far): from 127.0.0.6"),
            std::string::npos) << logged;
  EXPECT_EQ(logged.find("(2 so far): from 127.0.0.6"), std::string::npos) << "a refused sender is asked once";

  // More distinct senders than it keeps: the first ones stay.
  for (int i = 10; i < 40; ++i) sendFrom(("127.0.0." + std::to_string(i)).c_str(), port, beacon);
  EXPECT_TRUE(waitFor([&] {
    listener.listen(std::chrono::milliseconds(20));
    return listener.sources().size() == kMaxBeaconSources;
  }));
  EXPECT_EQ(listener.sources()[1], "127.0.0.8");
}

TEST(Discovery, OwnAddressesAreRecognised) {
  EXPECT_TRUE(isOwnAddress("127.0.0.1"));
  EXPECT_FALSE(isOwnAddress("192.0.2.77"));  // documentation range, never assigned here
  EXPECT_FALSE(isOwnAddress("not an address"));
}

// A client that keeps what the server sends it.
struct Peer {
  explicit Peer(StopSignal& stop) : client(stop, [this](std::string_view m) {
    std::lock_guard lock(mutex);
    messages.emplace_back(m);
  }) {}
  std::vector<std::string> received() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::mutex mutex;
  std::vector<std::string> messages;
  RendezvousClient client;
};

TEST(Rendezvous, PairsTwoPeersRelaysBetweenThemAndRefusesAThird) {
  ASSERT_EQ(enet_initialize(), 0);
  const std::uint16_t port = freePort();
  StopSignal stop;
  test::CapturedLog log;
  {
    RendezvousServer server(stop);
    std::string reason;
    ASSERT_TRUE(server.open(port, &reason)) << reason;
    server.start();
    Peer first(stop), second(stop), third(stop);
    ASSERT_TRUE(first.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return server.paired() == 1; }));
    ASSERT_TRUE(second.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return server.paired() == 2; }));
    ASSERT_TRUE(waitFor([&] { return first.received().size() == 1 && second.received().size() == 1; }));
    EXPECT_EQ(first.received()[0], partnerAddressMessage("127.0.0.1"));
    EXPECT_EQ(second.received()[0], partnerAddressMessage("127.0.0.1"));

    ASSERT_TRUE(third.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return server.refused() >= 1; }));
    third.client.send(configurationMessage(9, 0, "from the third"));

    first.client.send(configurationMessage(1, 0, "from the first"));
    second.client.send(configurationMessage(2, 0, "from the second"));
    ASSERT_TRUE(waitFor([&] { return first.received().size() == 2 && second.received().size() == 2; }));
    EXPECT_EQ(first.received()[1], configurationMessage(2, 0, "from the second"));
    EXPECT_EQ(second.received()[1], configurationMessage(1, 0, "from the first"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(first.received().size(), 2u);
    EXPECT_EQ(second.received().size(), 2u);
    EXPECT_TRUE(third.received().empty());

    const auto begin = std::chrono::steady_clock::now();
    stop.request();
    server.join();
    first.client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  }
  enet_deinitialize();
  EXPECT_NE(log.finish().find("Rendezvous connection beyond the pair dropped"), std::string::npos);
}

// With a link, a member of the pair that shows another link gets nothing
// of its partner's configuration and leaves the pair; the next peer takes
// its place, both learn the new partner's address, and the configurations
// go across once both showed the link.
TEST(Rendezvous, WithALinkOnlyMembersShowingItAreRelayedAndAStrangerMakesWay) {
  ASSERT_EQ(enet_initialize(), 0);
  const std::uint16_t port = freePort();
  constexpr std::uint64_t kLink = 0xC0FFEE;
  StopSignal stop;
  test::CapturedLog log;
  {
    RendezvousServer server(stop, kLink);
    std::string reason;
    ASSERT_TRUE(server.open(port, &reason)) << reason;
    server.start();
    Peer first(stop), stranger(stop), second(stop);
    // A failed assertion leaves the scope: the threads stop before they are waited for.
    const std::unique_ptr<StopSignal, void (*)(StopSignal*)> stopOnExit(&stop, [](StopSignal* s) { s->request(); });
    ASSERT_TRUE(first.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return server.paired() == 1; }));
    ASSERT_TRUE(stranger.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return first.received().size() == 1 && stranger.received().size() == 1; }));

    first.client.send(configurationMessage(1, kLink, "from the first"));
    stranger.client.send(configurationMessage(9, kLink + 1, "from the stranger"));
    ASSERT_TRUE(waitFor([&] { return server.paired() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(first.received().size(), 1u);
    EXPECT_EQ(stranger.received().size(), 1u) << "the first's configuration reached the stranger";

    ASSERT_TRUE(second.client.connect("127.0.0.1", port, &reason)) << reason;
    ASSERT_TRUE(waitFor([&] { return server.paired() == 2 && first.received().size() == 2; }));
    EXPECT_EQ(first.received()[1], partnerAddressMessage("127.0.0.1"));
    second.client.send(configurationMessage(2, kLink, "from the second"));
    ASSERT_TRUE(waitFor([&] { return first.received().size() == 3 && second.received().size() == 2; }));
    EXPECT_EQ(first.received()[2], configurationMessage(2, kLink, "from the second"));
    EXPECT_EQ(second.received()[1], configurationMessage(1, kLink, "from the first"));
    EXPECT_EQ(stranger.received().size(), 1u);
  }
  enet_deinitialize();
  EXPECT_NE(log.finish().find("does not show this pairing's link; it leaves the pair"), std::string::npos);
}

}  // namespace
}  // namespace pavilion::network
