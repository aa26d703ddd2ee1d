#pragma once
// Contents: Percentile, the figure the measuring programs report their spreads by.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace procession::detail {

// The `p`th percentile (0 to 100) of `values`, in any order, interpolated linearly between the two
// nearest ranks: p 0 is the least, p 100 the greatest. `values` must not be empty.
inline double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double at = p / 100 * static_cast<double>(values.size() - 1);
  const size_t low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace procession::detail
