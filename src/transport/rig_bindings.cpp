/*
 * Maps motion channels to the rig scalars they drive and copies sample values into them. bind
 * fills one target list per channel by name lookup, write walks those lists, and unbind removes a
 * rig's entries again. The number of channels is fixed at construction, and names or samples
 * beyond it are ignored.
 */
#include "transport/rig_bindings.h"

#include <algorithm>

#include "data/numerical_time_series.h"
#include "rig/base_rig.h"
#include "rig/control_rig.h"
#include "rig/muscle_rig.h"
#include "rig/nodes/node_lookup.h"
#include "rig/nodes/scalar.h"

namespace pavilion::transport {

namespace {

// Null when the rig has neither an enabled muscle rig nor a base rig; bind then does nothing.
rig::ControlNode* searchStart(const rig::ControlRig& rig) {
  rig::MuscleRig* muscles = rig.muscleRig();
  if (muscles != nullptr && muscles->enabled()) return muscles;
  return rig.baseRig();
}

}  // namespace

RigBindings::RigBindings(std::size_t channels) : targets_(channels) {}

void RigBindings::bind(rig::ControlRig& rig, const std::vector<std::string>& channelNames) {
  rig::ControlNode* start = searchStart(rig);
  if (start == nullptr) return;
  bool found = false;
  const std::size_t channels = std::min(channelNames.size(), targets_.size());
  for (std::size_t c = 0; c < channels; ++c) {
    rig::Scalar* scalar = rig::findNamed<rig::Scalar>(*start, channelNames[c]);
    if (scalar == nullptr) continue;
    found = true;
    std::vector<BoundScalar>& targets = targets_[c];
    // Duplicates are looked for within this channel only. Two channels that name the same scalar
    // both keep it, and the higher channel, written last, decides its value.
    const bool held = std::any_of(targets.begin(), targets.end(),
                                  [scalar](const BoundScalar& target) { return target.scalar == scalar; });
    if (!held) targets.push_back({scalar, &rig});
  }
  // Binding a rig again can still add targets above, but it skips the muscle reset, so a pose in
  // progress is not disturbed.
  if (!found || std::find(rigs_.begin(), rigs_.end(), &rig) != rigs_.end()) return;
  rigs_.push_back(&rig);
  rig.resetMuscles();
  rig.update();
}

void RigBindings::unbind(const rig::ControlRig* rig) {
  if (rig == nullptr) {
    rigs_.clear();
    for (auto& targets : targets_) targets.clear();
    return;
  }
  const auto bound = std::find(rigs_.begin(), rigs_.end(), rig);
  // bind lists a rig as soon as one channel finds a scalar in it, so a rig missing here has no
  // targets to remove.
  if (bound == rigs_.end()) return;
  rigs_.erase(bound);
  for (auto& targets : targets_) {
    std::erase_if(targets, [rig](const BoundScalar& target) { return target.rig == rig; });
  }
}

const std::vector<BoundScalar>& RigBindings::targets(std::size_t channel) const {
  // Static, so the reference returned for an out-of-range channel stays valid after the call.
  static const std::vector<BoundScalar> none;
  return channel < targets_.size() ? targets_[channel] : none;
}

void RigBindings::write(std::size_t channel, double value) const {
  if (channel >= targets_.size()) return;
  for (const BoundScalar& target : targets_[channel]) target.scalar->set(value);
}

void RigBindings::write(const data::NumericalTimeSeries& series) const {
  const std::size_t channels = std::min(series.channelCount(), targets_.size());
  for (std::size_t c = 0; c < channels; ++c) {
    // Channels without targets are skipped before sampling, which saves evaluating the series for
    // them.
    if (!targets_[c].empty()) write(c, series.sample(c));
  }
}

}  // namespace pavilion::transport
