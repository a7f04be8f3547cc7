#pragma once
// A time series of named numerical channels. Each channel can drive scalars
// of control rigs: after bindRig, every setTime writes each channel's sample
// into the scalars bound to it.
//
//   series.bindRig(rig);        // channel "jaw" drives the rig's scalar "jaw"
//   series.setTime(250.0);      // jaw = the channel's value at 250 ms
//   series.unbindRig(&rig);

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "data/rig_bindings.h"
#include "data/time_series.h"

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::data {

class NumericalTimeSeries : public TimeSeries {
 public:
  ~NumericalTimeSeries() override = default;

  // Stores the time; when a rig is bound, writes every channel's sample into
  // its bound scalars (the ordinary write: constants stay, limits apply).
  void setTime(double ms) override;

  // Appends a channel and returns its index.
  virtual std::size_t addChannel(const std::string& name);
  // Ignored for an index out of range.
  virtual void removeChannel(std::size_t channel);
  virtual void clearChannels();
  // The channel's value at the current time; 0 for a channel out of range.
  virtual double sample(std::size_t channel) const = 0;

  std::size_t channelCount() const { return names_.size(); }
  // Throws std::out_of_range for a channel out of range.
  const std::string& channelName(std::size_t channel) const { return names_.at(channel); }
  const std::vector<std::string>& channelNames() const { return names_; }

  // Binds every channel to the rig's scalar of the same name or path (see
  // RigBindings::bind).
  void bindRig(rig::ControlRig& rig);
  // Unbinds one rig; null unbinds every rig. A rig that is not bound changes
  // nothing.
  void unbindRig(const rig::ControlRig* rig = nullptr);
  const std::vector<rig::ControlRig*>& boundRigs() const { return bindings_.rigs(); }
  const std::vector<BoundScalar>& boundScalars(std::size_t channel) const { return bindings_.targets(channel); }
  // The lock its owner holds while using the series from several threads;
  // a bound rig destroyed elsewhere unbinds under it.
  void setBindingGuard(std::mutex* guard) { bindings_.setGuard(guard); }

  // Adds "#duration", the duration, "#num_channels" and the channel count.
  void print(std::ostream& out) const override;

 protected:
  NumericalTimeSeries() = default;
  // Copies the channels without their bindings.
  NumericalTimeSeries(const NumericalTimeSeries& other);

 private:
  std::vector<std::string> names_;
  RigBindings bindings_;
};

}  // namespace pavilion::data
