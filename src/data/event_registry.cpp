/*
 * Keeps the addresses of live events in one set behind a mutex, so that a destroyed rig can be
 * unbound from their series. The set owns nothing, so an event must leave it before its series are
 * released.
 */
#include "data/event_registry.h"

#include <mutex>
#include <set>

#include "data/event.h"
#include "data/numerical_time_series.h"
#include "rig/rig_lifetime.h"

namespace pavilion::data {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<Event*> events;
  bool listening = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void registerEvent(Event& event) {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  live.events.insert(&event);
  if (!live.listening) {
    rig::addRigDestroyedListener(unbindRigFromEvents);
    live.listening = true;
  }
}

void unregisterEvent(Event& event) {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  live.events.erase(&event);
}

std::size_t liveEventCount() {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  return live.events.size();
}

void unbindRigFromEvents(const rig::ControlRig& rig) {
  Registry& live = registry();
  std::lock_guard lock(live.mutex);
  // The lock is held for the whole walk, so an event being unregistered waits until its series are
  // finished with.
  for (Event* event : live.events) {
    for (const auto& series : event->numericalSeries()) series->unbindRig(&rig);
  }
}

}  // namespace pavilion::data
