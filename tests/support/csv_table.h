#pragma once
// A CSV file of numbers with one header line, as the tools write them
// (vx-engine's filter recordings, vx-animate's and vx-play's animation).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pavilion::test {

struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;

  // Every row's value in the column named `name`; throws when there is none.
  std::vector<double> column(const std::string& name) const {
    const auto at = std::find(header.begin(), header.end(), name);
    if (at == header.end()) throw std::runtime_error("no column " + name);
    std::vector<double> values;
    for (const auto& row : rows) values.push_back(row.at(static_cast<std::size_t>(at - header.begin())));
    return values;
  }
};

inline std::vector<std::string> csvCells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
  return out;
}

// Throws when the file was not written.
inline CsvTable readCsvTable(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + " was not written");
  CsvTable table;
  std::string line;
  std::getline(in, line);
  table.header = csvCells(line);
  while (std::getline(in, line)) {
    std::vector<double> row;
    for (const std::string& cell : csvCells(line)) row.push_back(std::stod(cell));
    table.rows.push_back(row);
  }
  return table;
}

}  // namespace pavilion::test
