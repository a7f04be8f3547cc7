#pragma once
// A regular series whose channels are the bins of a spectrum ("sts"), each
// binWidth wide. Its file is the regular format with the bin width after the
// sample rate on the first line ("100,31.25"); without it the width is 1.

#include "data/regular_time_series.h"

namespace pavilion::data {

class SpectralTimeSeries : public RegularTimeSeries {
 public:
  // Loads the resource manager's build path when it exists; a bin width
  // that is not a finite number above 0 makes the series invalid (logged).
  SpectralTimeSeries();
  // One empty bin per name.
  SpectralTimeSeries(const std::vector<std::string>& binNames, double sampleRate, double binWidth);
  SpectralTimeSeries(const SpectralTimeSeries& other) = default;

  double binWidth() const { return binWidth_; }
  // Ignores a width that is not a finite number above 0; false then.
  bool setBinWidth(double width);

  // Reads position k on the axis of bins: between bin row = ⌊k / binWidth⌋
  // and bin row + 1 at the offset k − row·binWidth, each bin sampled at the
  // current time. An offset of 0 and the last bin give the bin's own value;
  // positions beyond the bins give 0.
  double sample(std::size_t k) const override;

 protected:
  std::vector<double> fileHeader() const override { return {sampleRate(), binWidth_}; }

 private:
  double binWidth_ = 1.0;
};

}  // namespace pavilion::data
