// The seeded network model that tools and tests replay packet streams
// through.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "transport/network_impairment.h"

namespace pavilion::transport {
namespace {

// The tests push evenly spaced packets through impairDeliveries and judge an impairment from the
// returned list alone: its order, its packet numbers and its arrival times. Rates are measured
// over many packets with a fixed seed, so a tolerance check gives the same outcome on each run.
constexpr std::size_t kCount = 20000;

std::vector<std::size_t> order(const std::vector<Delivery>& deliveries) {
  std::vector<std::size_t> packets;
  for (const Delivery& d : deliveries) packets.push_back(d.packet);
  return packets;
}

TEST(NetworkImpairment, WithoutImpairmentEveryPacketArrivesOnceWhenSent) {
  const std::vector<Delivery> deliveries = impairDeliveries(50, 10.0, {});
  ASSERT_EQ(deliveries.size(), 50u);
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    EXPECT_EQ(deliveries[i].packet, i);
    EXPECT_DOUBLE_EQ(deliveries[i].arrivalMs, 10.0 * static_cast<double>(i));
  }
}

TEST(NetworkImpairment, TheSeedDecides) {
  const ImpairmentSettings settings{.loss = 0.1, .reorder = 0.1, .duplicate = 0.1, .burst = 4, .seed = 11};
  EXPECT_EQ(order(impairDeliveries(1000, 10.0, settings)), order(impairDeliveries(1000, 10.0, settings)));
  ImpairmentSettings other = settings;
  other.seed = 12;
  // Only the packet order is compared, and the two settings differ in nothing but the seed.
  EXPECT_NE(order(impairDeliveries(1000, 10.0, settings)), order(impairDeliveries(1000, 10.0, other)));
}

TEST(NetworkImpairment, LosesAndDuplicatesAtTheGivenRates) {
  const std::vector<Delivery> deliveries = impairDeliveries(kCount, 10.0, {.loss = 0.1, .duplicate = 0.2, .seed = 3});
  std::map<std::size_t, int> arrivals;
  for (const Delivery& d : deliveries) ++arrivals[d.packet];
  // A lost packet has no entry in the map, so its size counts distinct packets: 18000 of 20000
  // make a loss of 0.1.
  const double lost = 1.0 - static_cast<double>(arrivals.size()) / kCount;
  const auto twice = std::count_if(arrivals.begin(), arrivals.end(), [](const auto& a) { return a.second == 2; });
  EXPECT_NEAR(lost, 0.1, 0.01);
  // The rate is taken over packets that arrived, not over those sent: 3600 of 18000 is 0.2, while
  // 3600 of 20000 would be 0.18 and miss the tolerance.
  EXPECT_NEAR(static_cast<double>(twice) / static_cast<double>(arrivals.size()), 0.2, 0.015);
  EXPECT_TRUE(std::all_of(arrivals.begin(), arrivals.end(), [](const auto& a) { return a.second <= 2; }));
}

TEST(NetworkImpairment, ReorderedPacketsArriveBehindOneToThreeSuccessors) {
  const std::vector<Delivery> deliveries = impairDeliveries(kCount, 10.0, {.reorder = 0.1, .seed = 5});
  ASSERT_EQ(deliveries.size(), kCount);
  std::size_t reordered = 0;
  for (std::size_t at = 0; at < deliveries.size(); ++at) {
    // Successors of this packet that arrived before it.
    std::size_t overtaken = 0;
    // The window is wider than the three allowed, so a packet overtaken by four or five shows up
    // as a failure. Near the start it begins at 0, because at - 5 would wrap around and the loop
    // would never run.
    for (std::size_t before = at >= 5 ? at - 5 : 0; before < at; ++before)
      overtaken += deliveries[before].packet > deliveries[at].packet;
    EXPECT_LE(overtaken, 3u);
    reordered += overtaken > 0;
  }
  EXPECT_NEAR(static_cast<double>(reordered) / kCount, 0.1, 0.015);
}

TEST(NetworkImpairment, BurstsArriveTogetherLate) {
  const std::vector<Delivery> deliveries = impairDeliveries(kCount, 10.0, {.burst = 6, .seed = 9});
  ASSERT_EQ(deliveries.size(), kCount);
  std::size_t bursts = 0;
  for (std::size_t at = 0; at + 6 <= deliveries.size(); ++at) {
    const Delivery& first = deliveries[at];
    if (first.arrivalMs == 10.0 * static_cast<double>(first.packet)) continue;
    // The first of a burst: it and its five successors arrive together,
    // half an interval after the last of them was sent.
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(deliveries[at + k].packet, first.packet + k);
      // A burst that begins with packet 12 holds 12 to 17; the last is sent at 170 ms, so all six
      // arrive at 175 ms.
      EXPECT_DOUBLE_EQ(deliveries[at + k].arrivalMs, 10.0 * static_cast<double>(first.packet + 5) + 5.0);
    }
    ++bursts;
    // Together with the loop's own increment this steps over all six, so a burst is counted once.
    at += 5;
  }
  EXPECT_GT(bursts, 100u);
  EXPECT_LT(bursts, 250u);
}

TEST(NetworkImpairment, RefusesSettingsOutOfRange) {
  const ImpairmentSettings bad[] = {{.loss = -0.1}, {.loss = 1.5}, {.reorder = 2.0}, {.duplicate = -1.0},
                                    {.burst = -1},  {.burst = kMaxImpairmentBurst + 1}};
  for (const ImpairmentSettings& settings : bad) EXPECT_THROW(impairDeliveries(10, 10.0, settings), std::invalid_argument);
  // NaN compares false with both bounds, so a check for "below 0 or above 1" alone would let it
  // through.
  ImpairmentSettings nan;
  nan.loss = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(checkImpairment(nan), std::invalid_argument);
}

}  // namespace
}  // namespace pavilion::transport
