/*
 * Turns the comma-separated text of a pin connection into a ConnectionSpec and words the errors
 * for bad ones. The text is split first, then parse_connection reads the four items in the order
 * source filter, source pin, destination filter, destination pin. Pin names are taken as they
 * stand; only the indices are parsed.
 */
#include "realtime/engine_connection.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace pavilion::realtime {

namespace {

constexpr const char* kBadConnection = "Could not construct engine. Bad pin connection: ";

// Reads an index the way the configuration format always has (strtoull
// rules, base 10); names the failure in the words of that parser.
std::uint64_t parse_index(const std::string& text, const std::vector<std::string>& items) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would look
  // like a failure here.
  errno = 0;
  const unsigned long long value = std::strtoull(begin, &end, 10);
  // No digits were found. Text after the digits is not examined: "3x" reads as 3.
  if (end == begin) throw std::runtime_error(bad_index_message(items, "invalid stoull argument"));
  if (errno == ERANGE) throw std::runtime_error(bad_index_message(items, "stoull argument out of range"));
  return value;
}

}  // namespace

std::vector<std::string> split_connection_items(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  // Empty items in the middle are kept, but one after a final comma is not: "0,a,1," gives three
  // items, and empty text gives none.
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::string bad_index_message(const std::vector<std::string>& items, const std::string& explanation) {
  std::ostringstream text;
  // Needs at least four items; at() throws std::out_of_range otherwise.
  text << kBadConnection << "Filter " << items.at(0) << " pin " << items.at(1) << " to Filter " << items.at(2)
       << " pin " << items.at(3) << ". ( " << explanation << " )";
  return text.str();
}

std::string bad_pins_message(const ConnectionSpec& connection) {
  std::ostringstream text;
  text << kBadConnection << "Filter " << connection.source_index << " pin " << connection.source_pin
       << " to Filter " << connection.destination_index << " pin " << connection.destination_pin << ".";
  return text.str();
}

ConnectionSpec parse_connection(const std::vector<std::string>& items) {
  // Callers check the count first; a wrong one counts as a programming error, not as bad
  // configuration.
  if (items.size() != 4) throw std::logic_error("a connection has four items");
  ConnectionSpec connection;
  connection.source_index = parse_index(items[0], items);
  connection.source_pin = items[1];
  connection.destination_index = parse_index(items[2], items);
  connection.destination_pin = items[3];
  return connection;
}

}  // namespace pavilion::realtime
