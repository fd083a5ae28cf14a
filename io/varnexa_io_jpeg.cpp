// TVarnexaIO: loading and saving JPEG images. The codec is reached through
// the built-in codec table only.
//
// Loads follow the common load pattern; the file form reads through a 64 KB
// read-ahead buffer, the stream form takes an optional 12-byte stream header
// ("JFIF"). Saves prepare the markers of JPEG_MarkerList (the resolution
// resource, IPTC, EXIF, XMP and the pack's annotations) and hand the image
// to the writer, which converts other pixel formats in a copy: the caller's
// image is never changed by a save.

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/annotations.h"
#include "io/buffered_streams.h"
#include "io/builtin_codecs.h"
#include "io/exif_block.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io/varnexa_io.h"
#include "io/xmp_orientation.h"

namespace varnexa {

namespace {

constexpr int32_t kFileBufferSize = 65536;
constexpr int64_t kStreamHeaderSize = 12;
constexpr char kStreamTag[] = "JFIF";
constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kAPP13 = 0xED;

void setAborting(TProgressRec& Progress) {
  if (Progress.Aborting != nullptr) *Progress.Aborting = true;
}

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
  ~MemBlock() { VXFreeMem(data); }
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
    } else if (block.length > VXMaxMarkerPayload) {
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
    if (exif.size() > static_cast<size_t>(VXMaxMarkerPayload))
      throw EVXException("EXIF data too large for a JPEG marker");
    markers.AddMarker(kAPP1, exif.data(), static_cast<uint16_t>(exif.size()));
  }

  deleteFirstApp1(markers,
                  [](const uint8_t* Data, int32_t Length) { return VXFindXMPPacket(Data, Length) != nullptr; });
  if (!Params.XMP_Info().empty()) {
    std::vector<uint8_t> xmp;
    VXBuildXMPMarker(Params, xmp);
    if (xmp.size() > static_cast<size_t>(VXMaxMarkerPayload))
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
    if (block.length > VXMaxMarkerPayload) throw EVXException("Annotations too large for a JPEG marker");
    if (block.length > 0) markers.AddMarker(kAPP1, block.data, static_cast<uint16_t>(block.length));
  }
}

}  // namespace

// ---- loading ----------------------------------------------------------------------------------

namespace {

using JPEGRead = decltype(TVXBuiltinCodecs::VXReadJPEGStream);

void readJpeg(JPEGRead Read, TVarnexaIO& IO, TStream& Stream, TProgressRec& Progress) {
  TIOParams* params = IO.Params();
  (void)Read(&Stream, nullptr, IO.VXBitmap(), *params, Progress, false, false, true, false, true, true, -1,
             params->NativePixelFormat);
}

}  // namespace

bool TVarnexaIO::LoadFromFileJpeg(const std::string& FileName) {
  JPEGRead read = VXGetBuiltinCodecs().VXReadJPEGStream;
  LoadBody body;
  if (read != nullptr)
    body = [this, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
      TVXBufferedReadStream buffered(&Stream, kFileBufferSize, true);
      readJpeg(read, *this, buffered, Progress);
    };
  return loadFile(FileName, ioJPEG, "JPEG", body);
}

bool TVarnexaIO::LoadFromStreamJpeg(TStream* Stream) {
  JPEGRead read = VXGetBuiltinCodecs().VXReadJPEGStream;
  LoadBody body;
  if (read != nullptr)
    body = [this, read](TStream& S, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
      // A stream header is taken whatever StreamHeaders says.
      const int64_t start = S.Position();
      uint8_t header[kStreamHeaderSize] = {};
      const bool framed = S.Read(header, kStreamHeaderSize) == kStreamHeaderSize &&
                          std::memcmp(header, kStreamTag, sizeof kStreamTag) == 0;
      if (!framed) S.SetPosition(start);
      readJpeg(read, *this, S, Progress);
      if (framed) {
        const auto size = static_cast<int32_t>(header[8] | (header[9] << 8) | (header[10] << 16) |
                                               (static_cast<uint32_t>(header[11]) << 24));
        if (size >= 0) S.SetPosition(start + kStreamHeaderSize + size);
      }
    };
  return loadStream(Stream, ioJPEG, "JPEG", body);
}

// ---- saving -----------------------------------------------------------------------------------

namespace {

using JPEGWrite = decltype(TVXBuiltinCodecs::VXWriteJPEGStream);

void writeFramed(TStream& Stream, TProgressRec& Progress, const std::function<void()>& Write) {
  const int64_t start = Stream.Position();
  const uint8_t placeholder[kStreamHeaderSize] = {};
  if (Stream.Write(placeholder, kStreamHeaderSize) != kStreamHeaderSize) return setAborting(Progress);
  Write();
  const int64_t end = Stream.Position();
  uint8_t header[kStreamHeaderSize] = {};
  std::memcpy(header, kStreamTag, sizeof kStreamTag);
  const auto size = static_cast<uint32_t>(static_cast<int32_t>(end - start - kStreamHeaderSize));
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  Stream.SetPosition(start);
  if (Stream.Write(header, kStreamHeaderSize) != kStreamHeaderSize) setAborting(Progress);
  Stream.SetPosition(end);
}

// The save body: the image prepared, the markers, the writer, with a stream
// header when Headers; DoFinishWork whatever happened.
void saveJpeg(TVarnexaIO& IO, JPEGWrite Write, TStream& Stream, bool Headers) {
  // Other pixel formats become 24-bit in the writer's own copy.
  IO.RunSaveBody(ioJPEG, true, {}, [&](TProgressRec& Progress) {
    TIOParams& params = *IO.Params();
    auto body = [&] {
      prepareMarkers(params);
      Write(&Stream, IO.VXBitmap(), params, Progress);
    };
    if (Headers)
      writeFramed(Stream, Progress, body);
    else
      body();
  });
}

}  // namespace

void TVarnexaIO::SaveToFileJpeg(const std::string& FileName) {
  CheckHasBitmap();
  JPEGWrite write = VXGetBuiltinCodecs().VXWriteJPEGStream;
  if (write == nullptr) notAvailable("JPEG codec");
  saveFileWithBody(FileName, ioJPEG, [this, write](TStream& Stream) { saveJpeg(*this, write, Stream, false); });
}

void TVarnexaIO::SaveToStreamJpeg(TStream* Stream) {
  CheckHasBitmap();
  JPEGWrite write = VXGetBuiltinCodecs().VXWriteJPEGStream;
  if (write == nullptr) notAvailable("JPEG codec");
  saveStreamWithBody(Stream, [this, write](TStream& Target) { saveJpeg(*this, write, Target, fStreamHeaders); });
}

}  // namespace varnexa
