/*
 * Hashes integers into singly linked chains hung off a vector of heads whose length is fixed at
 * construction, so chains grow but nothing is rehashed. Lookups and inserts pick their chain
 * through bucketOf, and the cursor walks the same chains in place. The colour map adds no storage:
 * it packs a colour into an integer key, calls the base, and unpacks the key during iteration.
 */
#include "foundation/integer_map.h"

#include <cstdlib>

#include "foundation/definitions.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace {

int32_t packRGB(const TRGB& c) noexcept { return c.r * 65536 + c.g * 256 + c.b; }

}  // namespace

TVXIntegerMap::TVXIntegerMap(int32_t bucketsCount) {
  // A single bucket would make the divisor in bucketOf zero.
  if (bucketsCount < 2) throw EVXException("Integer map needs at least 2 buckets");
  fItems.assign(static_cast<std::size_t>(bucketsCount), nullptr);
}

TVXIntegerMap::~TVXIntegerMap() { Clear(); }

std::size_t TVXIntegerMap::bucketOf(int32_t key) const noexcept {
  // The remainder of truncating division, made positive, so key and -key
  // share a bucket. Dividing by count - 1 keeps the last bucket empty, which
  // the iteration order of stored results depends on.
  const auto divisor = static_cast<int32_t>(fItems.size() - 1);
  // With 11 buckets the divisor is 10, so key -23 leaves -3 and lands in bucket 3. The remainder
  // is smaller in size than the divisor, so abs cannot overflow even for the lowest key.
  return static_cast<std::size_t>(std::abs(key % divisor));
}

void TVXIntegerMap::Clear() {
  // Chains are freed in a loop: one bucket may hold every key.
  for (TVXIntegerMapItem*& head : fItems) {
    while (head != nullptr) {
      TVXIntegerMapItem* next = head->nextitem;
      delete head;
      head = next;
    }
  }
  fKeysCount = 0;
  // The cursor may point at an item just freed, so it returns to its start.
  fIterateIndex = -1;
  fIterateItem = nullptr;
}

bool TVXIntegerMap::Insert(int32_t key, TVXIntegerMapItem*& item) {
  item = nullptr;
  TVXIntegerMapItem*& head = fItems[bucketOf(key)];
  for (TVXIntegerMapItem* p = head; p != nullptr; p = p->nextitem) {
    if (p->key == key) {
      item = p;
      return false;
    }
  }
  // Chain and count change only after the allocation succeeds, so a throwing new leaves the map as
  // it was.
  auto* created = new TVXIntegerMapItem;
  created->key = key;
  created->nextitem = head;
  head = created;
  item = created;
  ++fKeysCount;
  return true;
}

bool TVXIntegerMap::Insert(int32_t key) {
  TVXIntegerMapItem* item;
  return Insert(key, item);
}

bool TVXIntegerMap::KeyExists(int32_t key) const {
  for (const TVXIntegerMapItem* p = fItems[bucketOf(key)]; p != nullptr; p = p->nextitem)
    if (p->key == key) return true;
  return false;
}

bool TVXIntegerMap::IterateBegin() {
  fIterateIndex = -1;
  fIterateItem = nullptr;
  return IterateNext();
}

bool TVXIntegerMap::IterateNext() {
  if (fIterateItem != nullptr) fIterateItem = fIterateItem->nextitem;
  while (fIterateItem == nullptr) {
    ++fIterateIndex;
    if (fIterateIndex >= static_cast<int32_t>(fItems.size())) {
      // Parked one past the last bucket, so further calls return false again without the index
      // growing.
      fIterateIndex = static_cast<int32_t>(fItems.size());
      return false;
    }
    fIterateItem = fItems[static_cast<std::size_t>(fIterateIndex)];
  }
  return true;
}

int32_t TVXIntegerMap::IterateGetKey() const noexcept { return fIterateItem != nullptr ? fIterateItem->key : 0; }

int32_t TVXIntegerMap::IterateGetValue() const noexcept {
  return fIterateItem != nullptr ? fIterateItem->value : 0;
}

std::string TVXIntegerMap::DumpStats() const {
  std::string text;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    int32_t length = 0;
    for (const TVXIntegerMapItem* p = fItems[i]; p != nullptr; p = p->nextitem) ++length;
    if (length > 0) text += IntToStr(static_cast<int32_t>(i)) + " => " + IntToStr(length) + "\r\n";
  }
  return text;
}

// ---------------------------------------------------------------------------

bool TVXRGBMap::Insert(const TRGB& key) { return TVXIntegerMap::Insert(packRGB(key)); }

bool TVXRGBMap::Insert(const TRGB& key, int32_t value) {
  TVXIntegerMapItem* item;
  const bool inserted = TVXIntegerMap::Insert(packRGB(key), item);
  item->value = value;
  return inserted;
}

bool TVXRGBMap::KeyExists(const TRGB& key) const { return TVXIntegerMap::KeyExists(packRGB(key)); }

TRGB TVXRGBMap::IterateGetKey() const noexcept {
  // Key 66051 (1 x 65536 + 2 x 256 + 3) unpacks to (1, 2, 3). With no current item the key is 0,
  // which reads as black.
  const auto key = static_cast<uint32_t>(TVXIntegerMap::IterateGetKey());
  TRGB c;
  c.r = static_cast<uint8_t>(key >> 16);
  c.g = static_cast<uint8_t>(key >> 8);
  c.b = static_cast<uint8_t>(key);
  return c;
}

}  // namespace varnexa
