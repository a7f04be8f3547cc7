// Control rig files: loaded by the resource manager, every muscle and free
// control set, the rig evaluated twice (the second evaluation takes the
// paths the first one prepared) and the output nodes read.

#include <memory>

#include "entries/character_groups.h"
#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "rig/nodes/control_node.h"
#include "rig/nodes/scalar.h"
#include "rig/output_nodes.h"

namespace pavilion::fuzz {

void fuzzRig(Bytes data) {
  prepareFuzzing();
  auto archive = singleEntryArchive("fuzz.ctr", asText(data));
  const CharacterScope scope(archive);
  const auto rig = resources::ResourceManager::instance()->load<rig::ControlRig>(resources::ResourcePath("fuzz.ctr", archive));
  if (!rig || !rig->valid()) return;
  double value = 0.25;
  for (rig::Scalar* muscle : rig->muscles()) {
    muscle->set(value);
    value = -value * 1.5;
  }
  rig->update();
  rig->update();
  for (int selection : {0, 1}) {
    for (rig::ControlNode* node : rig::collectOutputNodes(*rig, selection)) {
      (void)node->channelNames();
      (void)node->channelValues();
    }
  }
}

}  // namespace pavilion::fuzz
