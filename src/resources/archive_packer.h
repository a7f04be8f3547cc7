#pragma once
// Packing folders into resource archives and back, for character authors
// (the vx-pack tool) and for tests that build fixture archives.
//
// Inside an archive every XML document is stamped with the format version
// (when it has none) and scrambled, the way the library expects; unpacking
// makes scrambled documents readable again. Other files pass unchanged.

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/archive_limits.h"

namespace pavilion::resources {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An XML document scrambled and stamped; anything else unchanged. Documents
// that are already scrambled are kept as they are.
std::string packEntryBytes(const std::string& bytes);
// A scrambled XML document unscrambled, without the "obf" marker; anything
// else unchanged. Throws ArchiveError when a scrambled value is damaged.
std::string unpackEntryBytes(const std::string& bytes);

// A ZIP archive of the entries (name → content), each prepared with
// packEntryBytes. Throws ArchiveError.
std::vector<std::uint8_t> packEntries(const std::map<std::string, std::string>& entries);

// Whether an entry name stays inside the folder it is unpacked to: relative,
// no ".." component (either separator), not empty.
bool isSafeEntryName(const std::string& name);

// Every regular file below the folder, as an entry named by its relative
// path with "/" separators. Throws ArchiveError.
void packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);
// Writes every entry below the folder, refusing the whole archive, before
// writing anything, when any name would land outside it or the archive
// declares more than the limits allow; an entry that inflates beyond what it
// declares stops the unpacking. Throws ArchiveError.
void unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   const ArchiveLimits& limits = kArchiveLimits);
// The entry names. Throws ArchiveError for a file that is not a ZIP archive.
std::vector<std::string> listArchive(const std::filesystem::path& archive);

}  // namespace pavilion::resources
