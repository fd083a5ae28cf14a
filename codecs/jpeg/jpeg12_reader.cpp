// Reading 12-bit JPEG data through DCMTK's 12-bit IJG decoder.

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg12_module_p.h"
#include "codecs/jpeg/jpeg12_p.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "foundation/failure.h"
#include "foundation/pixel_records.h"
#include "io/codec_support.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "platform/rtl/shared_library.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace jpeg {

namespace {

// The result is constantly false, so decodeJpeg12 can record the reason and leave in one return
// statement.
bool fail(TProgressRec& Progress, const std::string& Why) {
  abortWith(Progress, "JPEG 12-bit: " + Why);
  return false;
}

// Reads two bytes unchecked, so the caller must have bounded p first. The bytes 0x02 0x00 give
// 512.
uint32_t be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// The decoder module, opened with the first 12-bit image.
struct Jpeg12Module {
  Jpeg12Decode* decode = nullptr;
  bool ok = false;
  std::string failure;

  // bind runs only after a successful open. The failure text is copied out because the library
  // object ends with this constructor.
  Jpeg12Module() {
    SharedLibrary library;
    ok = library.openModule(kJpeg12ModuleFile) && library.bind(decode, kJpeg12DecodeEntry);
    failure = library.failure();
  }
};

// The static is built on the first call, and later calls get the same object. A failed load is
// therefore remembered and not tried again.
const Jpeg12Module& decoderModule() {
  static const Jpeg12Module module;
  return module;
}

}  // namespace

// Walks the marker segments from the start of image to the first frame header. Layout and
// Precision are written only once that header has passed its length checks, so a false result
// leaves both untouched.
bool readFrameHeader(const uint8_t* Data, size_t Size, detail::JpegFrameLayout& Layout, int32_t& Precision) {
  if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return false;
  size_t at = 2;
  // Four bytes cover a marker and its length field; this also keeps Size - at - 2 below from
  // wrapping.
  while (at + 4 <= Size) {
    if (Data[at] != 0xFF) return false;
    const uint8_t marker = Data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers (TEM and the restart markers) carry no length field; reading one would take
    // unrelated bytes for a segment size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t length = be16(Data + at + 2);
    // The length counts its own two bytes but not the marker. With at = 2 and Size = 20 the
    // largest length accepted is 16.
    if (length < 2 || length > Size - at - 2) return false;
    // C4, C8 and CC lie within the range of frame markers but are Huffman tables, a reserved code
    // and arithmetic conditioning.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      const uint8_t* f = Data + at + 4;
      // Two length bytes and six fixed bytes must be there before f[5] is read. Each component
      // then adds three, so three components need 17.
      if (length < 8) return false;
      const int32_t components = f[5];
      if (components < 1 || length < 8 + 3 * static_cast<size_t>(components)) return false;
      Precision = f[0];
      Layout.height = be16(f + 1);
      Layout.width = be16(f + 3);
      Layout.components = components;
      Layout.samplingSum = 0;
      Layout.maxH = Layout.maxV = 1;
      for (int32_t c = 0; c < components; ++c) {
        // The high four bits are the horizontal factor, the low four the vertical; a zero counts
        // as 1. Sampling bytes 0x22, 0x11, 0x11 give a samplingSum of 6, with maxH and maxV 2.
        const int32_t h = std::max(1, f[7 + 3 * c] >> 4), v = std::max(1, f[7 + 3 * c] & 15);
        Layout.samplingSum += h * v;
        Layout.maxH = std::max(Layout.maxH, h);
        Layout.maxV = std::max(Layout.maxV, v);
      }
      Layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      Layout.arithmetic = marker >= 0xC9;
      return true;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan or end before any frame
    at += 2 + length;
  }
  return false;
}

// Checks run from cheap to costly: header, limits, size gate, then buffers and the module. A
// refusal before the buffers leaves Out as it was; a later one empties the samples but keeps the
// sizes already set.
bool decodeJpeg12(const uint8_t* Data, size_t Size, bool ToRGB, TProgressRec& Progress, Jpeg12Image& Out) {
  detail::JpegFrameLayout layout;
  int32_t precision = 0;
  if (!readFrameHeader(Data, Size, layout, precision)) return fail(Progress, "the data have no frame header");
  if (precision < 9 || precision > 12)
    return fail(Progress, "the frame has " + std::to_string(precision) + " bits per sample (9 to 12 are read)");
  if (layout.components != 1 && layout.components != 3)
    return fail(Progress, "frames of " + std::to_string(layout.components) + " components are not read");
  if (layout.width == 0 || layout.height == 0) return fail(Progress, "the frame has no size");
  // The 12-bit samples take twice the bytes the 8-bit weighing assumes; the
  // ratio stands, as it bounds the coded blocks.
  if (!frameFits(Progress, layout, static_cast<int64_t>(Size), 1)) return false;
  // The first factor is widened so the whole product is 64-bit: 65535 x 65535 with three
  // components is about 25.8 billion bytes, beyond 32 bits.
  const uint64_t bytes = uint64_t{layout.width} * layout.height * static_cast<uint32_t>(layout.components) * 2;
  // The library takes the buffer size as 32 bits; the pixel limit keeps it
  // within, checked all the same.
  if (bytes > 0xFFFFFFFFu || Size > 0xFFFFFFFFu) return fail(Progress, "the frame is too large for the decoder");
  Out.width = static_cast<int32_t>(layout.width);
  Out.height = static_cast<int32_t>(layout.height);
  Out.components = layout.components;
  Out.precision = precision;
  Out.samples.assign(static_cast<size_t>(bytes), 0);
  // The decoder reads the compressed data in place but takes them through
  // a non-const pointer.
  std::vector<uint8_t> coded(Data, Data + Size);
  const Jpeg12Module& module = decoderModule();
  if (!module.ok) {
    Out.samples.clear();
    return fail(Progress, "the 12-bit decoder could not be loaded: " + module.failure);
  }
  // Zero-filled, so it reads as an empty text if the module writes no reason.
  char why[256] = {};
  if (module.decode(coded.data(), Size, ToRGB ? 1 : 0, Out.samples.data(), static_cast<size_t>(bytes), why,
                    sizeof why) == 0) {
    Out.samples.clear();
    return fail(Progress, std::string("the decoder refused the data: ") + why);
  }
  return true;
}

}  // namespace jpeg

void VXReadJPEG12Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                        bool NativePixelFormat) {
  const int64_t start = Stream != nullptr ? VXFindJPEGStart(Stream, true) : -1;
  if (start < 0) return abortWith(Progress, "JPEG: no start of image in the first 150 bytes");
  if (Bitmap == nullptr) return abortWith(Progress, "JPEG 12-bit: there is no bitmap to decode into");
  try {
    Stream->SetPosition(start);
    const int64_t left = detail::remainingBytes(*Stream);
    std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(0, left)));
    // A size of zero or less is refused before any read; the clamp above keeps a negative one from
    // becoming a huge allocation.
    if (left <= 0 || Stream->Read(data.data(), left) != left)
      return abortWith(Progress, "JPEG 12-bit: the stream could not be read");
    jpeg::Jpeg12Image image;
    // The reason is already recorded by decodeJpeg12, so nothing is added here.
    if (!jpeg::decodeJpeg12(data.data(), data.size(), true, Progress, image)) return;
    data = {};
    const bool grey = image.components == 1;
    const TVXPixelFormat format = NativePixelFormat ? (grey ? vx16g : vx48RGB) : vx24RGB;
    if (!Bitmap->Allocate(image.width, image.height, format))
      return abortWith(Progress, "JPEG 12-bit: no storage for the " + std::to_string(image.width) + " x " +
                                     std::to_string(image.height) + " image");
    if (Bitmap->HasAlphaChannel()) Bitmap->RemoveAlphaChannel(false, clWhite);
    IOParams.Width = IOParams.OriginalWidth = image.width;
    IOParams.Height = IOParams.OriginalHeight = image.height;
    // Stays 12 for lower precisions too: a 10-bit frame also reports 12.
    IOParams.BitsPerSample = 12;
    IOParams.SamplesPerPixel = image.components;
    // Coded values widened to 16 bits, or narrowed to 8.
    const int32_t up = 16 - image.precision, down = image.precision - 8;
    const auto* samples = reinterpret_cast<const uint16_t*>(image.samples.data());
    AccessScope access(*Bitmap, TVXDataAccess{vxdWrite});
    for (int32_t y = 0; y < image.height; ++y) {
      void* row = Bitmap->ScanLine(y);
      if (row == nullptr) return abortWith(Progress, "JPEG 12-bit: row " + std::to_string(y) + " could not be had");
      // The cast comes first so that the offset is computed in size_t, not in 32 bits.
      const uint16_t* src = samples + static_cast<size_t>(y) * image.width * image.components;
      for (int32_t x = 0; x < image.width; ++x) {
        const auto wide = [&](int32_t c) {
          // The top bits are repeated in the freed low bits so that full scale stays full scale:
          // at 12 bits 0xFFF becomes 0xFFF0 | 0xF = 0xFFFF, and 0 stays 0.
          const uint32_t v = src[x * image.components + c];
          return static_cast<uint16_t>(v << up | v >> (image.precision - up));
        };
        // Drops the low bits without rounding: at 12 bits 4095 gives 255 and 2048 gives 128.
        const auto narrow = [&](int32_t c) { return static_cast<uint8_t>(src[x * image.components + c] >> down); };
        // TRGB48 takes the samples in decoded order, TRGB in reverse; grey repeats its one sample
        // in all three fields.
        if (format == vx16g) static_cast<uint16_t*>(row)[x] = wide(0);
        else if (format == vx48RGB) static_cast<TRGB48*>(row)[x] = TRGB48{wide(0), wide(1), wide(2)};
        else if (grey) static_cast<TRGB*>(row)[x] = TRGB{narrow(0), narrow(0), narrow(0)};
        else static_cast<TRGB*>(row)[x] = TRGB{narrow(2), narrow(1), narrow(0)};
      }
    }
  } catch (const std::exception& e) {
    abortWith(Progress, std::string("JPEG 12-bit: ") + e.what());
  }
}

}  // namespace varnexa
