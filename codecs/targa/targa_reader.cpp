// The Targa content test and reader.
//
// Every count in the file is checked against what the stream still holds
// before it sizes a buffer or the bitmap, the image through the pack's size
// gate: raw pixels must all be there, and run-length data must hold at
// least one packet per 128 pixels. Packets may
// run across rows (older writers did so); a packet that runs past the last
// pixel is cut there. Pixel values that fall outside the colour map read as
// black.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/targa/targa_codec.h"
#include "codecs/targa/targa_format_p.h"
#include "foundation/gray_level.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/buffered_streams.h"
#include "io/io_params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail::targa;

constexpr int32_t kReadBufferSize = 64 * 1024;

enum class ImageKind { Mapped, TrueColor, Grey };

// The depths each kind is read with. Colour-mapped and grey pixels of 1 and
// 4 bits take a byte each, and a grey byte is the grey level whatever the
// depth; 16-bit grey pixels are a grey byte and an attribute byte.
bool depthFits(ImageKind Kind, int32_t Depth) {
  switch (Kind) {
    case ImageKind::Mapped:
    case ImageKind::Grey:
      return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 16;
    case ImageKind::TrueColor:
      return Depth == 15 || Depth == 16 || Depth == 24 || Depth == 32;
  }
  return false;
}

// A 5-bit channel at full scale, truncated (31 gives 255, 16 gives 131).
inline uint8_t expand5(uint32_t v) { return static_cast<uint8_t>((v & 31) * 255 / 31); }

inline TRGB color555(uint16_t v) { return TRGB{expand5(v), expand5(v >> 5), expand5(v >> 10)}; }

// Pixels in file order, raw or run-length decoded, across row boundaries.
class PixelSource {
public:
  PixelSource(TStream& Stream, int32_t PixelBytes, bool RunLength)
      : fStream(Stream), fPixelBytes(PixelBytes), fRunLength(RunLength) {}

  // Count pixels into Dest; false when the data ends first.
  [[nodiscard]] bool read(uint8_t* Dest, int32_t Count) {
    if (!fRunLength) {
      const int64_t bytes = int64_t{Count} * fPixelBytes;
      return fStream.Read(Dest, bytes) == bytes;
    }
    while (Count > 0) {
      if (fLeft == 0) {
        uint8_t packet = 0;
        if (fStream.Read(&packet, 1) != 1) return false;
        fLeft = (packet & 0x7F) + 1;
        fRun = (packet & kRunPacket) != 0;
        if (fRun && fStream.Read(fPixel.data(), fPixelBytes) != fPixelBytes) return false;
      }
      const int32_t n = std::min(Count, fLeft);
      const int64_t bytes = int64_t{n} * fPixelBytes;
      if (fRun) {
        for (int32_t i = 0; i < n; ++i) std::memcpy(Dest + int64_t{i} * fPixelBytes, fPixel.data(), fPixelBytes);
      } else if (fStream.Read(Dest, bytes) != bytes) {
        return false;
      }
      Dest += bytes;
      Count -= n;
      fLeft -= n;
    }
    return true;
  }

private:
  TStream& fStream;
  int32_t fPixelBytes;
  bool fRunLength;
  int32_t fLeft = 0;
  bool fRun = false;
  std::array<uint8_t, 4> fPixel{};
};

// What the header says about the pixels.
struct Layout {
  ImageKind Kind = ImageKind::TrueColor;
  int32_t Depth = 0;
  int32_t PixelBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  // The colour map: entry i holds the colour of pixel value First + i.
  std::vector<TRGB> Map;
  int32_t MapFirst = 0;
};

TRGB mapColor(const Layout& L, uint32_t Value) {
  const int64_t i = int64_t{Value} - L.MapFirst;
  return i >= 0 && i < static_cast<int64_t>(L.Map.size()) ? L.Map[static_cast<size_t>(i)] : TRGB{};
}

// One row of pixels in file order into a vx24RGB row, and the alpha bytes of
// 32-bit pixels into Alpha when given.
void toRGBRow(const Layout& L, const uint8_t* Src, TRGB* Dest, uint8_t* Alpha) {
  const int32_t w = L.Width;
  switch (L.Kind) {
    case ImageKind::Mapped:
      if (L.Depth == 16) {
        for (int32_t x = 0; x < w; ++x) Dest[x] = mapColor(L, getWord(Src + 2 * x));
      } else {
        for (int32_t x = 0; x < w; ++x) Dest[x] = mapColor(L, Src[x]);
      }
      return;
    case ImageKind::Grey:
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t v = L.Depth == 16 ? Src[2 * x] : Src[x];
        Dest[x] = TRGB{v, v, v};
      }
      return;
    case ImageKind::TrueColor:
      if (L.Depth == 24) {
        std::memcpy(Dest, Src, static_cast<size_t>(w) * 3);
      } else if (L.Depth == 32) {
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = Src + 4 * x;
          Dest[x] = TRGB{p[0], p[1], p[2]};
          if (Alpha) Alpha[x] = p[3];
        }
      } else {
        for (int32_t x = 0; x < w; ++x) Dest[x] = color555(getWord(Src + 2 * x));
      }
      return;
  }
}

// Which byte values of 1-bit pixels are white: a grey value other than 0, or
// a map colour of grey level 128 and more.
std::array<bool, 256> whiteValues(const Layout& L) {
  std::array<bool, 256> white{};
  const GrayWeights weights = GrayWeights::Current();
  for (uint32_t v = 0; v < 256; ++v)
    white[v] = L.Kind == ImageKind::Mapped ? weights.Level(mapColor(L, v)) >= 128 : v != 0;
  return white;
}

// One row of 1-bit pixels (a byte each) into a vx1g row.
void toBitRow(const Layout& L, const std::array<bool, 256>& White, const uint8_t* Src, uint8_t* Dest) {
  std::memset(Dest, 0, (static_cast<size_t>(L.Width) + 7) / 8);
  for (int32_t x = 0; x < L.Width; ++x)
    if (White[Src[x]]) Dest[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

void reversePixels(uint8_t* Row, int32_t Width, int32_t PixelBytes) {
  std::array<uint8_t, 4> t{};
  for (int32_t a = 0, b = Width - 1; a < b; ++a, --b) {
    uint8_t* pa = Row + int64_t{a} * PixelBytes;
    uint8_t* pb = Row + int64_t{b} * PixelBytes;
    std::memcpy(t.data(), pa, PixelBytes);
    std::memcpy(pa, pb, PixelBytes);
    std::memcpy(pb, t.data(), PixelBytes);
  }
}

// The colour map as colours; false for an entry size the image cannot use.
bool decodeMap(const uint8_t* Bytes, int32_t Count, int32_t EntryBits, std::vector<TRGB>& Map) {
  Map.resize(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) {
    switch (EntryBits) {
      case 15:
      case 16:
        Map[i] = color555(getWord(Bytes + 2 * i));
        break;
      case 24:
      case 32: {
        const uint8_t* p = Bytes + int64_t{i} * (EntryBits / 8);
        Map[i] = TRGB{p[0], p[1], p[2]};
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

std::string zeroTerminated(const uint8_t* Bytes, size_t Size) {
  if (Size == 0) return {};
  const auto* end = static_cast<const uint8_t*>(std::memchr(Bytes, 0, Size));
  return std::string(reinterpret_cast<const char*>(Bytes), end ? static_cast<size_t>(end - Bytes) : Size);
}

// numerator / denominator when the denominator is not 0.
void readRatio(const uint8_t* p, double& Value) {
  const uint16_t den = getWord(p + 2);
  if (den != 0) Value = static_cast<double>(getWord(p)) / den;
}

// The fields of the extension area the writer fills, when the footer names
// one that lies in the stream. Stream positions count from the header.
void readExtensionArea(TStream& Stream, TIOParams& IOParams) {
  const int64_t size = Stream.Size();
  if (size < static_cast<int64_t>(kHeaderSize + kFooterSize)) return;
  uint8_t footer[kFooterSize];
  Stream.SetPosition(size - static_cast<int64_t>(kFooterSize));
  if (Stream.Read(footer, kFooterSize) != static_cast<int64_t>(kFooterSize)) return;
  if (std::memcmp(footer + kFooterSignature, kSignature, sizeof kSignature) != 0) return;
  const int64_t offset = getLong(footer);
  if (offset < static_cast<int64_t>(kHeaderSize) ||
      offset + static_cast<int64_t>(kExtensionSize) > size - static_cast<int64_t>(kFooterSize))
    return;
  std::array<uint8_t, kExtensionSize> ext{};
  Stream.SetPosition(offset);
  if (Stream.Read(ext.data(), kExtensionSize) != static_cast<int64_t>(kExtensionSize)) return;
  if (getWord(ext.data()) < kExtensionSize) return;

  IOParams.TGA_Author = zeroTerminated(ext.data() + kExtAuthor, kExtTextSize);
  IOParams.TGA_ImageName = zeroTerminated(ext.data() + kExtJobName, kExtTextSize);
  const uint8_t* stamp = ext.data() + kExtDateTime;
  TDateTime date = 0;
  TDateTime time = 0;
  if (TryEncodeDate(getWord(stamp + 4), getWord(stamp), getWord(stamp + 2), date) &&
      TryEncodeTime(getWord(stamp + 6), getWord(stamp + 8), getWord(stamp + 10), 0, time))
    IOParams.TGA_Date = date + time;
  // The key colour as the writer stores it: 0, red, green, blue.
  const uint8_t* key = ext.data() + kExtKeyColor;
  IOParams.TGA_Background = TRGB{key[3], key[2], key[1]};
  readRatio(ext.data() + kExtAspectRatio, IOParams.TGA_AspectRatio);
  readRatio(ext.data() + kExtGamma, IOParams.TGA_Gamma);
}

// True colour by its depth; grey and colour-mapped images as one 8-bit
// sample, or one sample of 1 or 4 bits (16-bit grey pixels carry an
// attribute byte beside the grey byte, 16-bit indices address a wider map).
void setSampleLayout(TIOParams& IOParams, ImageKind Kind, int32_t Depth) {
  if (Kind == ImageKind::TrueColor) {
    IOParams.BitsPerSample = Depth == 15 || Depth == 16 ? 5 : 8;
    IOParams.SamplesPerPixel = Depth == 32 ? 4 : 3;
  } else {
    IOParams.BitsPerSample = Depth == 16 ? 8 : Depth;
    IOParams.SamplesPerPixel = 1;
  }
}

// The pixels into the allocated bitmap (and mask). False when the data ends
// early; the rows not read are then black.
bool readPixels(TStream& Stream, const Layout& L, bool RunLength, uint8_t Descriptor, TVXBitmap& Bitmap, TVXMask* Mask,
                TProgressRec& Progress) {
  const bool topDown = (Descriptor & kTopToBottom) != 0;
  const bool rightToLeft = (Descriptor & kRightToLeft) != 0;
  const bool bilevel = Bitmap.GetPixelFormat() == vx1g;
  const std::array<bool, 256> white = bilevel ? whiteValues(L) : std::array<bool, 256>{};
  std::vector<uint8_t> row(static_cast<size_t>(L.Width) * L.PixelBytes);
  PixelSource source(Stream, L.PixelBytes, RunLength);
  ProgressSteps progress(Progress, L.Height);
  for (int32_t r = 0; r < L.Height; ++r) {
    const int32_t y = topDown ? r : L.Height - 1 - r;
    auto* dest = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    if (dest == nullptr) return false;
    if (progress.aborting() || !source.read(row.data(), L.Width)) {
      // The rest black, so no row is left undefined.
      for (int32_t k = r; k < L.Height; ++k) {
        if (auto* p = static_cast<uint8_t*>(Bitmap.ScanLine(topDown ? k : L.Height - 1 - k)))
          std::memset(p, 0, static_cast<size_t>(Bitmap.GetRowLen()));
      }
      return false;
    }
    if (rightToLeft) reversePixels(row.data(), L.Width, L.PixelBytes);
    if (bilevel) toBitRow(L, white, row.data(), dest);
    else toRGBRow(L, row.data(), reinterpret_cast<TRGB*>(dest), Mask ? Mask->GetScanLine(y) : nullptr);
    progress.reached(r + 1);
  }
  return true;
}

void readTGA(TStream& Input, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview,
             TVXMask*& AlphaChannel, bool IgnoreAlpha) {
  TVXBufferedReadStream stream(&Input, kReadBufferSize, true);
  uint8_t bytes[kHeaderSize];
  if (stream.Read(bytes, kHeaderSize) != static_cast<int64_t>(kHeaderSize))
    return targaFail(Progress, "the header is cut short");
  const Header h = Header::parse(bytes);
  const uint8_t type = h.baseType();
  if (type < kTypeMapped || type > kTypeGrey)
    return targaFail(Progress, "image type " + std::to_string(h.ImageType) + " is not supported");
  if (h.ColorMapType > 1)
    return targaFail(Progress, "colour map type " + std::to_string(h.ColorMapType) + " is unknown");
  if (h.Width == 0 || h.Height == 0)
    return targaFail(Progress, "a " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                                   " image has no pixels");

  Layout L;
  L.Kind = type == kTypeMapped ? ImageKind::Mapped : type == kTypeGrey ? ImageKind::Grey : ImageKind::TrueColor;
  L.Depth = h.PixelDepth;
  L.PixelBytes = (L.Depth + 7) / 8;
  L.Width = h.Width;
  L.Height = h.Height;
  if (!depthFits(L.Kind, L.Depth))
    return targaFail(Progress, "pixel depth " + std::to_string(L.Depth) + " does not fit image type " +
                                   std::to_string(h.ImageType));

  IOParams.Width = IOParams.OriginalWidth = L.Width;
  IOParams.Height = IOParams.OriginalHeight = L.Height;
  IOParams.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  IOParams.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  IOParams.SetImageCount(1);
  setSampleLayout(IOParams, L.Kind, L.Depth);
  IOParams.TGA_XPos = h.XOrigin;
  IOParams.TGA_YPos = h.YOrigin;
  IOParams.TGA_Compressed = h.runLength();
  IOParams.TGA_GrayLevel = L.Kind == ImageKind::Grey;

  std::vector<uint8_t> id(h.IdLength);
  if (stream.Read(id.data(), h.IdLength) != h.IdLength) return targaFail(Progress, "the image ID is cut short");
  IOParams.TGA_Descriptor = zeroTerminated(id.data(), id.size());

  // The colour map comes before the pixels whenever the map type says one is
  // there; only a colour-mapped image looks at it.
  if (h.ColorMapType == 1) {
    const int64_t mapBytes = int64_t{h.ColorMapLength} * ((h.ColorMapEntryBits + 7) / 8);
    if (mapBytes > stream.Size() - stream.Position())
      return targaFail(Progress, "a colour map of " + std::to_string(mapBytes) + " bytes does not fit the stream");
    std::vector<uint8_t> map(static_cast<size_t>(mapBytes));
    if (stream.Read(map.data(), mapBytes) != mapBytes) return targaFail(Progress, "the colour map is cut short");
    if (L.Kind == ImageKind::Mapped && !decodeMap(map.data(), h.ColorMapLength, h.ColorMapEntryBits, L.Map))
      return targaFail(Progress, "colour map entries of " + std::to_string(h.ColorMapEntryBits) +
                                     " bits are not supported");
    L.MapFirst = h.ColorMapFirst;
  }
  if (L.Kind == ImageKind::Mapped && L.Map.empty())
    return targaFail(Progress, "the colour-mapped image has no colour map");

  const int64_t pixelStart = stream.Position();
  readExtensionArea(stream, IOParams);
  stream.SetPosition(pixelStart);
  if (Preview) return;

  // Enough data for the pixels the header claims. Pixels are whole bytes in
  // the file (1 and 4 bits take a byte each).
  ImageClaim claim;
  claim.codec = "TGA";
  claim.width = L.Width;
  claim.height = L.Height;
  claim.bitsPerPixel = int64_t{L.PixelBytes} * 8;
  claim.available = stream.Size() - pixelStart;
  // A run-length packet, its header byte and one pixel, stands for at most
  // 128 pixels; raw pixels must all be there.
  if (h.runLength()) claim.ratio = CodingRatio{int64_t{kMaxPacketPixels} * L.PixelBytes, 1 + int64_t{L.PixelBytes}};
  if (!checkImageClaim(Progress, claim)) return;

  if (!Bitmap.Allocate(L.Width, L.Height, L.Depth == 1 ? vx1g : vx24RGB))
    return targaFail(Progress, "no storage for the " + std::to_string(L.Width) + " x " + std::to_string(L.Height) +
                                   " image");
  std::unique_ptr<TVXMask> mask;
  if (L.Depth == 32 && L.Kind == ImageKind::TrueColor && !IgnoreAlpha) {
    mask = std::make_unique<TVXMask>();
    mask->AllocateBits(L.Width, L.Height, 8);
    mask->Fill(255);
  }
  const bool complete = readPixels(stream, L, h.runLength(), h.Descriptor, Bitmap, mask.get(), Progress);
  Bitmap.Changed();
  // Stopped by the caller, or the data ended.
  if (!complete) {
    if (!isAborting(Progress)) targaFail(Progress, "the pixel data ends before the last row");
    return;
  }
  if (mask) {
    mask->SyncRect();
    mask->SyncFull();
    if (!mask->IsEmpty()) AlphaChannel = mask.release();
  }
}

}  // namespace

bool VXIsTGAStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  uint8_t bytes[kHeaderSize];
  const bool complete = Stream.Read(bytes, kHeaderSize) == static_cast<int64_t>(kHeaderSize);
  Stream.SetPosition(start);
  if (!complete) return false;
  const Header h = Header::parse(bytes);
  static constexpr std::array<uint8_t, 6> types{1, 2, 3, 9, 10, 11};
  static constexpr std::array<uint8_t, 6> depths{1, 4, 8, 16, 24, 32};
  return std::find(types.begin(), types.end(), h.ImageType) != types.end() &&
         std::find(depths.begin(), depths.end(), h.PixelDepth) != depths.end() && h.ColorMapType <= 1 &&
         h.Width > 0 && h.Height > 0;
}

void VXReadTGAStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview,
                     TVXMask*& AlphaChannel, bool IgnoreAlpha) {
  try {
    readTGA(Stream, Bitmap, IOParams, Progress, Preview, AlphaChannel, IgnoreAlpha);
  } catch (const std::exception& e) {
    // Storage that could not be had, or a stream that failed under us.
    targaFail(Progress, e.what());
  }
}

}  // namespace varnexa
