#pragma once
// One try at pairing through one candidate rendezvous server: joins it,
// waits for the partner's address, then sends this side's configuration
// message and hands every later message (the partner's relayed
// configuration) to the connection together with that address. The try is
// over when the connection has refused what the server relayed, when the
// server is lost, or when the connection gives up on it; a try has its own
// stop signal, so that ending it leaves the connection's tasks running.
//
//   RendezvousAttempt attempt("10.0.0.1", ownMessage, [&](const std::string& partner, std::string_view m) {
//     return intake.take(m);   // client service thread
//   });
//   attempt.begin(&reason);
//   if (attempt.failed()) attempt.end();

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "network/drop_report.h"
#include "network/rendezvous_client.h"
#include "network/stop_signal.h"

namespace pavilion::network {

class RendezvousAttempt {
 public:
  using Clock = std::chrono::steady_clock;
  // Called on the client service thread with the partner's address and a
  // relayed message; true when the connection accepted it.
  using Relayed = std::function<bool(const std::string& partnerAddress, std::string_view message)>;

  RendezvousAttempt(std::string server, std::string ownMessage, Relayed relayed);
  ~RendezvousAttempt();
  RendezvousAttempt(const RendezvousAttempt&) = delete;
  RendezvousAttempt& operator=(const RendezvousAttempt&) = delete;

  // Connects to the server's rendezvous port; false with the reason.
  bool begin(std::uint16_t port, std::string* reason);
  // Stops the client and waits for it (within 50 ms).
  void end();

  const std::string& server() const { return server_; }
  bool joined() const { return client_.joined(); }
  // The server was lost or what it relayed was refused.
  bool failed() const { return refused_.load() || client_.lost(); }
  // When the try began or last moved on (joined the server, learnt the
  // partner's address).
  Clock::time_point lastProgress() const;

 private:
  void take(std::string_view message);

  std::string server_;
  std::string ownMessage_;
  Relayed relayed_;
  StopSignal stop_;
  std::string partnerAddress_;  // client service thread only
  std::atomic<bool> refused_{false};
  std::atomic<Clock::rep> began_{0};
  std::atomic<Clock::rep> addressed_{0};
  DropReport badAddress_{"Partner address message", 1};
  RendezvousClient client_;
};

}  // namespace pavilion::network
