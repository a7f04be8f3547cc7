#include "entries/character_groups.h"

#include <vector>

#include "resources/resource_manager.h"
#include "support/speaking_character.h"

namespace pavilion::fuzz {

namespace {

std::shared_ptr<ResourceArchive> archiveOfText(const std::string& bytes) {
  return std::make_shared<ResourceArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

const CharacterGroups& characterGroups() {
  static const CharacterGroups groups = [] {
    const test::SpeakingCharacter character;
    return CharacterGroups{archiveOfText(character.voice), archiveOfText(character.face)};
  }();
  return groups;
}

std::shared_ptr<ResourceArchive> singleEntryArchive(const std::string& name, std::string_view bytes) {
  ResourceArchive writer;
  writer.addEntry(name, std::string(bytes));
  std::vector<std::uint8_t> packed;
  writer.bufferTo(packed);
  return std::make_shared<ResourceArchive>(std::move(packed));
}

CharacterScope::CharacterScope(std::shared_ptr<ResourceArchive> first) {
  const CharacterGroups& groups = characterGroups();
  auto manager = ResourceManager::instance();
  manager->clearGroups();
  if (first) manager->addGroup(std::move(first));
  manager->addGroup(groups.face);
  manager->addGroup(groups.voice);
}

CharacterScope::~CharacterScope() { ResourceManager::instance()->clearGroups(); }

}  // namespace pavilion::fuzz
