#pragma once
// The application and comment markers of a JPEG image (APP0..APP15, COM) kept
// as typed blocks of raw bytes, so that they survive a load and a save and
// can be read, edited or added by an application.
//
// A marker's data is its payload as a JPEG file holds it: the bytes after the
// two-byte length field, without the marker code and the length field. That
// length field counts itself, so one segment carries at most 65533 payload
// bytes; a longer payload could only be written with a wrong length, and the
// list refuses it (EVXException) wherever one would enter it.
//
// Stream layout (little-endian, offsets from the position at the call):
//   0   1   format byte: written as 0, not examined when read
//   1   4   marker count N, signed (0 or less: an empty list)
//   5       N records: type (1 byte), payload length L (signed 32-bit), L bytes
//
// LoadFromStream checks every count and length against the bytes the stream
// holds before it allocates; a truncated or malformed stream raises
// EVXException and leaves the list empty.
//
// Getters by index return 0 or nullptr for an index outside 0..Count-1; the
// operations that change a marker raise EVXException
// "List index out of bounds (%d)" for one and change nothing.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "foundation/typed_lists.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Largest payload of one JPEG segment: 65535 minus the length field itself.
inline constexpr int32_t kMaxMarkerPayload = 65533;

class VARNEXA_API TVXMarkerList : public TObject {
public:
  TVXMarkerList();
  ~TVXMarkerList() override;
  TVXMarkerList(const TVXMarkerList&) = delete;
  TVXMarkerList& operator=(const TVXMarkerList&) = delete;

  int32_t Count() const noexcept { return fData.Count(); }

  // Each copies datalen bytes of data (the caller keeps its buffer). A
  // payload over kMaxMarkerPayload, or a nullptr data with a non-zero
  // datalen, raises EVXException and changes nothing.
  int32_t AddMarker(uint8_t marker, const void* data, uint16_t datalen);
  // idx in 0..Count; the data pointer comes before the type here.
  void InsertMarker(int32_t idx, const void* data, uint8_t marker, uint16_t datalen);
  void SetMarker(int32_t idx, uint8_t marker, const void* data, uint16_t datalen);

  uint8_t GetMarkerType(int32_t idx) const;
  uint16_t GetMarkerLength(int32_t idx) const;
  // The payload inside the list, valid until the marker is replaced or
  // deleted; nullptr for an empty payload.
  uint8_t* GetMarkerData(int32_t idx) const;
  // The list's own stream of the marker, rewound to position 0.
  TMemoryStream* GetMarkerStream(int32_t idx) const;

  uint8_t MarkerType(int32_t idx) const { return GetMarkerType(idx); }
  uint16_t MarkerLength(int32_t idx) const { return GetMarkerLength(idx); }
  uint8_t* MarkerData(int32_t idx) const { return GetMarkerData(idx); }
  TMemoryStream* MarkerStream(int32_t idx) const { return GetMarkerStream(idx); }

  // First marker of that type, or -1.
  int32_t IndexOf(uint8_t marker) const;
  void DeleteMarker(int32_t idx);
  void DeleteMarkerInstances(uint8_t markerType);
  void Clear();
  // Keeps, in their order, only the markers whose type is listed.
  void ClearExcept(std::span<const uint8_t> types);
  void ClearExcept(std::initializer_list<uint8_t> types) {
    ClearExcept(std::span<const uint8_t>(types.begin(), types.size()));
  }
  // Deep copy; nullptr (or the list itself) changes nothing.
  void Assign(const TVXMarkerList* Source);

  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

  // Orders the markers for writing a JPEG file: by type, the chunks of an
  // embedded ICC profile by their sequence number, and then the first EXIF
  // payload in front of the other APP1 markers.
  void Sort();

private:
  void checkIndex(int32_t idx) const;
  TMemoryStream* streamAt(int32_t idx) const { return static_cast<TMemoryStream*>(fData.Items(idx)); }
  void exchange(int32_t i, int32_t j);

  // One memory stream per marker, owned here, holding exactly its payload.
  TList fData;
  // The marker code at the same index.
  TVXIntegerList fType;
};

}  // namespace varnexa
