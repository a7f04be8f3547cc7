/*
 * Maps message types to host codes through a fixed table, and reads a message's key and value
 * pairs singly or as one joined string. Nothing here changes the stored pairs.
 */
#include "network/message_data.h"

#include <array>
#include <utility>

namespace pavilion::network {

namespace {

// Message type → host code, for the types that have one.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 15> kHostCodes{{{1, 0},
                                                                             {3, 1},
                                                                             {5, 2},
                                                                             {7, 3},
                                                                             {9, 4},
                                                                             {11, 5},
                                                                             {13, 6},
                                                                             {15, 7},
                                                                             {16, 8},
                                                                             {18, 9},
                                                                             {19, 10},
                                                                             {21, 11},
                                                                             {24, 12},
                                                                             {26, 13},
                                                                             {27, 14}}};

}  // namespace

// Scans the pairs in turn: type 16 gives 8. A type outside the table, such as 2, gives 0, which is
// also the code of type 1, so 0 alone does not show that a type has a code.
std::uint32_t hostCode(MessageType type) {
  for (const auto& [message, code] : kHostCodes) {
    if (message == static_cast<std::uint32_t>(type)) return code;
  }
  return 0;
}

// Looks up with find, so a missing key is not inserted. It returns an empty string, just as a key
// stored with an empty value does.
std::string MessageData::get(const std::string& key) const {
  auto found = values_.find(key);
  return found != values_.end() ? found->second : std::string();
}

// Puts a semicolon before each pair, the first included: a with 1, then b with 2, gives
// ";a,1;b,2". Without pairs the result is empty. Keys and values are appended as they are, without
// escaping.
std::string MessageData::text() const {
  std::string text;
  for (const auto& [key, value] : values_) {
    text += ';';
    text += key;
    text += ',';
    text += value;
  }
  return text;
}

}  // namespace pavilion::network
