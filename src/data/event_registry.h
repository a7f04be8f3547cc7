#pragma once
// The process-wide registry of live events. An event joins it at the end of
// its construction and leaves it at the start of its destruction; a control
// rig that is destroyed is unbound from the numerical series of every live
// event.

#include <cstddef>

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::data {

class Event;

void registerEvent(Event& event);
void unregisterEvent(Event& event);
// How many events are alive.
std::size_t liveEventCount();
// Unbinds the rig from every numerical series of every live event.
void unbindRigFromEvents(const rig::ControlRig& rig);

}  // namespace pavilion::data
