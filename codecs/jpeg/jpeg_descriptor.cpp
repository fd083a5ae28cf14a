#include "codecs/jpeg/jpeg_descriptor.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/codec_support.h"
#include "io/exif_block.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io/varnexa_io.h"
#include "io/xmp_orientation.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {

constexpr char kStreamTag[] = "JFIF";
constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kAPP13 = 0xED;

uint32_t bigEndian(const uint8_t* p, int Count) {
  uint32_t v = 0;
  for (int i = 0; i < Count; ++i) v = (v << 8) | p[i];
  return v;
}

void putBigEndian(uint8_t* p, uint32_t Value, int Count) {
  for (int i = Count - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(Value);
    Value >>= 8;
  }
}

// The Photoshop resolution resource (8BIM 0x03ED) of the first APP13 marker
// made to show DpiX and DpiY, in place.
void updateResolutionResource(TVXMarkerList& Markers, int32_t DpiX, int32_t DpiY) {
  const int32_t index = Markers.IndexOf(kAPP13);
  if (index < 0) return;
  uint8_t* data = Markers.GetMarkerData(index);
  const int64_t length = Markers.GetMarkerLength(index);
  if (data == nullptr) return;
  static constexpr uint8_t kSignature[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};
  for (int64_t i = 0; i + 6 <= length; ++i) {
    if (std::memcmp(data + i, kSignature, 6) != 0) continue;
    // The name is a Pascal string (a length byte, the characters) padded to
    // an even length; the resource size follows it.
    int64_t p = i + 6;
    if (p + 1 > length) return;
    const int64_t nameBytes = (1 + int64_t{data[p]} + 1) & ~int64_t{1};
    p += nameBytes;
    if (p + 4 > length) return;
    const uint32_t size = bigEndian(data + p, 4);
    p += 4;
    // The resource and its 16 bytes must lie inside the marker.
    if (size < 16 || p + 16 > length) return;
    uint8_t* r = data + p;
    putBigEndian(r, static_cast<uint32_t>(DpiX) << 16, 4);
    putBigEndian(r + 4, 1, 2);
    putBigEndian(r + 6, 1, 2);
    putBigEndian(r + 8, static_cast<uint32_t>(DpiY) << 16, 4);
    putBigEndian(r + 12, 1, 2);
    putBigEndian(r + 14, 1, 2);
    return;
  }
}

// Deletes the first APP1 marker that Holds accepts.
template <class Pred>
void deleteFirstApp1(TVXMarkerList& Markers, Pred Holds) {
  for (int32_t i = 0; i < Markers.Count(); ++i) {
    if (Markers.GetMarkerType(i) != kAPP1) continue;
    if (Holds(Markers.GetMarkerData(i), static_cast<int32_t>(Markers.GetMarkerLength(i)))) {
      Markers.DeleteMarker(i);
      return;
    }
  }
}

// Owns a block that the metadata objects allocate with VXGetMem.
struct MemBlock {
  void* data = nullptr;
  int32_t length = 0;
  ~MemBlock() { freeMem(data); }
};

void prepareMarkers(TIOParams& Params) {
  TVXMarkerList& markers = *Params.JPEG_MarkerList();
  updateResolutionResource(markers, Params.DpiX(), Params.DpiY());

  TVXIPTCInfoList& iptc = *Params.IPTC_Info();
  if (iptc.UserChanged() || (iptc.Count() > 0 && markers.Count() == 0)) {
    MemBlock block;
    iptc.SaveToStandardBuffer(block.data, block.length, true);
    const int32_t index = markers.IndexOf(kAPP13);
    if (block.length <= 0) {
      if (index >= 0) markers.DeleteMarker(index);
    } else if (block.length > kMaxMarkerPayload) {
      throw EVXException("IPTC data too large for a JPEG marker");
    } else if (index >= 0) {
      markers.SetMarker(index, kAPP13, block.data, static_cast<uint16_t>(block.length));
    } else {
      markers.AddMarker(kAPP13, block.data, static_cast<uint16_t>(block.length));
    }
  }

  if (Params.EXIF_HasEXIFData) {
    std::vector<uint8_t> exif;
    VXBuildEXIFBlock(Params, exif, true);
    deleteFirstApp1(markers, [](const uint8_t* Data, int32_t Length) { return VXIsEXIFMarker(Data, Length); });
    if (exif.size() > static_cast<size_t>(kMaxMarkerPayload))
      throw EVXException("EXIF data too large for a JPEG marker");
    markers.AddMarker(kAPP1, exif.data(), static_cast<uint16_t>(exif.size()));
  }

  deleteFirstApp1(markers,
                  [](const uint8_t* Data, int32_t Length) { return VXFindXMPPacket(Data, Length) != nullptr; });
  if (!Params.XMP_Info().empty()) {
    std::vector<uint8_t> xmp;
    VXBuildXMPMarker(Params, xmp);
    if (xmp.size() > static_cast<size_t>(kMaxMarkerPayload))
      throw EVXException("XMP data too large for a JPEG marker");
    if (!xmp.empty()) markers.AddMarker(kAPP1, xmp.data(), static_cast<uint16_t>(xmp.size()));
  }

  deleteFirstApp1(markers, [](const uint8_t* Data, int32_t Length) {
    bool vectorial = false;
    return TVXVarnexaAnnot::BufferContainsVarnexaAnnot(Data, Length, vectorial);
  });
  TVXVarnexaAnnot& annot = *Params.VarnexaAnnot();
  if (!annot.IsEmpty()) {
    MemBlock block;
    annot.SaveToBuffer(block.data, block.length);
    if (block.length > kMaxMarkerPayload) throw EVXException("Annotations too large for a JPEG marker");
    if (block.length > 0) markers.AddMarker(kAPP1, block.data, static_cast<uint16_t>(block.length));
  }
}

void read(CodecLoad& L, TStream& Stream) {
  // With the platform codecs chosen as the engine they take the whole read.
  if (const CodecDescriptor* platform = platformImageCodec();
      platform != nullptr && platform->loadAs != nullptr && VXGetGlobalSettings()->ActiveJPEGEngine() == vxenWIC)
    return platform->loadAs(L, ioJPEG);
  (void)VXReadJPEGStream(&Stream, nullptr, &L.bitmap, L.params, L.progress, L.paramsOnly, false, L.metadata, false,
                         true, L.metadata, -1, L.params.NativePixelFormat);
}

// A caller's stream may carry the 12-byte stream header whatever
// StreamHeaders says (a file the front end opened reads through its own
// buffer).
void load(CodecLoad& L) {
  if (L.fromFile) return read(L, L.stream);
  const int64_t start = L.stream.Position();
  int64_t size = 0;
  const bool framed = readStreamHeader(L.stream, kStreamTag, size);
  read(L, L.stream);
  if (framed) L.stream.SetPosition(start + kStreamHeaderSize + size);
}

// The markers of JPEG_MarkerList are brought up to date (the resolution
// resource, IPTC, EXIF, XMP and the pack's annotations), then the writer
// converts other pixel formats in a copy of its own: the caller's image is
// never changed by a save.
void save(CodecSave& S) {
  auto write = [&S] {
    prepareMarkers(S.params);
    if (const CodecDescriptor* platform = platformImageCodec();
        platform != nullptr && platform->saveAs != nullptr && VXGetGlobalSettings()->ActiveJPEGEngine() == vxenWIC)
      return platform->saveAs(S, ioJPEG);
    VXWriteJPEGStream(&S.stream, &S.bitmap, S.params, S.progress);
  };
  if (!S.toFile && S.frontEnd != nullptr && S.frontEnd->StreamHeaders())
    writeFramed(S.stream, kStreamTag, S.progress, write);
  else
    write();
}

}  // namespace

CodecDescriptor jpegCodec() {
  return {.fileType = ioJPEG,
          .name = "JPEG",
          .load = load,
          .save = save,
          .injectExif = VXInjectJPEGEXIF,
          .injectIptc = VXInjectJPEGIPTC};
}

}  // namespace varnexa::detail
