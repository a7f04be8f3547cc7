#pragma once
// The process-wide registry of live players. Every player joins it when it
// is built and leaves it when it is destroyed; a control rig that is
// destroyed is detached from every live player that uses it (through the
// rig's destruction listeners, rig/rig_lifetime.h), so that no player keeps
// evaluating or handing out the nodes of a rig that is gone.

#include <cstddef>

namespace pavilion::transport {

class Player;

void register_player(Player& player);
void unregister_player(Player& player);
// How many players are alive.
std::size_t live_player_count();

}  // namespace pavilion::transport
