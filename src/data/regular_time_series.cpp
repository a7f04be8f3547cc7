#include "data/regular_time_series.h"

namespace pavilion {

RegularTimeSeries::RegularTimeSeries(double sampleRate) : sampleRate_(sampleRate) { path().addExtension("rts"); }

RegularTimeSeries::RegularTimeSeries(const std::vector<std::string>& channelNames, double sampleRate)
    : RegularTimeSeries(sampleRate) {
  for (const auto& name : channelNames) addChannel(name);
}

std::size_t RegularTimeSeries::addChannel(const std::string& name) {
  names_.push_back(name);
  data_.emplace_back(static_cast<std::size_t>(length_), 0.0);
  return names_.size() - 1;
}

double RegularTimeSeries::value(std::size_t channel, std::int32_t index) const {
  if (channel >= data_.size() || index < 0 || index >= length_) return 0.0;
  return data_[channel][static_cast<std::size_t>(index)];
}

void RegularTimeSeries::setValue(std::size_t channel, std::int32_t index, double value) {
  if (channel >= data_.size() || index < 0 || index >= length_) return;
  data_[channel][static_cast<std::size_t>(index)] = value;
}

void RegularTimeSeries::appendFrame(const std::vector<double>& values, std::int32_t interpolatedCount) {
  auto at = [&values](std::size_t channel) { return channel < values.size() ? values[channel] : 0.0; };
  if (interpolatedCount > 0 && length_ > 0) {
    const double steps = interpolatedCount + 1.0;
    for (std::size_t c = 0; c < data_.size(); ++c) {
      const double last = data_[c].back();
      for (std::int32_t k = 1; k <= interpolatedCount; ++k) data_[c].push_back(last + (at(c) - last) * (k / steps));
    }
    length_ += interpolatedCount;
  }
  const std::int32_t copies = (length_ == 0 && interpolatedCount > 0) ? interpolatedCount + 1 : 1;
  for (std::int32_t k = 0; k < copies; ++k) {
    for (std::size_t c = 0; c < data_.size(); ++c) data_[c].push_back(at(c));
    ++length_;
  }
}

}  // namespace pavilion
