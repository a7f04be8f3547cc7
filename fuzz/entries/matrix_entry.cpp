// The binary matrix and vector readers and the normalisation statistics,
// chosen by the first byte; every refusal is a BinaryFormatError or, for the
// statistics, a std::runtime_error with its reason.

#include <sstream>
#include <stdexcept>
#include <string>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "filters/cmvn_stats.h"
#include "resources/binary_reader.h"

namespace pavilion::fuzz {

namespace {

void readOne(std::uint8_t selector, std::istream& in) {
  switch (selector % 7) {
    case 0: (void)resources::readFloatMatrix(in); break;
    case 1: (void)resources::readDoubleMatrix(in); break;
    case 2: (void)resources::readFloatVector(in); break;
    case 3: (void)resources::readIntVector(in, true); break;
    case 4: (void)resources::readIntVector(in, false); break;
    case 5: (void)filters::readCmvnStats(in); break;
    default:
      (void)resources::readKey(in);
      while (in && !resources::readToken(in).empty()) (void)resources::readInt(in);
      break;
  }
}

}  // namespace

void fuzzMatrix(Bytes data) {
  FuzzInput input(data);
  const std::uint8_t selector = input.byte();
  std::istringstream in{std::string(input.rest())};
  try {
    readOne(selector, in);
  } catch (const std::runtime_error&) {
    // Refused with its reason.
  }
}

}  // namespace pavilion::fuzz
