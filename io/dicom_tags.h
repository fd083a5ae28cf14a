#pragma once
// The data elements of a DICOM image as a tree of tag records: group and
// element numbers, value representation, the raw value bytes and, for
// sequences, one nested tag list per item.
//
// A record's value block holds DataLen bytes and one zero byte after them, so
// text values read as zero-terminated text; every reader here stays within
// the DataLen bytes all the same. A numeric record shorter than one value
// reads as no value (the empty text, Default).
//
// Tag stream (little-endian, offsets from the position at the call):
//   1   version: 3 when written (2 and 1 are read too; 0 ends the list)
//   4   record count N, signed
//   N records:
//     2 Group, 2 Element, 1 DataType, 3 padding, 4 data slot,
//     4 DataLen (signed), 4 children slot (padding and slots written as
//     zero, not interpreted when read), DataLen value bytes when DataLen > 0,
//     then the child-list count C (version 3: signed 32-bit, version 2: one
//     byte, version 1: absent) and C complete tag streams, one per item.
// LoadFromStream appends records in stream order. It checks every length
// against the bytes the stream holds before allocating and refuses lists
// nested deeper than kMaxDicomNesting. A stream that ends inside a record,
// an unknown version or a malformed field raises EVXException; the records
// read completely before stay in the list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

enum TVXDicomTagType : uint8_t {
  dvAE,
  dvAS,
  dvAT,
  dvCS,
  dvDA,
  dvDS,
  dvDT,
  dvFD,
  dvFL,
  dvIS,
  dvLO,
  dvLT,
  dvOB,
  dvOF,
  dvOW,
  dvPN,
  dvSH,
  dvSL,
  dvSQ,
  dvSS,
  dvST,
  dvTM,
  dvUI,
  dvUL,
  dvUN,
  dvUR,
  dvUS,
  dvUT,
  dvUSorSS,
  dvUnknown
};

// The two-letter codes of dvAE..dvUT give their values; any other text
// dvUnknown.
VARNEXA_API TVXDicomTagType VXDicomVRToTagType(std::string_view VR);
// dvUSorSS gives "SS", dvUnknown and values outside the enumeration "??".
VARNEXA_API std::string VXDicomTagTypeToVR(TVXDicomTagType TagType);

// Deepest nesting of item lists that LoadFromStream accepts.
inline constexpr int32_t kMaxDicomNesting = 64;

class TVXDicomTags;

// The items of a sequence: one tag list per item, owned.
using DicomItemList = std::vector<std::unique_ptr<TVXDicomTags>>;

struct VARNEXA_API TVXDicomTag {
  uint16_t Group = 0;
  uint16_t Element = 0;
  TVXDicomTagType DataType = dvUnknown;
  // DataLen value bytes and a zero byte, or nullptr when there is no data.
  std::unique_ptr<uint8_t[]> Data;
  int32_t DataLen = 0;
  // The items of a sequence, or nullptr.
  std::unique_ptr<DicomItemList> Children;
};
using PVXDicomTag = TVXDicomTag*;

// The data dictionary's value representation of a tag: true with VR set
// when the dictionary knows the tag. The DICOM codec installs its dictionary
// at start-up; without one every tag is unknown to the Set operations.
using DicomDictionaryLookup = bool (*)(uint16_t Group, uint16_t Element, TVXDicomTagType& VR);
void setDicomDictionaryLookup(DicomDictionaryLookup Lookup) noexcept;
DicomDictionaryLookup getDicomDictionaryLookup() noexcept;

class VARNEXA_API TVXDicomTags : public TObject {
public:
  TVXDicomTags();
  ~TVXDicomTags() override;
  TVXDicomTags(const TVXDicomTags&) = delete;
  TVXDicomTags& operator=(const TVXDicomTags&) = delete;

  // Records of this list (the nested items are not counted).
  int32_t Count() const noexcept { return static_cast<int32_t>(fTags.size()); }
  // Whether insertions keep (group, element) order; affects only later
  // insertions.
  bool Sorted() const noexcept { return fSorted; }
  void SetSorted(bool Value) noexcept { fSorted = Value; }

  void Clear();
  // Deep copy of every record, its data and its items, in order; Sorted is
  // not copied. nullptr (or this list itself) changes nothing.
  void Assign(const TVXDicomTags* Source);

  // A new record taking over Data (DataLen bytes followed by a zero byte)
  // and Children; nullptr Data or a negative DataLen give a record without
  // data. Placed by the insertion rule without replacing; its index.
  int32_t AddTag(uint16_t Group, uint16_t Element, TVXDicomTagType DataType, std::unique_ptr<uint8_t[]> Data,
                 int32_t DataLen, std::unique_ptr<DicomItemList> Children);

  // First record with both numbers, or -1.
  int32_t IndexOf(uint16_t Group, uint16_t Element) const;
  // nullptr outside 0..Count-1 or for an absent tag.
  TVXDicomTag* GetTag(int32_t Index) const;
  TVXDicomTag* GetTag(uint16_t Group, uint16_t Element) const;
  DicomItemList* GetTagChildren(int32_t Index) const;
  DicomItemList* GetTagChildren(uint16_t Group, uint16_t Element) const;
  // Texts give their bytes up to the first zero, numbers their first value
  // (floats in fixed notation with six decimals and the locale's separator);
  // the empty text for an absent record or one without data.
  std::string GetTagString(int32_t Index) const;
  std::string GetTagString(uint16_t Group, uint16_t Element) const;
  // The first value of a numeric record (FD, FL, SL, UL, SS, US); Default
  // for any other.
  double GetTagNumeric(int32_t Index, double Default) const;
  double GetTagNumeric(uint16_t Group, uint16_t Element, double Default) const;

  // Each takes the tag's type from the dictionary (unknown tags: FD, CS and
  // OB) and raises EVXException "Tag gggg,eeee cannot be a number" (a string,
  // a byte string) when the value does not fit it, leaving the list as it
  // was. With ReplaceIfExist every earlier record of the tag goes.
  void SetTagNumeric(uint16_t Group, uint16_t Element, double Value, bool ReplaceIfExist);
  // Padded to a non-zero even length: with zero bytes for UI, blanks
  // otherwise.
  void SetTagString(uint16_t Group, uint16_t Element, const std::string& Value, bool ReplaceIfExist);
  // Length bytes of Buffer, padded with a zero byte to even length.
  void SetTagByteBuffer(uint16_t Group, uint16_t Element, const void* Buffer, int32_t Length, bool ReplaceIfExist);

  // Nothing outside 0..Count-1.
  void DeleteTag(int32_t Index);
  void DeleteTag(uint16_t Group, uint16_t Element, bool DeleteAllInstances);
  // Every record of the group in this list (not in the items).
  void DeleteGroup(uint16_t Group);

  // The list at any depth below StartFrom (this list when nullptr) that holds
  // the first matching record, with Index its position there; a record is
  // met before its items, the items before later records. nullptr and -1
  // when none.
  TVXDicomTags* FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index, TVXDicomTags* StartFrom = nullptr);
  // Searches each item of StartFrom in order.
  static TVXDicomTags* FindNestedTag(uint16_t Group, uint16_t Element, int32_t& Index, DicomItemList* StartFrom);

  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

private:
  int32_t insertTag(std::unique_ptr<TVXDicomTag> Tag, bool Replace);
  void loadFromStream(TStream& Stream, int32_t Depth);

  std::vector<std::unique_ptr<TVXDicomTag>> fTags;
  bool fSorted = true;
};

}  // namespace varnexa
