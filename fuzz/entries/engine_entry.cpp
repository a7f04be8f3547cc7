// Engine configurations: the bytes as "fuzz.engine" among the speaking
// character's resources (filter configurations, network, statistics, rig,
// emitter), built by the resource manager as a transceiver builds its
// engine. A connection the graph cannot make throws from the engine's
// constructor (std::runtime_error, or std::invalid_argument and
// std::out_of_range from a numbered pin name); the exports catch every
// standard exception and report it, so that is a refusal here too.

#include <memory>
#include <exception>

#include "entries/character_groups.h"
#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "engine/engine.h"
#include "resources/resource_manager.h"

namespace pavilion::fuzz {

void fuzzEngine(Bytes data) {
  prepareFuzzing();
  auto archive = singleEntryArchive("fuzz.engine", asText(data));
  const CharacterScope scope(archive);
  try {
    const auto engine = resources::ResourceManager::instance()->load<engine::Engine>(resources::ResourcePath("fuzz.engine", archive));
    if (engine && engine->valid()) (void)engine->output_description();
  } catch (const std::exception&) {
    // Refused with its reason.
  }
}

}  // namespace pavilion::fuzz
