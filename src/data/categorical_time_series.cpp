/*
 * Holds labelled segments in the order they were given, neither sorted nor checked for overlap, so
 * lookups and the duration scan the list. The constructors and addSegment see to it that a segment
 * has at least one label. Shifting works on a copy and leaves this series as it was.
 */
#include "data/categorical_time_series.h"

#include <algorithm>
#include <ostream>

#include "data/number_text.h"
#include "data/phone_tree.h"

namespace pavilion::data {

namespace {

bool startsWithSilence(const Segment& segment) {
  return !segment.labels.empty() && defaultPhoneTree().isA(segment.labels.front(), "silence");
}

}  // namespace

CategoricalTimeSeries::CategoricalTimeSeries() {
  std::string text;
  if (readFileText(text)) {
    std::string error;
    if (!parseCategoricalSeries(text, segments_, error)) {
      // The parser may fail after storing earlier segments; dropping them makes a refused file an
      // empty series.
      segments_.clear();
      rejectFile(error);
    }
  }
  path().addExtension("seg");
}

CategoricalTimeSeries::CategoricalTimeSeries(std::vector<Segment> segments) : segments_(std::move(segments)) {
  path() = resources::ResourcePath();
  for (Segment& segment : segments_) {
    if (segment.labels.empty()) segment.labels.emplace_back();
  }
  path().addExtension("seg");
}

double CategoricalTimeSeries::duration() const {
  double last = 0.0;
  // The last segment need not end last: ends of 300 and 250 give 300.
  for (const Segment& segment : segments_) last = std::max(last, segment.end);
  return last;
}

std::unique_ptr<TimeSeries> CategoricalTimeSeries::shifted(double ms) const {
  auto copy = std::make_unique<CategoricalTimeSeries>(*this);
  for (Segment& segment : copy->segments_) {
    segment.start += ms;
    segment.end += ms;
  }
  // The negated test also drops a start that is not a number. With ms = -100 a segment from 50 to
  // 200 becomes -50 to 100 and is removed whole, not cut at 0.
  std::erase_if(copy->segments_, [](const Segment& segment) { return !(segment.start >= 0.0); });
  std::vector<Segment>& segments = copy->segments_;
  if (ms > 0.0 && !segments.empty() && !startsWithSilence(segments.front())) {
    // The time the shift opens in front is silence on every level.
    std::vector<std::string> labels(std::max<std::size_t>(segments.front().labels.size(), 1), "^");
    labels.front() = "silence";
    // With ms = 200 and a first segment 0 to 80 labelled "p", "x", the copy begins with 0 to 200
    // "silence", "^", followed by 200 to 280.
    segments.insert(segments.begin(), Segment{0.0, ms, std::move(labels)});
  }
  return copy;
}

void CategoricalTimeSeries::addSegment(double start, double end, std::vector<std::string> labels) {
  if (labels.empty()) labels.emplace_back();
  segments_.push_back({start, end, std::move(labels)});
  touch();
}

std::ptrdiff_t CategoricalTimeSeries::segmentAt(double ms) const {
  const auto found = std::find_if(segments_.begin(), segments_.end(),
                                  [ms](const Segment& segment) { return segment.start <= ms && ms < segment.end; });
  // The end is exclusive: with segments 0 to 100 and 100 to 200, time 100 gives index 1.
  return found == segments_.end() ? -1 : found - segments_.begin();
}

resources::FileStatus CategoricalTimeSeries::save() {
  for (const Segment& segment : segments_) {
    if (refuseUnwritable(segment.labels, kLabelBreakers, "label")) return resources::StatusWriteFailed;
  }
  return writeFileText(formatCategoricalSeries(segments_));
}

void CategoricalTimeSeries::print(std::ostream& out) const {
  TimeSeries::print(out);
  std::string text = "#duration\n";
  appendShortest(text, duration());
  const std::size_t levels = segments_.empty() ? 1 : segments_.back().labels.size();
  text += "\n#height\n" + std::to_string(levels - 1) + "\n";
  out << text;
}

}  // namespace pavilion::data
