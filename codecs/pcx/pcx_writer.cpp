// Writing one PCX image.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/pcx/pcx_codec.h"
#include "codecs/pcx/pcx_format_p.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "procfront/bilevel.h"

namespace varnexa {

namespace {

using pcx::AbortScope;
using pcx::Header;

// The largest width or height the header's 16-bit corners can hold.
constexpr int32_t kMaxSide = 65536;

// Palette indexes of the quantizer, remembering the last colour asked (rows
// hold long stretches of one colour).
class IndexCache {
public:
  IndexCache(const TVXQuantizer& Quantizer, int32_t Colors) : fQuantizer(Quantizer), fColors(Colors) {}
  uint8_t indexOf(const uint8_t* Bgr) {
    // TRGB is filled blue first, the same order as the row's bytes.
    const TRGB c{Bgr[0], Bgr[1], Bgr[2]};
    if (!fValid || !(c == fLast)) {
      fLast = c;
      fValid = true;
      // A colour the quantizer does not know gets entry 0.
      fIndex = static_cast<uint8_t>(std::clamp(fQuantizer.GetRGBIndex(c), 0, fColors - 1));
    }
    return fIndex;
  }

private:
  // Only a reference, so the quantizer must outlive the cache.
  const TVXQuantizer& fQuantizer;
  int32_t fColors;
  TRGB fLast{};
  uint8_t fIndex = 0;
  // Without this flag, a first pixel equal to the initial fLast would get index 0 without the
  // quantizer being asked.
  bool fValid = false;
};

// Sets the bitmap's access for the life of the scope and gives the old one
// back.
class ReadAccess {
public:
  // The old access is saved in the initializer list, before the body replaces it.
  explicit ReadAccess(TVXBitmap& Bitmap) : fBitmap(Bitmap), fSaved(Bitmap.Access()) {
    Bitmap.SetAccess(TVXDataAccess{vxdRead});
  }
  ~ReadAccess() { fBitmap.SetAccess(fSaved); }
  // A copy would restore the saved access a second time, so copying is ruled out.
  ReadAccess(const ReadAccess&) = delete;
  ReadAccess& operator=(const ReadAccess&) = delete;

private:
  TVXBitmap& fBitmap;
  TVXDataAccess fSaved;
};

// A copy of Source in Format (its dither method kept for one bit), or
// nullptr when the storage cannot be had.
std::unique_ptr<TVXBitmap> convertedCopy(TVXBitmap* Source, TVXPixelFormat Format) {
  auto copy = std::make_unique<TVXBitmap>();
  // Set before the conversion below, so that the copy already has the source's method when its
  // pixels are made.
  copy->SetDefaultDitherMethod(Source->DefaultDitherMethod());
  if (!copy->Allocate(Source->Width(), Source->Height(), Format)) return nullptr;
  copy->CopyAndConvertFormat(Source);
  return copy;
}

// Fills the value bytes of one row's plane lines (each BytesPerLine long)
// from a source row at Depth bits.
void buildRow(int32_t Depth, const uint8_t* Row, int32_t Width, size_t BytesPerLine, IndexCache* Indexes,
              std::vector<uint8_t>& Lines) {
  // Depths 4, 8 and 24 read three bytes per pixel, so their source must be a 24-bit bitmap. Only
  // depths 4 and 8 use Indexes, which is null otherwise.
  const auto width = static_cast<size_t>(Width);
  uint8_t* lines = Lines.data();
  switch (Depth) {
    case 24:
      for (size_t x = 0; x < width; ++x) {
        // Splits blue, green, red pixels into a red, a green and a blue line: the bytes 10, 20, 30
        // put 30 in the first line, 20 in the second and 10 in the third.
        lines[x] = Row[x * 3 + 2];
        lines[BytesPerLine + x] = Row[x * 3 + 1];
        lines[2 * BytesPerLine + x] = Row[x * 3];
      }
      break;
    case 8:
      for (size_t x = 0; x < width; ++x) lines[x] = Indexes->indexOf(Row + x * 3);
      break;
    case 4:
      for (size_t x = 0; x < width; x += 2) {
        const uint8_t high = Indexes->indexOf(Row + x * 3);
        const uint8_t low = (x + 1 < width) ? Indexes->indexOf(Row + (x + 1) * 3) : 0;
        // The left pixel takes the high four bits, so indexes 3 and 10 give 0x3A. With an odd
        // width the last byte has 0 in its low half.
        lines[x / 2] = static_cast<uint8_t>((high << 4) | (low & 0x0F));
      }
      break;
    // writePcx gets here only with depth 1, whose rows are already packed eight pixels to a byte.
    default:
      std::memcpy(lines, Row, (width + 7) / 8);
      break;
  }
}

// The result is dropped; the row loop looks at the abort state before each row instead.
void writePcxBytes(TStream* Stream, TProgressRec& Progress, const void* Buffer, int64_t Count) {
  (void)detail::writeOrAbort(Stream, Progress, Buffer, Count, "PCX: the stream took fewer bytes than written");
}

void writePcx(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress, AbortScope& Abort) {
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->IsEmpty())
    return Abort.set("PCX: there is no stream or image to write");
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  // A side of 65536 still fits, because the header stores the last coordinate, 65535.
  if (width > kMaxSide || height > kMaxSide)
    return Abort.set("PCX: a " + std::to_string(width) + " x " + std::to_string(height) +
                     " image does not fit the 16-bit sizes of the header");

  // This also changes the caller's parameters. Four samples of 8 bits are thus written as three,
  // at depth 24.
  IOParams.SamplesPerPixel = std::min(IOParams.SamplesPerPixel, 3);
  const bool bilevel = IOParams.BitsPerSample == 1;
  // One bit per sample means depth 1 whatever the sample count.
  const int64_t depth = bilevel ? 1 : static_cast<int64_t>(IOParams.BitsPerSample) * IOParams.SamplesPerPixel;
  const bool supported = depth == 1 || depth == 4 || depth == 8 || depth == 24;

  // Points at the caller's bitmap or at the copy owned by converted, which must therefore live
  // until the last row is written.
  TVXBitmap* source = Bitmap;
  std::unique_ptr<TVXBitmap> converted;
  TRGB color0{0, 0, 0};
  TRGB color1{255, 255, 255};
  if (bilevel && Bitmap->PixelFormat() != vx1g) {
    // Two colours keep their values in the palette, the darker as entry 0;
    // any other image is made black and white.
    converted = VXTwoColorTo1Bit(Bitmap, color0, color1);
    if (!converted) {
      // Set again so that the palette is black and white whatever the call above left in the two
      // colours.
      color0 = TRGB{0, 0, 0};
      color1 = TRGB{255, 255, 255};
      converted = convertedCopy(Bitmap, vx1g);
    }
    if (!converted) return Abort.set("PCX: no black and white copy of the image could be made");
    source = converted.get();
  } else if (!bilevel && supported && Bitmap->PixelFormat() != vx24RGB) {
    converted = convertedCopy(Bitmap, vx24RGB);
    if (!converted) return Abort.set("PCX: no 24-bit copy of the image could be made");
    source = converted.get();
  }

  Header h;
  h.Version = static_cast<uint8_t>(std::clamp(IOParams.PCX_Version, 0, 255));
  h.Encoding = IOParams.PCX_Compression == ioPCX_UNCOMPRESSED ? pcx::kEncodingRaw : pcx::kEncodingRle;
  // The minimum corners stay 0, so the maximum is the size less one; Header::width() adds the one
  // back.
  h.XMax = static_cast<uint16_t>(width - 1);
  h.YMax = static_cast<uint16_t>(height - 1);
  h.HRes = static_cast<uint16_t>(std::clamp(IOParams.DpiX(), 0, 0xFFFF));
  h.VRes = static_cast<uint16_t>(std::clamp(IOParams.DpiY(), 0, 0xFFFF));
  h.PaletteInfo = depth == 24 ? 0 : 1;
  // The value bytes of one plane line, before the pad to an even length.
  int64_t valueBytes = 0;
  std::array<TRGB, 256> palette256{};
  std::unique_ptr<TVXQuantizer> quantizer;
  switch (depth) {
    case 1:
      h.BitsPerPixel = 1;
      h.Planes = 1;
      valueBytes = (static_cast<int64_t>(width) + 7) / 8;
      h.Palette[0] = color0;
      h.Palette[1] = color1;
      break;
    case 4:
      h.BitsPerPixel = 4;
      h.Planes = 1;
      valueBytes = (static_cast<int64_t>(width) + 1) / 2;
      // The span is the header's own palette, so the quantizer has to be made before
      // serializeHeader runs.
      quantizer = std::make_unique<TVXQuantizer>(source, std::span<TRGB>(h.Palette), 16);
      break;
    case 8:
      h.BitsPerPixel = 8;
      h.Planes = 1;
      valueBytes = width;
      // This palette does not fit the header; it is written after the last row.
      quantizer = std::make_unique<TVXQuantizer>(source, std::span<TRGB>(palette256), 256);
      break;
    case 24:
      h.BitsPerPixel = 8;
      h.Planes = 3;
      valueBytes = width;
      break;
    default:
      break;
  }
  // Rounds up to an even length: 5 value bytes give a line of 6, and 6 stay 6.
  const int64_t bytesPerLine = valueBytes + (valueBytes % 2);
  // At 8 or 24 bits the widest image that passes is 65534 pixels, since 65535 would be padded to
  // 65536.
  if (bytesPerLine > 0xFFFF)
    return Abort.set("PCX: lines of " + std::to_string(bytesPerLine) + " bytes do not fit the header");
  h.BytesPerLine = static_cast<uint16_t>(bytesPerLine);
  const std::array<uint8_t, pcx::kHeaderSize> header = pcx::serializeHeader(h);
  writePcxBytes(Stream, Progress, header.data(), static_cast<int64_t>(header.size()));
  // Any other depth has no pixel layout: the header alone is no image.
  if (!supported) return Abort.set("PCX: " + std::to_string(depth) + " bits per pixel cannot be written");

  // Declared after converted, so it is destroyed first and gives the access back while the bitmap
  // still exists.
  ReadAccess access(*source);
  const bool rle = h.Encoding == pcx::kEncodingRle;
  const auto lineLength = static_cast<size_t>(bytesPerLine);
  // Starts as zeros, and buildRow writes only value bytes, so the pad bytes stay 0 for the
  // uncompressed path, which writes the buffer whole.
  std::vector<uint8_t> lines(h.Planes * lineLength);
  std::vector<uint8_t> coded;
  // Enough for the worst row, in which each value is a lone one of 0xC0 or more and takes two
  // bytes.
  coded.reserve(lines.size() * 2 + 2);
  std::unique_ptr<IndexCache> indexes;
  // The count limits the indexes, so that at depth 4 each fits in four bits.
  if (quantizer) indexes = std::make_unique<IndexCache>(*quantizer, depth == 4 ? 16 : 256);
  ProgressSteps progress(Progress, height);
  for (int32_t y = 0; y < height; ++y) {
    if (Abort.isSet()) return;
    const auto* row = static_cast<const uint8_t*>(source->ScanLine(y));
    if (row == nullptr) return Abort.set("PCX: row " + std::to_string(y) + " of the image could not be read");
    buildRow(static_cast<int32_t>(depth), row, width, lineLength, indexes.get(), lines);
    if (rle) {
      coded.clear();
      // Planes are coded one by one, so no run crosses from one into the next. Only the value
      // bytes are passed because encodeLine adds the pad: at 24 bits and width 5, each plane gives
      // 5 values and a 0.
      for (size_t p = 0; p < h.Planes; ++p)
        pcx::encodeLine(std::span(lines).subspan(p * lineLength, static_cast<size_t>(valueBytes)), coded);
      writePcxBytes(Stream, Progress, coded.data(), static_cast<int64_t>(coded.size()));
    } else {
      writePcxBytes(Stream, Progress, lines.data(), static_cast<int64_t>(lines.size()));
    }
    progress.reached(y + 1);
  }
  // The palette must be the last thing written, because readPcx takes the final 768 bytes of the
  // block for it.
  if (depth == 8 && !Abort.isSet()) {
    std::array<uint8_t, 1 + pcx::kPalette256Size> tail{};
    tail[0] = pcx::kPalette256Marker;
    // Entry 0 fills bytes 1 to 3 and entry 255 bytes 766 to 768, after the marker at 0.
    for (size_t i = 0; i < palette256.size(); ++i) {
      tail[1 + i * 3] = palette256[i].r;
      tail[2 + i * 3] = palette256[i].g;
      tail[3 + i * 3] = palette256[i].b;
    }
    writePcxBytes(Stream, Progress, tail.data(), static_cast<int64_t>(tail.size()));
  }
}

}  // namespace

void VXWritePCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  // Made outside the try block because the handlers report through it; a standard exception's text
  // ends up in the abort message.
  AbortScope abort(Progress);
  try {
    writePcx(Stream, Bitmap, IOParams, Progress, abort);
  } catch (const std::exception& e) {
    // A conversion or the quantizer that fails is an unwritable image.
    abort.set(std::string("PCX: ") + e.what());
  } catch (...) {
    abort.set("PCX: the image could not be written");
  }
}

}  // namespace varnexa
