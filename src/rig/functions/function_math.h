#pragma once
// The arithmetic of the function nodes, written once for scalars (double) and
// vectors (Eigen::Array3d, component by component).

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <Eigen/Core>

namespace pavilion::rig::function_math {

template <class T>
T zero() {
  if constexpr (std::is_same_v<T, double>) {
    return 0.0;
  } else {
    return T::Zero();
  }
}

template <class T>
T one() {
  if constexpr (std::is_same_v<T, double>) {
    return 1.0;
  } else {
    return T::Ones();
  }
}

// The i-th weight, 1 past the end of the list.
inline double weightAt(const std::vector<double>& weights, std::size_t i) {
  return i < weights.size() ? weights[i] : 1.0;
}

// Σ wᵢ·itemᵢ.
template <class T>
T weightedSum(const std::vector<T>& items, const std::vector<double>& weights) {
  T sum = zero<T>();
  for (std::size_t i = 0; i < items.size(); ++i) sum += weightAt(weights, i) * items[i];
  return sum;
}

// Σ wᵢ·itemᵢ / Σ wᵢ; the plain sum when the weights add up to 0.
template <class T>
T weightedMean(const std::vector<T>& items, const std::vector<double>& weights) {
  T sum = zero<T>();
  double total = 0.0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    sum += weightAt(weights, i) * items[i];
    total += weightAt(weights, i);
  }
  return total == 0.0 ? sum : T(sum / total);
}

template <class T>
T product(const std::vector<T>& items) {
  T result = one<T>();
  for (const T& item : items) result *= item;
  return result;
}

// The minuend less the sum of the subtrahends, or less the single subtrahend
// when that list is empty.
template <class T>
T difference(const T& minuend, const T& subtrahend, const std::vector<T>& subtrahends) {
  if (subtrahends.empty()) return minuend - subtrahend;
  return minuend - weightedSum<T>(subtrahends, {});
}

template <class T>
T blend(const T& input1, const T& input2, double weight) {
  return weight * input1 + (1.0 - weight) * input2;
}

// Piecewise-linear lookup for non-empty key lists: a single key gives its
// value, positions outside the keys the end values, inside the first segment
// that reaches x. No value when no segment does (key_y shorter than key_x).
template <class T>
std::optional<T> lookup(const std::vector<double>& keyX, const std::vector<T>& keyY, double x) {
  if (keyX.size() == 1 || keyY.size() == 1) return keyY.front();
  if (x <= keyX.front()) return keyY.front();
  if (x >= keyX.back()) return keyY.back();
  const std::size_t count = std::min(keyX.size(), keyY.size());
  for (std::size_t i = 1; i < count; ++i) {
    if (!(x <= keyX[i])) continue;  // a NaN position finds no segment
    if (keyX[i - 1] == keyX[i]) return keyY[i - 1];
    return T(keyY[i - 1] + (keyY[i] - keyY[i - 1]) * ((x - keyX[i - 1]) / (keyX[i] - keyX[i - 1])));
  }
  return std::nullopt;
}

// Comparisons of a condition node, in the order of their codes.
enum class Comparison { Equal = 0, NotEqual, GreaterThan, GreaterOrEqual, LessThan, LessOrEqual };

// "equal", "not_equal", ...; anything else is Equal.
Comparison parseComparison(std::string_view text);
const char* comparisonName(Comparison comparison);
// Comparisons with NaN are false, except not-equal, which is true.
bool holds(Comparison comparison, double a, double b);

// The ramp's position along its x range, clamped to [0, 1]: 0 when the range
// is empty (guarded) or, unguarded, whatever the division gives.
double rampPosition(double x, double startX, double endX, bool guardEmptyRange);

// (max_y − min_y) / (max_x − min_x) applied to x clamped into [min_x, max_x];
// a NaN slope counts as 0.
double mapValue(double minX, double maxX, double x, double minY, double maxY);

}  // namespace pavilion::rig::function_math
