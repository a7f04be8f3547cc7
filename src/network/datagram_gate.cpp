/*
 * Filters datagrams by sender, length, user and content, with the costly parse last so that it
 * runs only for the partner's own traffic. Nothing passes until both setters have been called. The
 * first failed check picks the counter, so dropped() counts a refused datagram once.
 */
#include "network/datagram_gate.h"

#include "network/p2p_wire.h"
#include "codecs/message_parsing.h"

namespace pavilion::network {

void DatagramGate::setPartnerAddress(std::uint32_t ipv4) {
  // Value before flag: once admit sees the flag, it reads this address and not the initial 0.
  partnerAddress_.store(ipv4);
  hasAddress_.store(true);
}

void DatagramGate::setPartnerUser(std::uint64_t user) {
  partnerUser_.store(user);
  hasUser_.store(true);
}

std::uint64_t DatagramGate::dropped() const {
  return noPartner_.count() + foreignAddress_.count() + foreignUser_.count() + tooShort_.count() +
         undecodable_.count();
}

std::optional<std::string_view> DatagramGate::admit(std::uint32_t sourceIpv4, std::string_view datagram) {
  if (!hasAddress_.load() || !hasUser_.load()) {
    noPartner_.drop("no partner is connected yet");
    return std::nullopt;
  }
  if (sourceIpv4 != partnerAddress_.load()) {
    foreignAddress_.drop("the sender is not the partner's address");
    return std::nullopt;
  }
  // Must precede readUserId, which needs 8 bytes. Exactly 8 hold an id but no packet; 9 is the
  // shortest length that goes on.
  if (datagram.size() <= kUserIdBytes) {
    tooShort_.drop("8 bytes or fewer carry no packet");
    return std::nullopt;
  }
  if (readUserId(datagram.data()) != partnerUser_.load()) {
    foreignUser_.drop("the user_ID is not the partner's");
    return std::nullopt;
  }
  const std::string_view packet = datagram.substr(kUserIdBytes);
  // The parse serves as a check; the caller gets the raw bytes, still in its own buffer.
  if (!codecs::parseCompleteMessage(scratch_, packet)) {
    undecodable_.drop("the bytes after the user_ID are not a packet");
    return std::nullopt;
  }
  admitted_.fetch_add(1);
  return packet;
}

}  // namespace pavilion::network
