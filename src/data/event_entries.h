#pragma once
// The entries of an event archive: the configuration "_config.xml", and
// sequence i as an entry named by i in decimal, padded with zeros to at least
// three digits, "_" and the sequence's file name ("000_jaw.rts").

#include <cstddef>
#include <string>
#include <vector>

namespace pavilion::data {

inline constexpr const char* kEventConfigEntry = "_config.xml";

// "007_" for 7, "1000_" for 1000.
std::string sequenceEntryPrefix(std::size_t index);

// The entry of every sequence 0 … count − 1, in order, from the names of the
// archive's entries. False, with the reason in `error`, when the count is
// more than the archive holds, a sequence has no entry, or an entry is
// neither the configuration nor one of those sequences (a stray, a
// duplicate, a number beyond the count or written otherwise); such an
// archive does not hold what its configuration says.
bool indexSequenceEntries(const std::vector<std::string>& names, std::size_t count, std::vector<std::string>& entries,
                          std::string& error);

}  // namespace pavilion::data
