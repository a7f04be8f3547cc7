#pragma once
// What a connection reports to its host: a message type, named text values
// and, for some messages, bytes.
//
//   MessageData data;
//   data.set("user_ID", "7");
//   data.text();                 // ";user_ID,7"
//
// The host sees each message through its VX_MessageCallback as a code
// (hostCode), the values as text and the bytes (see message_handler.h).

#include <cstdint>
#include <map>
#include <string>

namespace pavilion::network {

// The messages a connection reports. Only the odd values and 16 have a
// host code; PeerConfiguration is the one the peer-to-peer layer sends.
enum class MessageType : std::uint32_t {
  PeerConfiguration = 16,
};

// The host code of a message type: 1 → 0, 3 → 1, 5 → 2, ... 15 → 7,
// 16 → 8, 18 → 9, 19 → 10, 21 → 11, 24 → 12, 26 → 13, 27 → 14; any other
// type gives 0.
std::uint32_t hostCode(MessageType type);

// Named text values in key order.
class MessageData {
 public:
  void set(const std::string& key, const std::string& value) { values_[key] = value; }
  // The value of `key`, empty when absent.
  std::string get(const std::string& key) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  const std::map<std::string, std::string>& entries() const { return values_; }
  bool empty() const { return values_.empty(); }

  // For each entry in key order ";" + key + "," + value; "" when empty.
  std::string text() const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace pavilion::network
