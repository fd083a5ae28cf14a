#pragma once
// Growable arrays of fixed-size items with change flags and current-value
// callbacks. The scanner front ends keep a device capability in a double or
// integer list (allowed values, a range and the current value); the
// processing operations keep records in a record list.
//
// None of these lists takes a lock; each is used by one thread at a time.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

enum TVXListChange : uint8_t { vxlItems, vxlRange, vxlCurrentValue };
using TVXListChanges = TSet<TVXListChange, 8>;

// Value addresses the list's current-value field; a get handler may write a
// fresh value there before the list returns it.
using TVXListCurrentValueEvent = std::function<void(TObject* Sender, void* Value)>;
// Item1 and Item2 address the bytes of two items; negative, zero or positive.
using TVXListSortCompareFunc = std::function<int32_t(const void* Item1, const void* Item2)>;

// The untyped base: fCount items of fItemSize bytes packed in one block.
class VARNEXA_API TVXList : public TObject {
public:
  ~TVXList() override;
  TVXList(const TVXList&) = delete;
  TVXList& operator=(const TVXList&) = delete;

  int32_t Count() const noexcept { return fCount; }
  // Growing past the capacity reallocates to max(2 x capacity, Value) items;
  // shrinking keeps the block. Slots that come into use read as zero. Adds
  // vxlItems. EListError "List count out of bounds (%d)" when negative.
  virtual void SetCount(int32_t Value);
  // An index outside 0..Count-1 changes nothing. The block is rebuilt to
  // exactly the remaining items.
  virtual void Delete(int32_t idx);
  // Frees the block and empties the change flags.
  virtual void Clear();
  // Copies Source's items, item size and change flags (not its callbacks);
  // nullptr changes nothing. The capacity becomes the count.
  virtual void Assign(TVXList* Source);

  // EVXException "List index out of bounds (%d)" for an index outside
  // 0..Count-1 (idx1 checked first). The change flags stay as they are.
  void ExchangeItems(int32_t idx1, int32_t idx2);
  // In-place quicksort, not stable; the change flags stay as they are.
  void Sort(const TVXListSortCompareFunc& Compare);

  // Items the block holds. Growing the capacity keeps the items and flags;
  // a value at or below the current capacity does nothing.
  int32_t Capacity() const noexcept { return fCapacity; }
  void SetCapacity(int32_t Value);
  int32_t ItemSize() const noexcept { return fItemSize; }

  TVXListChanges Changed() const noexcept { return fChanged; }
  void SetChanged(TVXListChanges Value) noexcept { fChanged = Value; }

protected:
  TVXList(TVXListCurrentValueEvent OnGetCurrentValue, TVXListCurrentValueEvent OnSetCurrentValue);

  // Appends a copy of the fItemSize bytes at p; the new index.
  int32_t AddItem(const void* p);
  // Before idx; idx at or past Count appends. The block is rebuilt to
  // exactly Count + 1 items. A negative idx raises EVXException
  // "List index out of bounds (%d)".
  void InsertItem(int32_t idx, const void* p);
  // First item whose bytes equal those at p, or -1.
  int32_t IndexOfItem(const void* p) const;
  // nullptr outside 0..Count-1.
  void* ItemPtr(int32_t idx) const noexcept;
  // An index outside 0..Count-1 changes nothing.
  void PutItem(int32_t idx, const void* p);
  // ItemPtr, or EVXException "List index out of bounds (%d)".
  void* CheckedItemPtr(int32_t idx) const;
  void DoGetCurrentValue(void* p);
  void DoSetCurrentValue(void* p);

  int32_t fItemSize = 0;
  TVXListChanges fChanged;

private:
  void reallocate(int32_t newCapacity, int32_t keep);

  int32_t fCapacity = 0;
  int32_t fCount = 0;
  TVXListCurrentValueEvent fOnGetCurrentValue;
  TVXListCurrentValueEvent fOnSetCurrentValue;
  std::unique_ptr<uint8_t[]> fData;
};

namespace detail {

// A list of plain numbers with a range and a current value, the shared shape
// of the double and integer lists.
template <typename T>
class ValueList : public TVXList {
public:
  int32_t Add(T v) { return AddItem(&v); }
  void Insert(int32_t idx, T v) { InsertItem(idx, &v); }
  int32_t IndexOf(T v) const { return IndexOfItem(&v); }
  // EVXException "List index out of bounds (%d)" outside 0..Count-1.
  T GetItem(int32_t idx) const {
    T v;
    std::memcpy(&v, CheckedItemPtr(idx), sizeof v);
    return v;
  }
  void SetItem(int32_t idx, T v) { PutItem(idx, &v); }

  // The range setters add vxlRange even when the value is unchanged.
  T RangeMin() const noexcept { return fRangeMin; }
  void SetRangeMin(T Value) { setRange(fRangeMin, Value); }
  T RangeMax() const noexcept { return fRangeMax; }
  void SetRangeMax(T Value) { setRange(fRangeMax, Value); }
  T RangeStep() const noexcept { return fRangeStep; }
  void SetRangeStep(T Value) { setRange(fRangeStep, Value); }
  // Asks the get handler first, which may refresh the value.
  T CurrentValue() {
    DoGetCurrentValue(&fCurrentValue);
    return fCurrentValue;
  }
  // A different value is stored, adds vxlCurrentValue and is told to the set
  // handler. Written as a negated equality so that a NaN always counts as a
  // change.
  void SetCurrentValue(T Value) {
    if (!(Value == fCurrentValue)) {
      fCurrentValue = Value;
      fChanged.Include(vxlCurrentValue);
      DoSetCurrentValue(&fCurrentValue);
    }
  }

  // Also zeroes the range and the current value.
  void Clear() override {
    TVXList::Clear();
    fItemSize = sizeof(T);
    fRangeMin = fRangeMax = fRangeStep = fCurrentValue = T{};
  }
  // Source must be a list of the same kind, else EInvalidCast and nothing
  // changes: a list of another item size would have this one reading and
  // writing its numbers over foreign items. The range and current value are
  // copied without callbacks or flags.
  void Assign(TVXList* Source) override {
    if (Source == nullptr) return;
    auto* source = dynamic_cast<ValueList*>(Source);
    if (source == nullptr) throw EInvalidCast("Invalid class typecast");
    TVXList::Assign(Source);
    fRangeMin = source->fRangeMin;
    fRangeMax = source->fRangeMax;
    fRangeStep = source->fRangeStep;
    fCurrentValue = source->fCurrentValue;
  }

protected:
  ValueList(TVXListCurrentValueEvent OnGetCurrentValue, TVXListCurrentValueEvent OnSetCurrentValue)
      : TVXList(std::move(OnGetCurrentValue), std::move(OnSetCurrentValue)) {
    ValueList::Clear();
  }

private:
  void setRange(T& field, T Value) {
    field = Value;
    fChanged.Include(vxlRange);
  }

  T fRangeMin{};
  T fRangeMax{};
  T fRangeStep{};
  T fCurrentValue{};
};

}  // namespace detail

// Doubles, compared bit for bit by IndexOf (0.0 and -0.0 differ, a NaN finds
// an identical NaN).
class VARNEXA_API TVXDoubleList final : public detail::ValueList<double> {
public:
  explicit TVXDoubleList(TVXListCurrentValueEvent OnGetCurrentValue = nullptr,
                         TVXListCurrentValueEvent OnSetCurrentValue = nullptr)
      : ValueList(std::move(OnGetCurrentValue), std::move(OnSetCurrentValue)) {}
};

class VARNEXA_API TVXIntegerList final : public detail::ValueList<int32_t> {
public:
  explicit TVXIntegerList(TVXListCurrentValueEvent OnGetCurrentValue = nullptr,
                          TVXListCurrentValueEvent OnSetCurrentValue = nullptr)
      : ValueList(std::move(OnGetCurrentValue), std::move(OnSetCurrentValue)) {}
};

// Records of a size fixed at construction. The pointers handed in address a
// whole record of that size.
class VARNEXA_API TVXRecordList : public TVXList {
public:
  // EVXException "Invalid record size (%d)" below 1 byte.
  explicit TVXRecordList(int32_t RecordSize, TVXListCurrentValueEvent OnGetCurrentValue = nullptr,
                         TVXListCurrentValueEvent OnSetCurrentValue = nullptr);

  int32_t Add(const void* v) { return AddItem(v); }
  void Insert(int32_t idx, const void* v) { InsertItem(idx, v); }
  int32_t IndexOf(const void* v) const { return IndexOfItem(v); }
  // The record inside the list, valid until the list next changes size.
  // EVXException "List index out of bounds (%d)" outside 0..Count-1.
  void* GetItem(int32_t idx) const { return CheckedItemPtr(idx); }
  void SetItem(int32_t idx, const void* v) { PutItem(idx, v); }
};

}  // namespace varnexa
