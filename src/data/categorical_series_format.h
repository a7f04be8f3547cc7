#pragma once
// The text format of categorical series ("seg"), one segment per line:
//   start end [label] [label] ...
// start and end are reals separated by blanks (or a comma); a segment
// without labels has one empty label. A line whose start or end does not
// parse is skipped; text after the labels that is not a bracketed label ends
// the reading of the line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_archive.h"

namespace pavilion::data {

struct Segment {
  double start = 0.0;
  double end = 0.0;
  // One label per level.
  std::vector<std::string> labels;
};

// False with the reason for an unterminated "[", or more segments or labels
// than a loader may allocate. What the text describes may take at most
// `budgetBytes` bytes.
bool parseCategoricalSeries(std::string_view text, std::vector<Segment>& out, std::string& error,
                            std::uint64_t budgetBytes = resources::kMaxArchiveEntrySize);

// Characters a label cannot hold in this format.
inline constexpr std::string_view kLabelBreakers = "]\r\n";

// Per segment: the start with 1 decimal, two spaces, the end with 3
// decimals, " [" + label + "]" per label, "\n".
std::string formatCategoricalSeries(const std::vector<Segment>& segments);

}  // namespace pavilion::data
