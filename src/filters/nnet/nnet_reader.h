#pragma once
// Reading networks and their target names from the binary network format.

#include <istream>
#include <string>
#include <vector>

#include "filters/nnet/nnet.h"

namespace pavilion::filters::nnet {

// Statuses of read_nnet and read_target_names.
inline constexpr int kNnetRead = 0;
inline constexpr int kNnetNotBinary = 1;
inline constexpr int kNnetNoHeader = 2;
inline constexpr int kNnetUnexpectedToken = 3;
inline constexpr int kNnetNoTargets = 4;

// Reads one network (key, "B", "<Nnet> ", layer records, "</Nnet> ") and
// appends its layers to `layers`, leaving out layers that change nothing.
// Returns kNnetRead after "</Nnet> ", kNnetNotBinary without the binary
// marker, kNnetNoHeader when "<Nnet> " is missing, kNnetUnexpectedToken at
// any other token (the layers read before it stay appended). A malformed
// layer record, or a layer whose input dimension differs from the output
// dimension of the layer before it, throws std::runtime_error.
int read_nnet(std::istream& in, Nnet& layers);

// Reads the "<Targets> " section that follows a motion network: one name per
// output channel, at most 99, ended by "</Targets>". Returns kNnetRead,
// kNnetNoTargets when the stream ends where the section should begin, or
// kNnetUnexpectedToken (with `names` empty) when the section is malformed.
int read_target_names(std::istream& in, std::vector<std::string>& names);

}  // namespace pavilion::filters::nnet
