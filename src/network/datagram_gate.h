#pragma once
// Decides which data datagrams reach the transceiver: only those from the
// partner's address that carry the partner's user_ID and a packet that
// decodes. Everything else is dropped, counted per reason and logged (see
// DropReport).
//
//   DatagramGate gate;
//   gate.setPartnerAddress(address);   // from the rendezvous server
//   gate.setPartnerUser(2);            // once its configuration connected
//   if (auto packet = gate.admit(source, datagram)) transceiver.Receive(2, *packet);
//
// admit runs on one thread (the data receiver's); the partner may be set
// from another. It allocates nothing once the scratch packet has grown.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Serializer.pb.h"
#include "network/drop_report.h"

namespace pavilion::network {

class DatagramGate {
 public:
  void setPartnerAddress(std::uint32_t ipv4);
  void setPartnerUser(std::uint64_t user);

  // The packet of a datagram from `sourceIpv4` (host byte order), or none
  // when it is dropped.
  std::optional<std::string_view> admit(std::uint32_t sourceIpv4, std::string_view datagram);

  std::uint64_t admitted() const { return admitted_.load(); }
  std::uint64_t dropped() const;
  std::uint64_t droppedForeign() const { return foreignAddress_.count() + foreignUser_.count(); }

 private:
  std::atomic<bool> hasAddress_{false};
  std::atomic<std::uint32_t> partnerAddress_{0};
  std::atomic<bool> hasUser_{false};
  std::atomic<std::uint64_t> partnerUser_{0};
  std::atomic<std::uint64_t> admitted_{0};
  DropReport noPartner_{"Datagram before the partner connected"};
  DropReport foreignAddress_{"Datagram from an address other than the partner's"};
  DropReport foreignUser_{"Datagram with a user_ID other than the partner's"};
  DropReport tooShort_{"Datagram without packet"};
  DropReport undecodable_{"Datagram whose packet does not decode"};
  Serializer::Packet scratch_;
};

}  // namespace pavilion::network
