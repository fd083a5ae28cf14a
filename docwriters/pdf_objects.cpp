// The PDF object model: each object writes its own PDF text.

#include "docwriters/pdf_objects.h"

#include "docwriters/pdf_spill_store.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/definitions.h"
#include "foundation/stream_routines.h"
#include "foundation/string_routines.h"
#include "foundation/system_info.h"
#include "foundation/temporary_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// NaN and infinities have no PDF notation, so they raise here before any text is made from them.
void checkFinite(double Value) {
  if (!std::isfinite(Value)) throw EVXException("A PDF number must be finite");
}

// Twenty characters hold the longest 64-bit value with its sign, so the conversion cannot run out
// of room and its error code needs no look.
std::string intText(int64_t Value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

// A container owns the values put into it unless BuilderOwned is set. The flag is read at the
// moment of release, not at insertion, so it must be right by the time the container drops the
// value.
void freeUnlessBuilderOwned(TVXPDFObject* Object) noexcept {
  if (Object != nullptr && !Object->BuilderOwned) delete Object;
}

// Takes Object over for a container whose insertion failed.
void dropOnFailure(TVXPDFObject* Object) noexcept { freeUnlessBuilderOwned(Object); }

char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Keys compare without regard to ASCII case: "length" finds an entry stored as "Length". Bytes
// outside A-Z must match exactly.
bool sameKey(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

}  // namespace

namespace detail {

// Whole values go out without a fraction, so 12.0 gives "12"; anything else takes the fixed
// notation of pdfFixed.
std::string pdfReal(double Value) {
  checkFinite(Value);
  if (Value == std::trunc(Value)) {
    if (Value == 0) return "0";  // -0.0 included
    // Whole values print all their digits, also beyond the 64-bit range.
    char buf[400];
    // The largest double has 309 digits before the point, so 400 characters suffice for any finite
    // value and its sign.
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
  }
  return pdfFixed(Value);
}

std::string pdfFixed(double Value) {
  // Checked here too, because pdfFixed can be called without passing through pdfReal.
  checkFinite(Value);
  return VXFormatInvariant("%f", {Value});
}

}  // namespace detail

// ---- module routines --------------------------------------------------------------

void VXPDFWriteString(TStream* Stream, std::string_view s) {
  if (s.empty()) return;
  Stream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

// Makes text fit between the parentheses of a PDF literal string: a(b) becomes a\(b\). Line ends
// are escaped as well, since a reader takes a raw carriage return in a literal string for a line
// feed. Other bytes pass unchanged.
std::string VXPDFEscapeString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (const char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string VXPDFPadLeft(std::string_view s, int32_t Len, char Ch) {
  std::string out;
  // Len is tested for being positive before the cast, as a negative one would turn into a huge
  // unsigned count. "15" padded to 10 with '0' gets eight zeros; text already long enough is
  // returned uncut.
  if (Len > 0 && static_cast<size_t>(Len) > s.size()) out.assign(static_cast<size_t>(Len) - s.size(), Ch);
  out += s;
  return out;
}

// ---- simple objects ---------------------------------------------------------------

void TVXPDFRefObject::Write(TStream* Stream) {
  // Taken before the first byte goes out, so Offset is where the object's own text starts. Every
  // Write sets it anew, so it holds for the latest save.
  Offset = Stream->Position();
  VXPDFWriteString(Stream, intText(RefNumber) + ' ' + intText(GenNumber) + " R");
}

void TVXPDFBooleanObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, Value ? "true" : "false");
}

void TVXPDFIntegerObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, intText(Value));
}

void TVXPDFRealObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, detail::pdfReal(Value));
}

void TVXPDFStringObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, '(' + VXPDFEscapeString(Value) + ')');
}

void TVXPDFNameObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (const char c : Value) {
    // Unsigned, so that bytes from 128 up give a table index of 0..15 after the shift instead of a
    // negative one.
    const auto b = static_cast<uint8_t>(c);
    // Bytes outside this range, the space among them, are written as # and two hex digits: "A B"
    // becomes /A#20B.
    if (b >= 33 && b <= 126) {
      out += c;
    } else {
      out += '#';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  VXPDFWriteString(Stream, out);
}

// ---- array ------------------------------------------------------------------------

TVXPDFArrayObject::~TVXPDFArrayObject() {
  for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) freeUnlessBuilderOwned(*it);
}

// Takes ownership of Item from the call on: if the list cannot grow, Item is released before the
// exception passes, so a caller may hand over a fresh object without guarding it.
void TVXPDFArrayObject::addItem(TVXPDFObject* Item) {
  if (Item == nullptr) throw EVXException("A PDF array item must not be nil");
  try {
    fItems.push_back(Item);
  } catch (...) {
    dropOnFailure(Item);
    throw;
  }
}

TVXPDFObject* TVXPDFArrayObject::Item(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EVXException(Format("PDF array index %d out of range", {Index}));
  return fItems[static_cast<size_t>(Index)];
}

void TVXPDFArrayObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, "[");
  for (TVXPDFObject* item : fItems) {
    item->Write(Stream);
    // The space also follows the last item, giving "[1 2 ]", which PDF syntax allows.
    VXPDFWriteString(Stream, " ");
  }
  VXPDFWriteString(Stream, "]");
}

// ---- dictionary -------------------------------------------------------------------

TVXPDFDictionaryObject::~TVXPDFDictionaryObject() {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) freeUnlessBuilderOwned(it->second);
}

void TVXPDFDictionaryObject::checkIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EVXException(Format("PDF dictionary index %d out of range", {Index}));
}

void TVXPDFDictionaryObject::insertItem(int32_t Index, std::string Key, TVXPDFObject* Value) {
  if (Value == nullptr) throw EVXException("A PDF dictionary value must not be nil");
  try {
    // An Index equal to Count() is valid and appends. The test stands inside the try block so that
    // a bad index releases Value just as a failed insertion does.
    if (Index < 0 || Index > Count())
      throw EVXException(Format("PDF dictionary index %d out of range", {Index}));
    fEntries.insert(fEntries.begin() + Index, {std::move(Key), Value});
  } catch (...) {
    dropOnFailure(Value);
    throw;
  }
}

// Linear search in entry order; insertItem does not look for an equal key, and of two the first is
// found.
int32_t TVXPDFDictionaryObject::IndexOf(std::string_view Key) const noexcept {
  for (size_t i = 0; i < fEntries.size(); ++i)
    if (sameKey(fEntries[i].first, Key)) return static_cast<int32_t>(i);
  return -1;
}

TVXPDFObject* TVXPDFDictionaryObject::Find(std::string_view Key) const noexcept {
  const int32_t i = IndexOf(Key);
  return i < 0 ? nullptr : fEntries[static_cast<size_t>(i)].second;
}

// Changes the value but keeps the key and its position. Value is taken over even when Index is out
// of range.
void TVXPDFDictionaryObject::Replace(int32_t Index, TVXPDFObject* Value) {
  if (Value == nullptr) throw EVXException("A PDF dictionary value must not be nil");
  try {
    checkIndex(Index);
  } catch (...) {
    dropOnFailure(Value);
    throw;
  }
  auto& entry = fEntries[static_cast<size_t>(Index)];
  // Putting the same object back must not free it, or the entry would point at deleted memory.
  if (entry.second != Value) freeUnlessBuilderOwned(entry.second);
  entry.second = Value;
}

void TVXPDFDictionaryObject::Delete(int32_t Index) {
  checkIndex(Index);
  TVXPDFObject* value = fEntries[static_cast<size_t>(Index)].second;
  // The entry goes before its value is freed, so the dictionary holds no dangling pointer; later
  // entries move down by one index.
  fEntries.erase(fEntries.begin() + Index);
  freeUnlessBuilderOwned(value);
}

const std::string& TVXPDFDictionaryObject::Key(int32_t Index) const {
  checkIndex(Index);
  return fEntries[static_cast<size_t>(Index)].first;
}

TVXPDFObject* TVXPDFDictionaryObject::Value(int32_t Index) const {
  checkIndex(Index);
  return fEntries[static_cast<size_t>(Index)].second;
}

void TVXPDFDictionaryObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  VXPDFWriteString(Stream, "<< ");
  for (const auto& [key, value] : fEntries) {
    // Keys are written as they stand, without the # coding of name objects, so they must already
    // be legal PDF names.
    VXPDFWriteString(Stream, '/' + key + ' ');
    value->Write(Stream);
    VXPDFWriteString(Stream, "\n");
  }
  VXPDFWriteString(Stream, ">>");
}

// ---- stream -----------------------------------------------------------------------

TVXPDFStreamObject::TVXPDFStreamObject() : fDictionary(std::make_unique<TVXPDFDictionaryObject>()) {
  // A placeholder that keeps Length the first entry; Write puts in the real value.
  fDictionary->Add("Length", new TVXPDFIntegerObject(0));
}

std::unique_ptr<TVXPDFStreamObject> TVXPDFStreamObject::CreateCopy(const void* copydata, int64_t copylength) {
  auto result = std::make_unique<TVXPDFStreamObject>();
  if (copydata != nullptr && copylength > 0) result->AddContent(copydata, copylength);
  return result;
}

std::unique_ptr<TVXPDFStreamObject> TVXPDFStreamObject::CreateStored(std::shared_ptr<detail::PdfSpillStore> Store,
                                                                     int64_t Offset, int64_t Length) {
  // Comparing with the room left avoids the overflow that Offset + Length could have. In a store
  // of 100 bytes, offset 60 leaves 40, so a length of 41 raises; an offset past the end leaves a
  // negative room and raises for any length.
  if (!Store || Offset < 0 || Length < 0 || Length > Store->Size() - Offset)
    throw EVXException("The PDF stream's stored data lies outside its store");
  auto result = std::make_unique<TVXPDFStreamObject>();
  result->fStore = std::move(Store);
  result->fStoredOffset = Offset;
  result->fCachedLength = Length;
  return result;
}

TVXPDFStreamObject::~TVXPDFStreamObject() = default;

void TVXPDFStreamObject::AddContent(const void* data, int64_t datalen) {
  if (IsCached()) throw EInvalidOperation("The PDF stream's data has already been moved to its cache");
  if (data == nullptr || datalen <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  fContent.insert(fContent.end(), bytes, bytes + datalen);
}

void TVXPDFStreamObject::FlushToCache() {
  if (IsCached()) throw EInvalidOperation("The PDF stream's data has already been moved to its cache");
  auto cache = std::make_unique<TVXTemporaryFileStream>(VXGetTempFileName("", "", ""));
  if (!fContent.empty()) cache->WriteBuffer(fContent.data(), static_cast<int64_t>(fContent.size()));
  fCachedLength = static_cast<int64_t>(fContent.size());
  // The members change after the write has succeeded, so a failed one leaves the data in memory
  // and the stream still usable.
  fCache = std::move(cache);
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint8_t>().swap(fContent);
}

void TVXPDFStreamObject::FlushToCache(const std::shared_ptr<detail::PdfSpillStore>& Store) {
  if (!Store) {
    FlushToCache();
    return;
  }
  if (IsCached()) throw EInvalidOperation("The PDF stream's data has already been moved to its cache");
  const auto length = static_cast<int64_t>(fContent.size());
  // If Append raises, nothing here has changed and the content is still in memory. Keeping the
  // shared pointer afterwards holds the store alive for as long as this stream needs it.
  fStoredOffset = Store->Append(fContent.data(), length);
  fCachedLength = length;
  fStore = Store;
  std::vector<uint8_t>().swap(fContent);
}

int64_t TVXPDFStreamObject::DataLength() const noexcept {
  return IsCached() ? fCachedLength : static_cast<int64_t>(fContent.size());
}

void TVXPDFStreamObject::Write(TStream* Stream) {
  Offset = Stream->Position();
  const int64_t length = DataLength();
  // Length is written from a 32-bit integer object, so longer data is refused before any byte goes
  // out.
  if (length > std::numeric_limits<int32_t>::max()) throw EVXException("A PDF stream is too long");
  // Looked up on each save, because the entry may have been moved or removed since construction; a
  // missing one is put back at the front.
  const int32_t lengthIndex = fDictionary->IndexOf("Length");
  auto* value = new TVXPDFIntegerObject(static_cast<int32_t>(length));
  if (lengthIndex >= 0)
    fDictionary->Replace(lengthIndex, value);
  else
    fDictionary->Insert(0, "Length", value);
  fDictionary->Write(Stream);
  // Length counts the bytes after this line end and leaves out the one before endstream.
  VXPDFWriteString(Stream, "\nstream\n");
  if (fStore) {
    fStore->CopyTo(Stream, fStoredOffset, length);
  } else if (fCache) {
    // The position is at the end after filling the cache or after an earlier save, so it is set
    // back to let the same stream be written again.
    fCache->SetPosition(0);
    // A cache that lost bytes behind our back must not give a stream
    // shorter than its Length says.
    if (length > 0 && VXCopyStream(Stream, fCache.get(), length) != length)
      throw EReadError("The PDF stream's cached data is incomplete");
  } else if (!fContent.empty()) {
    Stream->WriteBuffer(fContent.data(), static_cast<int64_t>(fContent.size()));
  }
  VXPDFWriteString(Stream, "\nendstream");
}

}  // namespace varnexa
