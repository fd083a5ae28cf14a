// TVXTIFFHandler: pages, tags and values in memory.

#include "io/tiff_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/definitions.h"
#include "io/tiff_handler_p.h"
#include "io/tiff_ifd.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace detail {

// The Exif, GPS and interoperability pointers of the TIFF family, whose value is the position of a
// nested directory. ChangeTagCode refuses to rename them.
bool isSubdirTag(uint16_t Tag) noexcept { return Tag == 34665 || Tag == 34853 || Tag == 40965; }

// Pairs a tag that holds data positions with the tag that holds the matching byte counts: strips
// 273 with 279, tiles 324 with 325, JPEG interchange data 513 with 514. The last two pairs count
// only when the version is 444. 0 means that the tag does not point to data blocks.
uint16_t countsTagOf(uint16_t Tag, uint16_t Version) noexcept {
  switch (Tag) {
    case 273:
      return 279;
    case 324:
      return 325;
    case 513:
      return 514;
    case 48320:
      return Version == 444 ? 48321 : 0;
    case 48322:
      return Version == 444 ? 48323 : 0;
    default:
      return 0;
  }
}

// The bytes 01 02 give 258 when big-endian and 513 when little-endian, whatever the byte order of
// the machine.
uint16_t loadU16(const uint8_t* Bytes, bool BigEndian) noexcept {
  return BigEndian ? static_cast<uint16_t>(Bytes[0] << 8 | Bytes[1]) : static_cast<uint16_t>(Bytes[1] << 8 | Bytes[0]);
}

// Each byte is widened to uint32_t first, because shifting a promoted int left by 24 could run
// into its sign bit.
uint32_t loadU32(const uint8_t* Bytes, bool BigEndian) noexcept {
  if (BigEndian)
    return uint32_t{Bytes[0]} << 24 | uint32_t{Bytes[1]} << 16 | uint32_t{Bytes[2]} << 8 | uint32_t{Bytes[3]};
  return uint32_t{Bytes[3]} << 24 | uint32_t{Bytes[2]} << 16 | uint32_t{Bytes[1]} << 8 | uint32_t{Bytes[0]};
}

void storeU16(uint8_t* Bytes, uint16_t Value, bool BigEndian) noexcept {
  const uint8_t hi = static_cast<uint8_t>(Value >> 8), lo = static_cast<uint8_t>(Value);
  Bytes[0] = BigEndian ? hi : lo;
  Bytes[1] = BigEndian ? lo : hi;
}

void storeU32(uint8_t* Bytes, uint32_t Value, bool BigEndian) noexcept {
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(Value >> (8 * i));
    // The lowest byte comes first in the loop, so it goes to index 3 when big-endian and to index
    // 0 when little-endian.
    Bytes[BigEndian ? 3 - i : i] = b;
  }
}

// Values of up to four bytes sit in field, as in a TIFF directory entry, and longer ones in data.
// Code that fills an entry must use the same limit, as SetValueRAW and swapEntryValues do. Entries
// of the other kinds have no stored elements and give nullptr.
const uint8_t* TiffEntry::values() const noexcept {
  if (kind != plain) return nullptr;
  return byteLength() > 4 ? data.data() : field.data();
}

// Computed in 64 bits, since an element size times a 32-bit count can exceed 32 bits.
uint64_t TiffEntry::byteLength() const noexcept { return uint64_t{VXTIFFTypeSize(type)} * count; }

// A deep copy, written out because sub is a unique_ptr and cannot be copied by default. It
// recurses through TiffPage::clone for nested directories. A member added to TiffEntry must be
// added here too, or copied tags lose it.
TiffEntry TiffEntry::clone() const {
  TiffEntry copy;
  copy.tag = tag;
  copy.type = type;
  copy.count = count;
  copy.kind = kind;
  copy.field = field;
  copy.data = data;
  copy.blocks = blocks;
  if (sub) copy.sub = std::make_unique<TiffPage>(sub->clone());
  return copy;
}

TiffPage TiffPage::clone() const {
  TiffPage copy;
  copy.entries.reserve(entries.size());
  for (const TiffEntry& e : entries) copy.entries.push_back(e.clone());
  return copy;
}

// Searches from the front without assuming sorted entries, so the first of several equal tags is
// found.
int32_t TiffPage::find(uint32_t tag) const noexcept {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].tag == tag) return static_cast<int32_t>(i);
  return -1;
}

void TiffPage::sortByTag() {
  // The sort is stable, so duplicates of a tag keep their order and find still returns the same
  // one.
  std::stable_sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
}

// Reads one element without raising: 0 stands for an entry without stored values, an index past
// the end or an element size other than 1, 2 or 4. Signed types are not sign-extended, so a signed
// byte of -1 reads as 255.
uint32_t unsignedElement(const TiffEntry& Entry, uint32_t Index, bool BigEndian) noexcept {
  const uint8_t* v = Entry.values();
  if (v == nullptr || Index >= Entry.count) return 0;
  switch (VXTIFFTypeSize(Entry.type)) {
    case 1:
      return v[Index];
    case 2:
      return loadU16(v + 2 * Index, BigEndian);
    case 4:
      return loadU32(v + 4 * Index, BigEndian);
    default:
      return 0;
  }
}

// Converts the stored values of an entry to the other byte order in place, descending into nested
// directories. Data blocks are left as they are. Running it twice restores the original bytes.
void swapEntryValues(TiffEntry& Entry) {
  if (Entry.sub) {
    for (TiffEntry& e : Entry.sub->entries) swapEntryValues(e);
    return;
  }
  if (Entry.kind != TiffEntry::plain) return;
  uint8_t* v = Entry.byteLength() > 4 ? Entry.data.data() : Entry.field.data();
  // Rationals are two 32-bit halves; every other element is reversed whole.
  uint32_t width = VXTIFFTypeSize(Entry.type);
  if (Entry.type == 5 || Entry.type == 10) width = 4;
  if (width < 2) return;
  const uint64_t length = Entry.byteLength();
  // Only the bytes that hold elements are turned. One SHORT has length 2, so just the first two
  // bytes of field are swapped; a rational has length 8 and is turned as two groups of four.
  for (uint64_t at = 0; at + width <= length; at += width) std::reverse(v + at, v + at + width);
}

}  // namespace detail

namespace {

using detail::TiffEntry;
using detail::TiffPage;

[[noreturn]] void indexError(int32_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// A missing page gives nullptr, while a bad tag index on an existing page raises EListError.
// Getters that pass findPage therefore answer a default for a missing page, and those that pass
// page() raise for it as well.
const TiffEntry* entryAt(const TiffPage* Page, int32_t tagIndex) {
  if (Page == nullptr) return nullptr;
  if (tagIndex < 0 || tagIndex >= static_cast<int32_t>(Page->entries.size())) indexError(tagIndex);
  return &Page->entries[static_cast<size_t>(tagIndex)];
}

// Frees nothing explicitly: blocks and nested pages go with the entry.
void eraseTag(TiffPage& Page, uint32_t Tag) {
  const int32_t at = Page.find(Tag);
  if (at >= 0) Page.entries.erase(Page.entries.begin() + at);
}

}  // namespace

// The constructors and destructor are defined here because fPages owns TiffPage objects, a type
// the header only forward-declares and whose full definition their deletion needs.
TVXTIFFHandler::TVXTIFFHandler() = default;

// The result is dropped, so a missing file or data that is not TIFF shows only as a handler
// without pages.
TVXTIFFHandler::TVXTIFFHandler(const std::string& FileName) { (void)ReadFile(FileName); }

TVXTIFFHandler::TVXTIFFHandler(TStream* Stream) { (void)ReadStream(Stream); }

TVXTIFFHandler::~TVXTIFFHandler() { FreeData(); }

// Only the pages go; the byte order and the version keep their values.
void TVXTIFFHandler::FreeData() { fPages.clear(); }

detail::TiffPage& TVXTIFFHandler::page(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= GetPagesCount()) indexError(pageIndex);
  return *fPages[static_cast<size_t>(pageIndex)];
}

const detail::TiffPage& TVXTIFFHandler::page(int32_t pageIndex) const {
  if (pageIndex < 0 || pageIndex >= GetPagesCount()) indexError(pageIndex);
  return *fPages[static_cast<size_t>(pageIndex)];
}

// The variant of page() that answers nullptr for a bad index instead of raising.
const detail::TiffPage* TVXTIFFHandler::findPage(int32_t pageIndex) const noexcept {
  if (pageIndex < 0 || pageIndex >= GetPagesCount()) return nullptr;
  return fPages[static_cast<size_t>(pageIndex)].get();
}

int32_t TVXTIFFHandler::GetPagesCount() const noexcept { return static_cast<int32_t>(fPages.size()); }

// The call to page() only checks the index and raises before anything is erased. Later pages move
// down by one.
void TVXTIFFHandler::DeletePage(int32_t pageIndex) {
  (void)page(pageIndex);
  fPages.erase(fPages.begin() + pageIndex);
}

// Swaps the contents of the two pages; the owning pointers in fPages stay where they are.
void TVXTIFFHandler::ExchangePage(int32_t Index1, int32_t Index2) { std::swap(page(Index1), page(Index2)); }

// NewIndex is the page's index in the finished list. With pages A B C D, moving 0 to 2 first
// leaves B C D and then gives B C A D. Both indexes are checked before the list is touched.
void TVXTIFFHandler::MovePage(int32_t CurIndex, int32_t NewIndex) {
  (void)page(CurIndex);
  (void)page(NewIndex);
  auto moved = std::move(fPages[static_cast<size_t>(CurIndex)]);
  fPages.erase(fPages.begin() + CurIndex);
  fPages.insert(fPages.begin() + NewIndex, std::move(moved));
}

int32_t TVXTIFFHandler::InsertPage(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= GetPagesCount()) pageIndex = GetPagesCount();
  fPages.insert(fPages.begin() + pageIndex, std::make_unique<TiffPage>());
  return pageIndex;
}

int32_t TVXTIFFHandler::InsertPage(int32_t pageIndex, TVXTIFFHandler& sourceHandler, int32_t sourcePage) {
  const int32_t at = InsertPage(pageIndex);
  const int32_t tags = sourceHandler.GetTagsCount(sourcePage);
  // CopyTag does nothing when the byte orders differ, so the new page then stays empty. It also
  // stays empty when the source page does not exist.
  for (int32_t i = 0; i < tags; ++i) CopyTag(sourcePage, i, sourceHandler, at);
  return at;
}

int32_t TVXTIFFHandler::GetTagsCount(int32_t pageIndex) const {
  const TiffPage* p = findPage(pageIndex);
  return p == nullptr ? 0 : static_cast<int32_t>(p->entries.size());
}

int32_t TVXTIFFHandler::GetTagCode(int32_t pageIndex, int32_t tagIndex) const {
  const TiffEntry* e = entryAt(findPage(pageIndex), tagIndex);
  return e == nullptr ? -1 : e->tag;
}

TVXTagType TVXTIFFHandler::GetTagType(int32_t pageIndex, int32_t tagIndex) const {
  const TiffEntry* e = entryAt(findPage(pageIndex), tagIndex);
  // Field types beyond the editing interface's own are reported as ttUnknown, so the cast cannot
  // produce a value outside the enumeration.
  if (e == nullptr || e->type > ttLongOffset) return ttUnknown;
  return static_cast<TVXTagType>(e->type);
}

int32_t TVXTIFFHandler::GetTagLength(int32_t pageIndex, int32_t tagIndex) const {
  const TiffEntry* e = entryAt(findPage(pageIndex), tagIndex);
  // Counts are unsigned 32-bit in the file; those past the signed range saturate.
  return e == nullptr ? 0 : static_cast<int32_t>(std::min<uint32_t>(e->count, INT32_MAX));
}

int32_t TVXTIFFHandler::GetTagLengthInBytes(int32_t pageIndex, int32_t tagIndex) const {
  const TiffEntry* e = entryAt(findPage(pageIndex), tagIndex);
  return e == nullptr ? 0 : static_cast<int32_t>(e->byteLength());
}

int32_t TVXTIFFHandler::FindTag(int32_t pageIndex, int32_t tagCode) const {
  const TiffPage* p = findPage(pageIndex);
  // A tagCode of -1 becomes 4294967295, which matches no 16-bit tag code, so the answer is -1.
  return p == nullptr ? -1 : p->find(static_cast<uint32_t>(tagCode));
}

std::string TVXTIFFHandler::GetTagDescription(int32_t pageIndex, int32_t tagIndex) const {
  return detail::tiffTagName(static_cast<uint16_t>(GetTagCode(pageIndex, tagIndex)));
}

// Raises for a bad page or tag index but answers nullptr for a bad arrayIndex. The pointer leads
// into the entry's own storage and ends with the entry, so it must not be kept across changes to
// the tag.
const uint8_t* TVXTIFFHandler::GetValueRAW(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  const TiffEntry* e = entryAt(&page(pageIndex), tagIndex);
  const uint8_t* v = e->values();
  if (v == nullptr || arrayIndex < 0 || static_cast<uint32_t>(arrayIndex) >= e->count) return nullptr;
  return v + static_cast<size_t>(arrayIndex) * VXTIFFTypeSize(e->type);
}

int32_t TVXTIFFHandler::GetInteger(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  const TiffEntry* e = entryAt(&page(pageIndex), tagIndex);
  const uint8_t* v = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (v == nullptr) return 0;
  switch (e->type) {
    case ttByte:
    case ttAscii:
    case ttUndefined:
      return v[0];
    case ttSByte:
      return static_cast<int8_t>(v[0]);
    case ttShort:
      return detail::loadU16(v, fBigEndian);
    case ttSShort:
      return static_cast<int16_t>(detail::loadU16(v, fBigEndian));
    case ttLong:
    case ttSLong:
      // A LONG above 2147483647 comes out negative: 4294967295 reads as -1.
      return static_cast<int32_t>(detail::loadU32(v, fBigEndian));
    default:
      return 0;
  }
}

double TVXTIFFHandler::GetFloat(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  const TiffEntry* e = entryAt(&page(pageIndex), tagIndex);
  const uint8_t* v = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (v == nullptr) return 0.0;
  const uint32_t lo = detail::loadU32(v, fBigEndian);
  switch (e->type) {
    case ttRational: {
      const uint32_t den = detail::loadU32(v + 4, fBigEndian);
      // A zero denominator is taken as 1, so 5/0 reads as 5.0 and no division by zero occurs.
      return static_cast<double>(lo) / (den == 0 ? 1.0 : static_cast<double>(den));
    }
    case ttSRational: {
      const int32_t den = static_cast<int32_t>(detail::loadU32(v + 4, fBigEndian));
      return static_cast<double>(static_cast<int32_t>(lo)) / (den == 0 ? 1.0 : static_cast<double>(den));
    }
    case ttFloat: {
      float f;
      std::memcpy(&f, &lo, 4);
      return f;
    }
    case ttDouble: {
      uint8_t bytes[8];
      std::memcpy(bytes, v, 8);
      // The double is assembled as little-endian bytes before it is copied into d, so stored
      // big-endian bytes are reversed first.
      if (fBigEndian) std::reverse(bytes, bytes + 8);
      double d;
      std::memcpy(&d, bytes, 8);
      return d;
    }
    default:
      return 0.0;
  }
}

std::string TVXTIFFHandler::GetString(int32_t pageIndex, int32_t tagIndex) const {
  // Lets the -1 of FindTag be passed straight in: a tag that is not there reads as an empty text.
  if (tagIndex < 0) return {};
  const TiffEntry* e = entryAt(&page(pageIndex), tagIndex);
  const uint8_t* v = e->values();
  if (v == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(v), static_cast<size_t>(e->byteLength()));
  // Only trailing NULs are cut, so a value that packs several strings keeps the NULs between them.
  const size_t last = text.find_last_not_of('\0');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

TagVariant TVXTIFFHandler::GetValue(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  switch (GetTagType(pageIndex, tagIndex) & 0x7F) {
    case ttByte:
    case ttShort:
    case ttLong:
    case ttSByte:
    case ttUndefined:
    case ttSShort:
    case ttSLong:
      return int64_t{GetInteger(pageIndex, tagIndex, arrayIndex)};
    case ttAscii:
      return GetString(pageIndex, tagIndex);
    case ttRational:
    case ttSRational:
    case ttFloat:
    case ttDouble:
      return GetFloat(pageIndex, tagIndex, arrayIndex);
    default:
      // Reached for ttUnknown, and so for a missing page, and for ttLongOffset: they answer with
      // no value.
      return std::monostate{};
  }
}

// Later tags move down by one, so a loop that deletes several should run from the highest index.
void TVXTIFFHandler::DeleteTag(int32_t pageIndex, int32_t tagIndex) {
  TiffPage& p = page(pageIndex);
  (void)entryAt(&p, tagIndex);
  p.entries.erase(p.entries.begin() + tagIndex);
}

void TVXTIFFHandler::ChangeTagCode(int32_t pageIndex, int32_t tagIndex, int32_t newCode) {
  TiffPage& p = page(pageIndex);
  // The const_cast is sound because the entry belongs to the non-const page p; entryAt merely
  // returns it as const.
  TiffEntry& e = const_cast<TiffEntry&>(*entryAt(&p, tagIndex));
  // The code of these entries decides how their content is treated, so they keep it and the call
  // returns without an error.
  if (e.kind != TiffEntry::plain || detail::isSubdirTag(e.tag) || detail::countsTagOf(e.tag, fVersion) != 0) return;
  e.tag = static_cast<uint16_t>(newCode);
}

// The page and dataNum are checked before the old entry is erased, so a rejected call leaves the
// tag unchanged. The new entry is appended at the end, which means that tag indexes obtained
// earlier may no longer fit.
void TVXTIFFHandler::SetValueRAW(int32_t pageIndex, int32_t tagCode, TVXTagType tagType, int32_t dataNum,
                                 const void* buffer) {
  TiffPage& p = page(pageIndex);
  if (dataNum < 0) throw EVXException("Negative TIFF tag length");
  eraseTag(p, static_cast<uint32_t>(tagCode));
  TiffEntry e;
  e.tag = static_cast<uint16_t>(tagCode);
  e.type = tagType;
  e.count = static_cast<uint32_t>(dataNum);
  const uint64_t length = e.byteLength();
  uint8_t* target = e.field.data();
  if (length > 4) {
    e.data.assign(static_cast<size_t>(length), 0);
    target = e.data.data();
  }
  if (buffer != nullptr && length > 0) std::memcpy(target, buffer, static_cast<size_t>(length));
  p.entries.push_back(std::move(e));
}

void TVXTIFFHandler::SetValue(int32_t pageIndex, int32_t tagCode, TVXTagType tagType, const TagVariant& value) {
  // Texts are parsed with strtod, so one that does not start with a number counts as 0, as does an
  // empty variant.
  auto asDouble = [&]() -> double {
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
    return 0.0;
  };
  // Integers bypass the detour through double, which is exact only up to 2^53. Other values lose
  // their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  auto asInt = [&]() -> int64_t {
    if (const auto* i = std::get_if<int64_t>(&value)) return *i;
    return static_cast<int64_t>(std::trunc(asDouble()));
  };
  uint8_t bytes[8] = {};
  switch (tagType) {
    case ttAscii: {
      std::string text;
      if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      } else if (const auto* i = std::get_if<int64_t>(&value)) {
        text = std::to_string(*i);
      } else if (const auto* d = std::get_if<double>(&value)) {
        text = std::to_string(*d);
      }
      // The terminator is part of the count: "abc" is stored as four elements and still fits in
      // field, while "abcd" takes five and goes to data.
      text.push_back('\0');
      SetValueRAW(pageIndex, tagCode, ttAscii, static_cast<int32_t>(text.size()), text.data());
      return;
    }
    case ttByte:
    case ttUndefined:
    case ttSByte:
      // Narrowing keeps the low bits: 300 is stored as 44 in a byte, and -1 as 255.
      bytes[0] = static_cast<uint8_t>(asInt());
      break;
    case ttShort:
    case ttSShort:
      detail::storeU16(bytes, static_cast<uint16_t>(asInt()), fBigEndian);
      break;
    case ttLong:
    case ttSLong:
    case ttLongOffset:
      detail::storeU32(bytes, static_cast<uint32_t>(asInt()), fBigEndian);
      break;
    case ttRational:
    case ttSRational:
      // 2.5 becomes 25000 over 10000. Digits past the fourth decimal place are cut, not rounded,
      // so 0.00019 is stored as 1 over 10000.
      detail::storeU32(bytes, static_cast<uint32_t>(static_cast<int64_t>(std::trunc(asDouble() * 10000.0))), fBigEndian);
      detail::storeU32(bytes + 4, 10000, fBigEndian);
      break;
    case ttFloat: {
      const float f = static_cast<float>(asDouble());
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      detail::storeU32(bytes, bits, fBigEndian);
      break;
    }
    case ttDouble: {
      const double d = asDouble();
      std::memcpy(bytes, &d, 8);
      if (fBigEndian) std::reverse(bytes, bytes + 8);
      break;
    }
    default:
      // ttUnknown has no element size: the entry keeps the tag with no value.
      break;
  }
  SetValueRAW(pageIndex, tagCode, tagType, tagType == ttUnknown ? 0 : 1, bytes);
}

void TVXTIFFHandler::CopyTag(int32_t srcPageIndex, int32_t srcTagIndex, TVXTIFFHandler& source, int32_t dstPageIndex) {
  // The values are stored in the byte order of their handler and nothing here converts them.
  if (source.fBigEndian != fBigEndian) return;
  const TiffPage* from = source.findPage(srcPageIndex);
  if (from == nullptr || dstPageIndex < 0 || dstPageIndex >= GetPagesCount()) return;
  // The clone must come before eraseTag: when source and destination are the same page, erasing
  // first would destroy the entry being copied.
  TiffEntry copy = entryAt(from, srcTagIndex)->clone();
  TiffPage& to = page(dstPageIndex);
  eraseTag(to, copy.tag);
  to.entries.push_back(std::move(copy));
}

void TVXTIFFHandler::SaveTagToFile(int32_t pageIndex, int32_t tagIndex, const std::string& fileName) {
  const TiffEntry* e = entryAt(&page(pageIndex), tagIndex);
  // Replaces fileName only once the whole value is written.
  TSaveFileStream file(fileName);
  // The blocks are written one after another without their positions or sizes. A nested directory
  // goes out through writeTiffDirectory in the pages' byte order, and a plain entry as its stored
  // bytes.
  if (e->kind == TiffEntry::offsets) {
    for (const auto& block : e->blocks) file.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  } else if (e->kind == TiffEntry::subdir) {
    (void)detail::writeTiffDirectory(file, *e->sub, fBigEndian);
  } else {
    file.WriteBuffer(e->values(), static_cast<int64_t>(e->byteLength()));
  }
  file.Commit();
}

}  // namespace varnexa
