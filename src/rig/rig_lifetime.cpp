#include "rig/rig_lifetime.h"

#include <map>
#include <mutex>
#include <vector>

namespace pavilion {

namespace {

struct Listeners {
  std::mutex mutex;
  std::size_t nextId = 1;
  std::map<std::size_t, RigDestroyedListener> byId;
};

// Never destroyed: a rig that a static object of the host holds is
// destroyed during the process's exit, possibly after every function-local
// static, and must still find the listeners.
Listeners& listeners() {
  static Listeners* const instance = new Listeners;
  return *instance;
}

}  // namespace

std::size_t addRigDestroyedListener(RigDestroyedListener listener) {
  Listeners& all = listeners();
  std::lock_guard lock(all.mutex);
  const std::size_t id = all.nextId++;
  all.byId.emplace(id, std::move(listener));
  return id;
}

void removeRigDestroyedListener(std::size_t id) {
  Listeners& all = listeners();
  std::lock_guard lock(all.mutex);
  all.byId.erase(id);
}

void notifyRigDestroyed(const ControlRig& rig) {
  // Called outside the lock, so that a listener may add or remove listeners.
  std::vector<RigDestroyedListener> current;
  {
    Listeners& all = listeners();
    std::lock_guard lock(all.mutex);
    for (const auto& [id, listener] : all.byId) current.push_back(listener);
  }
  for (const RigDestroyedListener& listener : current) listener(rig);
}

}  // namespace pavilion
