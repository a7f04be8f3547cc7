/*
 * Turns the text of a connection element into indices and pin names, and words the errors for
 * those that cannot be used. The caller splits the text first, checks that there are four items,
 * and then parses them. Index errors quote the items as written, while pin errors are worded from
 * the parsed connection.
 */
#include "engine/engine_connection.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace pavilion::engine {

namespace {

constexpr const char* kBadConnection = "Could not construct engine. Bad pin connection: ";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads an index as the configuration format always has: leading blanks and
// an optional "+" skipped, decimal digits up to the first non-digit. A minus
// sign is refused rather than wrapped round to a huge index. Failures are
// named in the words of the standard parser.
std::uint64_t parseIndex(const std::string& text, const std::vector<std::string>& items) {
  const char* begin = text.data();
  const char* const end = text.data() + text.size();
  while (begin != end && isBlank(*begin)) ++begin;
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. Just
  // one "+" is skipped: " +12ab" gives 12, while "++3" has no digit where parsing starts and is
  // refused.
  if (begin != end && *begin == '+') ++begin;
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, 10);
  if (error == std::errc::invalid_argument)
    throw std::runtime_error(badIndexMessage(items, "invalid stoull argument"));
  if (error == std::errc::result_out_of_range)
    throw std::runtime_error(badIndexMessage(items, "stoull argument out of range"));
  return value;
}

}  // namespace

// "0,out,1,in" gives four items. "0,out,1," gives three, because getline finds nothing after the
// last comma, so a missing destination pin shows up as a wrong count.
std::vector<std::string> splitConnectionItems(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::string badIndexMessage(const std::vector<std::string>& items, const std::string& explanation) {
  std::ostringstream text;
  // at() throws std::out_of_range when there are fewer than four items, so callers check the count
  // first.
  text << kBadConnection << "Filter " << items.at(0) << " pin " << items.at(1) << " to Filter " << items.at(2)
       << " pin " << items.at(3) << ". ( " << explanation << " )";
  return text.str();
}

std::string badPinsMessage(const ConnectionSpec& connection) {
  std::ostringstream text;
  text << kBadConnection << "Filter " << connection.sourceIndex << " pin " << connection.sourcePin
       << " to Filter " << connection.destinationIndex << " pin " << connection.destinationPin << ".";
  return text.str();
}

std::string missingNodeExplanation(std::size_t nodeCount) {
  // Handled apart because nodeCount - 1 is unsigned and would wrap round to a huge number for 0.
  if (nodeCount == 0) return "no such node; the graph has no nodes";
  return "no such node; the nodes are 0 to " + std::to_string(nodeCount - 1);
}

ConnectionSpec parseConnection(const std::vector<std::string>& items) {
  if (items.size() != 4) throw std::logic_error("a connection has four items");
  ConnectionSpec connection;
  // The source index is read first, so it is the one reported when both are bad.
  connection.sourceIndex = parseIndex(items[0], items);
  connection.sourcePin = items[1];
  connection.destinationIndex = parseIndex(items[2], items);
  connection.destinationPin = items[3];
  return connection;
}

}  // namespace pavilion::engine
