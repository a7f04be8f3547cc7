/*
 * Keeps the channel names, whose positions are the channel indices. A subclass with data per
 * channel must change its own list along with this one.
 */
#include "data/numerical_time_series.h"

#include <ostream>

#include "data/number_text.h"

namespace pavilion::data {

std::size_t NumericalTimeSeries::addChannel(const std::string& name) {
  names_.push_back(name);
  return names_.size() - 1;
}

void NumericalTimeSeries::removeChannel(std::size_t channel) {
  if (channel >= names_.size()) return;
  // Later channels move down one index.
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(channel));
}

void NumericalTimeSeries::clearChannels() { names_.clear(); }

void NumericalTimeSeries::print(std::ostream& out) const {
  TimeSeries::print(out);
  std::string text = "#duration\n";
  appendShortest(text, duration());
  text += "\n#num_channels\n" + std::to_string(names_.size()) + "\n";
  out << text;
}

}  // namespace pavilion::data
