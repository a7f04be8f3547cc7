#pragma once
// Which control-rig scalars each channel of a series drives, and which rigs
// they belong to. A rig that is destroyed while bound unbinds itself: the
// bindings listen for the destruction of each rig they hold
// (rig/rig_lifetime.h), and of no other, so rigs that other objects destroy
// on other threads never reach them.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pavilion::rig {
class ControlRig;
class Scalar;
}  // namespace pavilion::rig

namespace pavilion::data {

struct BoundScalar {
  rig::Scalar* scalar = nullptr;
  const rig::ControlRig* rig = nullptr;
};

class RigBindings {
 public:
  explicit RigBindings(std::size_t channels = 0);
  ~RigBindings();
  RigBindings(const RigBindings&) = delete;
  RigBindings& operator=(const RigBindings&) = delete;

  // The owner's lock for the bindings: when set, a rig destroyed on another
  // thread unbinds while holding it. A rig must then not be destroyed by a
  // thread that holds this lock.
  void setGuard(std::mutex* guard) { guard_ = guard; }

  void addChannel() { targets_.emplace_back(); }
  void removeChannel(std::size_t channel);
  void clearChannels() { targets_.clear(); }

  // For each channel name, the scalar of that name or path in the rig
  // (searched from its muscle rig, or from its base rig when the muscle rig
  // is disabled) joins the channel's targets unless it is there already.
  // When any channel found one and the rig is new, the rig joins the bound
  // rigs and its muscles are reset and it is evaluated once.
  void bind(rig::ControlRig& rig, const std::vector<std::string>& channelNames);
  // Forgets the rig and every target that belongs to it; null forgets all.
  void unbind(const rig::ControlRig* rig);

  bool anyBound() const { return !rigs_.empty(); }
  const std::vector<rig::ControlRig*>& rigs() const { return rigs_; }
  // Empty for a channel out of range.
  const std::vector<BoundScalar>& targets(std::size_t channel) const;
  // The ordinary scalar write of the value into each target of the channel.
  void write(std::size_t channel, double value) const;

 private:
  void onRigDestroyed(const rig::ControlRig& rig);

  std::vector<std::vector<BoundScalar>> targets_;
  std::vector<rig::ControlRig*> rigs_;
  // The destruction listener of each rig of rigs_, in the same order.
  std::vector<std::size_t> listeners_;
  std::mutex* guard_ = nullptr;
};

}  // namespace pavilion::data
