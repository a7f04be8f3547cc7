#include "data/numerical_time_series.h"

#include <ostream>

#include "data/number_text.h"

namespace pavilion::data {

NumericalTimeSeries::NumericalTimeSeries(const NumericalTimeSeries& other)
    : TimeSeries(other), names_(other.names_), bindings_(other.names_.size()) {}

void NumericalTimeSeries::setTime(double ms) {
  TimeSeries::setTime(ms);
  if (!bindings_.anyBound()) return;
  for (std::size_t c = 0; c < names_.size(); ++c) {
    if (!bindings_.targets(c).empty()) bindings_.write(c, sample(c));
  }
}

std::size_t NumericalTimeSeries::addChannel(const std::string& name) {
  names_.push_back(name);
  bindings_.addChannel();
  return names_.size() - 1;
}

void NumericalTimeSeries::removeChannel(std::size_t channel) {
  if (channel >= names_.size()) return;
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(channel));
  bindings_.removeChannel(channel);
}

void NumericalTimeSeries::clearChannels() {
  names_.clear();
  bindings_.clearChannels();
}

void NumericalTimeSeries::bindRig(rig::ControlRig& rig) { bindings_.bind(rig, names_); }

void NumericalTimeSeries::unbindRig(const rig::ControlRig* rig) { bindings_.unbind(rig); }

void NumericalTimeSeries::print(std::ostream& out) const {
  TimeSeries::print(out);
  std::string text = "#duration\n";
  appendShortest(text, duration());
  text += "\n#num_channels\n" + std::to_string(names_.size()) + "\n";
  out << text;
}

}  // namespace pavilion::data
