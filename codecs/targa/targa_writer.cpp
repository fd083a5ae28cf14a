// The Targa writer: header, identification field, colour map, pixels (raw or
// one run-length encoded row at a time), then the version 2.0 extension area
// and footer. Rows are written top row first.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "coders/quantizer/quantizer.h"
#include "codecs/targa/targa_codec.h"
#include "codecs/targa/targa_format_p.h"
#include "foundation/gray_level.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail::targa;

// One row of Width pixels of PixelBytes bytes, run-length encoded and
// appended to Out: a run of 2 to 128 equal pixels becomes one run packet;
// other pixels gather in literal packets that end before the next pair of
// equal pixels, at 127 pixels, or at 128 when only the row's last pixel
// would be left.
void encodeRow(const uint8_t* Row, int32_t Width, int32_t PixelBytes, std::vector<uint8_t>& Out) {
  const auto pixel = [&](int32_t i) { return Row + int64_t{i} * PixelBytes; };
  const auto same = [&](int32_t a, int32_t b) { return std::memcmp(pixel(a), pixel(b), PixelBytes) == 0; };
  int32_t i = 0;
  while (i < Width) {
    if (i + 1 < Width && same(i, i + 1)) {
      int32_t run = 2;
      while (i + run < Width && run < kMaxPacketPixels && same(i, i + run)) ++run;
      Out.push_back(static_cast<uint8_t>(kRunPacket | (run - 1)));
      Out.insert(Out.end(), pixel(i), pixel(i) + PixelBytes);
      i += run;
    } else {
      int32_t n = 1;
      while (i + n < Width && n < kMaxPacketPixels - 1 && !(i + n + 1 < Width && same(i + n, i + n + 1))) ++n;
      if (i + n == Width - 1) ++n;
      Out.push_back(static_cast<uint8_t>(n - 1));
      Out.insert(Out.end(), pixel(i), pixel(i + n));
      i += n;
    }
  }
}

// The output depth and how pixels become its bytes.
struct Plan {
  int32_t Depth = 24;
  bool Grey = false;       // 4 or 8 bits of grey level
  bool Bilevel = false;    // 1 bit
  int32_t MapEntries = 0;  // colour map written, 2^Depth entries
};

Plan choosePlan(const TIOParams& IOParams, TVXPixelFormat Format, bool HasAlpha) {
  Plan plan;
  const int32_t bps = IOParams.BitsPerSample;
  if (IOParams.SamplesPerPixel == 1 && bps == 1) {
    plan.Depth = 1;
    plan.Bilevel = true;
  } else if (IOParams.SamplesPerPixel == 1 && (bps == 4 || bps == 8) && Format == vx24RGB) {
    plan.Depth = bps;
    plan.Grey = IOParams.TGA_GrayLevel;
    plan.MapEntries = plan.Grey ? 0 : 1 << bps;
  } else {
    plan.Depth = HasAlpha ? 32 : 24;
  }
  return plan;
}

Header headerFor(const Plan& P, const TIOParams& IOParams, int32_t Width, int32_t Height, size_t DescriptorLength) {
  Header h;
  h.IdLength = static_cast<uint8_t>(DescriptorLength + 1);
  const bool rle = IOParams.TGA_Compressed;
  const uint8_t type = P.MapEntries > 0 ? kTypeMapped : (P.Bilevel || P.Grey) ? kTypeGrey : kTypeTrueColor;
  h.ImageType = static_cast<uint8_t>(rle ? type + kRleOffset : type);
  // The colour-map fields only with a colour map: map type 0 with a
  // length would tell readers to skip map bytes that are not there.
  if (P.MapEntries > 0) {
    h.ColorMapType = 1;
    h.ColorMapLength = static_cast<uint16_t>(P.MapEntries);
    h.ColorMapEntryBits = 24;
  }
  h.XOrigin = static_cast<uint16_t>(std::clamp(IOParams.TGA_XPos, 0, 0xFFFF));
  h.YOrigin = static_cast<uint16_t>(std::clamp(IOParams.TGA_YPos, 0, 0xFFFF));
  h.Width = static_cast<uint16_t>(Width);
  h.Height = static_cast<uint16_t>(Height);
  h.PixelDepth = static_cast<uint8_t>(P.Depth);
  h.Descriptor = static_cast<uint8_t>(kTopToBottom | (P.Depth == 32 ? 8 : 0));
  return h;
}

// Turns the rows of the bitmap into pixel bytes of the planned depth.
class RowEncoder {
public:
  RowEncoder(TVXBitmap& Bitmap, const Plan& P, TVXMask* Alpha, TIOParams& IOParams)
      : fBitmap(Bitmap), fPlan(P), fAlpha(Alpha), fWidth(Bitmap.GetWidth()) {
    fBitmapBilevel = Bitmap.GetPixelFormat() == vx1g;
    if (P.MapEntries > 0) {
      TRGB* map = IOParams.AllocColorMap(P.MapEntries);
      fMap = std::span<TRGB>(map, static_cast<size_t>(P.MapEntries));
      fQuantizer = std::make_unique<TVXQuantizer>(&Bitmap, fMap, P.MapEntries);
    }
    if (P.Bilevel && !fBitmapBilevel) findTwoColors();
  }

  std::span<const TRGB> map() const { return fMap; }

  // Row y as pixel bytes into Out (Width x (Depth + 7) / 8 bytes). False when
  // the row cannot be had.
  bool encode(int32_t y, uint8_t* Out) {
    const auto* src = static_cast<const uint8_t*>(fBitmap.ScanLine(y));
    if (src == nullptr) return false;
    const auto* rgb = reinterpret_cast<const TRGB*>(src);
    const auto bit = [&](int32_t x) { return (src[x >> 3] & (0x80 >> (x & 7))) != 0; };
    if (fPlan.Bilevel) {
      for (int32_t x = 0; x < fWidth; ++x) Out[x] = (fBitmapBilevel ? bit(x) : whiteOf(rgb[x])) ? 255 : 0;
    } else if (fPlan.Grey) {
      // A grey byte is a grey level at every depth; 4 bits keep 16 of them.
      const bool four = fPlan.Depth == 4;
      for (int32_t x = 0; x < fWidth; ++x) {
        const uint8_t level = fWeights.Byte(rgb[x]);
        Out[x] = four ? static_cast<uint8_t>((level >> 4) * 17) : level;
      }
    } else if (fQuantizer) {
      const int32_t last = fPlan.MapEntries - 1;
      for (int32_t x = 0; x < fWidth; ++x)
        Out[x] = static_cast<uint8_t>(std::clamp(fQuantizer->GetRGBIndex(rgb[x]), 0, last));
    } else {
      const int32_t step = fPlan.Depth / 8;
      for (int32_t x = 0; x < fWidth; ++x) {
        const TRGB c = fBitmapBilevel ? (bit(x) ? TRGB{255, 255, 255} : TRGB{}) : rgb[x];
        uint8_t* p = Out + int64_t{x} * step;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
      if (fPlan.Depth == 32) alphaRow(y, Out);
    }
    return true;
  }

private:
  // The alpha of row y into every fourth byte; pixels the mask does not
  // cover are opaque.
  void alphaRow(int32_t y, uint8_t* Out) {
    const bool inside = y < fAlpha->Height() && (fAlpha->BitsPerPixel() == 8 || fAlpha->BitsPerPixel() == 1);
    const uint8_t* m = inside ? fAlpha->GetScanLine(y) : nullptr;
    const int32_t covered = inside ? std::min(fWidth, fAlpha->Width()) : 0;
    for (int32_t x = 0; x < fWidth; ++x) {
      uint8_t a = 255;
      if (x < covered) a = fAlpha->BitsPerPixel() == 8 ? m[x] : ((m[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
      Out[int64_t{x} * 4 + 3] = a;
    }
  }

  // An image of exactly two colours keeps them apart (the darker black, the
  // other white); any other is cut at grey level 128.
  void findTwoColors() {
    std::optional<TRGB> first;
    std::optional<TRGB> second;
    bool more = false;
    for (int32_t y = 0; y < fBitmap.GetHeight() && !more; ++y) {
      const auto* rgb = static_cast<const TRGB*>(fBitmap.ScanLine(y));
      if (rgb == nullptr) return;
      for (int32_t x = 0; x < fWidth && !more; ++x) {
        const TRGB c = rgb[x];
        if (!first) first = c;
        else if (c == *first) continue;
        else if (!second) second = c;
        else if (!(c == *second)) more = true;
      }
    }
    if (more || !second) return;
    fTwoColors = true;
    fLight = fWeights.Level(*second) > fWeights.Level(*first) ? *second : *first;
  }

  bool whiteOf(const TRGB& c) const { return fTwoColors ? c == fLight : fWeights.Level(c) >= 128; }

  TVXBitmap& fBitmap;
  Plan fPlan;
  TVXMask* fAlpha;
  int32_t fWidth;
  bool fBitmapBilevel = false;
  GrayWeights fWeights = GrayWeights::Current();
  std::span<TRGB> fMap;
  std::unique_ptr<TVXQuantizer> fQuantizer;
  bool fTwoColors = false;
  TRGB fLight;
};

// Value as numerator over 10000, truncated. A value that would not fit 16
// bits keeps fewer decimals instead of wrapping; a value that is not above 0
// (NaN included) is written as 0.
void putRatio(uint8_t* p, double Value) {
  uint32_t den = 10000;
  uint32_t num = 0;
  if (Value > 0 && std::isfinite(Value)) {
    while (den > 1 && Value * den > 0xFFFF) den /= 10;
    num = static_cast<uint32_t>(std::min<double>(std::trunc(Value * den), 0xFFFF));
  }
  putWord(p, static_cast<uint16_t>(num));
  putWord(p + 2, static_cast<uint16_t>(den));
}

void putText(uint8_t* p, const std::string& Text) {
  std::memcpy(p, Text.data(), std::min(Text.size(), kExtTextSize - 1));
}

std::vector<uint8_t> extensionArea(const TIOParams& IOParams) {
  std::vector<uint8_t> ext(kExtensionSize, 0);
  putWord(ext.data(), static_cast<uint16_t>(kExtensionSize));
  putText(ext.data() + kExtAuthor, IOParams.TGA_Author);
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(IOParams.TGA_Date, year, month, day);
  DecodeTime(IOParams.TGA_Date, hour, minute, second, msec);
  const uint16_t stamp[6] = {month, day, year, hour, minute, second};
  for (size_t i = 0; i < 6; ++i) putWord(ext.data() + kExtDateTime + 2 * i, stamp[i]);
  putText(ext.data() + kExtJobName, IOParams.TGA_ImageName);
  uint8_t* key = ext.data() + kExtKeyColor;
  key[0] = 0;
  key[1] = IOParams.TGA_Background.r;
  key[2] = IOParams.TGA_Background.g;
  key[3] = IOParams.TGA_Background.b;
  putRatio(ext.data() + kExtAspectRatio, IOParams.TGA_AspectRatio);
  putRatio(ext.data() + kExtGamma, IOParams.TGA_Gamma);
  return ext;
}

// Counts what it writes, so that the footer can name the extension area's
// offset from the header without asking the stream for positions.
class Output {
public:
  explicit Output(TStream& Stream) : fStream(Stream) {}
  void write(const void* Buffer, size_t Count) {
    VXStreamWriteChecked(&fStream, fFailed, Buffer, static_cast<int64_t>(Count));
    fWritten += Count;
  }
  void write(const std::vector<uint8_t>& Bytes) { write(Bytes.data(), Bytes.size()); }
  bool failed() const noexcept { return fFailed; }
  uint64_t written() const noexcept { return fWritten; }

private:
  TStream& fStream;
  bool fFailed = false;
  uint64_t fWritten = 0;
};

void writeTGA(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TVXMask* AlphaChannel, TProgressRec& Progress) {
  const TVXPixelFormat format = Bitmap.GetPixelFormat();
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  if (format != vx24RGB && format != vx1g)
    return targaFail(Progress, "pixel format " + std::to_string(static_cast<int>(format)) + " cannot be written");
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    return targaFail(Progress, "a " + std::to_string(width) + " x " + std::to_string(height) +
                                   " image does not fit the 16-bit sizes of the header");

  const Plan plan = choosePlan(IOParams, format, AlphaChannel != nullptr);
  RowEncoder encoder(Bitmap, plan, AlphaChannel, IOParams);
  const std::string descriptor = IOParams.TGA_Descriptor.substr(0, kMaxDescriptorLength);
  const Header h = headerFor(plan, IOParams, width, height, descriptor.size());

  Output out(Stream);
  uint8_t header[kHeaderSize];
  h.store(header);
  out.write(header, kHeaderSize);
  out.write(descriptor.c_str(), descriptor.size() + 1);
  if (plan.MapEntries > 0) {
    std::vector<uint8_t> map;
    map.reserve(static_cast<size_t>(plan.MapEntries) * 3);
    for (const TRGB& c : encoder.map()) map.insert(map.end(), {c.b, c.g, c.r});
    out.write(map);
  }

  const int32_t pixelBytes = (plan.Depth + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(width) * pixelBytes);
  std::vector<uint8_t> packed;
  ProgressSteps progress(Progress, height);
  for (int32_t y = 0; y < height; ++y) {
    if (progress.aborting()) return;
    if (out.failed()) return targaFail(Progress, "the stream took fewer bytes than written");
    if (!encoder.encode(y, row.data()))
      return targaFail(Progress, "row " + std::to_string(y) + " of the image could not be read");
    if (IOParams.TGA_Compressed) {
      packed.clear();
      encodeRow(row.data(), width, pixelBytes, packed);
      out.write(packed);
    } else {
      out.write(row);
    }
    progress.reached(y + 1);
  }

  // An offset beyond 32 bits cannot be stored: 0 then says there is no
  // extension area.
  const uint64_t extOffset = out.written();
  out.write(extensionArea(IOParams));
  uint8_t footer[kFooterSize] = {};
  putLong(footer, extOffset <= 0xFFFFFFFFu ? static_cast<uint32_t>(extOffset) : 0);
  std::memcpy(footer + kFooterSignature, kSignature, sizeof kSignature);
  out.write(footer, kFooterSize);
  if (out.failed()) targaFail(Progress, "the stream took fewer bytes than written");
}

}  // namespace

void VXWriteTGAStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TVXMask* AlphaChannel,
                      TProgressRec& Progress) {
  try {
    writeTGA(Stream, Bitmap, IOParams, AlphaChannel, Progress);
  } catch (const std::exception& e) {
    // Storage for the palette or rows that could not be had.
    targaFail(Progress, e.what());
  }
}

}  // namespace varnexa
