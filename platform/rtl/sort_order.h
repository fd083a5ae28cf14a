#pragma once
// The sort behind the lists' Sort routines. Callers supply three-way compare
// callbacks that may be inconsistent (a user's CustomSort); a merge sort over
// positions touches only valid positions whatever the callback answers, and
// the list is not rearranged while the callback still reads it.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace varnexa::detail {

// Positions 0..count-1 in stable ascending order of compare(a, b) (negative:
// a before b).
template <typename Compare>
std::vector<int32_t> sortedOrder(int32_t count, Compare&& compare) {
  std::vector<int32_t> order(count > 0 ? static_cast<std::size_t>(count) : 0);
  std::iota(order.begin(), order.end(), 0);
  std::vector<int32_t> scratch(order.size());
  const std::size_t n = order.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    order.swap(scratch);
  }
  return order;
}

}  // namespace varnexa::detail
