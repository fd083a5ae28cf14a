/*
 * Hands the two callbacks to the shared partition loop, with exchangeSame set so that Exchange
 * also runs when both indices meet.
 */
#include "foundation/quick_sort.h"

namespace varnexa {

void VXQuickSort(int32_t Count, const QuickSortCompare& Compare, const QuickSortExchange& Exchange) {
  if (Count < 2) return;
  auto compare = [&Compare](int32_t i, int32_t j) { return Compare(i, j); };
  auto exchange = [&Exchange](int32_t i, int32_t j) { Exchange(i, j); };
  detail::quickSortRange(0, Count - 1, compare, exchange, /*exchangeSame=*/true);
}

}  // namespace varnexa
