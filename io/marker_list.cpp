// JPEG application and comment markers kept as typed raw payloads.

#include "io/marker_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/quick_sort.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kMarkerListAPP2 = 0xE2;

// A stored record: type byte and 32-bit length before the payload.
constexpr int64_t kRecordHeader = 5;

// Called by LoadFromStream ahead of its Clear, so a nil stream raises while the list still holds
// its markers.
TStream& markerStreamOf(TStream* stream) {
  if (stream == nullptr) throw EVXException("JPEG marker list: stream expected, nil given");
  return *stream;
}

// Only EReadError is translated, into an EVXException naming the field that was cut off; any other
// exception passes through unchanged.
template <typename T>
T readField(TStream& stream, const char* what) {
  try {
    return stream.ReadValue<T>();
  } catch (const EReadError&) {
    throw EVXException(std::string("JPEG marker list stream is truncated: it ends before ") + what);
  }
}

void checkPayloadLength(int64_t length) {
  if (length > kMaxMarkerPayload)
    throw EVXException(Format("JPEG marker payload of %d bytes does not fit in one segment (at most %d bytes)",
                              {length, kMaxMarkerPayload}));
}

// A stream holding a copy of the payload.
std::unique_ptr<TMemoryStream> payloadStream(const void* data, uint16_t datalen) {
  // A 16-bit length can still be 65534 or 65535, both over the limit of 65533, so the check is
  // needed here too.
  checkPayloadLength(datalen);
  if (data == nullptr && datalen != 0) throw EVXException("JPEG marker data expected, nil given");
  auto stream = std::make_unique<TMemoryStream>();
  // An empty payload gets a stream of size 0; data may be nullptr then and must not reach memcpy.
  if (datalen != 0) {
    stream->SetSize(datalen);
    std::memcpy(stream->Memory(), data, datalen);
  }
  return stream;
}

// The zero-terminated text at the start of a payload equals text; the end of
// the payload ends the text when it holds no zero byte, so nothing past the
// payload is ever read.
bool payloadTextIs(TMemoryStream* stream, std::string_view text) {
  const auto size = static_cast<std::size_t>(stream->Size());
  if (size < text.size()) return false;
  const auto* bytes = static_cast<const char*>(stream->Memory());
  if (std::string_view(bytes, text.size()) != text) return false;
  // For "Exif", a payload of exactly those 4 bytes matches, and so does "Exif" followed by a zero
  // byte, but "Exifx" does not. The length test comes first so that bytes[text.size()] is read
  // only when it exists.
  return size == text.size() || bytes[text.size()] == '\0';
}

// The name takes bytes 0 to 10 and its zero byte 11, then follow the chunk's sequence number (12)
// and the chunk count (13). Demanding 14 bytes lets Sort read byte 12 without a check of its own.
bool isICCChunk(TMemoryStream* stream) {
  return stream->Size() >= 14 && payloadTextIs(stream, "ICC_PROFILE");
}

bool markerListIsEXIFPayload(TMemoryStream* stream) {
  return stream->Size() >= 4 && payloadTextIs(stream, "Exif");
}

}  // namespace

TVXMarkerList::TVXMarkerList() = default;

// fData holds plain pointers, so the payload streams have to be deleted explicitly.
TVXMarkerList::~TVXMarkerList() { Clear(); }

void TVXMarkerList::checkIndex(int32_t idx) const {
  if (idx < 0 || idx >= Count()) throw EVXException(Format("List index out of bounds (%d)", {idx}));
}

int32_t TVXMarkerList::AddMarker(uint8_t marker, const void* data, uint16_t datalen) {
  InsertMarker(Count(), data, marker, datalen);
  return Count() - 1;
}

void TVXMarkerList::InsertMarker(int32_t idx, const void* data, uint8_t marker, uint16_t datalen) {
  if (idx < 0 || idx > Count()) throw EVXException(Format("List index out of bounds (%d)", {idx}));
  // The copy is made before either list changes, so a refused payload leaves the markers as they
  // were.
  std::unique_ptr<TMemoryStream> stream = payloadStream(data, datalen);
  fType.Insert(idx, marker);
  // Both lists must stay equally long, since one index addresses type and payload. When the second
  // insertion raises, the type is taken out again and the unique_ptr frees the copy; ownership
  // passes to the list only after both succeeded.
  try {
    fData.Insert(idx, stream.get());
  } catch (...) {
    fType.Delete(idx);
    throw;
  }
  stream.release();
}

void TVXMarkerList::SetMarker(int32_t idx, uint8_t marker, const void* data, uint16_t datalen) {
  checkIndex(idx);
  // The new copy is complete before the old stream is deleted, so data may even point into the
  // payload being replaced, and a refused payload leaves the old marker in place.
  std::unique_ptr<TMemoryStream> stream = payloadStream(data, datalen);
  delete streamAt(idx);
  fData.SetItems(idx, stream.release());
  fType.SetItem(idx, marker);
}

uint8_t TVXMarkerList::GetMarkerType(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  return static_cast<uint8_t>(fType.GetItem(idx));
}

uint16_t TVXMarkerList::GetMarkerLength(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  // Payloads enter the list with at most 65533 bytes, which is why the size fits the 16-bit
  // result.
  return static_cast<uint16_t>(streamAt(idx)->Size() & 0xFFFF);
}

uint8_t* TVXMarkerList::GetMarkerData(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return nullptr;
  TMemoryStream* stream = streamAt(idx);
  return stream->Size() == 0 ? nullptr : static_cast<uint8_t*>(stream->Memory());
}

TMemoryStream* TVXMarkerList::GetMarkerStream(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return nullptr;
  TMemoryStream* stream = streamAt(idx);
  // This is the stream the list owns, not a copy: a second call for the same index moves the
  // position for whoever still holds the first result.
  stream->SetPosition(0);
  return stream;
}

int32_t TVXMarkerList::IndexOf(uint8_t marker) const { return fType.IndexOf(marker); }

void TVXMarkerList::DeleteMarker(int32_t idx) {
  checkIndex(idx);
  delete streamAt(idx);
  fData.Delete(idx);
  fType.Delete(idx);
}

void TVXMarkerList::DeleteMarkerInstances(uint8_t markerType) {
  // Each deletion shifts the later markers down, so the index is searched afresh instead of being
  // advanced.
  for (int32_t idx = IndexOf(markerType); idx >= 0; idx = IndexOf(markerType)) DeleteMarker(idx);
}

void TVXMarkerList::Clear() {
  for (int32_t i = 0; i < fData.Count(); ++i) delete streamAt(i);
  fData.Clear();
  fType.Clear();
}

void TVXMarkerList::ClearExcept(std::span<const uint8_t> types) {
  int32_t i = 0;
  while (i < Count()) {
    // The index advances only past a kept marker, because DeleteMarker moves the next one into
    // slot i. With types {E1} and the list E0, E1, the first pass deletes E0 and the second finds
    // E1 at index 0. An empty types removes everything.
    if (std::find(types.begin(), types.end(), GetMarkerType(i)) != types.end())
      ++i;
    else
      DeleteMarker(i);
  }
}

void TVXMarkerList::Assign(const TVXMarkerList* Source) {
  // The test for the list itself has to precede Clear, which would otherwise destroy the markers
  // about to be copied.
  if (Source == nullptr || Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source->Count(); ++i)
    AddMarker(Source->GetMarkerType(i), Source->GetMarkerData(i), Source->GetMarkerLength(i));
}

// Payloads are taken from Memory(), so the positions of the marker streams do not move. Two
// markers of 3 and 0 bytes give 5 + (5 + 3) + (5 + 0) = 18 bytes.
void TVXMarkerList::SaveToStream(TStream* Stream) const {
  TStream& stream = markerStreamOf(Stream);
  stream.WriteValue<uint8_t>(0);
  stream.WriteValue<int32_t>(Count());
  for (int32_t i = 0; i < Count(); ++i) {
    TMemoryStream* payload = streamAt(i);
    const int64_t size = payload->Size();
    stream.WriteValue<uint8_t>(GetMarkerType(i));
    stream.WriteValue<int32_t>(static_cast<int32_t>(size));
    stream.WriteBuffer(payload->Memory(), size);
  }
}

void TVXMarkerList::LoadFromStream(TStream* Stream) {
  TStream& stream = markerStreamOf(Stream);
  Clear();
  try {
    readField<uint8_t>(stream, "its format byte");
    const int32_t count = readField<int32_t>(stream, "its marker count");
    if (count <= 0) return;
    // Every record takes at least its type and length.
    const int64_t left = streamBytesLeft(stream);
    // The 64-bit kRecordHeader widens the product, so a huge count cannot overflow it. A count of
    // 1000 needs at least 5000 bytes. When left is negative the check is skipped, and a short
    // stream shows up in the reads below.
    if (left >= 0 && count * kRecordHeader > left)
      throw EVXException(Format("JPEG marker list stream counts %d markers but only %d bytes follow", {count, left}));
    for (int32_t i = 0; i < count; ++i) {
      const auto type = readField<uint8_t>(stream, "a marker type");
      const auto length = readField<int32_t>(stream, "a marker length");
      if (length < 0) throw EVXException(Format("JPEG marker %d has the negative length %d", {i, length}));
      // This bounds the allocation below to 65533 bytes even when the number of bytes left is
      // negative and cannot be compared.
      checkPayloadLength(length);
      const int64_t available = streamBytesLeft(stream);
      if (available >= 0 && length > available)
        throw EVXException(Format("JPEG marker %d needs %d bytes but only %d are left in the stream",
                                  {i, length, available}));
      auto payload = std::make_unique<TMemoryStream>();
      payload->SetSize(length);
      if (length > 0 && stream.Read(payload->Memory(), length) != length)
        throw EVXException(Format("JPEG marker list stream is truncated inside marker %d", {i}));
      // As in InsertMarker, a type whose payload could not be added is removed again, so the
      // cleanup finds both lists in step.
      fType.Add(type);
      try {
        fData.Add(payload.get());
      } catch (...) {
        fType.Delete(fType.Count() - 1);
        throw;
      }
      payload.release();
    }
  } catch (...) {
    // Drops the records already read, so a failure in a later marker never leaves a partial list.
    Clear();
    throw;
  }
}

// Swaps in both lists, which keeps each type beside its payload while Sort moves markers around.
void TVXMarkerList::exchange(int32_t i, int32_t j) {
  if (i == j) return;
  fType.ExchangeItems(i, j);
  fData.Exchange(i, j);
}

// The comparison works on current indices, so it sees every earlier swap. Types compare by
// difference, E0 before E2. Two ICC chunks compare by byte 12, so chunk 3 goes after chunk 1; an
// ICC chunk and another APP2 payload count as equal.
void TVXMarkerList::Sort() {
  VXQuickSort(
      Count(),
      [this](int32_t a, int32_t b) {
        const int32_t typeA = GetMarkerType(a);
        const int32_t typeB = GetMarkerType(b);
        if (typeA == kMarkerListAPP2 && typeB == kMarkerListAPP2 && isICCChunk(streamAt(a)) && isICCChunk(streamAt(b)))
          return int32_t{GetMarkerData(a)[12]} - int32_t{GetMarkerData(b)[12]};
        return typeA - typeB;
      },
      [this](int32_t a, int32_t b) { exchange(a, b); });

  // The EXIF block leads the APP1 markers; when several later ones are EXIF
  // payloads, each is moved into the first APP1 slot in turn.
  const int32_t k = IndexOf(kAPP1);
  // After the sort the APP1 markers are adjacent and k is the first, so the search for EXIF
  // payloads can start at k + 1.
  if (k < 0) return;
  for (int32_t j = k + 1; j < Count(); ++j)
    if (GetMarkerType(j) == kAPP1 && markerListIsEXIFPayload(streamAt(j))) exchange(k, j);
}

}  // namespace varnexa
