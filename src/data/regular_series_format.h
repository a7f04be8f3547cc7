#pragma once
// The text format of regular series ("rts", and "sts" with its bin width):
//   line 1: the sample rate (a spectral series adds "," and its bin width);
//   line 2: the channel names separated by ",";
//   then one line per sample, one value per channel separated by ",".
// Lines whose first field is not a number are not samples. A malformed value
// ends the reading of its line: the rest of that sample is 0, as are the
// values of channels a line has no field for.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_archive.h"

namespace pavilion::data {

struct RegularSeriesText {
  // The numbers of the first line, up to the first that does not parse.
  std::vector<double> header;
  std::vector<std::string> names;
  // One column of samples per channel, all of the same length.
  std::vector<std::vector<double>> columns;
  std::size_t length = 0;
};

// False with the reason when the text has no sample rate or describes more
// channels or values than a loader may allocate. What the text describes
// may take at most `budgetBytes` bytes.
bool parseRegularSeries(std::string_view text, RegularSeriesText& out, std::string& error,
                        std::uint64_t budgetBytes = resources::kMaxArchiveEntrySize);

// Characters a channel name cannot hold in this format.
inline constexpr std::string_view kRegularNameBreakers = ",\r\n";

// The file text: the header numbers and the values with 16 significant
// digits, lines ending in "\n".
std::string formatRegularSeries(const std::vector<double>& header, const std::vector<std::string>& names,
                                const std::vector<std::vector<double>>& columns, std::size_t length);

}  // namespace pavilion::data
