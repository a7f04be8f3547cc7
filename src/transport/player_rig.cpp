// The rig a player drives: attaching it and collecting its output nodes.

#include "data/circular_time_series.h"
#include "transport/log_categories.h"
#include "transport/player.h"
#include "rig/control_rig.h"
#include "rig/nodes/control_node.h"
#include "rig/output_nodes.h"

namespace pavilion::transport {

// The old rig is dropped before the null test, so passing null detaches.
void Player::attach_rig(rig::ControlRig* rig) {
  if (!motion_) {
    PAV_LOG_TO(kPlayerLog, Debug) << "no motion stream; no rig is attached.";
    return;
  }
  {
    // positionMotion holds the same mutex while it writes and updates; between the two locked
    // blocks it finds a null rig_ and only moves the time.
    std::lock_guard lock(motionMutex_);
    bindings_.unbind(nullptr);
    rig_ = nullptr;
  }
  output_.nodes.clear();
  output_.nodeIndex.clear();
  if (rig == nullptr) return;

  rig->update();
  {
    std::lock_guard lock(motionMutex_);
    bindings_.bind(*rig, motion_->channelNames());
    rig_ = rig;
  }
  output_.nodes = rig::collectOutputNodes(*rig, selection_);
  // emplace keeps an existing key: names a, b, a give a → 0 and b → 1.
  for (std::size_t i = 0; i < output_.nodes.size(); ++i) output_.nodeIndex.emplace(output_.nodes[i]->displayName(), i);
}

}  // namespace pavilion::transport
