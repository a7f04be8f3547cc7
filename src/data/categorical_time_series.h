#pragma once
// Labelled segments over time ("seg"), such as phone alignments: each
// segment has a start, an end and one label per level.

#include <cstddef>
#include <string>
#include <vector>

#include "data/categorical_series_format.h"
#include "data/time_series.h"

namespace pavilion::data {

class CategoricalTimeSeries : public TimeSeries {
 public:
  // Loads the resource manager's build path when it exists; an unreadable
  // file, an unterminated "[" or more than a loader may allocate leaves the
  // series invalid, with the reason logged.
  CategoricalTimeSeries();
  explicit CategoricalTimeSeries(std::vector<Segment> segments);
  CategoricalTimeSeries(const CategoricalTimeSeries& other) = default;
  ~CategoricalTimeSeries() override = default;

  // The latest segment end; 0 without segments.
  double duration() const override;
  // A copy whose segments move by `ms`; segments whose start becomes
  // earlier than 0 are left out. Moved later, a series that does not begin
  // with a silence label (of the default phone tree) gets a leading segment
  // from 0 to `ms` labelled "silence", and "^" on its other levels.
  std::unique_ptr<TimeSeries> shifted(double ms) const override;

  const std::vector<Segment>& segments() const { return segments_; }
  // Appends a segment (one empty label when none is given) and touches the
  // series.
  void addSegment(double start, double end, std::vector<std::string> labels);
  // The first segment with start ≤ ms < end, or -1.
  std::ptrdiff_t segmentAt(double ms) const;

  // Writes the "seg" text; a label holding "]" or a line break cannot be
  // written: StatusWriteFailed, logged.
  resources::FileStatus save() override;
  // Adds "#duration", the duration, "#height" and the label levels of the
  // last segment minus one (0 without segments).
  void print(std::ostream& out) const override;

 private:
  std::vector<Segment> segments_;
};

}  // namespace pavilion::data
