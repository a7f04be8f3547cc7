#pragma once
// Who must forget a control rig when it is destroyed. Players and events keep
// non-owning pointers to rigs; they register a listener here, and every rig
// calls the listeners from its destructor.

#include <cstddef>
#include <functional>

namespace pavilion {

class ControlRig;

using RigDestroyedListener = std::function<void(const ControlRig& rig)>;

// Returns an id for removeRigDestroyedListener.
std::size_t addRigDestroyedListener(RigDestroyedListener listener);
void removeRigDestroyedListener(std::size_t id);
// Calls every listener, in the order they were added.
void notifyRigDestroyed(const ControlRig& rig);

}  // namespace pavilion
