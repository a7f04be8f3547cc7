#pragma once
// What a player does with its rig on every host frame: set the muscles,
// evaluate the rig, read every channel of the output nodes. Shared by the
// allocation test and the rig benchmark.
//
//   RigFrames frames(everyNodeRigXml(60, 30), 0);
//   frames.frame(1);

#include <cmath>
#include <string>
#include <vector>

#include "rig/control_rig.h"
#include "rig/output_nodes.h"
#include "support/rig_test_support.h"

namespace pavilion::test {

class RigFrames {
 public:
  // The rig built from `xml`, with the output nodes of that selection.
  RigFrames(const std::string& xml, int selection) : rig_(buildRig(xml)) {
    outputs_ = rig::collectOutputNodes(rig_, selection);
    muscles_ = rig_.muscles();
  }

  // Sets the muscles (a different pose for each index), evaluates the rig
  // and reads every channel.
  void frame(int index) {
    for (std::size_t m = 0; m < muscles_.size(); ++m) muscles_[m]->set(0.5 + 0.5 * std::sin(0.1 * index + m));
    rig_.update();
    for (rig::ControlNode* node : outputs_) {
      channels_ += node->channelCount();
      for (float value : node->channelValues()) finite_ = finite_ && std::isfinite(value);
    }
  }

  rig::ControlRig& rig() { return rig_; }
  const std::vector<rig::ControlNode*>& outputs() const { return outputs_; }
  // Channels read so far, over all frames.
  std::size_t channels() const { return channels_; }
  // Whether every value read so far was finite.
  bool finite() const { return finite_; }

 private:
  rig::ControlRig rig_;
  std::vector<rig::ControlNode*> outputs_;
  std::vector<rig::Scalar*> muscles_;
  std::size_t channels_ = 0;
  bool finite_ = true;
};

}  // namespace pavilion::test
