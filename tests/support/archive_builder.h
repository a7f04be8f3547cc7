#pragma once
// Fixture archives for tests: a ZIP archive built in memory from
// {entry name → content}, with every XML entry stamped and scrambled the way
// the library expects inside archives.
//
//   auto archive = pavilion::test::archiveOf({{"face.ctr", "<rig/>"}});
//   ResourceManager::instance()->addGroup(archive);
//
// Header-only, so test programs that do not include it need no ZIP support.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/archive_packer.h"
#include "resources/resource_archive.h"

namespace pavilion::test {

using ArchiveEntries = std::map<std::string, std::string>;

// The archive's bytes.
inline std::vector<std::uint8_t> buildArchive(const ArchiveEntries& entries) {
  return resources::packEntries(entries);
}

// A readable archive over its own copy of the bytes.
inline std::shared_ptr<resources::ResourceArchive> archiveOf(const ArchiveEntries& entries) {
  return std::make_shared<resources::ResourceArchive>(resources::packEntries(entries));
}

}  // namespace pavilion::test
