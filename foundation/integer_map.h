#pragma once
// Chained hash sets of integer keys, each key carrying an integer value. The
// TIFF reader remembers visited directory offsets in one; the processing
// operations count colours with them.
//
// Keys are spread over bucket count - 1 buckets, so the last bucket stays
// empty; iteration runs bucket by bucket, each chain newest first, and the
// order in which colours come out of a map follows from that rule. No lock:
// one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXIntegerMapItem : public TObject {
public:
  int32_t key = 0;
  int32_t value = 0;
  TVXIntegerMapItem* nextitem = nullptr;
};

class VARNEXA_API TVXIntegerMap : public TObject {
public:
  // EVXException "Integer map needs at least 2 buckets" below 2.
  explicit TVXIntegerMap(int32_t bucketsCount);
  ~TVXIntegerMap() override;
  TVXIntegerMap(const TVXIntegerMap&) = delete;
  TVXIntegerMap& operator=(const TVXIntegerMap&) = delete;

  // Frees every item; the bucket count stays.
  void Clear();
  // True and a new item (value 0) for a new key; false and the existing
  // item otherwise. The map owns the item.
  bool Insert(int32_t key, TVXIntegerMapItem*& item);
  bool Insert(int32_t key);
  bool KeyExists(int32_t key) const;

  // The cursor starts before bucket 0; IterateBegin moves to the first item.
  // False when no item remains. The key and value of the cursor read 0 when
  // it stands on no item.
  bool IterateBegin();
  bool IterateNext();
  int32_t IterateGetKey() const noexcept;
  int32_t IterateGetValue() const noexcept;

  int32_t KeysCount() const noexcept { return fKeysCount; }
  // One line "bucket => chain length" with CR LF per non-empty bucket, in
  // bucket order.
  std::string DumpStats() const;

private:
  std::size_t bucketOf(int32_t key) const noexcept;

  std::vector<TVXIntegerMapItem*> fItems;
  int32_t fIterateIndex = -1;
  TVXIntegerMapItem* fIterateItem = nullptr;
  int32_t fKeysCount = 0;
};

// Keys are colours packed as red x 65536 + green x 256 + blue.
class VARNEXA_API TVXRGBMap : public TVXIntegerMap {
public:
  using TVXIntegerMap::TVXIntegerMap;
  using TVXIntegerMap::Insert;
  using TVXIntegerMap::KeyExists;

  bool Insert(const TRGB& key);
  // Inserts, then stores value in the item whether it is new or not; the
  // result is that of the insert.
  bool Insert(const TRGB& key, int32_t value);
  bool KeyExists(const TRGB& key) const;
  TRGB IterateGetKey() const noexcept;
};

}  // namespace varnexa
