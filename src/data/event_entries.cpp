/*
 * Turns the entry names of an event archive into a table from sequence index to entry name. Names
 * are checked against the same prefix builder that spells an index, so just that one spelling of a
 * number is accepted. The first entry that does not fit ends the matching with a message, which
 * can leave the table partly filled.
 */
#include "data/event_entries.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <strings.h>

namespace pavilion::data {

namespace {

bool isConfigEntry(const std::string& name) { return ::strcasecmp(name.c_str(), kEventConfigEntry) == 0; }

// The index an entry name is numbered with; false when it is not numbered
// the way sequence entries are.
bool entryIndex(const std::string& name, std::size_t& index) {
  const std::size_t digits = name.find('_');
  if (digits == std::string::npos || digits == 0) return false;
  const char* begin = name.data();
  const auto [end, status] = std::from_chars(begin, begin + digits, index);
  // Rebuilding the prefix from the parsed number refuses other spellings of it: "7_a.rts" and
  // "0007_a.rts" both parse to 7, but neither starts with "007_".
  return status == std::errc() && end == begin + digits && name.compare(0, digits + 1, sequenceEntryPrefix(index)) == 0;
}

}  // namespace

std::string sequenceEntryPrefix(std::size_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "%03zu_", index);
  return text;
}

bool indexSequenceEntries(const std::vector<std::string>& names, std::size_t count, std::vector<std::string>& entries,
                          std::string& error) {
  entries.clear();
  const auto configs = static_cast<std::size_t>(std::count_if(names.begin(), names.end(), isConfigEntry));
  // This comes before the table is sized, so an absurd count from a configuration allocates
  // nothing.
  if (count > names.size() - configs) {
    error = "the configuration names " + std::to_string(count) + " sequences but the archive holds only " +
            std::to_string(names.size() - configs) + " other entries";
    return false;
  }
  entries.assign(count, std::string());
  for (const std::string& name : names) {
    if (isConfigEntry(name)) continue;
    std::size_t index = 0;
    if (!entryIndex(name, index)) {
      error = "the entry \"" + name + "\" is not a sequence of the event";
      return false;
    }
    if (index >= count) {
      error = "the entry \"" + name + "\" is sequence " + std::to_string(index) + " but the configuration names " +
              std::to_string(count) + " sequences";
      return false;
    }
    // An empty string marks a free slot. A name that gets this far contains "_", so it cannot be
    // mistaken for one.
    if (!entries[index].empty()) {
      error = "the entries \"" + entries[index] + "\" and \"" + name + "\" are both sequence " + std::to_string(index);
      return false;
    }
    entries[index] = name;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].empty()) {
      error = "sequence " + std::to_string(i) + " has no entry";
      return false;
    }
  }
  return true;
}

}  // namespace pavilion::data
