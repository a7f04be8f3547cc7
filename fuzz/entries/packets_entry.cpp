// Packets through a player as a receiving host plays them: a player built
// from the fuzzing sender's configuration, with the speaking character's
// rig attached, takes each framed packet and is advanced by the step that
// follows it.

#include <memory>

#include "entries/character_groups.h"
#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "entries/packet_framing.h"
#include "transport/player.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"

namespace pavilion::fuzz {

namespace {

const std::string& playerConfiguration() {
  static const std::string configuration = test::TestSender(fuzzSenderSpec()).configuration();
  return configuration;
}

}  // namespace

void fuzzPackets(Bytes data) {
  prepareFuzzing();
  std::unique_ptr<rig::ControlRig> rig;
  {
    const CharacterScope scope(nullptr);
    rig = resources::ResourceManager::instance()->load<rig::ControlRig>("*.ctr");
  }
  transport::Player player(playerConfiguration(), 0, transport::PlayerBuffering{30.0, 0.3});
  player.attach_rig(rig.get());
  FuzzInput input(data);
  while (!input.empty()) {
    const std::uint8_t step = input.byte();
    player.take_packet(input.take(input.u16()));
    if (step != 0) (void)player.advance(step);
  }
  (void)player.advance(50.0);
  player.attach_rig(nullptr);
}

}  // namespace pavilion::fuzz
