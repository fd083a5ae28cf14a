// Reading Windows bitmaps: headers, palette and bit fields, then the rows by
// bit count and compression.
//
// Nothing read is trusted. Sizes and offsets are checked against the bytes
// the stream holds, and the image against the pack's size gate, before
// anything is allocated: an uncompressed image may claim at most 16 times
// the pixel bytes present (so a cut file still shows what it holds), an RLE
// image at most 256 pixels per compressed byte plus a small allowance for
// sparse images. Palette indices past the file's palette give black, and RLE
// codes never reach outside the rows. A file that ends early fills what it
// holds, leaves the rest at index 0 (or zero samples) and sets Aborting.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/bmp/bmp_codec.h"
#include "codecs/bmp/bmp_format_p.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail;

// How far an image may outgrow the data that describes it (see above).
// Uncompressed rows must be present but for a cut file's missing part.
constexpr CodingRatio kUncompressedShortfall{16, 1};
// An RLE code pair stores at most 255 pixels in two bytes, but end-of-line,
// delta and end-of-bitmap codes leave any number of pixels at index 0 in two
// or four bytes, so no ratio bounds a valid file: the bound kept is 256
// pixels (one byte each as decoded) per coded byte, plus 65536 pixels for a
// sparse image.
constexpr CodingRatio kRlePixelsPerByte{256, 1};
constexpr int64_t kRleAllowanceBytes = 65536 / 256;

// What the headers say.
struct BmpInfo {
  uint32_t HeaderSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // made positive
  bool TopDown = false;
  int32_t BitCount = 0;
  uint32_t Compression = kBmpRGB;
  uint32_t ImageSize = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  uint32_t ColorsUsed = 0;
  bool MasksInHeader = false;
  std::array<uint32_t, 4> Masks{};  // red, green, blue, alpha
};

bool readExact(TStream& Stream, void* Buffer, int64_t Count) { return Stream.Read(Buffer, Count) == Count; }

// Reads the info header of HeaderSize bytes (at least 12, and no more than
// the stream holds). False when the stream ends early or the size does not
// fit a signed image.
bool readInfoHeader(TStream& Stream, BmpInfo& Info, TIOBMPVersion& Version) {
  if (Info.HeaderSize == static_cast<uint32_t>(kBmpCoreHeaderSize)) {
    uint8_t h[kBmpCoreHeaderSize];
    if (!readExact(Stream, h, sizeof h)) return false;
    // Core header sizes are unsigned: rows are always bottom-up.
    Info.Width = getLE16(h + 4);
    Info.Height = getLE16(h + 6);
    Info.BitCount = getLE16(h + 10);
    Version = ioBMP_BMOS2V1;
    return true;
  }
  // The first 64 bytes at most; fields a shorter header lacks read as 0.
  std::array<uint8_t, kBmpOS2V2HeaderSize> h{};
  const int64_t part = std::min<int64_t>(Info.HeaderSize, kBmpOS2V2HeaderSize);
  if (!readExact(Stream, h.data(), part)) return false;
  if (Info.HeaderSize > static_cast<uint32_t>(kBmpOS2V2HeaderSize))
    Stream.Seek(static_cast<int64_t>(Info.HeaderSize) - kBmpOS2V2HeaderSize, soCurrent);
  Info.Width = static_cast<int32_t>(getLE32(&h[4]));
  const auto height = static_cast<int32_t>(getLE32(&h[8]));
  if (Info.Width < 0 || height == std::numeric_limits<int32_t>::min()) return false;
  Info.TopDown = height < 0;
  Info.Height = height < 0 ? -height : height;
  Info.BitCount = getLE16(&h[14]);
  Info.Compression = getLE32(&h[16]);
  Info.ImageSize = getLE32(&h[20]);
  Info.XPelsPerMeter = static_cast<int32_t>(getLE32(&h[24]));
  Info.YPelsPerMeter = static_cast<int32_t>(getLE32(&h[28]));
  Info.ColorsUsed = getLE32(&h[32]);
  switch (Info.HeaderSize) {
    case kBmpInfoHeaderSize: Version = ioBMP_BM3; break;
    case kBmpOS2V2HeaderSize: Version = ioBMP_BMOS2V2; break;
    case kBmpV4HeaderSize: Version = ioBMP_V4; break;
    case kBmpV5HeaderSize: Version = ioBMP_V5; break;
    default: Version = ioBMP_BM; break;
  }
  // The V2 (52), V3 (56), V4 and V5 headers hold the masks themselves; the
  // OS/2 2.x header has other fields there.
  if (Info.Compression == kBmpBitFields && Info.HeaderSize >= 52 &&
      Info.HeaderSize != static_cast<uint32_t>(kBmpOS2V2HeaderSize)) {
    Info.MasksInHeader = true;
    for (size_t i = 0; i < 4; ++i) Info.Masks[i] = getLE32(&h[40 + 4 * i]);
  }
  return true;
}

bool supportedBitCount(int32_t BitCount) {
  return BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 16 || BitCount == 24 || BitCount == 32;
}

// RLE8 needs 8 bits, RLE4 4 bits; bit fields serve 16 and 32 bits and are
// read as uncompressed rows for the others.
bool supportedCompression(int32_t BitCount, uint32_t Compression) {
  switch (Compression) {
    case kBmpRGB:
    case kBmpBitFields: return true;
    case kBmpRLE8: return BitCount == 8;
    case kBmpRLE4: return BitCount == 4;
    default: return false;
  }
}

// Dots per inch of a pixels-per-metre field; 0 when it gives none.
int32_t dpiOf(int32_t PelsPerMeter) {
  if (PelsPerMeter <= 0) return 0;
  return static_cast<int32_t>(Round(PelsPerMeter / 100.0 * 2.54));
}

// v shifted right by Shift bits (left for a negative Shift); 0 once every bit
// has left.
uint32_t shiftBy(uint32_t v, int32_t Shift) noexcept {
  if (Shift >= 32 || Shift <= -32) return 0;
  return Shift >= 0 ? v >> Shift : v << -Shift;
}

// A 32-bit colour field: its bits moved down to bit 0, the top 8 bits kept
// when the field is wider.
struct Field32 {
  uint32_t Mask = 0;
  int32_t Shift = 0;
  explicit Field32(uint32_t AMask) : Mask(AMask) {
    if (Mask != 0) Shift = VXGetMaskShift(Mask) - 1 + std::max(VXCountMaskBits(Mask) - 8, 0);
  }
  uint8_t operator()(uint32_t v) const noexcept { return static_cast<uint8_t>(shiftBy(v & Mask, Shift)); }
};

// Decodes the rows of one image into the allocated bitmap.
class RowDecoder {
public:
  RowDecoder(const BmpInfo& Info, TVXBitmap& Bitmap, TIOParams& Params, TVXMask* Alpha)
      : fInfo(Info), fBitmap(Bitmap), fAlpha(Alpha), fFormat(Bitmap.PixelFormat()) {
    const int32_t count = std::min(Params.ColorMapCount(), 256);
    for (int32_t i = 0; i < count; ++i) fPalette[static_cast<size_t>(i)] = Params.ColorMap()[i];
    // A set bit of vx1g is white: a file whose palette is (white, black)
    // stores the opposite.
    fInvertBits = Params.ColorMapCount() == 2 && Params.ColorMap()[0] == TRGB{255, 255, 255} &&
                  Params.ColorMap()[1] == TRGB{0, 0, 0};
    if (fFormat == vx8p) {
      const int32_t used = Info.BitCount == 4 ? 16 : 256;
      for (int32_t i = 0; i < used; ++i) Bitmap.SetPalette(i, fPalette[static_cast<size_t>(i)]);
      Bitmap.SetPaletteUsed(used);
    }
    for (size_t i = 0; i < 3; ++i) fMaskBits[i] = VXCountMaskBits(Info.Masks[i]);
    fGrey16 = fMaskBits[0] == 32 || fMaskBits[1] == 32 || fMaskBits[2] == 32;
  }

  bool anyAlphaBelow255() const noexcept { return fAlphaBelow255; }
  bool anyAlphaAbove0() const noexcept { return fAlphaAbove0; }

  // The file's row FileRow as stored (padded to 32 bits).
  bool putFileRow(int32_t FileRow, const uint8_t* Src) {
    const int32_t y = bitmapRow(FileRow);
    auto* dst = static_cast<uint8_t*>(fBitmap.ScanLine(y));
    if (dst == nullptr) return false;
    const int32_t width = fInfo.Width;
    switch (fInfo.BitCount) {
      case 1: {
        const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
        if (fInvertBits)
          for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(~Src[i]);
        else
          std::memcpy(dst, Src, bytes);
        break;
      }
      case 4:
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t b = Src[x >> 1];
          putIndex(dst, x, (x & 1) ? b & 0x0F : b >> 4);
        }
        break;
      case 8: putIndices(dst, Src); break;
      case 16: putRow16(dst, Src); break;
      case 24: std::memcpy(dst, Src, static_cast<size_t>(width) * 3); break;
      case 32: putRow32(dst, Src, y); break;
      default: break;
    }
    return true;
  }

  // Row FileRow as palette indices, one byte per pixel (RLE).
  bool putIndexRow(int32_t FileRow, const uint8_t* Indices) {
    auto* dst = static_cast<uint8_t*>(fBitmap.ScanLine(bitmapRow(FileRow)));
    if (dst == nullptr) return false;
    putIndices(dst, Indices);
    return true;
  }

private:
  int32_t bitmapRow(int32_t FileRow) const noexcept {
    return fInfo.TopDown ? FileRow : fInfo.Height - 1 - FileRow;
  }

  void putIndex(uint8_t* Dst, int32_t x, uint8_t Index) const noexcept {
    if (fFormat == vx8p)
      Dst[x] = Index;
    else
      reinterpret_cast<TRGB*>(Dst)[x] = fPalette[Index];
  }

  void putIndices(uint8_t* Dst, const uint8_t* Indices) const noexcept {
    if (fFormat == vx8p) {
      std::memcpy(Dst, Indices, static_cast<size_t>(fInfo.Width));
      return;
    }
    auto* rgb = reinterpret_cast<TRGB*>(Dst);
    for (int32_t x = 0; x < fInfo.Width; ++x) rgb[x] = fPalette[Indices[x]];
  }

  void putRow16(uint8_t* Dst, const uint8_t* Src) const noexcept {
    const int32_t width = fInfo.Width;
    if (fGrey16) {
      // 16-bit grey samples: kept whole in vx16g, by their high byte in RGB.
      if (fFormat == vx16g) {
        auto* grey = reinterpret_cast<uint16_t*>(Dst);
        for (int32_t x = 0; x < width; ++x) grey[x] = getLE16(Src + 2 * x);
      } else {
        auto* rgb = reinterpret_cast<TRGB*>(Dst);
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t v = Src[2 * x + 1];
          rgb[x] = TRGB{v, v, v};
        }
      }
      return;
    }
    // The fields land in the top bits of each byte: 5-5-5 and 5-6-5 keep
    // their low bits clear.
    const int32_t wr = fMaskBits[0], wg = fMaskBits[1], wb = fMaskBits[2];
    const int32_t shiftR = (wg + wb) - (8 - wr);
    const int32_t shiftG = wb - (8 - wg);
    const int32_t shiftB = -(8 - wb);
    const uint32_t mr = fInfo.Masks[0], mg = fInfo.Masks[1], mb = fInfo.Masks[2];
    auto* rgb = reinterpret_cast<TRGB*>(Dst);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = getLE16(Src + 2 * x);
      rgb[x] = TRGB{static_cast<uint8_t>(shiftBy(v & mb, shiftB)), static_cast<uint8_t>(shiftBy(v & mg, shiftG)),
                    static_cast<uint8_t>(shiftBy(v & mr, shiftR))};
    }
  }

  void putRow32(uint8_t* Dst, const uint8_t* Src, int32_t y) {
    const Field32 red(fInfo.Masks[0]), green(fInfo.Masks[1]), blue(fInfo.Masks[2]), alpha(fInfo.Masks[3]);
    auto* rgb = reinterpret_cast<TRGB*>(Dst);
    uint8_t* a = fAlpha != nullptr ? fAlpha->GetScanLine(y) : nullptr;
    for (int32_t x = 0; x < fInfo.Width; ++x) {
      const uint32_t v = getLE32(Src + 4 * x);
      rgb[x] = TRGB{blue(v), green(v), red(v)};
      if (a != nullptr) {
        const uint8_t value = alpha(v);
        a[x] = value;
        fAlphaBelow255 |= value != 255;
        fAlphaAbove0 |= value != 0;
      }
    }
  }

  const BmpInfo& fInfo;
  TVXBitmap& fBitmap;
  TVXMask* fAlpha;
  TVXPixelFormat fFormat;
  std::array<TRGB, 256> fPalette{};  // past the file's palette: black
  bool fInvertBits = false;
  std::array<int32_t, 3> fMaskBits{};
  bool fGrey16 = false;
  bool fAlphaBelow255 = false;
  bool fAlphaAbove0 = false;
};

// Reads the whole BMP; false when it is not readable (Aborting is then set
// by the caller).
bool readBmp(TStream& Stream, TVXBitmap& Bitmap, int32_t Size, TIOParams& Params, TProgressRec& Progress,
             bool Preview, bool NoFileHeader, std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha) {
  const int64_t start = Stream.Position();
  const int64_t streamSize = Stream.Size();
  if (start < 0 || streamSize < 0 || start > streamSize) return bmpFail(Progress, "the stream cannot tell its size");

  // ---- file header ----
  uint16_t signature = kBmpSignature;
  int64_t fileSize = streamSize;
  int64_t pixelOffset = 0;
  if (!(NoFileHeader || Params.IsResource)) {
    uint8_t h[kBmpFileHeaderSize];
    if (!readExact(Stream, h, sizeof h)) return bmpFail(Progress, "the file header is cut short");
    signature = getLE16(h);
    fileSize = getLE32(h + 2);
    pixelOffset = getLE32(h + 10);
  }
  int64_t dataSize = Size;
  if (dataSize <= 0 && fileSize > 0) dataSize = fileSize;
  if (signature != kBmpSignature)
    return bmpFail(Progress, "the signature " + std::to_string(signature) + " is not \"BM\"");

  // ---- info header ----
  BmpInfo info;
  {
    uint8_t h[4];
    if (!readExact(Stream, h, sizeof h)) return bmpFail(Progress, "the info header is cut short");
    info.HeaderSize = getLE32(h);
    Stream.Seek(-4, soCurrent);
  }
  const int64_t headerStart = Stream.Position();
  if (info.HeaderSize < static_cast<uint32_t>(kBmpCoreHeaderSize) ||
      static_cast<int64_t>(info.HeaderSize) > streamSize - headerStart)
    return bmpFail(Progress, "an info header of " + std::to_string(info.HeaderSize) + " bytes does not fit the stream");
  Params.FreeColorMap();
  TIOBMPVersion version = ioBMP_BM;
  if (!readInfoHeader(Stream, info, version))
    return bmpFail(Progress, "the info header is cut short or gives a negative size");
  Params.BMP_Version = version;
  Params.Width = Params.OriginalWidth = info.Width;
  Params.Height = Params.OriginalHeight = info.Height;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t dpiX = dpiOf(info.XPelsPerMeter);
  const int32_t dpiY = dpiOf(info.YPelsPerMeter);
  Params.SetDpiX(dpiX != 0 ? dpiX : settings->DefaultDPIX);
  Params.SetDpiY(dpiY != 0 ? dpiY : settings->DefaultDPIY);
  if (!supportedBitCount(info.BitCount))
    return bmpFail(Progress, "bit count " + std::to_string(info.BitCount) + " is not supported");
  if (!supportedCompression(info.BitCount, info.Compression))
    return bmpFail(Progress, "compression " + std::to_string(info.Compression) + " at " +
                                 std::to_string(info.BitCount) + " bits is not supported");
  // 16 bits count as three samples of 5 bits whatever the masks.
  Params.BitsPerSample = info.BitCount <= 8 ? info.BitCount : info.BitCount == 16 ? 5 : 8;
  Params.SamplesPerPixel = info.BitCount <= 8 ? 1 : info.BitCount == 32 ? 4 : 3;

  // ---- palette ----
  const bool core = version == ioBMP_BMOS2V1;
  if (info.BitCount <= 8) {
    int32_t count = 1 << info.BitCount;
    if (!core && info.ColorsUsed != 0 && info.ColorsUsed <= 256) count = static_cast<int32_t>(info.ColorsUsed);
    const int32_t entryBytes = core ? 3 : 4;
    std::vector<uint8_t> table(static_cast<size_t>(count) * entryBytes);
    if (!readExact(Stream, table.data(), static_cast<int64_t>(table.size())))
      return bmpFail(Progress, "the palette of " + std::to_string(count) + " colours is cut short");
    TRGB* map = Params.AllocColorMap(count);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = &table[static_cast<size_t>(i) * entryBytes];
      map[i] = TRGB{e[0], e[1], e[2]};
    }
  }

  // ---- bit fields ----
  if (info.Compression == kBmpBitFields && (info.BitCount == 16 || info.BitCount == 32)) {
    if (!info.MasksInHeader) {
      uint8_t m[16];
      const int32_t count = info.BitCount == 16 ? 3 : 4;
      if (!readExact(Stream, m, 4 * count)) return bmpFail(Progress, "the bit field masks are cut short");
      for (int32_t i = 0; i < count; ++i) info.Masks[static_cast<size_t>(i)] = getLE32(m + 4 * i);
    }
  } else if (info.BitCount == 16) {
    info.Masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (info.BitCount == 32) {
    info.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  }

  Params.SetImageCount(1);
  const bool rle = info.Compression == kBmpRLE8 || info.Compression == kBmpRLE4;
  Params.BMP_Compression = rle ? ioBMP_RLE : ioBMP_UNCOMPRESSED;

  // ---- where the pixels are and how many bytes they may take ----
  if (pixelOffset > 0) {
    if (pixelOffset > streamSize - start)
      return bmpFail(Progress, "the pixel offset " + std::to_string(pixelOffset) + " lies past the stream");
    Stream.Seek(start + pixelOffset, soBeginning);
  }
  const int64_t dataStart = Stream.Position();
  if (dataStart < 0 || dataStart > streamSize) return bmpFail(Progress, "the pixels start past the stream");
  const int64_t available = streamSize - dataStart;
  int64_t compressedSize = dataSize > 0 ? dataSize - (dataStart - start) : static_cast<int64_t>(info.ImageSize);
  if (compressedSize <= 0 || compressedSize > available) compressedSize = available;

  if (info.Width == 0 || info.Height == 0) Preview = true;
  if (Preview) return true;

  // ---- plausibility before allocating ----
  const int64_t fileRowLen = VXCalcRowLen(info.Width, info.BitCount, 32);
  if (fileRowLen <= 0) return bmpFail(Progress, "rows of " + std::to_string(info.Width) + " pixels cannot be stored");
  ImageClaim claim;
  claim.codec = "BMP";
  claim.width = info.Width;
  claim.height = info.Height;
  if (rle) {
    // RLE decodes to one index byte a pixel, whatever the bit count.
    claim.bitsPerPixel = 8;
    claim.available = compressedSize;
    claim.ratio = kRlePixelsPerByte;
    claim.slack = kRleAllowanceBytes;
  } else {
    claim.bitsPerPixel = info.BitCount;
    claim.available = available;
    claim.ratio = kUncompressedShortfall;
  }
  if (!checkImageClaim(Progress, claim)) return false;
  bool truncated = !rle && fileRowLen * info.Height > available;

  // ---- the bitmap ----
  const bool grey16 = info.BitCount == 16 && (VXCountMaskBits(info.Masks[0]) == 32 ||
                                               VXCountMaskBits(info.Masks[1]) == 32 ||
                                               VXCountMaskBits(info.Masks[2]) == 32);
  TVXPixelFormat format = vx24RGB;
  if (info.BitCount == 1)
    format = vx1g;
  else if ((info.BitCount == 4 || info.BitCount == 8) && Params.NativePixelFormat)
    format = vx8p;
  else if (grey16 && Params.NativePixelFormat)
    format = vx16g;
  if (!Bitmap.Allocate(info.Width, info.Height, format))
    return bmpFail(Progress, "no storage for the " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
                              " image");
  AccessScope writeOnly(Bitmap, TVXDataAccess{vxdWrite});

  TVXMask* alpha = nullptr;
  const bool wantAlpha = info.BitCount == 32 && !IgnoreAlpha;
  if (wantAlpha) {
    if (!AlphaChannel) AlphaChannel = std::make_unique<TVXMask>();
    AlphaChannel->AllocateBits(info.Width, info.Height, 8);
    AlphaChannel->Fill(255);
    alpha = AlphaChannel.get();
  }

  RowDecoder decoder(info, Bitmap, Params, alpha);
  // Each row tells the percentage of the rows before it.
  ProgressSteps progress(Progress, info.Height);
  bool failed = false;
  if (rle) {
    std::vector<uint8_t> block(static_cast<size_t>(compressedSize));
    const int64_t got = std::max<int64_t>(Stream.Read(block.data(), compressedSize), 0);
    int32_t rowsDone = 0;
    const BmpRleEnd end =
        decodeBmpRle(block.data(), static_cast<size_t>(got), info.Width, info.Height, info.BitCount == 4,
                     [&](int32_t FileRow, const uint8_t* Indices) {
                       progress.reached(rowsDone++);
                       if (progress.aborting()) return false;
                       if (!decoder.putIndexRow(FileRow, Indices)) {
                         failed = true;
                         return false;
                       }
                       return true;
                     });
    truncated = end == BmpRleEnd::DataEnded;
  } else {
    std::vector<uint8_t> row(static_cast<size_t>(fileRowLen));
    bool ended = false;
    for (int32_t r = 0; r < info.Height; ++r) {
      progress.reached(r);
      if (progress.aborting()) break;
      const int64_t got = ended ? 0 : std::max<int64_t>(Stream.Read(row.data(), fileRowLen), 0);
      if (got < fileRowLen) {
        ended = true;
        std::fill(row.begin() + got, row.end(), 0);
      }
      if (!decoder.putFileRow(r, row.data())) {
        failed = true;
        break;
      }
    }
    truncated = truncated || ended;
  }

  // Alpha that is all opaque or all 0 says nothing: such files load opaque.
  if (wantAlpha) {
    if (!decoder.anyAlphaBelow255() || !decoder.anyAlphaAbove0()) {
      AlphaChannel.reset();
    } else {
      AlphaChannel->SetFull(false);
      AlphaChannel->SyncRect();
    }
  }
  // Stopped by the caller: no failure of the file's.
  if (isAborting(Progress)) return true;
  if (failed) return bmpFail(Progress, "a row of the bitmap could not be had");
  if (truncated) return bmpFail(Progress, "the data ends before the last row");
  return true;
}

}  // namespace

void VXReadBMPStream(TStream* Stream, TVXBitmap* Bitmap, int32_t Size, TIOParams* IOParams, TProgressRec& Progress,
                     bool Preview, bool NoFileHeader, std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha) {
  if (Stream == nullptr || Bitmap == nullptr || IOParams == nullptr)
    return abortWith(Progress, "BMP: there is no stream, bitmap or parameter set to read with");
  try {
    (void)readBmp(*Stream, *Bitmap, Size, *IOParams, Progress, Preview, NoFileHeader, AlphaChannel, IgnoreAlpha);
  } catch (const std::exception& e) {
    abortWith(Progress, std::string("BMP: ") + e.what());
  }
}

}  // namespace varnexa
