/*
 * Keeps strings and their object pointers as pairs in one vector, optionally in sorted order, with
 * a duplicate policy and optional ownership of the objects. A change to the items checks its
 * arguments first, then calls Changing, alters the vector and calls Changed. Both notifications
 * stay silent while the update count is above zero. On a sorted list AddObject asks Find for the
 * slot, so the order is kept by placing the item rather than by sorting again. CompareStrings is
 * the one rule for order and equality, which is why a change of case sensitivity sorts the list
 * anew.
 */
#include <algorithm>
#include <iterator>
#include <new>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/sort_order.h"
#include "platform/rtl/update_scope.h"

namespace varnexa {

namespace {

[[noreturn]] void sortedListError() { throw EStringListError("Operation not allowed on sorted list"); }

int32_t compareBytes(const std::string& a, const std::string& b) noexcept {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// The handlers are dropped first so that nothing done by a dying object can call them. Swapping
// the items out means such a destructor finds an empty list instead of half-deleted entries.
TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (!fOwnsObjects) return;
  std::vector<Item> items;
  items.swap(fItems);
  for (Item& item : items) delete item.Object;
}

void TStringList::checkIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

std::string TStringList::Strings(int32_t Index) const {
  checkIndex(Index);
  return fItems[static_cast<std::size_t>(Index)].String;
}

void TStringList::SetStrings(int32_t Index, const std::string& S) {
  if (fSorted) sortedListError();
  checkIndex(Index);
  Changing();
  fItems[static_cast<std::size_t>(Index)].String = S;
  Changed();
}

TObject* TStringList::Objects(int32_t Index) const {
  checkIndex(Index);
  return fItems[static_cast<std::size_t>(Index)].Object;
}

// Only the pointer is overwritten. The former object is not deleted, even in an owning list, so
// storing null is the way to detach an object before Delete.
void TStringList::SetObjects(int32_t Index, TObject* AObject) {
  checkIndex(Index);
  Changing();
  fItems[static_cast<std::size_t>(Index)].Object = AObject;
  Changed();
}

void TStringList::SetCapacity(int32_t NewCapacity) {
  // A capacity below Count would have to drop items, so it is refused rather than truncating.
  if (NewCapacity < Count() || NewCapacity > MaxListSize)
    throw EStringListError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
  try {
    if (NewCapacity > Capacity()) {
      fItems.reserve(static_cast<std::size_t>(NewCapacity));
    } else if (NewCapacity < Capacity()) {
      // reserve never shrinks a vector, so a smaller one is built and swapped in. Its memory is
      // obtained before any item is moved, so a failed allocation leaves the list as it was.
      std::vector<Item> smaller;
      smaller.reserve(static_cast<std::size_t>(NewCapacity));
      std::move(fItems.begin(), fItems.end(), std::back_inserter(smaller));
      fItems.swap(smaller);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

int32_t TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TStringList::AddObject(const std::string& S, TObject* AObject) {
  // Count is the append position for an unsorted list. In a sorted one Find overwrites it: adding
  // b to {a, c} gives index 1.
  int32_t index = Count();
  if (fSorted && Find(S, index)) {
    // The index of the existing entry is returned and AObject is not stored.
    if (fDuplicates == dupIgnore) return index;
    if (fDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TStringList*>(Source);
  // A null source, one of another class and the list itself are left to the base method, as there
  // are no flags to adopt.
  if (source == nullptr || source == this) {
    TStrings::Assign(Source);
    return;
  }
  detail::UpdateScope<TStringList> scope(*this);
  // The items arrive in the source's order, which its flags describe: take
  // them unsorted, then adopt the flags.
  fSorted = false;
  TStrings::Assign(Source);
  // The fields are set directly because the setters would sort the items again.
  fCaseSensitive = source->fCaseSensitive;
  fDuplicates = source->fDuplicates;
  fSorted = source->fSorted;
}

void TStringList::Clear() {
  if (fItems.empty()) return;
  Changing();
  std::vector<Item> dropped;
  dropped.swap(fItems);
  // Deleted after the list is empty: a destructor may look at the list.
  if (fOwnsObjects)
    for (Item& item : dropped) delete item.Object;
  Changed();
}

void TStringList::Delete(int32_t Index) {
  checkIndex(Index);
  Changing();
  // The pointer is taken before erase destroys the item, and the object is deleted after it, so
  // its destructor sees a list without the entry.
  TObject* object = fOwnsObjects ? fItems[static_cast<std::size_t>(Index)].Object : nullptr;
  fItems.erase(fItems.begin() + Index);
  delete object;
  Changed();
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) {
  checkIndex(Index1);
  checkIndex(Index2);
  Changing();
  std::swap(fItems[static_cast<std::size_t>(Index1)], fItems[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  if (fSorted) sortedListError();
  // An Index equal to Count is valid here and appends.
  if (Index < 0 || Index > Count()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (fSorted) sortedListError();
  if (CurIndex == NewIndex) return;
  checkIndex(CurIndex);
  checkIndex(NewIndex);
  Changing();
  const auto first = fItems.begin();
  // Rotating shifts the items between the two places by one and keeps their order. With {a, b, c,
  // d}, Move(0, 2) gives {b, c, a, d} and Move(2, 0) gives {c, a, b, d}.
  if (CurIndex < NewIndex)
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  else
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
  Changed();
}

int32_t TStringList::IndexOf(const std::string& S) const {
  if (!fSorted) return TStrings::IndexOf(S);
  int32_t index = 0;
  return Find(S, index) ? index : -1;
}

// Binary search for the first item not less than S, valid only while the items are in
// CompareStrings order. After a match it goes on to the left, so Index is the first of several
// equal items: b in {a, b, b, c} gives 1. Without a match Index is where S belongs, possibly
// Count.
bool TStringList::Find(const std::string& S, int32_t& Index) const {
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareStrings(fItems[static_cast<std::size_t>(mid)].String, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int32_t a, int32_t b) {
    return list->CompareStrings(list->fItems[static_cast<std::size_t>(a)].String,
                                list->fItems[static_cast<std::size_t>(b)].String);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (fSorted || Count() < 2 || !Compare) return;
  Changing();
  // The order is worked out on indexes before an item moves, so Compare can read the list by index
  // throughout.
  reorder(detail::sortedOrder(Count(), [&](int32_t a, int32_t b) { return Compare(this, a, b); }));
  Changed();
}

void TStringList::reorder(const std::vector<int32_t>& order) {
  // Compare receives the list and could add or delete items, which would make the computed indexes
  // wrong. Only a change of the count is noticed.
  if (order.size() != fItems.size()) throw EStringListError("String list changed while it was sorted");
  std::vector<Item> sorted;
  sorted.reserve(fItems.size());
  // Each entry of order is the old index of the item for the next place: {2, 0, 1} turns {b, c, a}
  // into {a, b, c}. An index must not occur twice, since its item has been moved out.
  for (int32_t i : order) sorted.push_back(std::move(fItems[static_cast<std::size_t>(i)]));
  fItems.swap(sorted);
}

void TStringList::SetSorted(bool Value) {
  if (fSorted == Value) return;
  // Sorting comes before the flag is set, because CustomSort returns at once on a sorted list.
  // SetCaseSensitive clears the flag around Sort for the same reason.
  if (Value) Sort();
  fSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (fCaseSensitive == Value) return;
  fCaseSensitive = Value;
  if (fSorted) {
    fSorted = false;
    Sort();
    fSorted = true;
  }
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// BeginUpdate calls this before raising the count and EndUpdate after lowering it, so the
// outermost pair fires one event at each end.
void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int32_t TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
  return fCaseSensitive ? compareBytes(S1, S2) : TStrings::CompareStrings(S1, S2);
}

// Index is not checked here; callers pass a place from 0 to Count that also suits the sort order.
void TStringList::InsertItem(int32_t Index, const std::string& S, TObject* AObject) {
  if (Count() >= MaxListSize) throw EStringListError("List count out of bounds (" + std::to_string(Count() + 1) + ")");
  Changing();
  try {
    fItems.insert(fItems.begin() + Index, Item{S, AObject});
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  Changed();
}

void TStringList::replaceLine(int32_t Index, const std::string& S) {
  if (!fSorted) {
    SetStrings(Index, S);
    return;
  }
  // A sorted list moves the line to the place of its new text.
  checkIndex(Index);
  detail::UpdateScope<TStringList> scope(*this);
  TObject* object = fItems[static_cast<std::size_t>(Index)].Object;
  // Detached so that Delete does not destroy an owned object that is about to be added again.
  fItems[static_cast<std::size_t>(Index)].Object = nullptr;
  Delete(Index);
  AddObject(S, object);
}

}  // namespace varnexa
