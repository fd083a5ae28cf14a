#pragma once
// A quicksort over any indexable collection through two callbacks, and the
// partition loop that the typed lists share with it.

#include <cstdint>
#include <functional>

#include "platform/rtl/export.h"

namespace varnexa {

// Compare(i, j): negative, zero or positive for the items at two indices.
using QuickSortCompare = std::function<int32_t(int32_t i, int32_t j)>;
// Exchange(i, j): swaps the items at two indices (also called with i = j).
using QuickSortExchange = std::function<void(int32_t i, int32_t j)>;

// Sorts indices 0..Count-1, not stably. Below two items neither callback is
// called. Every index handed to a callback lies in 0..Count-1, also when
// Compare is inconsistent (a NaN in a float comparison), so a callback never
// reaches past the collection.
VARNEXA_API void VXQuickSort(int32_t Count, const QuickSortCompare& Compare, const QuickSortExchange& Exchange);

namespace detail {

// Hoare's partition with the pivot at the middle of each range; when an
// exchange moves the pivot item, the pivot index follows it so that one
// partition compares against one value throughout. The scans stop at the
// range's ends whatever compare answers. The smaller part is sorted by
// recursion and the larger one in the loop, which bounds the stack depth by
// log2(Count); the parts are disjoint, so the order in which they are sorted
// does not change the result.
template <typename CompareFn, typename ExchangeFn>
void quickSortRange(int32_t L, int32_t R, CompareFn& compare, ExchangeFn& exchange, bool exchangeSame) {
  while (L < R) {
    int32_t I = L;
    int32_t J = R;
    int32_t P = L + (R - L) / 2;
    do {
      while (I < R && compare(I, P) < 0) ++I;
      while (J > L && compare(J, P) > 0) --J;
      if (I <= J) {
        if (I == P)
          P = J;
        else if (J == P)
          P = I;
        if (I != J || exchangeSame) exchange(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) quickSortRange(L, J, compare, exchange, exchangeSame);
      L = I;
    } else {
      if (I < R) quickSortRange(I, R, compare, exchange, exchangeSame);
      R = J;
    }
  }
}

}  // namespace detail

}  // namespace varnexa
