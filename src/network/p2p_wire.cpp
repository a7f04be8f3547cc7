/*
 * Converts addresses, identifiers and configurations to message bytes and back. Integers are
 * handled byte by byte, so the layout does not depend on the machine's byte order. The parsers
 * check the size before they read and report a mismatch through refuse, whereas building an
 * address message from too long a text throws.
 */
#include "network/p2p_wire.h"

#include <boost/asio/ip/address_v4.hpp>
#include <cstring>
#include <stdexcept>

namespace pavilion::network {

namespace {

// The lowest byte goes first: 258 is written as 2, 1 and six zero bytes.
void writeU64(std::uint64_t value, char* out) {
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t readU64(const char* in) {
  std::uint64_t value = 0;
  // The cast to unsigned char matters where char is signed: byte 0x80 would otherwise widen to a
  // negative number and set all the higher bits.
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

template <class T>
std::optional<T> refuse(std::string* reason, const std::string& why) {
  if (reason != nullptr) *reason = why;
  return std::nullopt;
}

}  // namespace

std::string_view beaconBytes() {
  static const char beacon[1] = {0};
  // The length is explicit because a view built from the pointer alone would end at the zero byte
  // and be empty.
  return std::string_view(beacon, 1);
}

bool isBeacon(std::string_view bytes) { return bytes == beaconBytes(); }

std::string partnerAddressMessage(std::string_view address) {
  // Equality is refused too, to leave room for the NUL: 21 characters fit, 22 do not.
  if (address.size() >= kPartnerAddressBytes) {
    throw std::invalid_argument("partner address of " + std::to_string(address.size()) + " bytes does not fit");
  }
  std::string message(kPartnerAddressBytes, '\0');
  message.replace(0, address.size(), address);
  return message;
}

std::optional<std::string> parsePartnerAddress(std::string_view message, std::string* reason) {
  if (message.size() != kPartnerAddressBytes) {
    return refuse<std::string>(reason, "partner address message of " + std::to_string(message.size()) +
                                           " bytes, not " + std::to_string(kPartnerAddressBytes));
  }
  // Only the text before the first NUL counts; the bytes after it are not checked.
  const std::size_t end = message.find('\0');
  if (end == std::string_view::npos) return refuse<std::string>(reason, "partner address is not NUL-terminated");
  std::string text(message.substr(0, end));
  boost::system::error_code error;
  boost::asio::ip::make_address_v4(text, error);
  if (error) return refuse<std::string>(reason, "partner address is not a dotted IPv4 address");
  return text;
}

std::string configurationMessage(std::uint64_t user, std::uint64_t link, std::string_view configuration) {
  std::string message(kHeaderBytes, '\0');
  writeU64(user, message.data());
  writeU64(link, message.data() + 8);
  message.append(configuration);
  return message;
}

std::optional<ConfigurationMessage> parseConfigurationMessage(std::string_view message, std::string* reason) {
  if (message.size() < kHeaderBytes) {
    return refuse<ConfigurationMessage>(reason, "configuration message of " + std::to_string(message.size()) +
                                                    " bytes is shorter than its 16-byte header");
  }
  ConfigurationMessage parsed;
  parsed.user = readU64(message.data());
  parsed.link = readU64(message.data() + 8);
  parsed.header = message.substr(0, kHeaderBytes);
  parsed.configuration = message.substr(kHeaderBytes);
  return parsed;
}

// The caller must provide room for eight bytes, as no length is passed.
void writeUserId(std::uint64_t user, char* out) { writeU64(user, out); }

std::uint64_t readUserId(const char* in) { return readU64(in); }

}  // namespace pavilion::network
