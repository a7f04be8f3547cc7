#pragma once
// Who must forget a control rig when it is destroyed. Players and events keep
// non-owning pointers to rigs; they register a listener here, and every rig
// calls the listeners from its destructor.

#include <cstddef>
#include <functional>

namespace pavilion::rig {

class ControlRig;

using RigDestroyedListener = std::function<void(const ControlRig& rig)>;

// Returns an id for removeRigDestroyedListener. The first form hears every
// rig; the second only `rig`, so that rigs other objects destroy on other
// threads never call into the listener's owner.
std::size_t addRigDestroyedListener(RigDestroyedListener listener);
std::size_t addRigDestroyedListener(const ControlRig& rig, RigDestroyedListener listener);
void removeRigDestroyedListener(std::size_t id);
// Calls every listener that hears this rig, in the order they were added.
void notifyRigDestroyed(const ControlRig& rig);

}  // namespace pavilion::rig
