// Reading icons and cursors: the directory, the chosen entry's bitmap header
// and palette, then the colour rows and the AND mask by bit count. PNG
// entries go to the PNG codec, plain "BM" files to the BMP codec.
//
// Nothing read is trusted. The directory must lie inside the stream, the
// entry's data must start inside it, and the image passes the pack's size
// gate: it may claim at most 16 times the colour bytes present (so a cut
// file still shows what it holds, then sets Aborting). Missing mask rows
// count as opaque.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/bmp/bmp_codec.h"
#include "codecs/ico/ico_codec.h"
#include "codecs/ico/ico_format_p.h"
#include "foundation/image_limits.h"
#include "codecs/png/png_codec.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail;

// How far an image may outgrow the colour bytes that describe it: the rows
// are stored uncompressed, but a cut file shows what it holds.
constexpr CodingRatio kMaxShortfall{16, 1};
// The first bitmap row at which a broken 256 x 256 image shows alpha: the
// 190 rows below it (read first) are fully transparent.
constexpr int32_t kBroken256FirstRow = 66;

constexpr TRGB kWhite{255, 255, 255};

enum class IconKind : uint8_t { Icon, Cursor };

struct DirEntry {
  int32_t Width = 0;  // as stored: 0 means 256
  int32_t Height = 0;
  int32_t ColorCount = 0;
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t Offset = 0;
};

DirEntry parseEntry(const uint8_t* e) {
  DirEntry d;
  d.Width = e[0];
  d.Height = e[1];
  d.ColorCount = e[2];
  d.Planes = icoLE16(e + 4);
  d.BitCount = icoLE16(e + 6);
  d.Offset = icoLE32(e + 12);
  return d;
}

// The bits needed for ColorCount colours: ceil(log2(ColorCount)).
int32_t bitsForColors(int32_t ColorCount) {
  int32_t bits = 0;
  while ((int64_t{1} << bits) < ColorCount) ++bits;
  return bits;
}

bool readExact(TStream& Stream, void* Buffer, int64_t Count) { return Stream.Read(Buffer, Count) == Count; }

// Reads up to Count bytes; the rest of the block stays 0. Returns the bytes
// read.
int64_t readBlock(TStream& Stream, std::vector<uint8_t>& Block, int64_t Count) {
  Block.assign(static_cast<size_t>(Count), 0);
  if (Count == 0) return 0;
  return std::max<int64_t>(Stream.Read(Block.data(), Count), 0);
}

int32_t dpiOf(int32_t PelsPerMeter) {
  if (PelsPerMeter <= 0) return 0;
  return static_cast<int32_t>(Round(PelsPerMeter / 100.0 * 2.54));
}

bool supportedBitCount(int32_t BitCount) {
  return BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 24 || BitCount == 32;
}

bool maskBit(const uint8_t* Row, int32_t x) noexcept { return (Row[x >> 3] & (0x80 >> (x & 7))) != 0; }

struct ReadRequest {
  IconKind Kind = IconKind::Icon;
  bool Preview = false;
  bool IgnoreAlpha = false;
  int32_t Check256 = kIcoCheck256Accept;
};

// The image being read once its header is known.
struct ImageLayout {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  bool AllEntries256 = false;  // no entry stored a width byte other than 0
};

// Decodes the colour and mask blocks into the allocated bitmap and the
// alpha mask. Returns false when the colour rows were cut short.
class Decoder {
public:
  Decoder(TVXBitmap& Bitmap, TIOParams& Params, TVXMask* Alpha, const ImageLayout& Layout, TRGB Background)
      : fBitmap(Bitmap), fAlpha(Alpha), fLayout(Layout), fBackground(Background),
        fNative(Bitmap.PixelFormat() == vx8p) {
    const int32_t count = std::min(Params.ColorMapCount(), 256);
    for (int32_t i = 0; i < count; ++i) fPalette[static_cast<size_t>(i)] = Params.ColorMap()[i];
    // A set bit of vx1g is white: a (white, black) palette stores the opposite.
    fInvertBits = Layout.BitCount == 1 && count == 2 && fPalette[0] == kWhite && fPalette[1] == TRGB{0, 0, 0};
  }

  // Row r of the file is bitmap row Height - 1 - r.
  bool decode(TStream& Stream, TProgressRec& Progress) {
    const int32_t width = fLayout.Width;
    const int32_t height = fLayout.Height;
    const int64_t colorRow = dibRowLength(width, fLayout.BitCount);
    const int64_t maskRow = dibRowLength(width, 1);
    std::vector<uint8_t> colors;
    std::vector<uint8_t> mask;
    const int64_t colorBytes = colorRow * height;
    const bool colorsComplete = readBlock(Stream, colors, colorBytes) == colorBytes;
    const int64_t maskBytes = maskRow * height;
    const int64_t maskRead = readBlock(Stream, mask, maskBytes);
    fMaskComplete = maskRead == maskBytes;

    ProgressSteps progress(Progress, height);
    for (int32_t r = 0; r < height; ++r) {
      progress.reached(r);
      if (progress.aborting()) return colorsComplete;
      const int32_t y = height - 1 - r;
      auto* dst = static_cast<uint8_t*>(fBitmap.ScanLine(y));
      const uint8_t* src = colors.data() + colorRow * r;
      const uint8_t* m = mask.data() + maskRow * r;
      uint8_t* a = fAlpha != nullptr ? fAlpha->GetScanLine(y) : nullptr;
      switch (fLayout.BitCount) {
        case 1: row1(dst, src, m, a); break;
        case 4:
        case 8: rowIndexed(dst, src, m, a); break;
        case 24: row24(dst, src, m, a); break;
        default: row32(dst, src, a, y); break;
      }
    }
    // 32-bit images whose alpha says nothing take the AND mask.
    if (fLayout.BitCount == 32 && !fAnyAlpha && fMaskComplete && fAlpha != nullptr) {
      for (int32_t r = 0; r < height; ++r) {
        const int32_t y = height - 1 - r;
        uint8_t* a = fAlpha->GetScanLine(y);
        const uint8_t* m = mask.data() + maskRow * r;
        for (int32_t x = 0; x < width; ++x) a[x] = maskBit(m, x) ? 0 : 255;
      }
    }
    return colorsComplete;
  }

  // The bitmap row of the first non-zero alpha byte in reading order
  // (bottom up); -1 when every alpha byte was 0.
  int32_t firstAlphaRow() const noexcept { return fFirstAlphaRow; }

private:
  void row1(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, uint8_t* Alpha) {
    const int32_t width = fLayout.Width;
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) Dst[i] = fInvertBits ? static_cast<uint8_t>(~Src[i]) : Src[i];
    // Against white, a masked pixel shows the screen (white) where its colour
    // is black and the inverted screen (black) where it is white.
    const bool invertMasked = fBackground == kWhite;
    for (int32_t x = 0; x < width; ++x) {
      if (!maskBit(Mask, x)) continue;
      if (Alpha != nullptr) Alpha[x] = 0;
      if (invertMasked) Dst[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }

  void rowIndexed(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, uint8_t* Alpha) {
    const int32_t width = fLayout.Width;
    auto* rgb = reinterpret_cast<TRGB*>(Dst);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t index = fLayout.BitCount == 8 ? Src[x] : ((x & 1) ? Src[x >> 1] & 0x0F : Src[x >> 1] >> 4);
      const bool masked = maskBit(Mask, x);
      if (masked && Alpha != nullptr) Alpha[x] = 0;
      if (fNative)
        Dst[x] = index;
      else
        rgb[x] = masked ? fBackground : fPalette[index];
    }
  }

  void row24(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, uint8_t* Alpha) {
    std::memcpy(Dst, Src, static_cast<size_t>(fLayout.Width) * 3);
    if (Alpha == nullptr || !fMaskComplete) return;
    for (int32_t x = 0; x < fLayout.Width; ++x) Alpha[x] = maskBit(Mask, x) ? 0 : 255;
  }

  void row32(uint8_t* Dst, const uint8_t* Src, uint8_t* Alpha, int32_t y) {
    auto* rgb = reinterpret_cast<TRGB*>(Dst);
    for (int32_t x = 0; x < fLayout.Width; ++x) {
      const uint8_t* p = Src + 4 * static_cast<size_t>(x);
      rgb[x] = TRGB{p[0], p[1], p[2]};
      if (Alpha != nullptr) Alpha[x] = p[3];
      if (p[3] != 0 && !fAnyAlpha) {
        fAnyAlpha = true;
        fFirstAlphaRow = y;
      }
    }
  }

  TVXBitmap& fBitmap;
  TVXMask* fAlpha;
  const ImageLayout& fLayout;
  TRGB fBackground;
  bool fNative;
  std::array<TRGB, 256> fPalette{};
  bool fInvertBits = false;
  bool fMaskComplete = false;
  bool fAnyAlpha = false;
  int32_t fFirstAlphaRow = -1;
};

// Reads the image; false when it is unreadable (Aborting is then set, with
// its reason). Raises EVXException where the reader is asked to judge the
// image.
bool readIcon(TStream& Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress,
              std::unique_ptr<TVXMask>& AlphaChannel, const ReadRequest& Request) {
  const bool icon = Request.Kind == IconKind::Icon;
  const int64_t start = Stream.Position();
  const int64_t streamSize = Stream.Size();
  if (start < 0 || streamSize < start) return icoFail(Progress, "the stream cannot tell its size");

  // ---- directory (or the resource's leading words) ----
  DirEntry entry;
  int32_t count = 1;
  ImageLayout layout;
  int64_t dataStart = start;
  if (!Params.IsResource) {
    uint8_t h[kIcoHeaderSize];
    if (!readExact(Stream, h, sizeof h)) return icoFail(Progress, "the directory header is cut short");
    if (icon && h[0] == 'B' && h[1] == 'M') {
      Stream.Seek(start, soBeginning);
      const int64_t size = std::min<int64_t>(streamSize - start, std::numeric_limits<int32_t>::max());
      VXReadBMPStream(&Stream, &Bitmap, static_cast<int32_t>(size), &Params, Progress, Request.Preview, false,
                      AlphaChannel, Request.IgnoreAlpha);
      return true;  // the BMP reader reports its own failure
    }
    count = icoLE16(h + 4);
    const int32_t index = icon ? Params.ICO_ImageIndex() : Params.CUR_ImageIndex();
    if (index < 0 || index >= count) {
      // An image the file does not have is a failed read: reporting success
      // would leave the caller's previous pixels looking like that image.
      const std::string what = std::string(icon ? "ICO" : "CUR") + ": image index " + std::to_string(index);
      abortWith(Progress, index < 0 ? what + " names no image of the file"
                                    : what + " is past the " + std::to_string(count) + " images of the file");
      return false;
    }
    Params.SetImageCount(count);
    const int64_t directoryBytes = int64_t{kIcoEntrySize} * count;
    if (directoryBytes > streamSize - Stream.Position())
      return icoFail(Progress, "a directory of " + std::to_string(count) + " entries does not fit the stream");
    std::vector<uint8_t> directory(static_cast<size_t>(directoryBytes));
    if (!readExact(Stream, directory.data(), directoryBytes)) return icoFail(Progress, "the directory is cut short");
    layout.AllEntries256 = true;
    for (int32_t i = 0; i < count; ++i) {
      const DirEntry e = parseEntry(&directory[static_cast<size_t>(i) * kIcoEntrySize]);
      if (e.Width != 0) layout.AllEntries256 = false;
      if (i >= kIcoMaxListedEntries) continue;
      Params.ICO_Sizes[static_cast<size_t>(i)] = ICOSize{e.Width == 0 ? 256 : e.Width,
                                                            e.Height == 0 ? 256 : e.Height};
      // A cursor's bit-count word holds its hotspot.
      if (icon)
        Params.ICO_BitCount[static_cast<size_t>(i)] =
            e.BitCount != 0 ? e.BitCount : e.ColorCount != 0 ? bitsForColors(e.ColorCount) : 24;
    }
    entry = parseEntry(&directory[static_cast<size_t>(index) * kIcoEntrySize]);
    if (!icon) {
      Params.CUR_XHotSpot = entry.Planes;
      Params.CUR_YHotSpot = entry.BitCount;
    }
    dataStart = start + entry.Offset;
  } else {
    if (!icon) {
      uint8_t hotspot[4];
      if (!readExact(Stream, hotspot, sizeof hotspot)) return icoFail(Progress, "the hotspot is cut short");
      Params.CUR_XHotSpot = icoLE16(hotspot);
      Params.CUR_YHotSpot = icoLE16(hotspot + 2);
    }
    dataStart = Stream.Position();
    layout.AllEntries256 = true;  // a resource counts as one 256-wide entry
  }
  if (!icon) Params.SamplesPerPixel = 1;

  // ---- the image's bitmap header ----
  if (streamSize <= dataStart + kIcoInfoHeaderSize)
    return icoFail(Progress, "the image data at " + std::to_string(dataStart) + " lies past the stream");
  Stream.Seek(dataStart, soBeginning);
  uint8_t info[kIcoInfoHeaderSize];
  if (!readExact(Stream, info, sizeof info)) return icoFail(Progress, "the bitmap header is cut short");
  if (icon && std::memcmp(info, kPngSignature, sizeof kPngSignature) == 0) {
    Stream.Seek(dataStart, soBeginning);
    VXReadPNGStream(&Stream, &Bitmap, Params, Request.Preview, Progress);
    Params.SetImageCount(count);
    Params.ICO_Format = vxifPNG;
    return true;
  }
  if (icon) Params.ICO_Format = vxifICO;
  const auto headerWidth = static_cast<int32_t>(icoLE32(info + 4));
  const int32_t headerHeight = static_cast<int32_t>(icoLE32(info + 8)) / 2;
  const int32_t headerBitCount = icoLE16(info + 14);
  if (Params.IsResource) {
    Params.SetImageIndex(0);
    entry.Width = headerWidth;
    entry.Height = headerHeight;
  }

  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t dpiX = dpiOf(static_cast<int32_t>(icoLE32(info + 24)));
  const int32_t dpiY = dpiOf(static_cast<int32_t>(icoLE32(info + 28)));
  Params.SetDpiX(dpiX != 0 ? dpiX : settings->DefaultDPIX);
  Params.SetDpiY(dpiY != 0 ? dpiY : settings->DefaultDPIY);

  int32_t bitCount = headerBitCount;
  if (bitCount == 0 && icon) bitCount = entry.BitCount;
  if (bitCount == 0 && entry.ColorCount != 0) bitCount = bitsForColors(entry.ColorCount);
  if (bitCount == 0) return icoFail(Progress, "the image has no bit count");
  Params.BitsPerSample = bitCount <= 8 ? bitCount : 8;
  Params.SamplesPerPixel = bitCount <= 8 ? 1 : bitCount == 32 ? 4 : 3;

  // ---- size ----
  int32_t width = 0;
  int32_t height = 0;
  if (Params.IsResource) {
    width = headerWidth;
    height = headerHeight;
  } else if (!icon) {
    width = entry.Width == 0 ? 256 : entry.Width;
    height = entry.Height == 0 ? 256 : entry.Height;
  } else {
    // The header wins where the entry cannot hold the size or plainly
    // disagrees with it.
    const bool useHeader = entry.Width == 0 || entry.Height == 0 || (headerWidth > 255 && entry.Width != headerWidth) ||
                           (headerHeight > 255 && entry.Height != headerHeight) ||
                           (entry.Width != headerWidth && headerWidth != 0 && headerWidth < 2048 &&
                            headerHeight < 2048);
    width = useHeader ? headerWidth : entry.Width;
    height = useHeader ? headerHeight : entry.Height;
  }
  if (width <= 0 || height <= 0)
    return icoFail(Progress, "a " + std::to_string(width) + " x " + std::to_string(height) + " image has no pixels");
  Params.Width = Params.OriginalWidth = width;
  Params.Height = Params.OriginalHeight = height;
  layout.Width = width;
  layout.Height = height;
  layout.BitCount = bitCount;

  // ---- palette ----
  Params.FreeColorMap();
  if (bitCount <= 8) {
    const int32_t colors = 1 << bitCount;
    std::vector<uint8_t> table(static_cast<size_t>(colors) * 4);
    if (!readExact(Stream, table.data(), static_cast<int64_t>(table.size())))
      return icoFail(Progress, "the palette of " + std::to_string(colors) + " colours is cut short");
    TRGB* map = Params.AllocColorMap(colors);
    for (int32_t i = 0; i < colors; ++i) map[i] = TRGB{table[4 * i], table[4 * i + 1], table[4 * i + 2]};
  }
  if (Request.Preview) return true;

  // ---- the bitmap ----
  if (!supportedBitCount(bitCount)) {
    if (icon && Params.NativePixelFormat) throw EVXException("Unsupported pixel format");
    return icoFail(Progress, "bit count " + std::to_string(bitCount) + " is not supported");
  }
  ImageClaim claim;
  claim.codec = "ICO";
  claim.width = width;
  claim.height = height;
  claim.bitsPerPixel = bitCount;
  claim.available = streamSize - Stream.Position();
  claim.ratio = kMaxShortfall;
  if (!checkImageClaim(Progress, claim)) return false;
  TVXPixelFormat format = vx24RGB;
  if (bitCount == 1)
    format = vx1g;
  else if (icon && Params.NativePixelFormat && bitCount <= 8)
    format = vx8p;
  if (!Bitmap.Allocate(width, height, format))
    return icoFail(Progress, "no storage for the " + std::to_string(width) + " x " + std::to_string(height) + " image");
  AccessScope writeOnly(Bitmap, TVXDataAccess{vxdWrite});
  if (format == vx8p) {
    for (int32_t i = 0; i < Params.ColorMapCount(); ++i) Bitmap.SetPalette(i, Params.ColorMap()[i]);
    Bitmap.SetPaletteUsed(Params.ColorMapCount());
  }
  TVXMask* alpha = nullptr;
  if (!Request.IgnoreAlpha) {
    if (!AlphaChannel) AlphaChannel = std::make_unique<TVXMask>();
    AlphaChannel->AllocateBits(width, height, 8);
    AlphaChannel->Fill(255);
    alpha = AlphaChannel.get();
  }

  Decoder decoder(Bitmap, Params, alpha, layout, icon ? Params.ICO_Background : Params.CUR_Background);
  const bool complete = decoder.decode(Stream, Progress);

  // ---- broken 256 x 256 images ----
  if (icon && bitCount == 32 && layout.AllEntries256 && height == 256 && decoder.firstAlphaRow() >= 0 &&
      decoder.firstAlphaRow() < kBroken256FirstRow) {
    if (Request.Check256 == kIcoCheck256Raise) throw EVXException("Not valid 256x256 Icon");
    if (Request.Check256 == kIcoCheck256Crop && alpha != nullptr) {
      Bitmap.AlphaChannel()->CopyFromTVXMask(alpha);
      if (Bitmap.CropAlpha()) {
        Bitmap.AlphaChannel()->CopyToTVXMask(alpha);
        Params.Width = Bitmap.Width();
        Params.Height = Bitmap.Height();
      }
    }
  }

  if (alpha != nullptr) {
    alpha->SyncFull();
    if (alpha->Full())
      AlphaChannel.reset();
    else
      alpha->SyncRect();
  }
  if (!complete && !isAborting(Progress)) return icoFail(Progress, "the colour rows are cut short");
  return true;
}

void readEntry(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
               std::unique_ptr<TVXMask>& AlphaChannel, const ReadRequest& Request) {
  if (Stream == nullptr || Bitmap == nullptr) {
    icoFail(Progress, "there is no stream or bitmap to read with");
    return;
  }
  try {
    (void)readIcon(*Stream, *Bitmap, IOParams, Progress, AlphaChannel, Request);
  } catch (const EVXException&) {
    throw;  // the reader's own verdicts
  } catch (const std::exception& e) {
    icoFail(Progress, e.what());
  }
}

}  // namespace

void VXReadICOStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress,
                     std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha, int32_t Check256) {
  readEntry(Stream, Bitmap, IOParams, Progress, AlphaChannel,
            ReadRequest{IconKind::Icon, Preview, IgnoreAlpha, Check256});
}

void VXReadCURStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress,
                     std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha) {
  readEntry(Stream, Bitmap, IOParams, Progress, AlphaChannel,
            ReadRequest{IconKind::Cursor, Preview, IgnoreAlpha, kIcoCheck256Accept});
}

int32_t VXICOImageCount(TStream* Stream) {
  if (Stream == nullptr) return 0;
  const int64_t position = Stream->Position();
  uint8_t h[kIcoHeaderSize];
  const bool read = Stream->Read(h, sizeof h) == static_cast<int64_t>(sizeof h);
  Stream->Seek(position, soBeginning);
  return read ? icoLE16(h + 4) : 0;
}

}  // namespace varnexa
