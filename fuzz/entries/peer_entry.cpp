// Peer-to-peer messages as a peer receives them from the network. The first
// byte chooses what the rest is:
//   0  a discovery beacon;
//   1  a partner address message from the rendezvous server;
//   2  a configuration message, taken by a fresh configuration intake (own
//      user 1) over a transceiver without engine; a partner it connects is
//      disconnected again;
//   3  data datagrams through a datagram gate whose partner is 127.0.0.1,
//      user 2, connected with the fuzzing sender's configuration: records of
//      one source byte (even: the partner's address, odd: another), a 16-bit
//      little-endian length and that many datagram bytes; each admitted
//      packet is received and played.

#include <cstdint>
#include <string>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "entries/packet_framing.h"
#include "entries/receiving_transceiver.h"
#include "network/configuration_intake.h"
#include "network/datagram_gate.h"
#include "network/p2p_wire.h"
#include "transport/transceiver.h"

namespace pavilion::fuzz {

namespace {

transport::Transceiver& receiver() {
  static transport::Transceiver* const transceiver = newReceivingTransceiver();
  return *transceiver;
}

constexpr std::uint64_t kOwnUser = 1;
// 0: no pairing code, every partner's configuration is examined.
constexpr std::uint64_t kNoLink = 0;
constexpr std::uint64_t kPartnerUser = 2;
constexpr std::uint32_t kPartnerAddress = 0x7f000001;

void takeConfiguration(std::string_view message) {
  transport::Transceiver& transceiver = receiver();
  network::DatagramGate gate;
  network::MessageHandler handler = [](network::MessageType, network::MessageData&, const std::vector<char>*) {};
  network::ConfigurationIntake intake(kOwnUser, kNoLink, transceiver, handler, gate);
  if (intake.take(message)) transceiver.DisconnectUser(intake.partnerUser());
}

void takeDatagrams(FuzzInput& input) {
  transport::Transceiver& transceiver = receiver();
  static const std::string configuration = test::TestSender(fuzzSenderSpec()).configuration();
  if (transceiver.ConnectUser(kPartnerUser, configuration) != transport::Transceiver::Ok) return;
  network::DatagramGate gate;
  gate.setPartnerAddress(kPartnerAddress);
  gate.setPartnerUser(kPartnerUser);
  while (!input.empty()) {
    const std::uint32_t source = (input.byte() % 2 == 0) ? kPartnerAddress : kPartnerAddress + 1;
    const auto packet = gate.admit(source, input.take(input.u16()));
    if (!packet) continue;
    transceiver.Receive(kPartnerUser, *packet);
    transceiver.AdvanceOutput(10.0);
  }
  transceiver.DisconnectUser(kPartnerUser);
}

}  // namespace

void fuzzPeer(Bytes data) {
  prepareFuzzing();
  FuzzInput input(data);
  std::string reason;
  switch (input.byte() % 4) {
    case 0:
      (void)network::isBeacon(input.rest());
      break;
    case 1:
      (void)network::parsePartnerAddress(input.rest(), &reason);
      break;
    case 2:
      takeConfiguration(input.rest());
      break;
    default:
      takeDatagrams(input);
      break;
  }
}

}  // namespace pavilion::fuzz
