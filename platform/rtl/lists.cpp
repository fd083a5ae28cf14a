/*
 * Keeps untyped pointers in a vector and reports arrivals and departures of non-null ones through
 * the virtual Notify. Removals by Delete, Remove, Clear and a shrinking SetCount end in lnDeleted,
 * which an owning TObjectList answers by destroying the object, while Extract sends lnExtracted
 * and leaves it alive. Reordering and null entries send nothing. The vector is changed before
 * Notify runs, so a handler sees the list in its new state.
 */
#include "platform/rtl/lists.h"

#include <algorithm>
#include <new>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sort_order.h"

namespace varnexa {

namespace {

[[noreturn]] void outOfMemory() { throw EOutOfMemory("Out of memory"); }

}  // namespace

TList::~TList() { Clear(); }

void TList::IndexError(int32_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TList::checkIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

int32_t TList::Add(void* Item) {
  const int32_t index = Count();
  Insert(index, Item);
  return index;
}

void TList::Insert(int32_t Index, void* Item) {
  // Index may equal Count, which appends: a list of three accepts 0 to 3, whereas checkIndex stops
  // at 2.
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (Count() >= MaxListSize) throw EListError("List count out of bounds (" + std::to_string(Count() + 1) + ")");
  try {
    fItems.insert(fItems.begin() + Index, Item);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
  checkIndex(Index);
  void* item = fItems[static_cast<std::size_t>(Index)];
  // Out of the list before anyone hears of it: a deleted object's destructor
  // may look for itself here.
  fItems.erase(fItems.begin() + Index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* Item) {
  const int32_t index = IndexOf(Item);
  // Going through Delete means an owning list destroys the object here.
  if (index >= 0) Delete(index);
  return index;
}

int32_t TList::IndexOf(void* Item) const {
  const auto it = std::find(fItems.begin(), fItems.end(), Item);
  return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

void* TList::Extract(void* Item) {
  const int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  // Erased directly rather than through Delete, so the notification is lnExtracted and ownership
  // passes to the caller.
  fItems.erase(fItems.begin() + index);
  if (Item != nullptr) Notify(Item, lnExtracted);
  return Item;
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  checkIndex(Index1);
  checkIndex(Index2);
  std::swap(fItems[static_cast<std::size_t>(Index1)], fItems[static_cast<std::size_t>(Index2)]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  checkIndex(CurIndex);
  checkIndex(NewIndex);
  const auto first = fItems.begin();
  // Rotation shifts the items in between by one place: with A B C D, Move(0, 2) gives B C A D and
  // Move(3, 1) gives A D B C.
  if (CurIndex < NewIndex)
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  else
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
}

void TList::Clear() {
  // Deletes item by item so that Notify hears of them; the swap afterwards also releases the
  // capacity.
  SetCount(0);
  std::vector<void*>().swap(fItems);
}

void TList::Pack() { std::erase(fItems, nullptr); }

void TList::Sort(const TListSortCompare& Compare) {
  if (Count() < 2 || !Compare) return;
  // Sorts indices, not pointers, so Compare reads an unchanged fItems and an exception from it
  // leaves the list as it was.
  const std::vector<int32_t> order =
      detail::sortedOrder(Count(), [&](int32_t a, int32_t b) { return Compare(fItems[a], fItems[b]); });
  std::vector<void*> sorted;
  sorted.reserve(fItems.size());
  for (int32_t i : order) sorted.push_back(fItems[static_cast<std::size_t>(i)]);
  fItems.swap(sorted);
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize)
    throw EListError("List count out of bounds (" + std::to_string(NewCount) + ")");
  if (NewCount > Count()) {
    try {
      fItems.resize(static_cast<std::size_t>(NewCount), nullptr);
    } catch (const std::bad_alloc&) {
      outOfMemory();
    }
    return;
  }
  for (int32_t i = Count() - 1; i >= NewCount; --i) {
    // A notified owner may have emptied the list meanwhile.
    if (i < Count()) Delete(i);
  }
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count() || NewCapacity > MaxListSize)
    throw EListError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
  try {
    if (NewCapacity > Capacity()) {
      fItems.reserve(static_cast<std::size_t>(NewCapacity));
    } else if (NewCapacity < Capacity()) {
      // reserve never shrinks a vector, so a smaller one is filled and swapped in.
      std::vector<void*> smaller;
      smaller.reserve(static_cast<std::size_t>(NewCapacity));
      smaller.assign(fItems.begin(), fItems.end());
      fItems.swap(smaller);
    }
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

void* TList::Items(int32_t Index) const {
  checkIndex(Index);
  return fItems[static_cast<std::size_t>(Index)];
}

void TList::SetItems(int32_t Index, void* Item) {
  checkIndex(Index);
  void* old = fItems[static_cast<std::size_t>(Index)];
  // Without this return an owning list would destroy the object it is still holding.
  if (old == Item) return;
  fItems[static_cast<std::size_t>(Index)] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

// ---------------------------------------------------------------------------

TObjectList::~TObjectList() {
  // TList's destructor could only reach TList::Notify.
  Clear();
}

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  // The cast is valid only for pointers stored as TObject*, as TObjectList's own Add and Insert
  // do.
  if (fOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

}  // namespace varnexa
