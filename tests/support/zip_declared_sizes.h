#pragma once
// Rewrites the uncompressed sizes that a ZIP archive's central directory
// declares, leaving the data as it is: an archive that lies about what its
// entries unpack to, as a hostile one may.

#include <cstdint>
#include <cstring>
#include <vector>

namespace pavilion::test {

// The sizes apply to the central directory records in order; records
// beyond the list keep theirs. Returns how many were rewritten.
inline std::size_t declareEntrySizes(std::vector<std::uint8_t>& archive, const std::vector<std::uint32_t>& sizes) {
  constexpr std::size_t kSizeOffset = 24;  // uncompressed size within a central directory record
  std::size_t record = 0;
  std::size_t rewritten = 0;
  for (std::uint32_t size : sizes) {
    while (record + kSizeOffset + 4 <= archive.size() && std::memcmp(&archive[record], "PK\x01\x02", 4) != 0) ++record;
    if (record + kSizeOffset + 4 > archive.size()) break;
    std::memcpy(&archive[record + kSizeOffset], &size, 4);
    record += 4;
    ++rewritten;
  }
  return rewritten;
}

}  // namespace pavilion::test
