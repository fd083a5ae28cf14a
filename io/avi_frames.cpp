// Decoding the frames of an AVI video stream: uncompressed frames here,
// JPEG frames through the JPEG codec's descriptor.

#include <string>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/avi_riff.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/row_length.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa::detail {

// Rate divided by scale is frames per second: 25 / 1 gives 40 ms, 30000 / 1001 about 33.37 ms.
double aviFrameDelay(const AviVideoFormat& F) {
  if (F.rate == 0 || F.scale == 0) return 0;
  return 1000.0 / (static_cast<double>(F.rate) / F.scale);
}

// Reads the code's four bytes in memory order as text, which matches fourCC on a little-endian
// machine. Upper-casing lets "mjpg" pass as well.
bool isAviJpegCodec(uint32_t Code) {
  const std::string c = UpperCase(std::string(reinterpret_cast<const char*>(&Code), 4));
  return c == "MJPG" || c == "JPEG" || c == "AVRN" || c == "LJPG";
}

// An uncompressed frame into a vx24RGB bitmap; false when its size does not
// match the format.
bool decodeAviUncompressed(const AviVideoFormat& F, const std::vector<uint8_t>& Data, TVXBitmap& Out) {
  const int32_t w = F.width;
  const int32_t h = F.height < 0 ? -F.height : F.height;
  const int32_t bpp = F.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Rows may be packed to whole bytes or padded to the DIB's multiple of four: 5 pixels of 24 bits
  // take 15 or 16 bytes. Padded rows are assumed when the data is long enough for them, packed
  // rows when it only suffices for those.
  const int64_t tight = (static_cast<int64_t>(w) * bpp + 7) / 8;
  const int64_t padded = dibRowLength(w, bpp);
  int64_t stride = padded;
  if (static_cast<int64_t>(Data.size()) < padded * h) {
    if (static_cast<int64_t>(Data.size()) < tight * h) return false;
    stride = tight;
  }
  if (bpp <= 8 && F.palette.empty()) return false;
  if (!Out.Allocate(w, h, vx24RGB)) return false;
  const size_t colors = F.palette.size() / 4;
  for (int32_t y = 0; y < h; ++y) {
    // With a positive height the last stored row is the top one, so output row 0 reads stored row
    // h - 1; a negative height is stored top-down.
    const uint8_t* src = Data.data() + stride * (F.height < 0 ? y : h - 1 - y);
    auto* dst = static_cast<uint8_t*>(Out.ScanLine(y));
    for (int32_t x = 0; x < w; ++x, dst += 3) {
      if (bpp <= 8) {
        // The leftmost pixel sits in the highest bits. For 4 bits and x = 3, bit is 12, so byte 1
        // is shifted by 8 - 4 - 4 = 0 and its low half is the index. An index beyond the palette
        // takes the first entry.
        const int32_t bit = x * bpp;
        const uint32_t v = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        const uint8_t* c = v < colors ? &F.palette[v * 4] : F.palette.data();
        dst[0] = c[0];
        dst[1] = c[1];
        dst[2] = c[2];
      } else if (bpp == 16) {
        // Five bits per colour with blue lowest; * 255 / 31 spreads 0..31 over 0..255, so 31
        // becomes 255 exactly.
        const uint32_t v = src[x * 2] | (src[x * 2 + 1] << 8);
        dst[0] = static_cast<uint8_t>(((v & 0x1F) * 255) / 31);
        dst[1] = static_cast<uint8_t>((((v >> 5) & 0x1F) * 255) / 31);
        dst[2] = static_cast<uint8_t>((((v >> 10) & 0x1F) * 255) / 31);
      } else {
        // For 32 bits the step is four bytes and the fourth is dropped.
        const uint8_t* p = src + x * (bpp / 8);
        dst[0] = p[0];
        dst[1] = p[1];
        dst[2] = p[2];
      }
    }
  }
  return true;
}

int32_t aviFrameBitCount(const AviVideoFormat& Format) { return Format.compression == 0 ? Format.bitCount : 24; }

bool decodeAviFrame(const AviVideoFormat& Format, const std::vector<uint8_t>& Data, TVXBitmap& Out) {
  if (Format.compression == 0) return decodeAviUncompressed(Format, Data, Out);
  // Either code is enough, since the stream header and the format record each carry one.
  if (!isAviJpegCodec(Format.compression) && !isAviJpegCodec(Format.handler)) return false;
  const CodecDescriptor* jpeg = findCodec(ioJPEG);
  if (Data.empty() || jpeg == nullptr || jpeg->load == nullptr) return false;
  TMemoryStream stream;
  stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  // The write left the position at the end, and the codec has to read from the start.
  stream.SetPosition(0);
  // The frame's own parameters are of no use beyond the decode; a failure
  // shows as the abort flag of the codec's progress record.
  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  CodecLoad load{stream, Out, params, progress};
  load.metadata = false;
  jpeg->load(load);
  // The load returns nothing here, so failure is read from the abort flag and from a bitmap left
  // without a size.
  if (aborting || Out.Width() == 0 || Out.Height() == 0) return false;
  if (Out.GetPixelFormat() != vx24RGB && !Out.SetPixelFormat(vx24RGB)) return false;
  return true;
}

}  // namespace varnexa::detail
