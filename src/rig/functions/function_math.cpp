/*
 * Holds the comparison and range arithmetic that the scalar and vector function nodes share.
 */
#include "rig/functions/function_math.h"

#include <array>

namespace pavilion::rig::function_math {

namespace {
// The order must follow the Comparison codes, because parsing turns an index into a code and
// naming turns the code back into an index.
constexpr std::array<const char*, 6> kComparisonNames = {"equal",           "not_equal", "greater_than",
                                                         "greater_or_equal", "less_than", "less_or_equal"};
}

Comparison parseComparison(std::string_view text) {
  for (std::size_t i = 0; i < kComparisonNames.size(); ++i) {
    if (text == kComparisonNames[i]) return static_cast<Comparison>(i);
  }
  return Comparison::Equal;
}

const char* comparisonName(Comparison comparison) { return kComparisonNames[static_cast<std::size_t>(comparison)]; }

bool holds(Comparison comparison, double a, double b) {
  switch (comparison) {
    case Comparison::Equal:
      return a == b;
    case Comparison::NotEqual:
      return a != b;
    case Comparison::GreaterThan:
      return a > b;
    case Comparison::GreaterOrEqual:
      return a >= b;
    case Comparison::LessThan:
      return a < b;
    case Comparison::LessOrEqual:
      return a <= b;
  }
  return a == b;
}

double rampPosition(double x, double startX, double endX, bool guardEmptyRange) {
  if (guardEmptyRange && endX == startX) return 0.0;
  // A descending range works too: from 10 to 0, x = 2.5 gives -7.5 / -10 = 0.75.
  const double t = (x - startX) / (endX - startX);
  // max/min keep a NaN position as it is.
  return std::min(std::max(t, 0.0), 1.0);
}

double mapValue(double minX, double maxX, double x, double minY, double maxY) {
  // Needs minX no greater than maxX: with 10 and 0 every ordinary x clamps to 0 and maps to maxY.
  const double clamped = std::min(maxX, std::max(minX, x));
  double slope = (maxY - minY) / (maxX - minX);
  // Two empty ranges divide 0 by 0; the zero slope then makes the result minY.
  if (std::isnan(slope)) slope = 0.0;
  const double intercept = minY - slope * minX;
  return clamped * slope + intercept;
}

}  // namespace pavilion::rig::function_math
