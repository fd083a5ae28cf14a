#pragma once
// A hashed map from text keys to owned values: strings, integers, doubles,
// Booleans, nested dictionaries and lists of values. Its JSON text is a stored
// format (dictionary_text.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"

namespace varnexa {

// Maps a key (UTF-8, already upper-cased for a case-insensitive dictionary) to
// a bucket index below bucketCount. A result out of range is reduced modulo
// bucketCount, so a careless hash cannot index past the buckets.
using TVXStrHashFunction = std::function<uint32_t(const std::string& str, uint32_t bucketCount)>;

class VARNEXA_API TVXDictionaryValueWideString : public TObject {
public:
  explicit TVXDictionaryValueWideString(std::string Value = {}) : value(std::move(Value)) {}
  std::string value;
};

class VARNEXA_API TVXDictionaryValueInteger : public TObject {
public:
  explicit TVXDictionaryValueInteger(int32_t Value = 0) : value(Value) {}
  int32_t value;
};

class VARNEXA_API TVXDictionaryValueDouble : public TObject {
public:
  explicit TVXDictionaryValueDouble(double Value = 0) : value(Value) {}
  double value;
};

class VARNEXA_API TVXDictionaryValueBoolean : public TObject {
public:
  explicit TVXDictionaryValueBoolean(bool Value = false) : value(Value) {}
  bool value;
};

// One key of a chain. The bucket owns its value; the dictionary owns the
// chain and frees it without recursion, however long it grows.
class VARNEXA_API TVXDictionaryBucket : public TObject {
public:
  TVXDictionaryBucket(std::string Key, std::unique_ptr<TObject> Value) : key(std::move(Key)), value(std::move(Value)) {}
  TVXDictionaryBucket(const TVXDictionaryBucket&) = delete;
  TVXDictionaryBucket& operator=(const TVXDictionaryBucket&) = delete;

  std::string key;
  std::unique_ptr<TObject> value;
  TVXDictionaryBucket* next = nullptr;
};

// Walks a dictionary: create one, call TVXDictionary::GetNext until it returns
// false and read item->key and item->value in between.
class VARNEXA_API TVXStrStrEnumerator : public TObject {
public:
  uint32_t bucket = 0;
  TVXDictionaryBucket* item = nullptr;
};

// Keys are UTF-8 text. Without case sensitivity only "a".."z" and "A".."Z"
// match each other; every other character (including non-ASCII letters) is
// compared exactly. A list value is an owning TObjectList whose elements are
// value objects, dictionaries or lists. Not thread-safe; a dictionary must not
// be inserted into itself or into one of its own values.
class VARNEXA_API TVXDictionary : public TObject {
public:
  // Bucket counts above 2^24 raise EVXException "Bucket count %u out of
  // range": the prime search must stay within 32 bits.
  TVXDictionary(uint32_t buckets, TVXStrHashFunction hashFunction, bool caseSensitive);
  // The default hash: ELF hash over the key's UTF-16 code units.
  explicit TVXDictionary(uint32_t buckets = 103, bool caseSensitive = false);
  ~TVXDictionary() override;
  TVXDictionary(const TVXDictionary&) = delete;
  TVXDictionary& operator=(const TVXDictionary&) = delete;

  // Frees every key and value; the buckets are kept.
  void Clear();
  bool IsEmpty() const noexcept { return m_count == 0; }
  int32_t Count() const noexcept { return m_count; }
  // The bucket count in use: the requested one raised to a prime once the
  // buckets exist.
  uint32_t BucketCount() const noexcept { return m_bucketCount; }

  bool HasKey(const std::string& key, bool recursive = false);
  // The value object, owned by the dictionary and valid until its key is
  // replaced, erased or cleared. A recursive lookup that misses here searches
  // nested dictionaries, and dictionaries inside lists, depth first in
  // enumeration order. A miss gives nullptr when silent, else EVXException
  // "Key "<key>" not found".
  TObject* Get(const std::string& key, bool silent = false, bool recursive = false);

  // Typed reads. Each converts what it finds by its kind; a nested dictionary
  // stands for its "#text" value. Wrong kinds raise EInvalidCast "Invalid
  // class typecast" (GetInteger of a Boolean or a list: EVXException "Not
  // integer value").
  std::string GetString(const std::string& key, bool recursive = false);
  // Strings through StrToInt (EConvertError on bad text); doubles cut toward
  // zero, EVXException "Not integer value" for NaN or beyond 32 bits.
  int32_t GetInteger(const std::string& key, bool recursive = false);
  // Strings through VXStrToFloatDef with default 0.
  double GetDouble(const std::string& key, bool recursive = false);
  // Strings are true only when exactly "true"; numbers when not zero.
  bool GetBoolean(const std::string& key, bool recursive = false);
  TVXDictionary* GetDictionary(const std::string& key, bool recursive = false);
  TObjectList* GetList(const std::string& key, bool recursive = false);

  // Takes ownership of value (also when it raises). An existing key keeps its
  // place and spelling and has its old value freed. A null value raises
  // EVXException "Dictionary value is nil".
  void Insert(const std::string& key, TObject* value);
  void Insert(const std::string& key, std::unique_ptr<TObject> value);
  void Insert(const std::string& key, const std::string& value);
  void Insert(const std::string& key, const char* value);
  void Insert(const std::string& key, int32_t value);
  void Insert(const std::string& key, double value);
  void Insert(const std::string& key, bool value);
  void Insert(const std::string& key, TVXDictionary* value);
  void Insert(const std::string& key, TObjectList* value);

  // Unlinks key; with freeValue false the value object is left alive for the
  // caller (who fetched it with Get before). False when the key is absent.
  bool Erase(const std::string& key, bool freeValue);

  // Steps current to the next key: bucket order, then insertion order within
  // a bucket. At the end current is reset and the result is false.
  bool GetNext(TVXStrStrEnumerator* current);

  // JSON or XML text of the dictionary, and merging such text into it
  // (dictionary_text.h). Parse is false when the text was malformed; what was
  // read before the fault stays.
  std::string Dump(TVXDictionaryParserLang dumpType);
  [[nodiscard]] bool Parse(const std::string& text);

  // Makes this dictionary a copy of Source by way of its JSON text, keeping
  // this dictionary's bucket count, hash and case mode. Values of other
  // classes come back as the integer 0. A nil Source clears. On failure
  // (nesting deeper than the reader accepts) EVXException, and this
  // dictionary is left as it was.
  void Assign(TVXDictionary* Source);

private:
  void initialize();
  uint32_t bucketOf(const std::string& key) const;
  bool keysEqual(const std::string& a, const std::string& b) const;
  TVXDictionaryBucket* find(const std::string& key);
  TObject* findRecursive(const std::string& key);

  bool m_initDone = false;
  uint32_t m_bucketCount;
  std::vector<TVXDictionaryBucket*> m_buckets;
  TVXStrHashFunction m_hashFunction;
  bool m_caseSensitive;
  int32_t m_count = 0;
};

}  // namespace varnexa
