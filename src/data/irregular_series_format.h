#pragma once
// The text format of irregular series ("its"):
//   >kind                  the default interpolation (parameter 2) of the
//                          channels that follow;
//   "name" >kind [n]       starts a channel; without ">kind" it takes the
//                          default (constant, parameter 2, when none was
//                          set); with it, n is the parameter (0 when absent);
//   time,value[,phase]     a key of the last channel (phase 0 when absent).
// Unknown interpolation names read as constant. A key line whose time or
// value does not parse, or that comes before any channel, is skipped; a
// phase that does not parse is 0. Keys are kept in time order, a key coming
// after the keys of equal or earlier time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/interpolation.h"
#include "resources/resource_archive.h"

namespace pavilion::data {

struct IrregularChannelText {
  std::string name;
  Interpolation interpolation;
  std::vector<Key> keys;
};

// False with the reason for an unterminated quoted name, or more channels or
// keys than a loader may allocate. What the text describes may take at most
// `budgetBytes` bytes. Unknown interpolation names are logged as
// warnings after `context`.
bool parseIrregularSeries(std::string_view text, std::string_view context, std::vector<IrregularChannelText>& out,
                          std::string& error, std::uint64_t budgetBytes = resources::kMaxArchiveEntrySize);

// Characters a channel name cannot hold in this format.
inline constexpr std::string_view kIrregularNameBreakers = "\"\r\n";

// Per channel the quoted name, " >" and the interpolation name (and " " and
// the parameter for the power eases), then one "time,value,phase" line per
// key with 3 decimals.
std::string formatIrregularSeries(const std::vector<IrregularChannelText>& channels);

}  // namespace pavilion::data
