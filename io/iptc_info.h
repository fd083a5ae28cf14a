#pragma once
// The IPTC datasets of an image (Information Interchange Model): an ordered
// list of items, each a record number, a dataset number and a block of bytes,
// with the standard IPTC byte form, bare or inside the image-resource block
// that JPEG files carry in their APP13 marker.
//
// Text: an item's bytes are stored as the file holds them. The text
// operations read and write them as code page 1252 ("ANSI"): AddStringItem,
// InsertStringItem and SetStrings convert the UTF-8 text they are given to
// code page 1252 (characters it lacks become "?"), GetStrings converts the
// bytes back to UTF-8. Every byte survives GetStrings followed by SetStrings.
// Raw bytes in any other encoding go through AddBufferItem and GetItemData.
//
// List stream layout (little-endian, offsets from the position at the call):
//   0   4   signed 32-bit 0: written as 0, not examined when read
//   4   4   item count N, signed (0 or less: an empty list)
//   8       N items: record number, dataset number, data length L (each
//           signed 32-bit), then L bytes
// LoadFromStream checks every count and length against the bytes the stream
// holds before it allocates; a truncated or malformed stream raises
// EVXException and leaves the list empty (UserChanged set).
//
// Getters by index return 0, nullptr or the empty text for an index outside
// 0..Count-1; the operations that change an item raise EVXException
// "List index out of bounds (%d)" for one and change nothing.

#include <cstdint>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

class VARNEXA_API TVXIPTCInfoList : public TObject {
public:
  TVXIPTCInfoList();
  ~TVXIPTCInfoList() override;
  TVXIPTCInfoList(const TVXIPTCInfoList&) = delete;
  TVXIPTCInfoList& operator=(const TVXIPTCInfoList&) = delete;

  int32_t Count() const noexcept { return fInfo.Count(); }

  // Whether the application changed the list since it was last filled from
  // a file: every change sets it, only LoadFromStandardBuffer clears it.
  bool UserChanged() const noexcept { return fUserChanged; }
  void SetUserChanged(bool Value) noexcept { fUserChanged = Value; }

  int32_t AddStringItem(int32_t ARecordNumber, int32_t ADataSet, const std::string& Value);
  // A copy of BufferLength bytes. EVXException for a negative length or a
  // nullptr Buffer with a length.
  int32_t AddBufferItem(int32_t ARecordNumber, int32_t ADataSet, const void* Buffer, int32_t BufferLength);
  // idx in 0..Count.
  void InsertStringItem(int32_t idx, int32_t ARecordNumber, int32_t ADataSet, const std::string& Value);

  std::string GetStrings(int32_t idx) const;
  void SetStrings(int32_t idx, const std::string& Value);
  // The item's bytes inside the list, valid until the item changes; nullptr
  // for an empty item.
  uint8_t* GetItemData(int32_t idx) const;
  int32_t GetItemLength(int32_t idx) const;
  int32_t GetRecordNumber(int32_t idx) const;
  void SetRecordNumber(int32_t idx, int32_t Value);
  int32_t GetDataSet(int32_t idx) const;
  void SetDataSet(int32_t idx, int32_t Value);

  std::string StringItem(int32_t idx) const { return GetStrings(idx); }
  void SetStringItem(int32_t idx, const std::string& Value) { SetStrings(idx, Value); }
  int32_t RecordNumber(int32_t idx) const { return GetRecordNumber(idx); }
  int32_t DataSet(int32_t idx) const { return GetDataSet(idx); }

  // First item with both numbers, or -1.
  int32_t IndexOf(int32_t ARecordNumber, int32_t ADataSet) const;
  void DeleteItem(int32_t idx);
  void Clear();
  // Deep copy; nullptr (or the list itself) changes nothing.
  void Assign(const TVXIPTCInfoList* Source);

  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

  // The standard byte form in a new block that the caller frees with
  // freeMem; nil and 0 for an empty list. With WriteHeader the datasets sit
  // in a "Photoshop 3.0" image resource 0x0404, else they follow the
  // record-version dataset 2:0. Items 2:0 and empty items are left out; an
  // odd length gets one zero pad byte. EVXException when the form would not
  // fit in a 32-bit length.
  void SaveToStandardBuffer(void*& Buffer, int32_t& BufferLength, bool WriteHeader) const;
  // Clear, then reads the datasets of the standard form, bare or in the
  // image resource; nothing at or past BufferLength is read. True when at
  // least one item was read; the parse ends quietly at the first dataset
  // that does not fit.
  [[nodiscard]] bool LoadFromStandardBuffer(const void* Buffer, int32_t BufferLength);

private:
  struct ItemInfo;

  void checkIndex(int32_t idx) const;
  ItemInfo* infoAt(int32_t idx) const { return static_cast<ItemInfo*>(fInfo.Items(idx)); }
  void insertItem(int32_t idx, int32_t ARecordNumber, int32_t ADataSet, const void* Buffer, int32_t BufferLength);
  void freeItem(int32_t idx);

  // One data block per item (new uint8_t[], nullptr for an empty item) and
  // one record at the same index; both owned here.
  TList fBuffer;
  TList fInfo;
  bool fUserChanged = false;
};

}  // namespace varnexa
