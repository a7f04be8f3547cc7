/*
 * Adds interpolation between neighbouring bins to the interpolation over time in the base class.
 * The position set by setTime applies to all bins, while binWidth_ maps k to a bin and an offset.
 */
#include "data/spectral_time_series.h"

#include <cmath>

#include "data/number_text.h"
#include "logging/log.h"

namespace pavilion::data {

namespace {

bool isValidBinWidth(double width) { return std::isfinite(width) && width > 0.0; }

}  // namespace

SpectralTimeSeries::SpectralTimeSeries() : RegularTimeSeries(Deferred{}) {
  std::vector<double> header;
  // A refused width leaves the loaded samples in place and binWidth_ at 1.
  if (loadFile(header) && header.size() > 1 && !setBinWidth(header[1])) {
    rejectFile("the bin width " + realText(header[1]) + " is not above 0");
  }
  path().addExtension("sts");
}

SpectralTimeSeries::SpectralTimeSeries(const std::vector<std::string>& binNames, double sampleRate, double binWidth)
    : RegularTimeSeries(Deferred{}) {
  path() = resources::ResourcePath();
  acceptSampleRate(sampleRate);
  for (const auto& name : binNames) addChannel(name);
  if (!setBinWidth(binWidth)) {
    PAV_LOG(Error) << typeName() << ": the bin width " << realText(binWidth) << " is not above 0";
    setValid(false);
  }
  path().addExtension("sts");
}

bool SpectralTimeSeries::setBinWidth(double width) {
  if (!isValidBinWidth(width)) return false;
  binWidth_ = width;
  return true;
}

double SpectralTimeSeries::sample(std::size_t k) const {
  // With width 2, k = 3 gives position 1.5: row 1, offset 1, fraction 0.5, halfway between bins 1
  // and 2.
  const double position = static_cast<double>(k) / binWidth_;
  const double row = std::floor(position);
  // Compared as doubles before the cast, so a huge quotient from a tiny width never reaches the
  // integer conversion.
  if (!(row < static_cast<double>(channelCount()))) return 0.0;
  const auto bin = static_cast<std::size_t>(row);
  // The qualified call is essential: plain sample(bin) would call this override again.
  const double low = RegularTimeSeries::sample(bin);
  const double fraction = (static_cast<double>(k) - row * binWidth_) / binWidth_;
  if (fraction <= 0.0 || bin + 1 >= channelCount()) return low;
  return low + (RegularTimeSeries::sample(bin + 1) - low) * fraction;
}

}  // namespace pavilion::data
