#include "filters/cmvn_stats.h"

#include <cmath>
#include <stdexcept>

#include "resources/binary_reader.h"

namespace pavilion::filters {

dsp::Statistics readCmvnStats(std::istream& in) {
  resources::readKey(in);
  if (in.get() != 'B') throw std::runtime_error("This is probably not binary data.\n");
  const resources::BinaryMatrix<double> stats = resources::readDoubleMatrix(in);
  // Two rows, at least one dimension besides the count, and a positive count.
  if (stats.rows != 2 || stats.columns < 2)
    throw std::runtime_error("Specified file probably did not contain stats.\n");
  const auto columns = static_cast<std::size_t>(stats.columns);
  const std::size_t dimension = columns - 1;
  const double count = stats.values[dimension];
  if (!(count > 0.0) || !std::isfinite(count))
    throw std::runtime_error("Specified file probably did not contain stats.\n");

  std::vector<double> mean(dimension), meansq(dimension);
  for (std::size_t i = 0; i < dimension; ++i) {
    mean[i] = stats.values[i] / count;
    meansq[i] = stats.values[columns + i] / count;
    // One value that is not finite would make every normalised frame NaN;
    // the variance needs the mean's square as well.
    if (!std::isfinite(mean[i]) || !std::isfinite(meansq[i]) || !std::isfinite(mean[i] * mean[i]))
      throw std::runtime_error("Specified file holds statistics that are not finite.\n");
  }
  return dsp::Statistics(std::move(mean), std::move(meansq));
}

}  // namespace pavilion::filters
