// The data path over loopback: what reaches the transceiver from the
// partner's datagrams, and what is dropped (other addresses, other user
// ids, no packet, undecodable packets), counted and logged; packets up to
// the largest datagram arrive whole and bigger ones are not sent.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Serializer.pb.h"
#include "network/data_receiver.h"
#include "network/data_sender.h"
#include "network/p2p_wire.h"
#include "support/log_capture.h"
#include "support/malloc_counter.h"

namespace pavilion::network {
namespace {

namespace asio = boost::asio;
constexpr std::uint64_t kPartner = 2;

// The caller steers the packet's size through the user data. One more byte there adds one to the
// packet, or two where the length prefix itself needs another byte.
std::string packetBytes(std::uint32_t frame, std::size_t userData = 4) {
  Serializer::Packet packet;
  packet.set_frame_index(frame);
  packet.add_user_data_data(std::string(userData, 'u'));
  return packet.SerializeAsString();
}

std::string datagram(std::uint64_t user, const std::string& packet) {
  std::string bytes(8, '\0');
  writeUserId(user, bytes.data());
  return bytes + packet;
}

// The receiver works on its own thread, so the tests poll for its effects. A condition still false
// after five seconds returns false, and the caller's assertion then reports it.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A receiver on a free loopback port whose sink counts packets and keeps
// the size of the last one.
class DataPath : public testing::Test {
 protected:
  // The sink runs on the receiver's thread. The packet is only a view, so it is compared within
  // the call and not copied, which also keeps the sink free of allocations.
  DataPath() : receiver_(gate_, [this](std::uint64_t user, std::string_view packet) {
      lastUser_.store(user);
      lastSize_.store(packet.size());
      const std::lock_guard<std::mutex> guard(expectedLock_);
      matched_.store(packet == expected_);
      // The count goes up last: a test that sees the new count also sees the user, size and match
      // stored before it.
      received_.fetch_add(1);
    }) {}
  void SetUp() override {
    std::string reason;
    // Port 0 lets the system choose a free port, which port() then tells the senders.
    ASSERT_TRUE(receiver_.open(0, &reason)) << reason;
    receiver_.start();
  }
  // The gate needs both the address and the user; until they are set it drops what arrives as
  // coming before the partner connected.
  void partnerIsLoopback() {
    gate_.setPartnerAddress(asio::ip::make_address_v4("127.0.0.1").to_uint());
    gate_.setPartnerUser(kPartner);
  }
  // Sends raw bytes from `from` (a loopback address) to the receiver.
  void sendFrom(const char* from, const std::string& bytes) {
    asio::ip::udp::socket socket(context_, asio::ip::udp::endpoint(asio::ip::make_address_v4(from), 0));
    socket.send_to(asio::buffer(bytes), asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                                                receiver_.port()));
  }

  asio::io_context context_;
  DatagramGate gate_;
  // Set before the datagram is sent; the kernel's ordering between send and
  // receive is invisible to ThreadSanitizer, so the sink reads it locked.
  void expect(std::string packet) {
    const std::lock_guard<std::mutex> guard(expectedLock_);
    expected_ = std::move(packet);
  }
  std::string expected() {
    const std::lock_guard<std::mutex> guard(expectedLock_);
    return expected_;
  }
  std::mutex expectedLock_;
  std::string expected_;
  std::atomic<int> received_{0};
  std::atomic<std::uint64_t> lastUser_{0};
  std::atomic<std::size_t> lastSize_{0};
  std::atomic<bool> matched_{false};
  // Declared last so that it is destroyed first, while the gate, the lock and the counters that
  // its thread uses still exist.
  DataReceiver receiver_;
};

TEST_F(DataPath, BadDatagramsAreDroppedCountedAndLoggedAndNeverReachTheTransceiver) {
  test::CapturedLog log;
  sendFrom("127.0.0.1", datagram(kPartner, packetBytes(1)));  // before any partner
  // The drop must be counted before the partner is set. The gate judges a datagram when it is
  // received, so without this wait the first one might be admitted.
  ASSERT_TRUE(waitFor([&] { return gate_.dropped() == 1; }));
  partnerIsLoopback();

  struct Case {
    const char* from;
    std::string bytes;
    const char* logged;
  };
  std::vector<Case> cases = {
      {"127.0.0.2", datagram(kPartner, packetBytes(2)), "address other than the partner's"},
      {"127.0.0.3", datagram(kPartner, packetBytes(3)), "address other than the partner's"},
      {"127.0.0.1", datagram(3, packetBytes(4)), "user_ID other than the partner's"},
      {"127.0.0.1", datagram(1, packetBytes(5)), "user_ID other than the partner's"},
      {"127.0.0.1", datagram(kPartner, "garbage \xff\xff\xff\xff after the header"), "does not decode"},
      {"127.0.0.1", datagram(kPartner, std::string(40, '\xff')), "does not decode"},
  };
  // Nine more cases: lengths 0 to 7 cut the user ID short, and 8 holds it whole with no packet
  // behind it.
  for (std::size_t length = 0; length <= 8; ++length) {
    cases.push_back({"127.0.0.1", datagram(kPartner, "").substr(0, length), "without packet"});
  }
  for (const Case& c : cases) sendFrom(c.from, c.bytes);
  // The early datagram plus 15 cases makes 16 drops. Once all are counted none is still on its
  // way, so the zero below is final.
  ASSERT_TRUE(waitFor([&] { return gate_.dropped() == 1 + cases.size(); })) << gate_.dropped();
  EXPECT_EQ(received_.load(), 0);
  // Two foreign addresses and two foreign users; the short and undecodable datagrams count as
  // dropped but not as foreign.
  EXPECT_EQ(gate_.droppedForeign(), 4u);

  expect(packetBytes(6));
  sendFrom("127.0.0.1", datagram(kPartner, expected()));
  ASSERT_TRUE(waitFor([&] { return received_.load() == 1; }));
  EXPECT_EQ(lastUser_.load(), kPartner);
  EXPECT_TRUE(matched_.load());
  EXPECT_EQ(gate_.admitted(), 1u);

  const std::string& text = log.finish();
  for (const Case& c : cases) EXPECT_NE(text.find(c.logged), std::string::npos) << c.logged;
  EXPECT_NE(text.find("before the partner connected"), std::string::npos);
}

TEST_F(DataPath, TheLargestPacketArrivesWholeAndLargerOnesAreRefused) {
  partnerIsLoopback();
  DataSender sender(kPartner);
  std::string reason;
  ASSERT_TRUE(sender.open("127.0.0.1", receiver_.port(), &reason)) << reason;

  // A packet of exactly the largest size one datagram carries.
  std::size_t fill = kMaxPacketBytes - 16;
  while (packetBytes(7, fill).size() > kMaxPacketBytes) --fill;
  while (packetBytes(7, fill + 1).size() <= kMaxPacketBytes) ++fill;
  expect(packetBytes(7, fill));
  // The loops above settle on the largest fill that still fits. A growing length prefix can make
  // sizes jump by two, so this confirms that the limit is met exactly.
  ASSERT_EQ(expected().size(), kMaxPacketBytes);
  sender.send(expected());
  ASSERT_TRUE(waitFor([&] { return received_.load() == 1; }));
  EXPECT_EQ(lastSize_.load(), kMaxPacketBytes);
  EXPECT_TRUE(matched_.load());

  test::CapturedLog log;
  // The user data alone fills the limit, so the packet's field bytes push it over.
  sender.send(packetBytes(8, kMaxPacketBytes));
  EXPECT_EQ(sender.refused(), 1u);
  EXPECT_EQ(sender.sent(), 1u);
  // 65499 bytes and the 8-byte user ID make 65507, the most a UDP datagram carries over IPv4.
  EXPECT_NE(log.finish().find("exceeds the 65499 bytes one datagram carries"), std::string::npos);
  // An arrival that must not happen cannot be waited for, so a stray datagram gets a short time to
  // show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(received_.load(), 1);
}

TEST_F(DataPath, SendingAndReceivingAllocateNothingAfterWarmUp) {
  if (!test::kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted here";
  partnerIsLoopback();
  DataSender sender(kPartner);
  std::string reason;
  ASSERT_TRUE(sender.open("127.0.0.1", receiver_.port(), &reason)) << reason;
  expect(packetBytes(9, 200));
  const std::string packet = expected();
  // The first 20 packets let both sides grow their buffers. Waiting for them to arrive keeps their
  // handling out of the measured part.
  for (int i = 0; i < 20; ++i) sender.send(packet);
  ASSERT_TRUE(waitFor([&] { return received_.load() == 20; }));

  const long allocations = test::countMallocs([&] {
    for (int i = 0; i < 100; ++i) sender.send(packet);
    // The wait is written out because waitFor takes a std::function, and making one may allocate.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received_.load() < 120 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // With the 20 from the warm-up the total is 120; no allocations would prove little if the
  // packets had not arrived.
  EXPECT_EQ(received_.load(), 120);
  EXPECT_EQ(allocations, 0);
}

TEST(DataReceiver, StopsWithinItsSliceAndRefusesAPortInUse) {
  DatagramGate gate;
  DataReceiver first(gate, [](std::uint64_t, std::string_view) {});
  std::string reason;
  ASSERT_TRUE(first.open(0, &reason)) << reason;
  DataReceiver second(gate, [](std::uint64_t, std::string_view) {});
  // The first receiver holds its port from open() on, before its thread is started.
  EXPECT_FALSE(second.open(first.port(), &reason));
  EXPECT_NE(reason.find("Failed to bind data socket."), std::string::npos) << reason;

  first.start();
  const auto begin = std::chrono::steady_clock::now();
  // No datagram arrives here, so stop() has to end the thread's wait without the help of traffic.
  first.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace pavilion::network
