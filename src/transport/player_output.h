#pragma once
// What one advance of a player leaves for the host (the output exports read
// it): the rig nodes whose channels are the animation, the audio and user
// data of the step, and the format of the sender's streams.
//
// Written by advance and attach_rig, read by the host on the thread that
// advances, after the advance; nothing here is locked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pavilion::rig {
class ControlNode;
}  // namespace pavilion::rig

namespace pavilion::transport {

struct PlayerOutput {
  // The rig's output nodes in the order the rig's tree yields them (see
  // rig/output_nodes.h), and each node's display name → its index (the
  // first of equal names wins). Empty without motion or rig.
  std::vector<rig::ControlNode*> nodes;
  std::map<std::string, std::size_t, std::less<>> nodeIndex;

  // The audio of the last advance in the output sample type: exactly the
  // step's whole samples (silence where nothing was buffered).
  std::vector<std::uint8_t> audio;
  // The user data of the last advance: whole frames of user_data_length
  // bytes.
  std::vector<std::uint8_t> userData;

  int sample_rate = 0;
  int sampleType = 0;
  std::size_t user_data_length = 0;
  bool audioPresent = false;
  bool motionPresent = false;
  bool userDataPresent = false;

  // Samples of `audio` and frames of `user_data`.
  std::size_t audioSamples() const;
  std::size_t userDataFrames() const { return user_data_length > 0 ? userData.size() / user_data_length : 0; }
  // The node of that name, null when there is none.
  rig::ControlNode* node(std::string_view name) const;
};

}  // namespace pavilion::transport
