// One component file of a type chosen by the first byte, built by the
// resource manager among the demo character's resources: the time-series
// family and recordings, events, pipelines, expression libraries, scale
// settings, phone trees and phone models, the emitter's codec settings and
// the filter configurations. A
// type word nothing registers builds nothing. A constructor that throws on
// a refused configuration (the MFCC settings) is caught as the exports
// catch it.

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "entries/character_groups.h"
#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "resources/resource_manager.h"

namespace pavilion::fuzz {

namespace {

// New types go at the end: the seeds' first bytes index this list.
constexpr std::array kTypes{"rts",       "sts",        "its",      "seg",         "txt",       "emitter",
                            "rt_mfcc",   "rt_norm",    "rt_split", "rt_mux",      "rt_lstm_msynth", "rt_debugpt",
                            "wav",       "event",      "pipe",     "rt_energy",   "rt_pitch",  "rt_smooth",
                            "rt_lstm_vad", "exp",      "scale",    "rt_exp_gen", "phone_tree", "phone_models",
                            "rt_blink_gen", "rt_dart_gen", "rt_lookat"};

}  // namespace

std::unique_ptr<resources::Component> buildFuzzedComponent(Bytes data) {
  prepareFuzzing();
  FuzzInput input(data);
  const std::string type = kTypes[input.byte() % kTypes.size()];
  auto archive = singleEntryArchive("fuzz." + type, input.rest());
  const CharacterScope scope(archive, demoCharacterGroups());
  return resources::ResourceManager::instance()->build(resources::ResourcePath("fuzz." + type, archive));
}

void fuzzComponent(Bytes data) {
  try {
    const std::unique_ptr<resources::Component> built = buildFuzzedComponent(data);
    if (built) (void)built->valid();
  } catch (const std::exception&) {
    // Refused with its reason.
  }
}

}  // namespace pavilion::fuzz
