#pragma once
// Which control-rig scalars each motion channel drives. The player binds its
// rig here and, after seeking its motion buffer, writes every channel's
// sample into the scalars of that channel.
//
// The bindings hold plain pointers: whoever owns the rigs unbinds a rig (or
// destroys the bindings) before the rig goes. The transceiver keeps each
// user's rig alive for as long as that user's player.

#include <cstddef>
#include <string>
#include <vector>

namespace pavilion::data {
class NumericalTimeSeries;
}  // namespace pavilion::data

namespace pavilion::rig {
class ControlRig;
class Scalar;
}  // namespace pavilion::rig

namespace pavilion::transport {

struct BoundScalar {
  rig::Scalar* scalar = nullptr;
  const rig::ControlRig* rig = nullptr;
};

class RigBindings {
 public:
  explicit RigBindings(std::size_t channels = 0);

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
  // The ordinary scalar write of the value into each target of the channel
  // (constants keep their value, limits apply).
  void write(std::size_t channel, double value) const;
  // Writes every channel's sample at the series' current time.
  void write(const data::NumericalTimeSeries& series) const;

 private:
  std::vector<std::vector<BoundScalar>> targets_;
  std::vector<rig::ControlRig*> rigs_;
};

}  // namespace pavilion::transport
