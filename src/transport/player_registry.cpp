/*
 * Keeps the live players in one mutex-guarded set and passes each destroyed rig to the forget_rig
 * of every player in it.
 */
#include "transport/player_registry.h"

#include <mutex>
#include <set>

#include "transport/player.h"
#include "rig/rig_lifetime.h"

namespace pavilion::transport {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<Player*> players;
  bool listening = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void detach_from_players(const rig::ControlRig& rig) {
  Registry& live = registry();
  // Held across the whole walk, so a player being destroyed waits in unregister_player until the
  // walk ends. The mutex is not recursive, so forget_rig must not call back into this registry.
  std::lock_guard lock(live.mutex);
  for (Player* player : live.players) player->forget_rig(rig);
}

}  // namespace

void register_player(Player& player) {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  live.players.insert(&player);
  // Tested and set under the lock, so the listener is added once, however many players come and
  // go.
  if (!live.listening) {
    rig::addRigDestroyedListener(detach_from_players);
    live.listening = true;
  }
}

void unregister_player(Player& player) {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  live.players.erase(&player);
}

std::size_t live_player_count() {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  return live.players.size();
}

}  // namespace pavilion::transport
