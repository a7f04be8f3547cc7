#pragma once
// Keyframed curves with easing ("its"): each channel holds keys sorted by
// time and an interpolation function that runs between them.
//
//   IrregularTimeSeries series({"brow"});
//   series.setInterpolation(0, {InterpolationKind::Linear, 2.0});
//   series.addKey(0, 0.0, 0.0);
//   series.addKey(0, 100.0, 10.0);
//   series.setTime(25.0);          // series.sample(0) == 2.5

#include <cstddef>
#include <string>
#include <vector>

#include "data/interpolation.h"
#include "data/numerical_time_series.h"

namespace pavilion::data {

class IrregularTimeSeries : public NumericalTimeSeries {
 public:
  // Loads the resource manager's build path when it exists; an unreadable
  // file, an unterminated quoted name or more than a loader may allocate
  // leaves the series invalid, with the reason logged.
  IrregularTimeSeries();
  // One channel without keys per name.
  explicit IrregularTimeSeries(const std::vector<std::string>& channelNames);
  IrregularTimeSeries(const IrregularTimeSeries& other) = default;
  ~IrregularTimeSeries() override = default;

  // The largest last-key time over the channels; 0 without keys.
  double duration() const override;
  // A copy with every key moved by `ms`; keys that become earlier than 0
  // are left out.
  std::unique_ptr<TimeSeries> shifted(double ms) const override;
  // A new channel is constant with parameter 2 and has no keys.
  std::size_t addChannel(const std::string& name) override;
  void removeChannel(std::size_t channel) override;
  void clearChannels() override;
  // sampleAt the current time.
  double sample(std::size_t channel) const override;

  // No keys: 0; before the first key its value, after the last key its
  // value; in between the channel's interpolation from the key before to
  // the key at or after x. 0 for a channel out of range.
  double sampleAt(std::size_t channel, double x) const;

  // Inserts a key after the keys whose time is not later, and touches the
  // series. Ignored (false) for a channel out of range or a time that is
  // not a finite number.
  bool addKey(std::size_t channel, double time, double value, double phase = 0.0);
  // Empty for a channel out of range.
  const std::vector<Key>& keys(std::size_t channel) const;
  // Constant for a channel out of range.
  const Interpolation& interpolation(std::size_t channel) const;
  void setInterpolation(std::size_t channel, const Interpolation& function);

  // Writes the "its" text; a channel name holding a double quote or a line
  // break cannot be written: StatusWriteFailed, logged.
  resources::FileStatus save() override;
  // Adds "#channels" and per channel "name,interpolation" and its key count.
  void print(std::ostream& out) const override;

 private:
  struct Channel {
    Interpolation interpolation;
    std::vector<Key> keys;
  };

  std::vector<Channel> channels_;
};

}  // namespace pavilion::data
