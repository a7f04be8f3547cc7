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
std::vector<std::string> split_connection_items(const std::string& text);

struct ConnectionSpec {
  std::uint64_t source_index = 0;
  std::string source_pin;
  std::uint64_t destination_index = 0;
  std::string destination_pin;
};

// The message that the node indices of a connection could not be read:
// "Could not construct engine. Bad pin connection: Filter 1 pin out to
// Filter 2 pin in. ( <explanation> )".
std::string bad_index_message(const std::vector<std::string>& items, const std::string& explanation);

// The message that two named pins could not be connected.
std::string bad_pins_message(const ConnectionSpec& connection);

// Reads four items into a connection. The node indices are unsigned decimal
// numbers (leading white space and a "+" skipped, reading stops at the
// first non-digit); an index without digits (a minus sign included) or
// beyond 64 bits throws std::runtime_error with bad_index_message. Requires
// exactly four items.
ConnectionSpec parse_connection(const std::vector<std::string>& items);

// The explanation of bad_index_message for an index past the last of
// `node_count` nodes.
std::string missing_node_explanation(std::size_t node_count);

}  // namespace pavilion::engine
