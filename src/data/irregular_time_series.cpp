/*
 * Samples, edits, loads and saves channels of timed keys. Names live in the base class and keys in
 * channels_, two lists joined by index, so adding, removing and clearing must change both. Keys
 * stay sorted by time: the parser delivers them so, addKey inserts in place and shifted moves them
 * all by the same amount. sampleAt and duration rely on that order, for a binary search and for
 * taking the last key as the latest.
 */
#include "data/irregular_time_series.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "data/irregular_series_format.h"

namespace pavilion::data {

IrregularTimeSeries::IrregularTimeSeries() {
  std::string text;
  if (readFileText(text)) {
    std::vector<IrregularChannelText> parsed;
    std::string error;
    // Parses into a local vector, so a file rejected halfway adds no channels to the series.
    if (parseIrregularSeries(text, typeName() + ": " + path().fullName(), parsed, error)) {
      for (auto& channel : parsed) {
        // Adds the name and an empty slot together; the next line then fills the slot.
        addChannel(channel.name);
        channels_.back() = Channel{channel.interpolation, std::move(channel.keys)};
      }
    } else {
      rejectFile(error);
    }
  }
  path().addExtension("its");
}

IrregularTimeSeries::IrregularTimeSeries(const std::vector<std::string>& channelNames) {
  path() = resources::ResourcePath();
  for (const auto& name : channelNames) addChannel(name);
  path().addExtension("its");
}

double IrregularTimeSeries::duration() const {
  double last = 0.0;
  for (const Channel& channel : channels_) {
    if (!channel.keys.empty()) last = std::max(last, channel.keys.back().time);
  }
  return last;
}

std::unique_ptr<TimeSeries> IrregularTimeSeries::shifted(double ms) const {
  auto copy = std::make_unique<IrregularTimeSeries>(*this);
  for (Channel& channel : copy->channels_) {
    for (Key& key : channel.keys) key.time += ms;
    // With ms = -60, keys at 0, 50 and 100 leave only one at 40. The negated test also drops a
    // time that is NaN.
    std::erase_if(channel.keys, [](const Key& key) { return !(key.time >= 0.0); });
  }
  return copy;
}

std::size_t IrregularTimeSeries::addChannel(const std::string& name) {
  channels_.emplace_back();
  return NumericalTimeSeries::addChannel(name);
}

void IrregularTimeSeries::removeChannel(std::size_t channel) {
  if (channel >= channels_.size()) return;
  channels_.erase(channels_.begin() + static_cast<std::ptrdiff_t>(channel));
  NumericalTimeSeries::removeChannel(channel);
}

void IrregularTimeSeries::clearChannels() {
  channels_.clear();
  NumericalTimeSeries::clearChannels();
}

double IrregularTimeSeries::sample(std::size_t channel) const { return sampleAt(channel, currentTime()); }

double IrregularTimeSeries::sampleAt(std::size_t channel, double x) const {
  if (channel >= channels_.size()) return 0.0;
  const std::vector<Key>& keys = channels_[channel].keys;
  if (keys.empty()) return 0.0;
  // Also the first value when x is not a number.
  if (!(x > keys.front().time)) return keys.front().value;
  if (x >= keys.back().time) return keys.back().value;
  // The returns above leave x strictly between the first and last times, so next is neither begin
  // nor end and next - 1 exists. Where two keys share time 100 and a later one is at 200, x = 100
  // ends on the first of the pair and x = 101 starts from the second.
  const auto next = std::lower_bound(keys.begin(), keys.end(), x, [](const Key& key, double t) { return key.time < t; });
  return interpolate(channels_[channel].interpolation, *(next - 1), *next, x);
}

bool IrregularTimeSeries::addKey(std::size_t channel, double time, double value, double phase) {
  // A NaN time would break the sorted order that the searches need.
  if (channel >= channels_.size() || !std::isfinite(time)) return false;
  std::vector<Key>& keys = channels_[channel].keys;
  const auto at = std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& key) { return t < key.time; });
  keys.insert(at, Key{time, value, phase});
  touch();
  return true;
}

const std::vector<Key>& IrregularTimeSeries::keys(std::size_t channel) const {
  // Static, so the returned reference stays valid. A reference into channels_ may end when
  // channels are added or removed.
  static const std::vector<Key> none;
  return channel < channels_.size() ? channels_[channel].keys : none;
}

const Interpolation& IrregularTimeSeries::interpolation(std::size_t channel) const {
  static const Interpolation constant;
  return channel < channels_.size() ? channels_[channel].interpolation : constant;
}

void IrregularTimeSeries::setInterpolation(std::size_t channel, const Interpolation& function) {
  if (channel < channels_.size()) channels_[channel].interpolation = function;
}

resources::FileStatus IrregularTimeSeries::save() {
  // Refuses before writeFileText is reached: a quote inside a name would end the name early when
  // the text is read back.
  if (refuseUnwritable(channelNames(), kIrregularNameBreakers, "channel name")) return resources::StatusWriteFailed;
  std::vector<IrregularChannelText> text;
  text.reserve(channels_.size());
  for (std::size_t c = 0; c < channels_.size(); ++c)
    text.push_back({channelName(c), channels_[c].interpolation, channels_[c].keys});
  return writeFileText(formatIrregularSeries(text));
}

void IrregularTimeSeries::print(std::ostream& out) const {
  NumericalTimeSeries::print(out);
  std::string text = "#channels\n";
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    text += channelName(c) + "," + std::string(interpolationName(channels_[c].interpolation.kind)) + "\n";
    text += std::to_string(channels_[c].keys.size()) + "\n";
  }
  out << text;
}

}  // namespace pavilion::data
