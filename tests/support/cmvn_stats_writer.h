#pragma once
// Builds the resources the normaliser reads: statistics files in the binary
// matrix layout, offered to a resource manager through an in-memory archive.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource_archive.h"
#include "resources/resource_manager.h"

namespace pavilion::test {

// key, NUL, the marker, a "DM " matrix with 4-byte dimensions and
// little-endian doubles in row-major order.
inline std::string cmvnStatsBytes(int rows, int columns, const std::vector<double>& values,
                                    char marker = 'B', const std::string& key = "stats ") {
  std::string bytes = key + '\0' + marker + "DM ";
  auto putInt = [&](std::int32_t v) {
    bytes += '\4';
    bytes.append(reinterpret_cast<const char*>(&v), 4);
  };
  putInt(rows);
  putInt(columns);
  for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), 8);
  return bytes;
}

// Statistics over `count` frames with the given per-dimension means and
// variances: row 0 the sums and the count, row 1 the sums of squares.
inline std::string cmvnStatsFor(const std::vector<double>& mean,
                                  const std::vector<double>& variance, double count) {
  const int columns = static_cast<int>(mean.size()) + 1;
  std::vector<double> values(2 * static_cast<std::size_t>(columns), 0.0);
  for (std::size_t j = 0; j < mean.size(); ++j) {
    values[j] = count * mean[j];
    values[columns + j] = count * (variance[j] + mean[j] * mean[j]);
  }
  values[mean.size()] = count;
  return cmvnStatsBytes(2, columns, values);
}

// Adds an archive holding these entries (name -> bytes) to the calling
// thread's groups of the manager.
inline void offerEntries(resources::ResourceManager& manager,
                          const std::map<std::string, std::string>& entries) {
  resources::ResourceArchive writer;
  for (const auto& [name, bytes] : entries) writer.addEntry(name, bytes);
  std::vector<std::uint8_t> zip;
  writer.bufferTo(zip);
  manager.addGroup(std::make_shared<resources::ResourceArchive>(std::move(zip)));
}

}  // namespace pavilion::test
