#include <algorithm>
#include <array>

#include "catalog/catalog.h"
#include "entries/fuzz_entry.h"
#include "engine/resource_manager.h"

namespace pavilion::fuzz {

namespace {

// Order matters only for listings; names are the libFuzzer programs'
// names without the "fuzz_" prefix and the corpus folders' names.
constexpr std::array kEntries{
    FuzzEntry{"archive", fuzzArchive},       // ZIP resource archives and their XML entries
    FuzzEntry{"component", fuzzComponent},   // one component file of a selected type
    FuzzEntry{"engine", fuzzEngine},         // engine configurations, built with a character around them
    FuzzEntry{"rig", fuzzRig},               // control rig files, loaded and evaluated
    FuzzEntry{"matrix", fuzzMatrix},         // binary matrices, vectors and normalisation statistics
    FuzzEntry{"nnet", fuzzNnet},             // network models and their target names, run once
    FuzzEntry{"packets", fuzzPackets},       // packets through a player with a rig
    FuzzEntry{"decoding", fuzzDecodingConfiguration},  // decoding configurations through ConnectUser
    FuzzEntry{"rig_archive", fuzzRigArchive},  // decoding configurations whose rig archive unpacks to a chosen size
    FuzzEntry{"codec", fuzzCodec},           // codec payloads of every codec
    FuzzEntry{"peer", fuzzPeer},             // peer-to-peer beacons, addresses, configurations and datagrams
};

}  // namespace

std::span<const FuzzEntry> fuzzEntries() { return kEntries; }

const FuzzEntry* findFuzzEntry(std::string_view name) {
  const auto found = std::find_if(kEntries.begin(), kEntries.end(),
                                  [&](const FuzzEntry& entry) { return name == entry.name; });
  return found == kEntries.end() ? nullptr : &*found;
}

void prepareFuzzing() {
  static const bool prepared = [] {
    catalog::registerBuiltinTypes();
    pavilion::resources::ResourceManager::setInstance(std::make_shared<engine::ResourceManager>());
    return true;
  }();
  (void)prepared;
}

}  // namespace pavilion::fuzz
