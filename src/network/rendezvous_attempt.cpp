/*
 * Drives one server through a short exchange: the first valid address message triggers sending
 * this side's configuration, and each later message is either a replacement address or goes to the
 * relayed_ callback. take runs on the client's service thread, while the pairing loop reads the
 * outcome and the times through atomics.
 */
#include "network/rendezvous_attempt.h"

#include <algorithm>

#include "network/p2p_wire.h"
#include "transport/log_categories.h"

namespace pavilion::network {

RendezvousAttempt::RendezvousAttempt(std::string server, std::string ownMessage, Relayed relayed)
    : server_(std::move(server)),
      ownMessage_(std::move(ownMessage)),
      relayed_(std::move(relayed)),
      client_(stop_, [this](std::string_view message) { take(message); }) {}

RendezvousAttempt::~RendezvousAttempt() { end(); }

bool RendezvousAttempt::begin(std::uint16_t port, std::string* reason) {
  began_.store(Clock::now().time_since_epoch().count());
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Joining the rendezvous server at " << server_ << ".";
  return client_.connect(server_, port, reason);
}

// The stop request must come first, since join waits for a loop that ends only on it. The
// destructor may repeat the call, as join skips a thread that has already been joined.
void RendezvousAttempt::end() {
  stop_.request();
  client_.join();
}

RendezvousAttempt::Clock::time_point RendezvousAttempt::lastProgress() const {
  // Until an address arrives addressed_ is 0 and began_ decides; a replacement address counts as
  // progress and restarts the candidate window.
  return Clock::time_point(Clock::duration(std::max(began_.load(), addressed_.load())));
}

void RendezvousAttempt::take(std::string_view message) {
  std::string reason;
  const auto address = parsePartnerAddress(message, &reason);
  if (!partnerAddress_.empty()) {
    // A server that dropped a partner who showed another link names the
    // next one; a configuration is never 22 bytes long.
    if (address) {
      partnerAddress_ = *address;
      addressed_.store(Clock::now().time_since_epoch().count());
      PAV_LOG_TO(transport::kTransceiverLog, Info) << "Rendezvous server " << server_ << " names a new partner at "
                                                   << partnerAddress_ << ".";
    } else if (!relayed_(partnerAddress_, message)) {
      // One refusal marks the try as failed for good, and the pairing loop then leaves this
      // server.
      refused_.store(true);
    }
    return;
  }
  if (!address) {
    badAddress_.drop("from " + server_ + ": " + reason);
    return;
  }
  partnerAddress_ = *address;
  addressed_.store(Clock::now().time_since_epoch().count());
  PAV_LOG_TO(transport::kTransceiverLog, Info) << "Rendezvous server " << server_ << " names the partner at "
                                               << partnerAddress_ << ".";
  // Sent on the first address only; a replacement address does not send it again.
  if (!client_.send(ownMessage_)) {
    PAV_LOG_TO(transport::kTransceiverLog, Error) << "Failure to send reliable packet.";
  }
}

}  // namespace pavilion::network
