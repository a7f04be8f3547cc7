#pragma once
// The small speaking character of the tests (tests/support), as resource
// groups the fuzzed component is built among, so that what it names (the
// normalisation statistics, the motion network, the rig, filter
// configurations) is there and the build gets past finding it.

#include <memory>
#include <string>

#include "resources/resource_archive.h"

namespace pavilion::fuzz {

struct CharacterGroups {
  std::shared_ptr<resources::ResourceArchive> voice;
  std::shared_ptr<resources::ResourceArchive> face;
};

// Built once per process.
const CharacterGroups& characterGroups();
// The shipped demo character (characters/demo/ of the source tree, packed
// as the build packs it): every muscle, the expression library, the scale
// settings and the speech detector's network that the generators and the
// detector look for. Built once per process.
const CharacterGroups& demoCharacterGroups();

// An archive holding one entry with exactly these bytes (not stamped or
// scrambled).
std::shared_ptr<resources::ResourceArchive> singleEntryArchive(const std::string& name, std::string_view bytes);

// Clears the calling thread's groups, then adds `first` (when given) and the
// character's face and voice (the speaking character's unless others are
// given); the destructor clears them again.
class CharacterScope {
 public:
  explicit CharacterScope(std::shared_ptr<resources::ResourceArchive> first,
                          const CharacterGroups& character = characterGroups());
  ~CharacterScope();
  CharacterScope(const CharacterScope&) = delete;
  CharacterScope& operator=(const CharacterScope&) = delete;
};

}  // namespace pavilion::fuzz
