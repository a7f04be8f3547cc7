/*
 * Simulates a poor network by computing when each packet of an evenly spaced stream arrives, if at
 * all. All random choices come from one seeded generator in a fixed order, so equal arguments
 * repeat the same deliveries.
 */
#include "transport/network_impairment.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace pavilion::transport {

namespace {

// Chance per packet that a burst begins.
constexpr double kBurstChance = 0.01;

void checkProbability(double value, const char* name) {
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(value >= 0.0 && value <= 1.0))
    throw std::invalid_argument(std::string(name) + " must be a probability from 0 to 1, not " + std::to_string(value));
}

class Chance {
 public:
  explicit Chance(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [0, 1).
  double next() { return std::generate_canonical<double, 53>(engine_); }
  // A probability of 0 draws no number, so turning a setting on shifts the draws after it.
  bool happens(double probability) { return probability > 0.0 && next() < probability; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace

void checkImpairment(const ImpairmentSettings& settings) {
  checkProbability(settings.loss, "loss");
  checkProbability(settings.reorder, "reorder");
  checkProbability(settings.duplicate, "duplicate");
  if (settings.burst < 0 || settings.burst > kMaxImpairmentBurst)
    throw std::invalid_argument("burst must be from 0 to " + std::to_string(kMaxImpairmentBurst) + " packets, not " +
                                std::to_string(settings.burst));
}

std::vector<Delivery> impairDeliveries(std::size_t count, double intervalMs, const ImpairmentSettings& settings) {
  checkImpairment(settings);
  Chance chance(settings.seed);
  std::vector<Delivery> deliveries;
  deliveries.reserve(count + count / 4);
  const auto burst = static_cast<std::size_t>(settings.burst);
  std::size_t burstEnd = 0;  // one past the last packet of the current burst
  for (std::size_t i = 0; i < count; ++i) {
    const double sent = static_cast<double>(i) * intervalMs;
    // Rolled before the loss test, so a lost packet can still start a burst.
    if (burst > 0 && i >= burstEnd && chance.happens(kBurstChance)) burstEnd = i + burst;
    if (chance.happens(settings.loss)) continue;
    double arrival = sent;
    if (i < burstEnd) {
      // The whole burst arrives together, half an interval after its last packet was sent: packets
      // 10 to 14 at 10 ms all arrive at 145 ms. The min ends a burst at the last packet.
      arrival = static_cast<double>(std::min(burstEnd, count) - 1) * intervalMs + intervalMs / 2.0;
    } else if (chance.happens(settings.reorder)) {
      // A delay of 1.5 to 3.5 intervals puts the packet behind at least the next one, if that
      // arrives on time.
      arrival += intervalMs * (1.5 + 2.0 * chance.next());
    }
    deliveries.push_back({i, arrival});
    if (chance.happens(settings.duplicate)) deliveries.push_back({i, arrival + 2.0 * intervalMs * chance.next()});
  }
  // Stability keeps the packets of a burst, which share one arrival time, in sending order.
  std::stable_sort(deliveries.begin(), deliveries.end(),
                   [](const Delivery& a, const Delivery& b) { return a.arrivalMs < b.arrivalMs; });
  return deliveries;
}

}  // namespace pavilion::transport
