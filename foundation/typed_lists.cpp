/*
 * Stores items as raw bytes in one block and finds each by multiplying its index by the item size,
 * so items must be of a kind that can be copied byte by byte. Appending grows the block through
 * SetCount, by doubling, while deleting and inserting in the middle build a new block of the exact
 * size. A replacement block is allocated before the list's fields change, so a failed allocation
 * leaves the list as it was. Pointers to items are good only until the block is replaced. Change
 * flags pile up until Clear, Assign or SetChanged replaces them.
 */
#include "foundation/typed_lists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/quick_sort.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace {

[[noreturn]] void indexError(int32_t idx) {
  throw EVXException("List index out of bounds (" + IntToStr(idx) + ")");
}

// A block of count items, every byte zero. Sizes are formed in 64 bits and
// pass the memory gate, so a huge count fails as EOutOfMemory.
std::unique_ptr<uint8_t[]> allocateItems(int64_t count, int32_t itemSize) {
  const int64_t bytes = count * itemSize;
  detail::checkMemoryRequest(bytes);
  // Zero bytes gives a null block, which is why callers test a length before copying to or from
  // it.
  if (bytes == 0) return nullptr;
  try {
    return std::make_unique<uint8_t[]>(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

}  // namespace

TVXList::TVXList(TVXListCurrentValueEvent OnGetCurrentValue, TVXListCurrentValueEvent OnSetCurrentValue)
    : fOnGetCurrentValue(std::move(OnGetCurrentValue)), fOnSetCurrentValue(std::move(OnSetCurrentValue)) {
  // The item size is still 0 here; the descendant's constructor sets it afterwards, before any
  // item is added.
  TVXList::Clear();
}

TVXList::~TVXList() = default;

void TVXList::reallocate(int32_t newCapacity, int32_t keep) {
  auto block = allocateItems(newCapacity, fItemSize);
  // keep counts items, not bytes, and must not exceed newCapacity. At 0 the old block may be null,
  // so nothing is copied.
  if (keep > 0) std::memcpy(block.get(), fData.get(), static_cast<std::size_t>(int64_t{keep} * fItemSize));
  fData = std::move(block);
  fCapacity = newCapacity;
}

void TVXList::SetCount(int32_t Value) {
  if (Value < 0) throw EListError("List count out of bounds (" + IntToStr(Value) + ")");
  if (Value > fCapacity) {
    // With capacity 4, asking for 5 gives 8 and asking for 20 gives 20. From empty, single appends
    // give 1, 2, 4, 8. The cap keeps the doubled value within int32_t.
    const int64_t doubled = std::min<int64_t>(int64_t{fCapacity} * 2, INT32_MAX);
    reallocate(static_cast<int32_t>(std::max<int64_t>(doubled, Value)), std::min(fCount, Value));
  }
  if (Value > fCount) {
    // Shrinking leaves old bytes in the block: going from 5 items to 2 and then to 4 must clear
    // items 2 and 3 again.
    std::memset(fData.get() + int64_t{fCount} * fItemSize, 0,
                static_cast<std::size_t>(int64_t{Value - fCount} * fItemSize));
  }
  fCount = Value;
  fChanged.Include(vxlItems);
}

void TVXList::SetCapacity(int32_t Value) {
  // Grows to exactly Value, without doubling.
  if (Value > fCapacity) reallocate(Value, fCount);
}

void TVXList::Delete(int32_t idx) {
  if (idx < 0 || idx >= fCount) return;
  const int32_t newCount = fCount - 1;
  auto block = allocateItems(newCount, fItemSize);
  const auto size = static_cast<std::size_t>(fItemSize);
  const auto before = static_cast<std::size_t>(idx) * size;
  const auto after = static_cast<std::size_t>(newCount - idx) * size;
  // Deleting index 1 of 4 copies one item from before the gap and two from after it. Deleting the
  // only item copies nothing and leaves a null block.
  if (before > 0) std::memcpy(block.get(), fData.get(), before);
  if (after > 0) std::memcpy(block.get() + before, fData.get() + before + size, after);
  fData = std::move(block);
  fCount = newCount;
  fCapacity = newCount;
  fChanged.Include(vxlItems);
}

void TVXList::Clear() {
  fData.reset();
  fCapacity = 0;
  fCount = 0;
  fChanged.Clear();
}

void TVXList::Assign(TVXList* Source) {
  if (Source == nullptr || Source == this) return;
  auto block = allocateItems(Source->fCount, Source->fItemSize);
  const int64_t bytes = int64_t{Source->fCount} * Source->fItemSize;
  if (bytes > 0) std::memcpy(block.get(), Source->fData.get(), static_cast<std::size_t>(bytes));
  fData = std::move(block);
  // The item size comes along with the bytes, since indexing the copied block with the old size
  // would land inside the wrong items.
  fItemSize = Source->fItemSize;
  fCount = Source->fCount;
  fCapacity = Source->fCount;
  fChanged = Source->fChanged;
}

void TVXList::ExchangeItems(int32_t idx1, int32_t idx2) {
  if (idx1 < 0 || idx1 >= fCount) indexError(idx1);
  if (idx2 < 0 || idx2 >= fCount) indexError(idx2);
  // Equal indices must stop here because swap_ranges requires ranges that do not overlap.
  if (idx1 == idx2) return;
  uint8_t* a = fData.get() + int64_t{idx1} * fItemSize;
  std::swap_ranges(a, a + fItemSize, fData.get() + int64_t{idx2} * fItemSize);
}

void TVXList::Sort(const TVXListSortCompareFunc& Compare) {
  if (fCount < 2) return;
  // Compare receives pointers straight into the block, so it must not resize the list.
  auto compare = [this, &Compare](int32_t i, int32_t j) { return Compare(ItemPtr(i), ItemPtr(j)); };
  auto exchange = [this](int32_t i, int32_t j) { ExchangeItems(i, j); };
  detail::quickSortRange(0, fCount - 1, compare, exchange, /*exchangeSame=*/false);
}

int32_t TVXList::AddItem(const void* p) {
  const int32_t index = fCount;
  // Checked before index + 1 is formed, which would overflow at this count.
  if (index == INT32_MAX) throw EOutOfMemory("Out of memory");
  // p may address an item of this list (adding a copy of an own record),
  // which growing the block would free.
  const auto size = static_cast<std::size_t>(fItemSize);
  // Compared as integers because ordering pointers into unrelated blocks has no dependable result.
  // The test spans the whole capacity, not just the items in use.
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto start = reinterpret_cast<uintptr_t>(fData.get());
  std::vector<uint8_t> copy;
  if (fData && at >= start && at < start + static_cast<std::size_t>(fCapacity) * size) {
    copy.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    p = copy.data();
  }
  SetCount(index + 1);
  if (size > 0) std::memcpy(fData.get() + int64_t{index} * fItemSize, p, size);
  fChanged.Include(vxlItems);
  return index;
}

void TVXList::InsertItem(int32_t idx, const void* p) {
  if (idx < 0) indexError(idx);
  if (idx >= fCount) {
    AddItem(p);
    return;
  }
  const int32_t newCount = fCount + 1;
  auto block = allocateItems(newCount, fItemSize);
  const auto size = static_cast<std::size_t>(fItemSize);
  const auto before = static_cast<std::size_t>(idx) * size;
  const auto after = static_cast<std::size_t>(fCount - idx) * size;
  if (before > 0) std::memcpy(block.get(), fData.get(), before);
  // No temporary copy is needed as in AddItem: the old block lives until the move below, so p may
  // address one of its items.
  std::memcpy(block.get() + before, p, size);
  std::memcpy(block.get() + before + size, fData.get() + before, after);
  fData = std::move(block);
  fCount = newCount;
  fCapacity = newCount;
  fChanged.Include(vxlItems);
}

// A linear scan comparing all bytes, so in records padding bytes count too and must match.
int32_t TVXList::IndexOfItem(const void* p) const {
  const auto size = static_cast<std::size_t>(fItemSize);
  for (int32_t i = 0; i < fCount; ++i)
    if (std::memcmp(fData.get() + static_cast<std::size_t>(i) * size, p, size) == 0) return i;
  return -1;
}

void* TVXList::ItemPtr(int32_t idx) const noexcept {
  if (idx < 0 || idx >= fCount) return nullptr;
  return fData.get() + int64_t{idx} * fItemSize;
}

void* TVXList::CheckedItemPtr(int32_t idx) const {
  void* item = ItemPtr(idx);
  if (item == nullptr) indexError(idx);
  return item;
}

void TVXList::PutItem(int32_t idx, const void* p) {
  void* item = ItemPtr(idx);
  if (item == nullptr) return;
  // memmove, because p may point at this very item or overlap it.
  std::memmove(item, p, static_cast<std::size_t>(fItemSize));
  fChanged.Include(vxlItems);
}

void TVXList::DoGetCurrentValue(void* p) {
  if (fOnGetCurrentValue) fOnGetCurrentValue(this, p);
}

void TVXList::DoSetCurrentValue(void* p) {
  // Without a handler nothing happens; the value is already stored by the caller.
  if (fOnSetCurrentValue) fOnSetCurrentValue(this, p);
}

// ---------------------------------------------------------------------------

TVXRecordList::TVXRecordList(int32_t RecordSize, TVXListCurrentValueEvent OnGetCurrentValue,
                             TVXListCurrentValueEvent OnSetCurrentValue)
    : TVXList(std::move(OnGetCurrentValue), std::move(OnSetCurrentValue)) {
  // Checked before the size is stored, so a constructed list starts with items of at least one
  // byte. Clear leaves the size alone, so it holds after emptying the list.
  if (RecordSize < 1) throw EVXException("Invalid record size (" + IntToStr(RecordSize) + ")");
  fItemSize = RecordSize;
}

}  // namespace varnexa
