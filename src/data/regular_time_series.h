#pragma once
// A multi-channel series sampled at a fixed rate ("rts"): one vector of
// values per channel, all of the same length. Filters record into it while
// recorded material runs through an engine; a player records its motion in
// one.
//
//   RegularTimeSeries series({"jaw", "smile"}, 100.0);
//   series.appendFrame(std::vector<double>{0.2, 0.5});
//   series.setTime(5.0);
//   double jaw = series.sample(0);

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "data/numerical_time_series.h"

namespace pavilion::data {

class RegularTimeSeries : public NumericalTimeSeries {
 public:
  // The highest sample rate a series accepts, in Hz.
  static constexpr double kMaxSampleRate = 1e6;
  static constexpr double kDefaultSampleRate = 100.0;
  // A finite rate above 0 and at most kMaxSampleRate.
  static bool isValidSampleRate(double rate);

  // Loads the resource manager's build path when it exists. A file that
  // cannot be read, has no valid sample rate or describes more than a loader
  // may allocate leaves the series invalid, with the reason logged.
  RegularTimeSeries();
  // No channels, no samples. An invalid rate is logged, makes the series
  // invalid and is replaced by kDefaultSampleRate.
  explicit RegularTimeSeries(double sampleRate);
  // One empty channel per name.
  RegularTimeSeries(const std::vector<std::string>& channelNames, double sampleRate);
  // ⌊durationMs / period⌋ samples of 0 per channel.
  RegularTimeSeries(const std::vector<std::string>& channelNames, double durationMs, double sampleRate);
  RegularTimeSeries(const RegularTimeSeries& other) = default;
  ~RegularTimeSeries() override = default;

  // Positions at `ms`: currentIndex = ⌊ms / period⌋ and currentFraction the
  // rest, clamped to the last sample (fraction 0) and to the first for
  // negative times; then drives the bound scalars.
  void setTime(double ms) override;
  // length · period.
  double duration() const override;
  // Regular series do not shift: null.
  std::unique_ptr<TimeSeries> shifted(double ms) const override;
  std::size_t addChannel(const std::string& name) override;
  void removeChannel(std::size_t channel) override;
  void clearChannels() override;
  // Linear interpolation between the current sample and the next one; the
  // last sample at and beyond the end; 0 without samples.
  double sample(std::size_t channel) const override;

  double sampleRate() const { return sampleRate_; }
  // Milliseconds between two samples.
  double period() const { return 1000.0 / sampleRate_; }
  double timeOfIndex(std::int32_t index) const { return index * 1000.0 / sampleRate_; }
  // Samples per channel.
  virtual std::int32_t length() const { return length_; }
  // 0 outside the ranges.
  virtual double value(std::size_t channel, std::int32_t index) const;
  // Ignored outside the ranges.
  virtual void setValue(std::size_t channel, std::int32_t index, double value);

  // Statistics of the samples ⌈t0·rate/1000⌉ … ⌊t1·rate/1000⌋, clamped to
  // the samples there are. mean skips samples exactly 0 when skipZeros is
  // set and is 0 when nothing counts; over an empty range maximum gives the
  // lowest double and minimum the highest.
  virtual double mean(std::size_t channel, double t0, double t1, bool skipZeros) const;
  virtual double maximum(std::size_t channel, double t0, double t1) const;
  virtual double minimum(std::size_t channel, double t0, double t1) const;

  // Appends one sample to every channel: channel j takes values[j], or 0
  // when there are fewer values; values beyond the channel count are
  // ignored. With interpolatedCount n > 0 and samples already present, n
  // samples interpolated between the last sample and the new one at
  // 1/(n+1) … n/(n+1) come first; with no samples yet the new one is
  // appended n + 1 times. A series that would grow beyond 2^31 − 1 samples
  // logs an error and stays as it is.
  virtual void appendFrame(std::span<const double> values, std::int32_t interpolatedCount = 0);
  void appendFrame(std::initializer_list<double> values, std::int32_t interpolatedCount = 0) {
    appendFrame(std::span<const double>(values.begin(), values.size()), interpolatedCount);
  }

  std::int32_t currentIndex() const { return currentIndex_; }
  double currentFraction() const { return currentFraction_; }

  // Writes the "rts" text; a channel name holding "," or a line break
  // cannot be written: StatusWriteFailed, logged.
  resources::FileStatus save() override;
  // Adds "#sample_rate", the rate, "#channels" and each channel name.
  void print(std::ostream& out) const override;

 protected:
  struct Deferred {};
  // Neither loads nor registers a type word: for classes that load their
  // own format.
  explicit RegularTimeSeries(Deferred);

  // When the path exists: reads it and takes its rate, channels and samples,
  // returning the numbers of its first line in `header`; a failure makes the
  // series invalid (logged). False when nothing was loaded.
  bool loadFile(std::vector<double>& header);
  // The numbers of the first line of the file: the sample rate.
  virtual std::vector<double> fileHeader() const { return {sampleRate_}; }
  // Replaces an invalid rate by the default; false when it was invalid.
  bool acceptSampleRate(double rate);

 private:
  // The sample range of a window as a pair of indexes; empty when first > last.
  bool windowRange(double t0, double t1, std::int32_t& first, std::int32_t& last) const;
  // The value of the window that is `beyond` every other, or `start` for an
  // empty window.
  double extreme(std::size_t channel, double t0, double t1, double start, bool (*beyond)(double, double)) const;

  std::vector<std::vector<double>> data_;
  double sampleRate_ = kDefaultSampleRate;
  std::int32_t length_ = 0;
  std::int32_t currentIndex_ = 0;
  double currentFraction_ = 0.0;
};

}  // namespace pavilion::data
