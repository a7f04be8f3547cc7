#pragma once
// The peer-to-peer wire formats (integers little-endian) and their fixed
// ports. Peers on the network rely on every value here.
//
//   beacon             1 byte 0x00, UDP broadcast to port 53001
//   partner address    22 bytes over ENet: dotted IPv4, NUL-terminated and
//                      NUL-padded
//   configuration      over ENet: u64 sender user_ID, u64 link value, then
//                      the sender's decoding configuration
//   data datagram      UDP to port 53002: u64 sender user_ID, then one
//                      packet the sender's transceiver emitted
//
// The parsers return nothing for bytes that do not have their format and
// name the reason; they never read past the bytes given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavilion::network {

inline constexpr std::uint16_t kRendezvousPort = 53000;
inline constexpr std::uint16_t kDiscoveryPort = 53001;
inline constexpr std::uint16_t kDataPort = 53002;
inline constexpr const char* kBroadcastAddress = "255.255.255.255";

inline constexpr std::size_t kPartnerAddressBytes = 22;
inline constexpr std::size_t kHeaderBytes = 16;  // user_ID and link value
inline constexpr std::size_t kUserIdBytes = 8;
// The largest UDP payload over IPv4: one datagram carries at most this.
inline constexpr std::size_t kMaxDatagramBytes = 65507;
inline constexpr std::size_t kMaxPacketBytes = kMaxDatagramBytes - kUserIdBytes;

// The beacon's one byte.
std::string_view beaconBytes();
// True for exactly the beacon's one byte.
bool isBeacon(std::string_view bytes);

// The 22-byte message that names the partner's address. Throws
// std::invalid_argument for a text that does not fit with its NUL.
std::string partnerAddressMessage(std::string_view address);
// The dotted IPv4 address of a partner address message: none, with the
// reason, for a message that is not 22 bytes, has no NUL, or does not hold
// a dotted IPv4 address.
std::optional<std::string> parsePartnerAddress(std::string_view message, std::string* reason);

struct ConfigurationMessage {
  std::uint64_t user = 0;
  std::uint64_t link = 0;
  std::string_view header;         // the 16 header bytes
  std::string_view configuration;  // the rest: the decoding configuration
};
std::string configurationMessage(std::uint64_t user, std::uint64_t link, std::string_view configuration);
// None, with the reason, for fewer than 16 bytes. The configuration may be
// empty (exactly 16 bytes); the views point into `message`.
std::optional<ConfigurationMessage> parseConfigurationMessage(std::string_view message, std::string* reason);

// The little-endian user_ID header of a data datagram.
void writeUserId(std::uint64_t user, char* out);
std::uint64_t readUserId(const char* in);

}  // namespace pavilion::network
