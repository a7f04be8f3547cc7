/*
 * Keeps one column of doubles per channel and one shared length, and answers time queries from a
 * stored position. The constructors all start from the Deferred one, then load a file or begin
 * with a given rate and names. setTime turns milliseconds into an index and a fraction, which
 * sample later uses to interpolate; value and setValue bypass that position. Code that changes
 * data_ must keep the columns at length_ samples and their order in step with the channel names of
 * the base class.
 */
#include "data/regular_time_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "data/load_limits.h"
#include "data/number_text.h"
#include "data/regular_series_format.h"
#include "logging/log.h"

namespace pavilion::data {

namespace {

// Lengths and indexes are signed 32-bit, so counts from a file or a duration are checked against
// this before they are narrowed.
constexpr std::int32_t kMaxLength = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool RegularTimeSeries::isValidSampleRate(double rate) {
  // The rate is a divisor in period(), so zero must not get through.
  return std::isfinite(rate) && rate > 0.0 && rate <= kMaxSampleRate;
}

RegularTimeSeries::RegularTimeSeries(Deferred) {}

RegularTimeSeries::RegularTimeSeries() : RegularTimeSeries(Deferred{}) {
  // loadFile has already taken the rate from the header, so its numbers are not needed afterwards.
  std::vector<double> header;
  loadFile(header);
  path().addExtension("rts");
}

RegularTimeSeries::RegularTimeSeries(double sampleRate) : RegularTimeSeries(Deferred{}) {
  // Built by code, not from the file being built.
  path() = resources::ResourcePath();
  acceptSampleRate(sampleRate);
  path().addExtension("rts");
}

RegularTimeSeries::RegularTimeSeries(const std::vector<std::string>& channelNames, double sampleRate)
    : RegularTimeSeries(sampleRate) {
  // During construction this calls the addChannel of this class, even when a derived object is
  // being built.
  for (const auto& name : channelNames) addChannel(name);
}

RegularTimeSeries::RegularTimeSeries(const std::vector<std::string>& channelNames, double durationMs,
                                     double sampleRate)
    : RegularTimeSeries(channelNames, sampleRate) {
  // At 100 Hz the period is 10 ms, so 95 ms gives floor(9.5) = 9 samples.
  const double samples = std::floor(durationMs / period());
  // Written as a negation so that NaN also ends here, as does a duration shorter than one period;
  // the channels then stay empty.
  if (!(samples > 0.0)) return;
  LoadBudget budget;
  // The range test comes first, so the cast to an integer only sees values that fit.
  if (samples > kMaxLength || !budget.take(static_cast<std::uint64_t>(samples) * channelNames.size(), sizeof(double))) {
    PAV_LOG(Error) << typeName() << ": " << realText(durationMs) << " ms at " << realText(sampleRate_) << " Hz is too long a series";
    setValid(false);
    return;
  }
  length_ = static_cast<std::int32_t>(samples);
  // The delegated constructor made these columns while length_ was 0, so they still have to be
  // filled.
  for (auto& column : data_) column.assign(static_cast<std::size_t>(length_), 0.0);
}

bool RegularTimeSeries::acceptSampleRate(double rate) {
  if (isValidSampleRate(rate)) {
    sampleRate_ = rate;
    return true;
  }
  PAV_LOG(Error) << typeName() << ": the sample rate " << realText(rate) << " Hz is not above 0 and at most "
                 << realText(kMaxSampleRate) << " Hz";
  setValid(false);
  // The default keeps period() finite for code that goes on using the invalid series.
  sampleRate_ = kDefaultSampleRate;
  return false;
}

// All checks come before the first member is changed, so a rejected file alters only the valid
// flag and keeps rate, channels and samples.
bool RegularTimeSeries::loadFile(std::vector<double>& header) {
  std::string text;
  if (!readFileText(text)) return false;
  RegularSeriesText parsed;
  std::string error;
  if (!parseRegularSeries(text, parsed, error)) {
    rejectFile(error);
    return false;
  }
  text = {};
  // A successful parse promises at least one header number, which front() relies on.
  if (!isValidSampleRate(parsed.header.front())) {
    rejectFile("the sample rate " + realText(parsed.header.front()) + " Hz is not above 0 and at most " +
               realText(kMaxSampleRate) + " Hz");
    return false;
  }
  if (parsed.length > static_cast<std::size_t>(kMaxLength)) {
    rejectFile("more than " + std::to_string(kMaxLength) + " samples");
    return false;
  }
  sampleRate_ = parsed.header.front();
  clearChannels();
  // This registers the names; the columns addChannel creates are replaced as a whole by the parsed
  // ones.
  for (const auto& name : parsed.names) addChannel(name);
  data_ = std::move(parsed.columns);
  length_ = static_cast<std::int32_t>(parsed.length);
  header = std::move(parsed.header);
  return true;
}

void RegularTimeSeries::setTime(double ms) {
  // At 100 Hz, 25 ms gives position 2.5: index 2 and fraction 0.5.
  const double position = ms / period();
  if (!(position > 0.0)) {
    // Negative or not a number: the first sample.
    currentIndex_ = 0;
    currentFraction_ = 0.0;
  } else if (position >= static_cast<double>(length_)) {
    // An empty series gets index -1 here; sample() tests the length first and clamps the index
    // once samples exist.
    currentIndex_ = length_ - 1;
    currentFraction_ = 0.0;
  } else {
    const double index = std::floor(position);
    currentIndex_ = static_cast<std::int32_t>(index);
    currentFraction_ = position - index;
  }
  // Comes last because the base class drives the bound scalars, which need the new position.
  NumericalTimeSeries::setTime(ms);
}

double RegularTimeSeries::duration() const { return length_ * period(); }

std::unique_ptr<TimeSeries> RegularTimeSeries::shifted(double) const { return nullptr; }

std::size_t RegularTimeSeries::addChannel(const std::string& name) {
  // Zeros up to the current length keep a channel added late as long as the others.
  data_.emplace_back(static_cast<std::size_t>(length_), 0.0);
  return NumericalTimeSeries::addChannel(name);
}

void RegularTimeSeries::removeChannel(std::size_t channel) {
  // Returning before the base call keeps names and columns paired when the index is out of range.
  if (channel >= data_.size()) return;
  data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(channel));
  NumericalTimeSeries::removeChannel(channel);
}

void RegularTimeSeries::clearChannels() {
  data_.clear();
  NumericalTimeSeries::clearChannels();
}

double RegularTimeSeries::sample(std::size_t channel) const {
  if (channel >= data_.size() || length_ == 0) return 0.0;
  // Samples appended after setTime leave the position where it was.
  const std::int32_t index = std::clamp(currentIndex_, 0, length_ - 1);
  const std::vector<double>& v = data_[channel];
  const auto i = static_cast<std::size_t>(index);
  // Samples 2 and 4 at fraction 0.5 give 3; the last sample has no successor and is returned as it
  // is.
  if (index < length_ - 1) return v[i] + (v[i + 1] - v[i]) * currentFraction_;
  return v[i];
}

double RegularTimeSeries::value(std::size_t channel, std::int32_t index) const {
  if (channel >= data_.size() || index < 0 || index >= length_) return 0.0;
  return data_[channel][static_cast<std::size_t>(index)];
}

void RegularTimeSeries::setValue(std::size_t channel, std::int32_t index, double value) {
  if (channel >= data_.size() || index < 0 || index >= length_) return;
  data_[channel][static_cast<std::size_t>(index)] = value;
}

void RegularTimeSeries::appendFrame(std::span<const double> values, std::int32_t interpolatedCount) {
  const std::int32_t extra = std::max(interpolatedCount, 0);
  // Subtracting from the maximum cannot overflow, whereas adding up the new length first could.
  if (extra >= kMaxLength - length_) {
    PAV_LOG(Error) << typeName() << ": appending " << extra + 1 << " samples to " << length_
                   << " would make the series too long";
    return;
  }
  auto at = [&values](std::size_t channel) { return channel < values.size() ? values[channel] : 0.0; };
  // back() below needs a filled column, which length_ > 0 guarantees.
  if (extra > 0 && length_ > 0) {
    const double steps = extra + 1.0;
    for (std::size_t c = 0; c < data_.size(); ++c) {
      const double last = data_[c].back();
      // With last 0, a new value of 4 and extra 3, the steps are 1, 2 and 3; the 4 itself follows
      // below.
      for (std::int32_t k = 1; k <= extra; ++k) data_[c].push_back(last + (at(c) - last) * (k / steps));
    }
    length_ += extra;
  }
  // Either way the series grows by extra + 1 samples: an empty one has nothing to interpolate from
  // and repeats the new value instead.
  const std::int32_t copies = (length_ == 0 && extra > 0) ? extra + 1 : 1;
  for (std::size_t c = 0; c < data_.size(); ++c) data_[c].insert(data_[c].end(), static_cast<std::size_t>(copies), at(c));
  length_ += copies;
}

resources::FileStatus RegularTimeSeries::save() {
  // Names are checked before the file is opened for writing, so a refusal leaves an existing file
  // untouched.
  if (refuseUnwritable(channelNames(), kRegularNameBreakers, "channel name")) return resources::StatusWriteFailed;
  // fileHeader is virtual, which lets a derived format put more numbers on the first line.
  return writeFileText(formatRegularSeries(fileHeader(), channelNames(), data_, static_cast<std::size_t>(length_)));
}

void RegularTimeSeries::print(std::ostream& out) const {
  NumericalTimeSeries::print(out);
  std::string text = "#sample_rate\n";
  appendShortest(text, sampleRate_);
  text += "\n#channels\n";
  for (const auto& name : channelNames()) text += name + "\n";
  out << text;
}

}  // namespace pavilion::data
