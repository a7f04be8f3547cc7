// The rig a player drives: attaching it, collecting its output nodes and
// forgetting it when it is destroyed.

#include "data/circular_time_series.h"
#include "transport/log_categories.h"
#include "transport/player.h"
#include "rig/control_rig.h"
#include "rig/nodes/control_node.h"
#include "rig/output_nodes.h"

namespace pavilion::transport {

void Player::attach_rig(rig::ControlRig* rig) {
  if (!motion_) {
    PAV_LOG_TO(kPlayerLog, Debug) << "no motion stream; no rig is attached.";
    return;
  }
  {
    std::lock_guard lock(motion_mutex_);
    motion_->unbindRig();
    rig_ = nullptr;
  }
  output_.nodes.clear();
  output_.node_index.clear();
  if (rig == nullptr) return;

  rig->update();
  {
    std::lock_guard lock(motion_mutex_);
    motion_->bindRig(*rig);
    rig_ = rig;
  }
  output_.nodes = rig::collectOutputNodes(*rig, selection_);
  for (std::size_t i = 0; i < output_.nodes.size(); ++i) output_.node_index.emplace(output_.nodes[i]->displayName(), i);
}

void Player::forget_rig(const rig::ControlRig& rig) {
  std::lock_guard lock(motion_mutex_);
  if (rig_ != &rig) return;
  motion_->unbindRig(&rig);
  rig_ = nullptr;
  output_.nodes.clear();
  output_.node_index.clear();
}

}  // namespace pavilion::transport
