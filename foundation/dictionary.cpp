/*
 * Stores named values in hash buckets, each a singly linked chain, and reads them back converted
 * to the type asked for. find, Insert, Erase and GetNext call initialize first, which creates the
 * buckets once; bucketOf then picks the chain and keysEqual the entry in it. New keys go to the
 * end of a chain, which gives GetNext its order, and findRecursive walks nested values in that
 * order. The typed getters fetch through Get and test the value's class in turn. Values belong to
 * their bucket, so replacing or clearing a key invalidates pointers handed out before.
 */
#include "foundation/dictionary.h"

#include <cmath>
#include <utility>

#include "foundation/definitions.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

constexpr uint32_t kMaxBucketCount = 1u << 24;

bool isPrime(uint32_t n) noexcept {
  if (n < 2) return false;
  // Comparing d with n / d instead of d * d with n keeps the arithmetic within 32 bits.
  for (uint32_t d = 2; d <= n / d; ++d)
    if (n % d == 0) return false;
  return true;
}

// ELF hash. The units hashed are UTF-16 code units, so that a key lands in
// the same bucket (and a dictionary enumerates, and so writes its text, in
// the same order) as it does in the wide-string form the stored texts were
// first written from.
uint32_t elfHash(const std::string& key, uint32_t bucketCount) {
  uint32_t h = 0;
  auto step = [&h](uint32_t unit) {
    h = (h << 4) + unit;
    // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28 and
    // the next shift by four loses nothing. The key "AB" gives 65, then 65 * 16 + 66 = 1106, which
    // is bucket 76 of 103.
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h &= ~g;
    }
  };
  for (std::size_t pos = 0; pos < key.size();) {
    const auto byte = static_cast<unsigned char>(key[pos]);
    if (byte < 0x80) {
      step(byte);
      ++pos;
      continue;
    }
    char32_t cp = detail::utf8Next(key, pos);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here and is hashed as the two units 0xD83D and 0xDE00.
      cp -= 0x10000;
      step(0xD800 + (cp >> 10));
      step(0xDC00 + (cp & 0x3FF));
    } else {
      step(cp);
    }
  }
  return h % bucketCount;
}

char upperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = upperAscii(c);
  return out;
}

[[noreturn]] void invalidCast() { throw EInvalidCast("Invalid class typecast"); }
[[noreturn]] void notInteger() { throw EVXException("Not integer value"); }

}  // namespace

TVXDictionary::TVXDictionary(uint32_t buckets, TVXStrHashFunction hashFunction, bool caseSensitive)
    : m_bucketCount(buckets), m_hashFunction(std::move(hashFunction)), m_caseSensitive(caseSensitive) {
  if (buckets > kMaxBucketCount) throw EVXException(Format("Bucket count %u out of range", {buckets}));
  // Calling an empty std::function would throw std::bad_function_call, so the default hash takes
  // its place.
  if (!m_hashFunction) m_hashFunction = elfHash;
}

TVXDictionary::TVXDictionary(uint32_t buckets, bool caseSensitive) : TVXDictionary(buckets, elfHash, caseSensitive) {}

TVXDictionary::~TVXDictionary() { Clear(); }

// Puts off the bucket array until it is first needed and raises the requested count to a prime:
// 100 becomes 101 and 0 becomes 2. The count must stay fixed afterwards, since a key sits in the
// chain its hash gave for that count.
void TVXDictionary::initialize() {
  if (m_initDone) return;
  while (!isPrime(m_bucketCount)) ++m_bucketCount;
  m_buckets.assign(m_bucketCount, nullptr);
  m_initDone = true;
}

// Requires initialize to have run, for the count may be 0 before it. Keys that keysEqual treats as
// equal must hash alike, so the key is folded here by the same upperAscii rule.
uint32_t TVXDictionary::bucketOf(const std::string& key) const {
  const uint32_t index = m_caseSensitive ? m_hashFunction(key, m_bucketCount) : m_hashFunction(upperAscii(key), m_bucketCount);
  return index % m_bucketCount;
}

bool TVXDictionary::keysEqual(const std::string& a, const std::string& b) const {
  if (m_caseSensitive) return a == b;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

TVXDictionaryBucket* TVXDictionary::find(const std::string& key) {
  initialize();
  for (TVXDictionaryBucket* b = m_buckets[bucketOf(key)]; b != nullptr; b = b->next)
    if (keysEqual(b->key, key)) return b;
  return nullptr;
}

void TVXDictionary::Clear() {
  if (!m_initDone) return;
  for (TVXDictionaryBucket*& head : m_buckets) {
    while (head != nullptr) {
      // next has to be read before the bucket that holds it is deleted.
      TVXDictionaryBucket* next = head->next;
      delete head;
      head = next;
    }
  }
  m_count = 0;
}

bool TVXDictionary::HasKey(const std::string& key, bool recursive) { return Get(key, true, recursive) != nullptr; }

// Get has already looked at this dictionary's own keys, so only the values are searched. The
// nested Get calls are silent, so that a miss moves on to the next value instead of raising. A
// list directly inside a list is not entered.
TObject* TVXDictionary::findRecursive(const std::string& key) {
  TVXStrStrEnumerator e;
  while (GetNext(&e)) {
    TObject* value = e.item->value.get();
    if (auto* dict = dynamic_cast<TVXDictionary*>(value)) {
      if (TObject* found = dict->Get(key, true, true)) return found;
    } else if (auto* list = dynamic_cast<TObjectList*>(value)) {
      for (int32_t i = 0; i < list->Count(); ++i)
        if (auto* inner = dynamic_cast<TVXDictionary*>(list->Items(i)))
          if (TObject* found = inner->Get(key, true, true)) return found;
    }
  }
  return nullptr;
}

TObject* TVXDictionary::Get(const std::string& key, bool silent, bool recursive) {
  TObject* result = nullptr;
  if (TVXDictionaryBucket* b = find(key)) result = b->value.get();
  if (result == nullptr && recursive) result = findRecursive(key);
  if (result == nullptr && !silent) throw EVXException(Format("Key \"%s\" not found", {key}));
  return result;
}

std::string TVXDictionary::GetString(const std::string& key, bool recursive) {
  TObject* v = Get(key, false, recursive);
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(v)) return s->value;
  if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(v)) return IntToStr(i->value);
  if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(v)) return VXFloatToAnsiStrInvariant(d->value);
  // "#text" is looked up recursively too: for {"a":{"b":{"#text":"5"}}}, GetString("a") misses it
  // in the dictionary under "a" and finds "5" in the one under "b".
  if (auto* dict = dynamic_cast<TVXDictionary*>(v)) return dict->GetString("#text", true);
  invalidCast();
}

int32_t TVXDictionary::GetInteger(const std::string& key, bool recursive) {
  TObject* v = Get(key, false, recursive);
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(v)) return StrToInt(s->value);
  if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(v)) return i->value;
  if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(v)) {
    // Cutting a value beyond 32 bits (or NaN) toward zero has no integer
    // to give.
    const double t = std::trunc(d->value);
    // Written as a negated range test because both comparisons are false for NaN, which sends it
    // to notInteger. Cutting comes first, so -2147483648.5 still fits.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) notInteger();
    return static_cast<int32_t>(t);
  }
  if (dynamic_cast<TVXDictionaryValueBoolean*>(v) != nullptr || dynamic_cast<TObjectList*>(v) != nullptr)
    notInteger();
  if (auto* dict = dynamic_cast<TVXDictionary*>(v)) return dict->GetInteger("#text", true);
  invalidCast();
}

double TVXDictionary::GetDouble(const std::string& key, bool recursive) {
  TObject* v = Get(key, false, recursive);
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(v)) return static_cast<double>(VXStrToFloatDef(s->value, 0));
  if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(v)) return i->value;
  if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(v)) return d->value;
  if (auto* dict = dynamic_cast<TVXDictionary*>(v)) return dict->GetDouble("#text", true);
  invalidCast();
}

bool TVXDictionary::GetBoolean(const std::string& key, bool recursive) {
  TObject* v = Get(key, false, recursive);
  if (auto* s = dynamic_cast<TVXDictionaryValueWideString*>(v)) return s->value == "true";
  if (auto* i = dynamic_cast<TVXDictionaryValueInteger*>(v)) return i->value != 0;
  if (auto* d = dynamic_cast<TVXDictionaryValueDouble*>(v)) return d->value != 0;  // NaN counts as set
  if (auto* b = dynamic_cast<TVXDictionaryValueBoolean*>(v)) return b->value;
  if (auto* dict = dynamic_cast<TVXDictionary*>(v)) return dict->GetBoolean("#text", true);
  invalidCast();
}

TVXDictionary* TVXDictionary::GetDictionary(const std::string& key, bool recursive) {
  if (auto* dict = dynamic_cast<TVXDictionary*>(Get(key, false, recursive))) return dict;
  invalidCast();
}

TObjectList* TVXDictionary::GetList(const std::string& key, bool recursive) {
  if (auto* list = dynamic_cast<TObjectList*>(Get(key, false, recursive))) return list;
  invalidCast();
}

void TVXDictionary::Insert(const std::string& key, std::unique_ptr<TObject> value) {
  if (!value) throw EVXException("Dictionary value is nil");
  initialize();
  TVXDictionaryBucket*& head = m_buckets[bucketOf(key)];
  if (head == nullptr) {
    head = new TVXDictionaryBucket(key, std::move(value));
    ++m_count;
    return;
  }
  // Walks to the key or to the last bucket of the chain. A match replaces only the value;
  // otherwise b ends on the tail, where the new bucket is linked to keep insertion order.
  TVXDictionaryBucket* b = head;
  for (;;) {
    if (keysEqual(b->key, key)) {
      // Re-inserting the value a key already holds must not free it.
      if (b->value.get() == value.get())
        value.release();
      else
        b->value = std::move(value);
      return;
    }
    if (b->next == nullptr) break;
    b = b->next;
  }
  b->next = new TVXDictionaryBucket(key, std::move(value));
  ++m_count;
}

void TVXDictionary::Insert(const std::string& key, TObject* value) { Insert(key, std::unique_ptr<TObject>(value)); }

void TVXDictionary::Insert(const std::string& key, const std::string& value) {
  Insert(key, std::make_unique<TVXDictionaryValueWideString>(value));
}

// Without this overload a string literal would pick the bool one, as a pointer converts to bool
// ahead of a user-defined conversion to std::string. A null pointer is stored as empty text.
void TVXDictionary::Insert(const std::string& key, const char* value) {
  Insert(key, std::make_unique<TVXDictionaryValueWideString>(value != nullptr ? value : ""));
}

void TVXDictionary::Insert(const std::string& key, int32_t value) {
  Insert(key, std::make_unique<TVXDictionaryValueInteger>(value));
}

void TVXDictionary::Insert(const std::string& key, double value) {
  Insert(key, std::make_unique<TVXDictionaryValueDouble>(value));
}

void TVXDictionary::Insert(const std::string& key, bool value) {
  Insert(key, std::make_unique<TVXDictionaryValueBoolean>(value));
}

void TVXDictionary::Insert(const std::string& key, TVXDictionary* value) {
  Insert(key, std::unique_ptr<TObject>(value));
}

void TVXDictionary::Insert(const std::string& key, TObjectList* value) {
  Insert(key, std::unique_ptr<TObject>(value));
}

// link points at the pointer that leads to the bucket, be it the slot or the previous next, so the
// first and later buckets are unlinked alike. An enumerator standing on this key must be moved on
// before the call, since its item is deleted here.
bool TVXDictionary::Erase(const std::string& key, bool freeValue) {
  initialize();
  TVXDictionaryBucket** link = &m_buckets[bucketOf(key)];
  while (*link != nullptr && !keysEqual((*link)->key, key)) link = &(*link)->next;
  TVXDictionaryBucket* b = *link;
  if (b == nullptr) return false;
  *link = b->next;
  // Releasing first keeps the bucket's destructor from freeing the value.
  if (!freeValue) b->value.release();
  delete b;
  --m_count;
  return true;
}

bool TVXDictionary::GetNext(TVXStrStrEnumerator* current) {
  initialize();
  if (current->item != nullptr && current->item->next != nullptr) {
    current->item = current->item->next;
    return true;
  }
  // A null item means a fresh or reset enumerator, which starts at its own bucket index; otherwise
  // the chain is used up and the search goes on one bucket later.
  uint32_t index = current->item != nullptr ? current->bucket + 1 : current->bucket;
  for (; index < m_bucketCount; ++index) {
    if (m_buckets[index] != nullptr) {
      current->bucket = index;
      current->item = m_buckets[index];
      return true;
    }
  }
  current->bucket = 0;
  current->item = nullptr;
  return false;
}

}  // namespace varnexa
