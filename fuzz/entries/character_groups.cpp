/*
 * Turns character files or raw bytes into in-memory resource archives and lends them to the
 * resource manager for the length of a scope. The two characters are built on first use and kept
 * in function statics, so later scopes share the same archives by pointer. The entry points call
 * prepareFuzzing before opening a scope, since that installs the manager the scope fills.
 */
#include "entries/character_groups.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "resources/archive_packer.h"
#include "resources/resource_manager.h"
#include "support/speaking_character.h"

namespace pavilion::fuzz {

namespace {

std::shared_ptr<resources::ResourceArchive> archiveOfText(const std::string& bytes) {
  return std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Every file of the folder as one archive, packed as vx-pack packs it.
std::shared_ptr<resources::ResourceArchive> packedFolder(const std::filesystem::path& folder) {
  // Keyed by file name, so the entries come in name order however the folder is listed.
  std::map<std::string, std::string> entries;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    entries[item.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  // A folder that does not exist has already thrown from directory_iterator; this catches one
  // without regular files. Either exception leaves the caller's static unset, so the next call
  // tries again.
  if (entries.empty()) throw std::runtime_error("no character files in " + folder.string());
  const std::vector<std::uint8_t> packed = resources::packEntries(entries);
  return std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(packed));
}

}  // namespace

const CharacterGroups& demoCharacterGroups() {
  static const CharacterGroups groups = [] {
    const std::filesystem::path demo = std::filesystem::path(PAVILION_SOURCE_ROOT) / "characters" / "demo";
    return CharacterGroups{packedFolder(demo / "voice"), packedFolder(demo / "face")};
  }();
  return groups;
}

const CharacterGroups& characterGroups() {
  static const CharacterGroups groups = [] {
    // Needed only while the groups are made, as archiveOfText copies the bytes.
    const test::SpeakingCharacter character;
    return CharacterGroups{archiveOfText(character.voice), archiveOfText(character.face)};
  }();
  return groups;
}

std::shared_ptr<resources::ResourceArchive> singleEntryArchive(const std::string& name, std::string_view bytes) {
  resources::ResourceArchive writer;
  writer.setStoredEntries(true);  // deflating every input would cost more than parsing it
  writer.addEntry(name, std::string(bytes));
  std::vector<std::uint8_t> packed;
  writer.bufferTo(packed);
  return std::make_shared<resources::ResourceArchive>(std::move(packed));
}

CharacterScope::CharacterScope(std::shared_ptr<resources::ResourceArchive> first, const CharacterGroups& groups) {
  auto manager = resources::ResourceManager::instance();
  // Scopes must not overlap on a thread: a second one drops the first one's groups here, and its
  // end leaves none.
  manager->clearGroups();
  if (first) manager->addGroup(std::move(first));
  manager->addGroup(groups.face);
  manager->addGroup(groups.voice);
}

CharacterScope::~CharacterScope() { resources::ResourceManager::instance()->clearGroups(); }

}  // namespace pavilion::fuzz
