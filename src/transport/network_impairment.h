#pragma once
// A seeded model of a poor network between a sender and a player, for the
// tools and tests that replay a packet stream: which packets arrive, in
// which order and when.
//
//   const auto deliveries = impairDeliveries(packets.size(), 10.0, {.loss = 0.1, .seed = 3});
//   for (const Delivery& d : deliveries) ...   // ordered by arrival
//
// Packet i is sent at i × interval. Each packet, independently:
// - is lost with probability `loss`;
// - otherwise arrives at its sending time, or, with probability `reorder`,
//   1.5 to 3.5 intervals later (behind one to three of its successors);
// - and arrives a second time, with probability `duplicate`, up to two
//   intervals after its first arrival.
// With `burst` N > 0, about once per 100 packets a run of N consecutive
// packets is held back and all of them arrive together half an interval
// after the last of them was sent (a stalled link catching up).
// The same settings and seed give the same deliveries.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pavilion::transport {

struct ImpairmentSettings {
  double loss = 0.0;
  double reorder = 0.0;
  double duplicate = 0.0;
  int burst = 0;
  std::uint64_t seed = 1;
};

// The longest burst.
inline constexpr int kMaxImpairmentBurst = 1000;

struct Delivery {
  // Index of the packet in the sent sequence.
  std::size_t packet = 0;
  double arrivalMs = 0.0;
};

// Throws std::invalid_argument naming the setting when a probability is
// not within 0 to 1 or the burst not within 0 to kMaxImpairmentBurst.
void checkImpairment(const ImpairmentSettings& settings);

// Every arrival of `count` packets sent `intervalMs` apart, in order of
// arrival (equal times keep the sending order). Checks the settings first.
std::vector<Delivery> impairDeliveries(std::size_t count, double intervalMs, const ImpairmentSettings& settings);

}  // namespace pavilion::transport
