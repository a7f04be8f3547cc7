// Decoding configurations as a receiver gets them from a sender: connected
// to a transceiver without engine (the rig archive inside loaded, the player
// built), then, when accepted, a few packets of the fuzzing sender played
// through it and the user disconnected again.

#include <memory>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "entries/packet_framing.h"
#include "entries/receiving_transceiver.h"
#include "transport/transceiver.h"

namespace pavilion::fuzz {

namespace {

transport::Transceiver& receiver() {
  static transport::Transceiver* const transceiver = newReceivingTransceiver();
  return *transceiver;
}

const std::vector<std::string>& somePackets() {
  static const std::vector<std::string> packets = [] {
    test::TestSender sender(fuzzSenderSpec());
    std::vector<std::string> made;
    for (std::uint32_t n = 0; n < 8; ++n) made.push_back(sender.packet(n));
    return made;
  }();
  return packets;
}

}  // namespace

void fuzzDecodingConfiguration(Bytes data) {
  prepareFuzzing();
  transport::Transceiver& transceiver = receiver();
  if (transceiver.ConnectUser(1, asText(data)) != transport::Transceiver::Ok) return;
  for (const std::string& packet : somePackets()) {
    transceiver.Receive(1, packet);
    transceiver.AdvanceOutput(10.0);
  }
  transceiver.DisconnectUser(1);
}

}  // namespace pavilion::fuzz
