#pragma once
// The text of one connection element of an engine configuration:
// "source index,output pin,destination index,input pin".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavilion::engine {

// Splits at every comma, exactly as written: no trimming, empty items kept,
// but a trailing comma adds no empty item. An empty text has no items.
std::vector<std::string> splitConnectionItems(const std::string& text);

struct ConnectionSpec {
  std::uint64_t sourceIndex = 0;
  std::string sourcePin;
  std::uint64_t destinationIndex = 0;
  std::string destinationPin;
};

// The message that the node indices of a connection could not be read:
// "Could not construct engine. Bad pin connection: Filter 1 pin out to
// Filter 2 pin in. ( <explanation> )".
std::string badIndexMessage(const std::vector<std::string>& items, const std::string& explanation);

// The message that two named pins could not be connected.
std::string badPinsMessage(const ConnectionSpec& connection);

// Reads four items into a connection. The node indices are unsigned decimal
// numbers (leading white space and a "+" skipped, reading stops at the
// first non-digit); an index without digits (a minus sign included) or
// beyond 64 bits throws std::runtime_error with badIndexMessage. Requires
// exactly four items.
ConnectionSpec parseConnection(const std::vector<std::string>& items);

// The explanation of badIndexMessage for an index past the last of
// `nodeCount` nodes.
std::string missingNodeExplanation(std::size_t nodeCount);

}  // namespace pavilion::engine
