/*
 * Reads one optional number and reports every failure as an empty result, so callers can keep
 * their default seed. A missing resource is silent, while one that cannot be opened or parsed is
 * logged.
 */
#include "filters/behaviour/random_seed.h"

#include <charconv>
#include <istream>
#include <string_view>

#include "logging/log.h"
#include "resources/resource_manager.h"

namespace pavilion::filters::behaviour {

namespace {

// Bounds what is read when the resource has no line break.
constexpr std::size_t kLongestLine = 256;

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::uint32_t> readRandomSeed(const resources::BuildContext& context, const std::string& who) {
  resources::ResourcePath found = context.find("random_seed.uint");
  if (!found.exists()) return std::nullopt;
  std::shared_ptr<std::istream> in;
  // A failed open leaves the stream null and the line empty, which the check below rejects like
  // bad text.
  if (found.open(resources::kOpenRead) == resources::StatusOk) in = found.inputStream();
  std::string line;
  if (in != nullptr) {
    char c = 0;
    while (line.size() <= kLongestLine && in->get(c) && c != '\n') line.push_back(c);
  }
  found.close();
  const std::string_view text = trimmed(line);
  std::uint32_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // Requiring the parse to reach the end rejects "42abc"; "-1" and 4294967296 fail in from_chars
  // itself.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    PAV_LOG(Error) << who << ": random_seed.uint does not hold an unsigned 32-bit number; the default seed is used.";
    return std::nullopt;
  }
  return seed;
}

}  // namespace pavilion::filters::behaviour
