// DICOM tag tree: records, the insertion rule, typed access and the tag stream.

#include "io/dicom_tags.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// Indexed by the numeric value of TVXDicomTagType, so the order must follow that enum. "SS"
// appears twice because two types are written with the same code.
constexpr std::array<const char*, 30> kVRCodes = {
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF", "OW",
    "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "UR", "US", "UT", "SS", "??"};

// Saving writes this version, while loading accepts older ones too. The version decides how a
// record's item count is stored: four bytes in version 3, one byte in version 2 and not at all in
// version 1.
constexpr uint8_t kStreamVersion = 3;
// Value bytes from a stream whose size is unknown grow by at most this much
// before the stream has shown it holds them.
constexpr int64_t kReadPiece = int64_t{1} << 20;

// Shared by all tag lists. The release store and the acquire loads make what a thread prepared
// before setting the lookup visible to the threads that then call it.
std::atomic<DicomDictionaryLookup> gDictionaryLookup{nullptr};

// The type that the lookup fills in counts only when it returns true. Otherwise the caller's own
// fallback is used, which is dvFD for numbers, dvCS for text and dvOB for bytes.
TVXDicomTagType dictionaryType(uint16_t group, uint16_t element, TVXDicomTagType unknown) {
  TVXDicomTagType type = unknown;
  const DicomDictionaryLookup lookup = gDictionaryLookup.load(std::memory_order_acquire);
  if (lookup != nullptr && lookup(group, element, type)) return type;
  return unknown;
}

// dvUI is left out although it holds text; SetTagString tests for it separately and pads it with a
// zero instead of a space.
bool isTextType(TVXDicomTagType type) {
  switch (type) {
    case dvAE: case dvAS: case dvCS: case dvDA: case dvDS: case dvDT: case dvIS:
    case dvLO: case dvLT: case dvPN: case dvSH: case dvST: case dvTM: case dvUT:
      return true;
    default:
      return false;
  }
}

std::string tagText(uint16_t group, uint16_t element) { return IntToHex(group, 4) + "," + IntToHex(element, 4); }

[[noreturn]] void refuseTag(const char* format, uint16_t group, uint16_t element) {
  const std::string g = IntToHex(group, 4);
  const std::string e = IntToHex(element, 4);
  throw EVXException(Format(format, {g, e}));
}

// The value bytes of a record: none without a block or with DataLen <= 0.
std::span<const uint8_t> valueOf(const TVXDicomTag& tag) {
  if (tag.Data == nullptr || tag.DataLen <= 0) return {};
  return {tag.Data.get(), static_cast<std::size_t>(tag.DataLen)};
}

// Reads the first number of a value as little-endian whatever the host's byte order, so 34 12
// gives 0x1234. The caller must have checked that at least sizeof(T) bytes are there; further
// values in the record are ignored.
template <typename T>
T firstValue(std::span<const uint8_t> bytes) {
  std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>> bits = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<decltype(bits)>((bits << 8) | bytes[i]);
  return std::bit_cast<T>(bits);
}

// A value block: the bytes and the zero after them.
std::unique_ptr<uint8_t[]> newValue(const void* bytes, std::size_t length) {
  std::unique_ptr<uint8_t[]> data(new uint8_t[length + 1]);
  // The test keeps memcpy away from a null pointer, which an empty buffer may pass.
  if (length > 0) std::memcpy(data.get(), bytes, length);
  data[length] = 0;
  return data;
}

// The reverse of firstValue: 0x1234 is stored as 34 12. T must be two, four or eight bytes wide,
// because bit_cast needs an integer of the same size.
template <typename T>
std::unique_ptr<uint8_t[]> numberValue(T value) {
  auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 2, uint16_t,
                                               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>(value);
  uint8_t bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return newValue(bytes, sizeof(T));
}

// A double as the nearest float; beyond the float range it becomes an
// infinity instead of an undefined conversion.
float toSingle(double value) {
  // Infinities and NaN skip this branch, since the plain conversion below keeps them; 1e39 is
  // finite but too large and becomes infinity.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::string fixedText(long double value) { return FloatToStrF(value, ffFixed, 18, 6); }

// Declared ahead because findIn and findInItems call each other to go down the tree.
TVXDicomTags* findIn(TVXDicomTags* list, uint16_t group, uint16_t element, int32_t& index);

// Searches the items in order and takes the first match. A null list or a null item counts as
// empty, so callers can pass a record's Children unchecked.
TVXDicomTags* findInItems(DicomItemList* items, uint16_t group, uint16_t element, int32_t& index) {
  index = -1;
  if (items == nullptr) return nullptr;
  for (const std::unique_ptr<TVXDicomTags>& item : *items) {
    if (item == nullptr) continue;
    if (TVXDicomTags* found = findIn(item.get(), group, element, index)) return found;
  }
  index = -1;
  return nullptr;
}

// Searches depth first: a record is tested before its children, and its children before the next
// record. A match nested under record 0 therefore wins over one at record 5 of the same list. The
// result is the list that holds the match and index is the place in that list, not in the one
// where the search began.
TVXDicomTags* findIn(TVXDicomTags* list, uint16_t group, uint16_t element, int32_t& index) {
  index = -1;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVXDicomTag* tag = list->GetTag(i);
    if (tag->Group == group && tag->Element == element) {
      index = i;
      return list;
    }
    if (TVXDicomTags* found = findInItems(tag->Children.get(), group, element, index)) return found;
  }
  index = -1;
  return nullptr;
}

// Makes a deep copy that shares no memory with the source. The value passes through valueOf, so a
// block with no positive length is dropped and the copy has DataLen 0.
std::unique_ptr<TVXDicomTag> copyOf(const TVXDicomTag& source) {
  auto tag = std::make_unique<TVXDicomTag>();
  tag->Group = source.Group;
  tag->Element = source.Element;
  tag->DataType = source.DataType;
  const std::span<const uint8_t> value = valueOf(source);
  if (!value.empty()) {
    tag->Data = newValue(value.data(), value.size());
    tag->DataLen = static_cast<int32_t>(value.size());
  }
  if (source.Children != nullptr) {
    tag->Children = std::make_unique<DicomItemList>();
    for (const std::unique_ptr<TVXDicomTags>& item : *source.Children) {
      auto copy = std::make_unique<TVXDicomTags>();
      // Assign does nothing for a null source, so a missing item becomes an empty list and the
      // later items keep their positions.
      copy->Assign(item.get());
      tag->Children->push_back(std::move(copy));
    }
  }
  return tag;
}

// Turns the stream's read error into an EVXException that names the field that could not be read,
// so callers of the loader handle one exception type for truncated data.
template <typename T>
T readField(TStream& stream, const char* what) {
  try {
    return stream.ReadValue<T>();
  } catch (const EReadError&) {
    throw EVXException(std::string("DICOM tag stream is truncated: it ends before ") + what);
  }
}

void skipBytes(TStream& stream, int64_t count, const char* what) {
  // This buffer limits count to 8; the loader passes 7 and 4.
  uint8_t skipped[8];
  try {
    stream.ReadBuffer(skipped, count);
  } catch (const EReadError&) {
    throw EVXException(std::string("DICOM tag stream is truncated: it ends before ") + what);
  }
}

// DataLen value bytes and the zero after them, checked against the stream
// before they size a block.
std::unique_ptr<uint8_t[]> readValue(TStream& stream, int32_t length, const TVXDicomTag& tag) {
  // A negative result means the stream cannot tell its size, and the value is then read in pieces
  // further down.
  const int64_t left = streamBytesLeft(stream);
  if (left >= 0) {
    if (length > left)
      throw EVXException(Format("DICOM tag %s needs %d value bytes but only %d are left in the stream",
                                {tagText(tag.Group, tag.Element), length, left}));
    std::unique_ptr<uint8_t[]> data(new uint8_t[static_cast<std::size_t>(length) + 1]);
    if (stream.Read(data.get(), length) != length)
      throw EVXException(Format("DICOM tag stream is truncated inside the value of tag %s",
                                {tagText(tag.Group, tag.Element)}));
    data[length] = 0;
    return data;
  }
  std::vector<uint8_t> bytes;
  while (static_cast<int64_t>(bytes.size()) < length) {
    const auto have = static_cast<int64_t>(bytes.size());
    // A value of 2500000 bytes is read as 1048576, 1048576 and 402848. Each piece must arrive in
    // full before the vector grows again, so a false length costs at most one piece more than the
    // stream holds.
    const int64_t n = std::min(kReadPiece, length - have);
    bytes.resize(static_cast<std::size_t>(have + n));
    if (stream.Read(bytes.data() + have, n) != n)
      throw EVXException(Format("DICOM tag stream is truncated inside the value of tag %s",
                                {tagText(tag.Group, tag.Element)}));
  }
  return newValue(bytes.data(), bytes.size());
}

void writeTags(const TVXDicomTags& tags, TStream& stream);

// A record is a fixed part of 20 bytes, then the value, then the item count with the items.
// loadFromStream reads the fields in this same order and skips the zero slots, so both must change
// together, along with the version.
void writeTag(const TVXDicomTag& tag, TStream& stream) {
  const std::span<const uint8_t> value = valueOf(tag);
  stream.WriteValue<uint16_t>(tag.Group);
  stream.WriteValue<uint16_t>(tag.Element);
  stream.WriteValue<uint8_t>(tag.DataType);
  // Padding, the data slot, the length and the children slot.
  const uint8_t slots[3 + 4] = {};
  stream.WriteBuffer(slots, sizeof slots);
  // Takes the length from valueOf and not from DataLen, so it matches the bytes written below even
  // when the record has no block or a negative length.
  stream.WriteValue<int32_t>(static_cast<int32_t>(value.size()));
  stream.WriteValue<uint32_t>(0);
  if (!value.empty()) stream.WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
  if (tag.Children == nullptr) {
    stream.WriteValue<int32_t>(0);
    return;
  }
  if (tag.Children->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException("DICOM sequence has too many items for the tag stream");
  stream.WriteValue<int32_t>(static_cast<int32_t>(tag.Children->size()));
  for (const std::unique_ptr<TVXDicomTags>& item : *tag.Children) {
    if (item != nullptr) {
      writeTags(*item, stream);
    } else {
      // A missing item is stored as an empty one.
      stream.WriteValue<uint8_t>(kStreamVersion);
      stream.WriteValue<int32_t>(0);
    }
  }
}

// Nested items are written through here as well, so each list in the tree carries its own version
// byte and record count.
void writeTags(const TVXDicomTags& tags, TStream& stream) {
  stream.WriteValue<uint8_t>(kStreamVersion);
  stream.WriteValue<int32_t>(tags.Count());
  for (int32_t i = 0; i < tags.Count(); ++i) writeTag(*tags.GetTag(i), stream);
}

}  // namespace

// ---- value representations -----------------------------------------------------------

TVXDicomTagType VXDicomVRToTagType(std::string_view VR) {
  for (int i = dvAE; i <= dvUT; ++i)
    if (VR == kVRCodes[static_cast<std::size_t>(i)]) return static_cast<TVXDicomTagType>(i);
  return dvUnknown;
}

std::string VXDicomTagTypeToVR(TVXDicomTagType TagType) {
  // The loader casts any byte to the type, so a value past dvUnknown can get here and must not
  // index the table.
  return TagType <= dvUnknown ? kVRCodes[TagType] : "??";
}

// Passing nullptr switches the dictionary off, and the setters then use their fallback types.
void setDicomDictionaryLookup(DicomDictionaryLookup Lookup) noexcept {
  gDictionaryLookup.store(Lookup, std::memory_order_release);
}

DicomDictionaryLookup getDicomDictionaryLookup() noexcept {
  return gDictionaryLookup.load(std::memory_order_acquire);
}

// ---- the list ---------------------------------------------------------------------------

TVXDicomTags::TVXDicomTags() = default;

TVXDicomTags::~TVXDicomTags() { Clear(); }

void TVXDicomTags::Clear() { fTags.clear(); }

void TVXDicomTags::Assign(const TVXDicomTags* Source) {
  // A null source leaves the list as it is; it does not empty it.
  if (Source == nullptr || Source == this) return;
  // The copies are finished before fTags is touched, so an exception on the way leaves the old
  // records in place. They keep the source's order, and fSorted stays that of this list.
  std::vector<std::unique_ptr<TVXDicomTag>> copies;
  copies.reserve(Source->fTags.size());
  for (const std::unique_ptr<TVXDicomTag>& tag : Source->fTags) copies.push_back(copyOf(*tag));
  fTags = std::move(copies);
}

// Puts a record in its place and returns its final index. A sorted list takes it before the first
// key that is not smaller, an unsorted one at the end. With Replace the list ends up with a single
// record of the tag.
int32_t TVXDicomTags::insertTag(std::unique_ptr<TVXDicomTag> Tag, bool Replace) {
  if (!Replace && fTags.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException("DICOM tag list is full");
  // Group in the high half and element in the low half, so comparing keys sorts by group first:
  // 0010,0020 becomes 0x00100020.
  const auto key = [](const TVXDicomTag& t) { return (uint32_t{t.Group} << 16) | t.Element; };
  const uint32_t newKey = key(*Tag);
  std::size_t at = fTags.size();
  if (fSorted) {
    for (std::size_t i = 0; i < fTags.size(); ++i) {
      if (key(*fTags[i]) >= newKey) {
        at = i;
        break;
      }
    }
  }
  // Only a sorted list can enter this branch, as an unsorted one has at equal to the size. An
  // added duplicate goes right behind the first record of its tag, so IndexOf still finds the
  // earlier one.
  if (at < fTags.size() && key(*fTags[at]) == newKey) {
    if (Replace)
      fTags[at] = std::move(Tag);
    else
      fTags.insert(fTags.begin() + static_cast<std::ptrdiff_t>(++at), std::move(Tag));
  } else {
    fTags.insert(fTags.begin() + static_cast<std::ptrdiff_t>(at), std::move(Tag));
  }
  if (Replace) {
    // Every other record of the tag goes; the new one moves up past those
    // removed in front of it.
    std::size_t index = at;
    // Running backwards keeps the indexes still to be visited valid after an erase. With old
    // records at 1 and 4 and the new one at 5, erasing 4 moves the new one to 4, and erasing 1
    // moves it to 3.
    for (std::size_t i = fTags.size(); i-- > 0;) {
      if (i != index && key(*fTags[i]) == newKey) {
        fTags.erase(fTags.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < index) --index;
      }
    }
    at = index;
  }
  return static_cast<int32_t>(at);
}

// Takes ownership of Data and Children and keeps existing records of the same tag. A block without
// a positive DataLen is released, not stored. DataLen must not exceed the size of the block,
// because it is the only bound used when the value is read.
int32_t TVXDicomTags::AddTag(uint16_t Group, uint16_t Element, TVXDicomTagType DataType,
                             std::unique_ptr<uint8_t[]> Data, int32_t DataLen,
                             std::unique_ptr<DicomItemList> Children) {
  auto tag = std::make_unique<TVXDicomTag>();
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = DataType;
  if (Data != nullptr && DataLen > 0) {
    tag->Data = std::move(Data);
    tag->DataLen = DataLen;
  }
  tag->Children = std::move(Children);
  return insertTag(std::move(tag), false);
}

// Returns the first match on this level only; children are not searched. The scan is linear even
// when the list is sorted.
int32_t TVXDicomTags::IndexOf(uint16_t Group, uint16_t Element) const {
  for (std::size_t i = 0; i < fTags.size(); ++i)
    if (fTags[i]->Group == Group && fTags[i]->Element == Element) return static_cast<int32_t>(i);
  return -1;
}

// Returning nullptr for -1 lets the overloads pass on the result of IndexOf unchecked. The list
// keeps ownership, so the pointer is valid only until the record is deleted, replaced or cleared.
TVXDicomTag* TVXDicomTags::GetTag(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return fTags[static_cast<std::size_t>(Index)].get();
}

TVXDicomTag* TVXDicomTags::GetTag(uint16_t Group, uint16_t Element) const { return GetTag(IndexOf(Group, Element)); }

DicomItemList* TVXDicomTags::GetTagChildren(int32_t Index) const {
  const TVXDicomTag* tag = GetTag(Index);
  return tag == nullptr ? nullptr : tag->Children.get();
}

DicomItemList* TVXDicomTags::GetTagChildren(uint16_t Group, uint16_t Element) const {
  return GetTagChildren(IndexOf(Group, Element));
}

std::string TVXDicomTags::GetTagString(int32_t Index) const {
  const TVXDicomTag* tag = GetTag(Index);
  if (tag == nullptr) return {};
  const std::span<const uint8_t> value = valueOf(*tag);
  if (value.empty()) return {};
  const std::size_t size = value.size();
  // Each number case checks the size first, because firstValue does not; a value that is too short
  // gives an empty string.
  switch (tag->DataType) {
    case dvFD:
      return size >= 8 ? fixedText(firstValue<double>(value)) : std::string();
    case dvFL:
      return size >= 4 ? fixedText(firstValue<float>(value)) : std::string();
    case dvSL:
    case dvAT:
      return size >= 4 ? IntToStr(firstValue<int32_t>(value)) : std::string();
    case dvUL:
      return size >= 4 ? IntToStr(firstValue<uint32_t>(value)) : std::string();
    case dvSS:
      return size >= 2 ? IntToStr(firstValue<int16_t>(value)) : std::string();
    case dvUS:
    // Such records come from files whose pixel representation was not known
    // yet; their 16-bit values read as unsigned.
    case dvUSorSS:
      return size >= 2 ? IntToStr(firstValue<uint16_t>(value)) : std::string();
    // Other types are returned as text up to the first zero byte or the end of the value. The zero
    // that pads a dvUI value disappears this way, but a padding space stays: "ABC" set as dvCS
    // comes back with a space at the end.
    default: {
      const auto* chars = reinterpret_cast<const char*>(value.data());
      return std::string(chars, strnlen(chars, size));
    }
  }
}

std::string TVXDicomTags::GetTagString(uint16_t Group, uint16_t Element) const {
  return GetTagString(IndexOf(Group, Element));
}

// Default stands for a missing tag, a value that is too short and a type not listed here. Numbers
// kept as text, such as dvDS and dvIS, are not parsed.
double TVXDicomTags::GetTagNumeric(int32_t Index, double Default) const {
  const TVXDicomTag* tag = GetTag(Index);
  if (tag == nullptr) return Default;
  const std::span<const uint8_t> value = valueOf(*tag);
  const std::size_t size = value.size();
  switch (tag->DataType) {
    case dvFD:
      return size >= 8 ? firstValue<double>(value) : Default;
    case dvFL:
      return size >= 4 ? firstValue<float>(value) : Default;
    case dvSL:
      return size >= 4 ? firstValue<int32_t>(value) : Default;
    case dvUL:
      return size >= 4 ? firstValue<uint32_t>(value) : Default;
    case dvSS:
      return size >= 2 ? firstValue<int16_t>(value) : Default;
    case dvUS:
      return size >= 2 ? firstValue<uint16_t>(value) : Default;
    default:
      return Default;
  }
}

double TVXDicomTags::GetTagNumeric(uint16_t Group, uint16_t Element, double Default) const {
  return GetTagNumeric(IndexOf(Group, Element), Default);
}

void TVXDicomTags::SetTagNumeric(uint16_t Group, uint16_t Element, double Value, bool ReplaceIfExist) {
  TVXDicomTagType type = dictionaryType(Group, Element, dvFD);
  // The dictionary leaves the sign open for such tags, so the value decides: -5 is stored as dvSS
  // and 40000 as dvUS.
  if (type == dvUSorSS) type = Value < 0 ? dvSS : dvUS;
  auto tag = std::make_unique<TVXDicomTag>();
  const int64_t whole = Trunc(Value);
  switch (type) {
    case dvFD:
      tag->Data = numberValue(Value);
      tag->DataLen = 8;
      break;
    case dvFL:
      tag->Data = numberValue(toSingle(Value));
      tag->DataLen = 4;
      break;
    case dvSL:
    case dvUL:
      tag->Data = numberValue(static_cast<uint32_t>(whole));
      tag->DataLen = 4;
      break;
    case dvSS:
    case dvUS:
      // The unsigned cast keeps the bit pattern of a negative number: -5 becomes 0xFFFB, and
      // GetTagNumeric reads it back through int16_t as -5.
      tag->Data = numberValue(static_cast<uint16_t>(whole));
      tag->DataLen = 2;
      break;
    default:
      // Throws before insertTag is reached, so the list is unchanged.
      refuseTag("Tag %s,%s cannot be a number", Group, Element);
  }
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = type;
  insertTag(std::move(tag), ReplaceIfExist);
}

void TVXDicomTags::SetTagString(uint16_t Group, uint16_t Element, const std::string& Value, bool ReplaceIfExist) {
  const TVXDicomTagType type = dictionaryType(Group, Element, dvCS);
  if (type != dvUI && !isTextType(type)) refuseTag("Tag %s,%s cannot be a string", Group, Element);
  // The longest text let through has 2147483646 bytes, an even number, so the padded length still
  // fits in DataLen.
  if (Value.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException(Format("Text of %d bytes is too long for DICOM tag %s",
                              {static_cast<int64_t>(Value.size()), tagText(Group, Element)}));
  // Values are stored with an even length, and an empty text still gets two bytes: "ABC" gains one
  // space, "" becomes two spaces, and "1.2.3" as dvUI gains one zero.
  std::string padded = Value;
  while (padded.empty() || padded.size() % 2 != 0) padded.push_back(type == dvUI ? '\0' : ' ');
  auto tag = std::make_unique<TVXDicomTag>();
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = type;
  tag->Data = newValue(padded.data(), padded.size());
  tag->DataLen = static_cast<int32_t>(padded.size());
  insertTag(std::move(tag), ReplaceIfExist);
}

void TVXDicomTags::SetTagByteBuffer(uint16_t Group, uint16_t Element, const void* Buffer, int32_t Length,
                                    bool ReplaceIfExist) {
  const TVXDicomTagType type = dictionaryType(Group, Element, dvOB);
  if (type != dvOB) refuseTag("Tag %s,%s cannot be a byte string", Group, Element);
  if (Length < 0)
    throw EVXException(Format("Negative length %d for DICOM tag %s", {Length, tagText(Group, Element)}));
  if (Buffer == nullptr && Length > 0)
    throw EVXException(Format("Data expected for DICOM tag %s, nil given", {tagText(Group, Element)}));
  // Computed in 64 bits because rounding the largest int32_t up to an even number would overflow;
  // the check below then refuses it.
  const int64_t padded = int64_t{Length} + (Length % 2);
  if (padded > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("%d bytes are too many for DICOM tag %s", {padded, tagText(Group, Element)}));
  auto tag = std::make_unique<TVXDicomTag>();
  tag->Group = Group;
  tag->Element = Element;
  tag->DataType = type;
  // With a length of zero the record is still inserted, but without a block.
  if (padded > 0) {
    tag->Data.reset(new uint8_t[static_cast<std::size_t>(padded) + 1]);
    std::memcpy(tag->Data.get(), Buffer, static_cast<std::size_t>(Length));
    // Clears the padding byte and the zero after the value together: a length of 5 is padded to 6,
    // and bytes 5 and 6 are set.
    std::memset(tag->Data.get() + Length, 0, static_cast<std::size_t>(padded - Length + 1));
    tag->DataLen = static_cast<int32_t>(padded);
  }
  insertTag(std::move(tag), ReplaceIfExist);
}

void TVXDicomTags::DeleteTag(int32_t Index) {
  // Ignoring -1 makes deleting a tag that is not in the list a harmless call.
  if (Index < 0 || Index >= Count()) return;
  fTags.erase(fTags.begin() + Index);
}

// Without DeleteAllInstances only the first record of the tag goes, and later duplicates stay.
void TVXDicomTags::DeleteTag(uint16_t Group, uint16_t Element, bool DeleteAllInstances) {
  if (!DeleteAllInstances) {
    DeleteTag(IndexOf(Group, Element));
    return;
  }
  std::erase_if(fTags, [&](const std::unique_ptr<TVXDicomTag>& t) { return t->Group == Group && t->Element == Element; });
}

// Works on this level only; records of the group inside sequence items stay.
void TVXDicomTags::DeleteGroup(uint16_t Group) {
  std::erase_if(fTags, [&](const std::unique_ptr<TVXDicomTag>& t) { return t->Group == Group; });
}

// A null StartFrom means this list. The result can be the starting list itself, and it is nullptr
// with Index -1 when nothing matches.
TVXDicomTags* TVXDicomTags::FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index, TVXDicomTags* StartFrom) {
  return findIn(StartFrom != nullptr ? StartFrom : this, Group, Element, Index);
}

// Unlike the overload for a list, a null StartFrom finds nothing here and does not fall back to
// this list.
TVXDicomTags* TVXDicomTags::FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index,
                                          DicomItemList* StartFrom) {
  return findInItems(StartFrom, Group, Element, Index);
}

void TVXDicomTags::SaveToStream(TStream* Stream) const {
  if (Stream == nullptr) throw EVXException("DICOM tags: stream expected, nil given");
  writeTags(*this, *Stream);
}

// Adds the stream's records behind those already present; call Clear first to have only the
// stream's. If loading throws, the records completed before that stay in the list.
void TVXDicomTags::LoadFromStream(TStream* Stream) {
  if (Stream == nullptr) throw EVXException("DICOM tags: stream expected, nil given");
  loadFromStream(*Stream, 0);
}

void TVXDicomTags::loadFromStream(TStream& Stream, int32_t Depth) {
  const auto version = readField<uint8_t>(Stream, "its version");
  // Version 0 marks an empty list and has no record count after it.
  if (version == 0) return;
  if (version > kStreamVersion)
    throw EVXException(Format("DICOM tag stream version %d is not supported", {int32_t{version}}));
  // A negative count reads no records, since the loop below does not start.
  const auto count = readField<int32_t>(Stream, "its record count");
  // Records are appended one by one as they are read, so a damaged count
  // sizes nothing: the stream runs out first.
  for (int32_t i = 0; i < count; ++i) {
    auto tag = std::make_unique<TVXDicomTag>();
    tag->Group = readField<uint16_t>(Stream, "a record's group");
    tag->Element = readField<uint16_t>(Stream, "a record's element");
    tag->DataType = static_cast<TVXDicomTagType>(readField<uint8_t>(Stream, "a record's type"));
    skipBytes(Stream, 3 + 4, "a record's length");
    const auto length = readField<int32_t>(Stream, "a record's length");
    skipBytes(Stream, 4, "a record's value");
    // A length of zero or less leaves the record without a value, and no value bytes are read for
    // it.
    if (length > 0) {
      tag->Data = readValue(Stream, length, *tag);
      tag->DataLen = length;
    }
    // Stays 0 for version 1, whose records have no item count.
    int32_t items = 0;
    if (version == 3)
      items = readField<int32_t>(Stream, "a record's item count");
    else if (version == 2)
      items = readField<uint8_t>(Stream, "a record's item count");
    if (items > 0) {
      // Limits the recursion below, which would otherwise go as deep as the stream says. The
      // outermost list has depth 0, so items may reach depth kMaxDicomNesting.
      if (Depth + 1 > kMaxDicomNesting)
        throw EVXException(Format("DICOM tag stream nests sequences deeper than %d levels", {kMaxDicomNesting}));
      // Every item takes at least its version byte.
      const int64_t left = streamBytesLeft(Stream);
      if (left >= 0 && items > left)
        throw EVXException(Format("DICOM tag %s counts %d items but only %d bytes follow",
                                  {tagText(tag->Group, tag->Element), items, left}));
      tag->Children = std::make_unique<DicomItemList>();
      for (int32_t k = 0; k < items; ++k) {
        auto item = std::make_unique<TVXDicomTags>();
        item->loadFromStream(Stream, Depth + 1);
        tag->Children->push_back(std::move(item));
      }
    }
    if (fTags.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
      throw EVXException("DICOM tag list is full");
    // Appended directly and not through insertTag, so the stream's order and its duplicates are
    // kept even when fSorted is set.
    fTags.push_back(std::move(tag));
  }
}

}  // namespace varnexa
