#pragma once
// Takes the partner's configuration message (relayed by the rendezvous
// server, after the partner's address) and connects the partner:
//
//   ConfigurationIntake intake(ownUser, link, transceiver, handler, gate);
//   intake.take(message);   // client service thread
//
// A message is refused, with a logged reason and without reaching a player,
// when it is shorter than its 16-byte header, carries this side's own
// user_ID, carries another link value than this side's (when this side's
// link is not 0: the link is the pairing code both sides must show), comes
// after a partner was connected (a second configuration does
// not replace the live player, whether for the same user or another one),
// or its decoding configuration does not connect (empty, cut short, a rig
// that is not an archive). An accepted one connects the partner's user,
// opens the datagram gate to it and reports MessageType::PeerConfiguration
// with the 16 header bytes to the host.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "network/datagram_gate.h"
#include "network/drop_report.h"
#include "network/message_handler.h"

namespace pavilion::transport {
class Transceiver;
}  // namespace pavilion::transport

namespace pavilion::network {

class ConfigurationIntake {
 public:
  ConfigurationIntake(std::uint64_t ownUser, std::uint64_t link, transport::Transceiver& transceiver,
                      MessageHandler& handler, DatagramGate& gate)
      : ownUser_(ownUser), link_(link), transceiver_(transceiver), handler_(handler), gate_(gate) {}

  // True when the message connected the partner.
  bool take(std::string_view message);

  bool partnerConnected() const { return connected_.load(); }
  std::uint64_t partnerUser() const { return partnerUser_.load(); }
  std::uint64_t refused() const { return refused_.count(); }

 private:
  std::uint64_t ownUser_;
  std::uint64_t link_;
  transport::Transceiver& transceiver_;
  MessageHandler& handler_;
  DatagramGate& gate_;
  std::atomic<bool> connected_{false};
  std::atomic<std::uint64_t> partnerUser_{0};
  DropReport refused_{"Configuration message", 1};
};

}  // namespace pavilion::network
