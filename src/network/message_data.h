#pragma once
// What a connection reports to its host: a message type, named text values
// and, for some messages, bytes.
//
//   MessageData data;
//   data.set("user_ID", "7");
//   data.text();                 // ";user_ID,7"
//   MessageHandler handler = hostMessageHandler(callback);
//   handler(MessageType::PeerConfiguration, data, &header_bytes);
//
// The host sees each message through its VX_MessageCallback as a code
// (hostCode), the values as text and the bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
  const std::map<std::string, std::string>& values() const { return values_; }
  bool empty() const { return values_.empty(); }

  // For each entry in key order ";" + key + "," + value; "" when empty.
  std::string text() const;

 private:
  std::map<std::string, std::string> values_;
};

// Reports one message; the bytes may be null.
using MessageHandler = std::function<void(MessageType, MessageData&, const std::vector<char>*)>;

// The host's plain callback (code, text, bytes, byte count).
using HostMessageCallback = void (*)(std::uint32_t code, const char* text, const char* bytes, std::size_t length);

// A handler that calls `callback` with the host code, the data as text and
// the bytes (null and 0 without bytes). A null callback gives a handler
// that reports nothing.
MessageHandler hostMessageHandler(HostMessageCallback callback);

}  // namespace pavilion::network
