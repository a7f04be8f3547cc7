#include "rig/rig_lifetime.h"

#include <map>
#include <mutex>
#include <vector>

namespace pavilion::rig {

namespace {

struct Listener {
  const ControlRig* rig = nullptr;  // null: every rig
  RigDestroyedListener call;
};

struct Listeners {
  std::mutex mutex;
  std::size_t nextId = 1;
  std::map<std::size_t, Listener> byId;
};

// Never destroyed: a rig that a static object of the host holds is
// destroyed during the process's exit, possibly after every function-local
// static, and must still find the listeners.
Listeners& listeners() {
  static Listeners* const instance = new Listeners;
  return *instance;
}

std::size_t add(const ControlRig* rig, RigDestroyedListener listener) {
  Listeners& all = listeners();
  std::lock_guard lock(all.mutex);
  const std::size_t id = all.nextId++;
  all.byId.emplace(id, Listener{rig, std::move(listener)});
  return id;
}

}  // namespace

std::size_t addRigDestroyedListener(RigDestroyedListener listener) { return add(nullptr, std::move(listener)); }

std::size_t addRigDestroyedListener(const ControlRig& rig, RigDestroyedListener listener) {
  return add(&rig, std::move(listener));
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
    for (const auto& [id, listener] : all.byId) {
      if (listener.rig == nullptr || listener.rig == &rig) current.push_back(listener.call);
    }
  }
  for (const RigDestroyedListener& listener : current) listener(rig);
}

}  // namespace pavilion::rig
