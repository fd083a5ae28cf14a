// Pixel-format conversion of a bitmap: the PixelFormat setter and
// CopyAndConvertFormat with its rule for every pair of formats, the rows of
// any format read as 24-bit colour, and the services the processing module
// lends the conversion.
//
// Grey levels: G8 uses the settings' integer weights (21, 71, 8 by default);
// G16 and the float grey use fixed weights (per mille 212, 713, 75 and
// 0.2126, 0.7152, 0.0722) that do not follow the settings.

#include "bitmap/bitmap_conversion.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/bitmap_services.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/definitions.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

// ---- services ------------------------------------------------------------------

namespace {

// A function-local static is built on the first call, so code that runs during static
// initialisation of another translation unit still finds a constructed object here. The getter and
// the installer both go through this one instance, which makes the services shared by the whole
// process.
ConversionServices& installedServices() noexcept {
  static ConversionServices services;
  return services;
}

}  // namespace

// Replaces the whole set rather than merging entries, so an entry left empty in Services also
// removes one installed earlier. The assignment takes no lock and convertPixelsFrom reads the same
// object, so install before conversions run on other threads.
void installConversionServices(const ConversionServices& Services) noexcept { installedServices() = Services; }

const ConversionServices& conversionServices() noexcept { return installedServices(); }

// ---- shared tables ---------------------------------------------------------------

namespace detail {

const OneBitExpansionTable& oneBitExpansionTable() noexcept {
  static const OneBitExpansionTable table = [] {
    OneBitExpansionTable t{};
    for (int32_t v = 0; v < 256; ++v)
      for (int32_t bit = 0; bit < 8; ++bit) {
        // Bit 0 tests mask 80h and so is the leftmost pixel. For v = A0h the masks 80h and 20h
        // hit, so pixels 0 and 2 (bytes 0..2 and 6..8) become FFh and the other eighteen bytes
        // stay 0.
        const uint8_t level = (v & (0x80 >> bit)) ? 0xFF : 0x00;
        t[v][bit * 3] = t[v][bit * 3 + 1] = t[v][bit * 3 + 2] = level;
      }
    return t;
  }();
  return table;
}

}  // namespace detail

namespace {

// ---- grey levels and small conversions --------------------------------------------

uint16_t g16(const TRGB& c) noexcept {
  // The factor 257 spreads 0..255 over 0..65535 (255 * 257 = 65535), and the weights add up to
  // 1000, so white gives exactly 65535. The largest sum, 65535 * 1000, fits 32 unsigned bits. Pure
  // red gives 65535 * 212 / 1000 = 13893, with the fraction cut off.
  return static_cast<uint16_t>((c.r * 257u * 212u + c.g * 257u * 713u + c.b * 257u * 75u) / 1000u);
}

float gf(const TRGB& c) noexcept {
  return static_cast<float>((0.2126L * c.r + 0.7152L * c.g + 0.0722L * c.b) / 255.0L);
}

// Trunc of a real value keeping its low bits, as a store into a narrower
// integer does; values no integer holds give 0.
int64_t truncBits(double v) noexcept {
  // The bound lies just below 2^63 (about 9.22e18), so what passes fits int64_t. The finiteness
  // test catches NaN, which would slip through the magnitude comparison because a comparison with
  // NaN is false.
  if (!std::isfinite(v) || std::fabs(v) >= 9.0e18) return 0;
  return Trunc(v);
}

// Samples outside 0..1 wrap modulo 256 instead of being held: 1.5 gives 382.5, truncated to 382,
// stored as 126. floatLevel is the variant that clamps, and only the one-bit dither uses it.
uint8_t floatByte(float v) noexcept { return static_cast<uint8_t>(truncBits(static_cast<double>(v) * 255.0)); }

// The level of a float sample on the 0..255 scale of the other formats,
// held to that range, for the ordered dither.
int32_t floatLevel(float v) noexcept {
  // Written as a negated comparison so that NaN lands here together with zero and the negative
  // values. The next test takes positive infinity, so the multiplication below sees only values
  // strictly between 0 and 1.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<int32_t>(Trunc(static_cast<double>(v) * 255.0));
}

// The display range mapped to 0..255: the value is held to
// trunc(Black)..trunc(White) and scaled by the real width of the range. The
// result is held to a byte (integer bounds can lie just outside the real
// range, which would otherwise wrap).
uint8_t rangeLevel(int64_t v, double Black, double White) noexcept {
  // White must differ from Black, since their difference is the divisor; the callers test that
  // first. With 50..150, a value of 100 gives 50 / 100 * 255 = 127. With 10.9..20.1 the integer
  // bounds are 10 and 20, so 20 gives 10 / 9.2 * 255 = 277, which the last line holds to 255. If
  // White lies below Black, the order of the two clamps leaves v at lo and the result is 0.
  const int64_t lo = truncBits(Black);
  const int64_t hi = truncBits(White);
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  const int64_t out = truncBits(static_cast<double>(v - lo) / (White - Black) * 255.0);
  return static_cast<uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
}

// CMYK, CIELab and vx32RGB sources, and CMYK and CIELab targets, have rules
// only with vx24RGB (and vx32RGB for the first two); vx48RGB reaches vx8p
// through it too.
bool needsVia24(TVXPixelFormat From, TVXPixelFormat To) noexcept {
  // A true result makes convertPixelsFrom call itself twice, once into vx24RGB and once out of it.
  // Both of those calls must get false here or the recursion would not end: the first does because
  // To is vx24RGB, the second because no rule below holds for From equal to vx24RGB. Keep that
  // when adding a format.
  if (From == To || To == vx24RGB) return false;
  if (From == vxCMYK || From == vxCIELab) return To != vx32RGB;
  if (From == vx32RGB) return true;
  if (To == vxCMYK || To == vxCIELab) return From != vx24RGB;
  if (To == vx8p) return From == vx48RGB;
  return false;
}

bool bitOf(const uint8_t* Row, int32_t x) noexcept { return (Row[x >> 3] & (0x80u >> (x & 7))) != 0; }

TRGB grey(uint8_t v) noexcept { return TRGB{v, v, v}; }

}  // namespace

// ---- rows as 24-bit colour -----------------------------------------------------------

TRGB* VXGetRowAsRGB(TVXBitmap* Bitmap, int32_t Row, TRGB* Buffer, bool CopyRGB) {
  if (Bitmap == nullptr || Buffer == nullptr) return Buffer;
  const int32_t width = Bitmap->Width();
  const TVXPixelFormat format = Bitmap->PixelFormat();
  // Rejecting the other formats here leaves vx24RGB as the only one that can reach the default
  // branch of the switch, which is what allows that branch to treat the row as TRGB.
  if (format != vx1g && format != vx8p && format != vx8g && format != vx16g && format != vx24RGB) return Buffer;
  void* line = Bitmap->ScanLine(Row);
  if (line == nullptr) return Buffer;
  const double black = Bitmap->BlackValue();
  const double white = Bitmap->WhiteValue();
  switch (format) {
    case vx1g: {
      // Whole source bytes copy eight pixels at a time from the table.
      const auto& table = detail::oneBitExpansionTable();
      const auto* src = static_cast<const uint8_t*>(line);
      auto* out = reinterpret_cast<uint8_t*>(Buffer);
      const int32_t full = width / 8;
      for (int32_t i = 0; i < full; ++i) std::memcpy(out + i * 24, table[src[i]].data(), 24);
      // The pixels of a last, partly used byte. A width of 13 gives one full byte and a rest of 5,
      // so 15 bytes are copied and Buffer is never written past Width values. With no rest,
      // src[full] is not read, as it may lie beyond the row.
      const int32_t rest = width % 8;
      if (rest > 0) std::memcpy(out + full * 24, table[src[full]].data(), static_cast<size_t>(rest) * 3);
      return Buffer;
    }
    case vx8p: {
      const auto* src = static_cast<const uint8_t*>(line);
      for (int32_t x = 0; x < width; ++x) Buffer[x] = Bitmap->GetPalette(src[x]);
      return Buffer;
    }
    case vx8g: {
      const auto* src = static_cast<const uint8_t*>(line);
      for (int32_t x = 0; x < width; ++x)
        Buffer[x] = grey(white == black ? src[x] : rangeLevel(src[x], black, white));
      return Buffer;
    }
    case vx16g: {
      const auto* src = static_cast<const uint16_t*>(line);
      for (int32_t x = 0; x < width; ++x)
        Buffer[x] = grey(white == black ? static_cast<uint8_t>(src[x] >> 8) : rangeLevel(src[x], black, white));
      return Buffer;
    }
    default: {
      // The pointer leads into the bitmap's own storage, so writing through it changes the image.
      // Without CopyRGB nothing is put into Buffer, so a caller has to go on with the returned
      // pointer and not with the buffer it passed.
      auto* own = static_cast<TRGB*>(line);
      if (CopyRGB) std::memcpy(Buffer, own, static_cast<size_t>(width) * sizeof(TRGB));
      return own;
    }
  }
}

// ---- analysis ---------------------------------------------------------------------------

bool TVXBitmap::IsGrayScale() {
  // Generic parameters let one test serve the 8-bit and the 16-bit channels. For vx8p the verdict
  // comes from the palette alone, so a coloured entry that no pixel uses still gives false. The
  // colour formats are scanned until the first pixel with unequal channels, and the fourth byte of
  // vx32RGB is not compared. Formats without a case give true with no look at the pixels.
  auto same = [](auto r, auto g, auto b) { return b == r && b == g; };
  switch (fPixelFormat) {
    case vx8p:
      for (const TRGB& c : fRGBPalette)
        if (!same(c.r, c.g, c.b)) return false;
      return true;
    case vx24RGB:
    case vx32RGB:
    case vx48RGB: {
      detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
      for (int32_t y = 0; y < fHeight; ++y) {
        const void* line = GetScanLine(y);
        if (line == nullptr) continue;
        for (int32_t x = 0; x < fWidth; ++x) {
          if (fPixelFormat == vx24RGB) {
            const TRGB& c = static_cast<const TRGB*>(line)[x];
            if (!same(c.r, c.g, c.b)) return false;
          } else if (fPixelFormat == vx32RGB) {
            const TRGBA& c = static_cast<const TRGBA*>(line)[x];
            if (!same(c.r, c.g, c.b)) return false;
          } else {
            TRGB48 c;
            // Copying into a local works whatever the alignment of the row address. The step of 6
            // has to agree with sizeof(TRGB48), and x is widened first so that the offset is
            // computed in 64 bits.
            std::memcpy(&c, static_cast<const uint8_t*>(line) + static_cast<int64_t>(x) * 6, sizeof c);
            if (!same(c.r, c.g, c.b)) return false;
          }
        }
      }
      return true;
    }
    default:
      return true;
  }
}

// ---- the conversion table ---------------------------------------------------------------

namespace {

[[noreturn]] void missingService(const char* What) {
  throw EVXException(std::string(What) + " not available: the processing module is not started");
}

// Ordered dither of one row from the levels (0..63, or 64 for always white)
// that Level gives for each column.
template <typename LevelOf>
void orderedRow(uint8_t* Dest, int64_t RowLen, int32_t Width, int32_t y, LevelOf Level) {
  // Clears the whole row, padding included, so only white pixels need a write afterwards; RowLen
  // must therefore be the byte length of Dest's row. The callers shift a 0..255 grey right by 2 to
  // reach the matrix scale: 128 becomes 32, which is white at the 32 of 64 positions whose entry
  // is 0..31.
  std::memset(Dest, 0, static_cast<size_t>(RowLen));
  for (int32_t x = 0; x < Width; ++x)
    if (detail::orderedWhite(Level(x), x, y)) detail::putBit(Dest, x, true);
}

}  // namespace

// The target keeps its own format and size, and a source of another size is ignored without an
// error. Alpha is carried over here because convertPixelsFrom handles only pixels and palette; if
// the source has none, this step leaves the target's alpha alone. The palette update has to follow
// the conversion, which may have rewritten the entries.
void TVXBitmap::CopyAndConvertFormat(TVXBitmap* Source) {
  if (Source == nullptr) return;
  if (fWidth != Source->Width() || fHeight != Source->Height()) return;
  convertPixelsFrom(*Source);
  if (Source->HasAlphaChannel() && Source != this)
    if (TVXBitmap* alpha = GetAlphaChannel()) alpha->AssignEx(Source->AlphaChannelOpt(), false);
  if (fPixelFormat == vx8p) UpdateTBitmapPalette();
  Changed();
}

// Fills this bitmap, in the format it already has, from Source. Sizes are not compared here: the
// loops run over this bitmap's width and height and use them on the source rows too, so each
// caller must ensure that they match. Changed() is also left to the callers.
void TVXBitmap::convertPixelsFrom(TVXBitmap& Source) {
  const TVXPixelFormat from = Source.PixelFormat();
  const TVXPixelFormat to = fPixelFormat;
  if (from == vxnull || to == vxnull || IsEmpty() || Source.IsEmpty() || &Source == this) return;
  const int32_t width = fWidth;
  const int32_t height = fHeight;

  if (from == to) {
    // Equal formats: a plain copy of the rows and the palette.
    detail::AccessScope readOnly(Source, TVXDataAccess{vxdRead});
    detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
    // Two bitmaps of equal width and format can still pad their rows differently. The shorter
    // length holds all pixels, and copying more would run past the end of one of the rows.
    const auto bytes = static_cast<size_t>(std::min(fRowLen, Source.RowLen()));
    for (int32_t y = 0; y < height; ++y) {
      const void* s = Source.ScanLine(y);
      void* d = GetScanLine(y);
      if (s != nullptr && d != nullptr) std::memcpy(d, s, bytes);
    }
    if (to == vx8p)
      for (int32_t i = 0; i < GetPaletteLen(); ++i) SetPalette(i, Source.GetPalette(i));
    return;
  }
  if (needsVia24(from, to)) {
    // Through a vx24RGB copy; the caller's Source stays as it is.
    TVXBitmap rgb;
    rgb.fMinFileSize = fMinFileSize;
    if (!rgb.Allocate(width, height, vx24RGB)) throw EVXException("Not enough memory for the converted image");
    rgb.convertPixelsFrom(Source);
    convertPixelsFrom(rgb);
    return;
  }

  TProgressRec progress;
  bool aborting = false;
  VXInitNullProgress(aborting, true, progress);
  // Taken once per conversion, so all rows are weighted alike.
  const GrayWeights weights = GrayWeights::Current();

  // One-bit targets by the dither method; the services write whole images.
  if (to == vx1g && fDefaultDitherMethod != vxOrdered) {
    const ConversionServices& services = conversionServices();
    if (fDefaultDitherMethod == vxThreshold) {
      if (services.ThresholdTo1Bit == nullptr) missingService("Threshold conversion");
      services.ThresholdTo1Bit(Source, *this, -1, progress);
    } else {
      if (services.DiffuseTo1Bit == nullptr) missingService("Error-diffusion conversion");
      services.DiffuseTo1Bit(Source, *this, progress);
    }
    return;
  }
  // Returning here skips the palette set-up below, so the service has to supply the palette as
  // well as the indices. Coloured sources such as vx48RGB and vx32RGB arrive at this point through
  // the vx24RGB copy.
  if (to == vx8p && from == vx24RGB) {
    const ConversionServices& services = conversionServices();
    if (services.QuantizeTo8p == nullptr) missingService("Colour quantizer");
    services.QuantizeTo8p(Source, *this);
    return;
  }
  // Still to come are vx1g, vx8g, vx16g and vx32f sources. For vx1g only entries 0 and 1 are set,
  // the two indices its rows use. The others get a ramp where index i is grey i, which lets the
  // row loop store grey levels directly as indices.
  if (to == vx8p) {
    if (from == vx1g) {
      SetPalette(0, TRGB{0, 0, 0});
      SetPalette(1, TRGB{255, 255, 255});
    } else {
      for (int32_t i = 0; i < 256 && i < GetPaletteLen(); ++i) SetPalette(i, grey(static_cast<uint8_t>(i)));
    }
  }

  // A grey target vx24RGB with this bitmap's own display range maps through
  // it and consumes it.
  const bool ownRange = to == vx24RGB && (from == vx8g || from == vx16g) && fWhiteValue - fBlackValue != 0;

  detail::AccessScope readOnly(Source, TVXDataAccess{vxdRead});
  detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
  // A CMYK row converted for a vx32RGB target.
  std::vector<TRGB> cmykRowRGB;
  for (int32_t y = 0; y < height; ++y) {
    const void* s = Source.ScanLine(y);
    void* d = GetScanLine(y);
    // A row that either side cannot supply is skipped, and the target row keeps what it held.
    if (s == nullptr || d == nullptr) continue;
    // The same two addresses under every layout the switch may need. Only the views that fit from
    // and to may be dereferenced.
    const auto* s8 = static_cast<const uint8_t*>(s);
    const auto* s16 = static_cast<const uint16_t*>(s);
    const auto* sRGB = static_cast<const TRGB*>(s);
    const auto* sF = static_cast<const float*>(s);
    const auto* s48 = static_cast<const TRGB48*>(s);
    auto* d8 = static_cast<uint8_t*>(d);
    auto* d16 = static_cast<uint16_t*>(d);
    auto* dRGB = static_cast<TRGB*>(d);
    auto* dF = static_cast<float*>(d);
    auto* d48 = static_cast<TRGB48*>(d);
    auto* dRGBA = static_cast<TRGBA*>(d);
    auto put48 = [&](int32_t x, uint16_t r, uint16_t g, uint16_t b) { d48[x] = TRGB48{r, g, b}; };
    auto palette = [&](int32_t x) { return Source.GetPalette(s8[x]); };
    // Keeps the high byte of each channel, which exactly undoes the widening by 257: 80h * 257 =
    // 8080h, and its high byte is 80h again. Mind the order of the initialisers: TRGB and TRGBA
    // take blue first, while TRGB48 takes red first.
    auto high = [&](int32_t x) {
      return TRGB{static_cast<uint8_t>(s48[x].b >> 8), static_cast<uint8_t>(s48[x].g >> 8),
                  static_cast<uint8_t>(s48[x].r >> 8)};
    };

    switch (from) {
      case vx1g:
        switch (to) {
          case vx8p:
          case vx8g:
            for (int32_t x = 0; x < width; ++x) d8[x] = bitOf(s8, x) ? (to == vx8p ? 1 : 255) : 0;
            break;
          case vx16g:
            for (int32_t x = 0; x < width; ++x) d16[x] = bitOf(s8, x) ? 65535 : 0;
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x) {
              const uint16_t v = bitOf(s8, x) ? 65535 : 0;
              put48(x, v, v, v);
            }
            break;
          case vx24RGB:
            // The target row itself serves as Buffer. The result can be ignored because a vx1g or
            // vx8p source is written into Buffer, unlike a vx24RGB one.
            VXGetRowAsRGB(&Source, y, dRGB, false);
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x) dF[x] = bitOf(s8, x) ? 1.0f : 0.0f;
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) {
              const uint8_t v = bitOf(s8, x) ? 255 : 0;
              dRGBA[x] = TRGBA{v, v, v, 255};
            }
            break;
          default:
            break;
        }
        break;

      case vx8p:
        switch (to) {
          case vx1g:
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return weights.Level(palette(x)) >> 2; });
            break;
          case vx8g:
            for (int32_t x = 0; x < width; ++x) d8[x] = static_cast<uint8_t>(weights.Level(palette(x)));
            break;
          case vx16g:
            for (int32_t x = 0; x < width; ++x) d16[x] = g16(palette(x));
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x) dF[x] = gf(palette(x));
            break;
          case vx24RGB:
            VXGetRowAsRGB(&Source, y, dRGB, false);
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) {
              const TRGB c = palette(x);
              dRGBA[x] = TRGBA{c.b, c.g, c.r, 255};
            }
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x) {
              const TRGB c = palette(x);
              put48(x, static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                    static_cast<uint16_t>(c.b * 257));
            }
            break;
          default:
            break;
        }
        break;

      case vx8g:
        switch (to) {
          case vx1g:
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return s8[x] >> 2; });
            break;
          case vx8p:
            // Bytes pass unchanged because the grey ramp set before the loop makes each index
            // equal to its level.
            std::memcpy(d8, s8, static_cast<size_t>(std::min(fRowLen, Source.RowLen())));
            break;
          case vx16g:
            for (int32_t x = 0; x < width; ++x) d16[x] = static_cast<uint16_t>(s8[x] * 257);
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x) {
              const auto v = static_cast<uint16_t>(s8[x] * 257);
              put48(x, v, v, v);
            }
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x) dF[x] = static_cast<float>(s8[x] / 255.0);
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) dRGBA[x] = TRGBA{s8[x], s8[x], s8[x], 255};
            break;
          case vx24RGB:
            // Two display ranges can apply: this bitmap's own, if it is set, takes precedence, and
            // otherwise VXGetRowAsRGB applies the range of Source. The other targets of a grey
            // source ignore both.
            if (ownRange)
              for (int32_t x = 0; x < width; ++x) dRGB[x] = grey(rangeLevel(s8[x], fBlackValue, fWhiteValue));
            else
              VXGetRowAsRGB(&Source, y, dRGB, false);
            break;
          default:
            break;
        }
        break;

      case vx16g:
        switch (to) {
          case vx1g:
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return s16[x] >> 10; });
            break;
          case vx8p:
          case vx8g:
            // Takes the high byte, so 1234h becomes 12h, whatever display range is set.
            for (int32_t x = 0; x < width; ++x) d8[x] = static_cast<uint8_t>(s16[x] >> 8);
            break;
          case vx24RGB:
            if (ownRange)
              for (int32_t x = 0; x < width; ++x) dRGB[x] = grey(rangeLevel(s16[x], fBlackValue, fWhiteValue));
            else
              VXGetRowAsRGB(&Source, y, dRGB, false);
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x) dF[x] = static_cast<float>(s16[x] / 65535.0);
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x) put48(x, s16[x], s16[x], s16[x]);
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) {
              const auto v = static_cast<uint8_t>(s16[x] >> 8);
              dRGBA[x] = TRGBA{v, v, v, 255};
            }
            break;
          default:
            break;
        }
        break;

      case vx24RGB:
        switch (to) {
          case vx1g:
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return weights.Level(sRGB[x]) >> 2; });
            break;
          case vx8g:
            for (int32_t x = 0; x < width; ++x) d8[x] = static_cast<uint8_t>(weights.Level(sRGB[x]));
            break;
          case vx16g:
            for (int32_t x = 0; x < width; ++x) d16[x] = g16(sRGB[x]);
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x) dF[x] = gf(sRGB[x]);
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x)
              put48(x, static_cast<uint16_t>(sRGB[x].r * 257), static_cast<uint16_t>(sRGB[x].g * 257),
                    static_cast<uint16_t>(sRGB[x].b * 257));
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) dRGBA[x] = TRGBA{sRGB[x].b, sRGB[x].g, sRGB[x].r, 255};
            break;
          default:
            break;
        }
        break;

      case vx32f:
        switch (to) {
          case vx1g:
            // On the 0..255 scale of the other formats, so a float image
            // dithers like its 8-bit twin.
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return floatLevel(sF[x]) >> 2; });
            break;
          case vx8p:
          case vx8g:
            for (int32_t x = 0; x < width; ++x) d8[x] = floatByte(sF[x]);
            break;
          case vx16g:
            // Like floatByte this wraps outside 0..1, here modulo 65536: 1.5 gives 98302, stored
            // as 32766.
            for (int32_t x = 0; x < width; ++x)
              d16[x] = static_cast<uint16_t>(truncBits(static_cast<double>(sF[x]) * 65535.0));
            break;
          case vx48RGB:
            for (int32_t x = 0; x < width; ++x) {
              const auto v = static_cast<uint16_t>(truncBits(static_cast<double>(sF[x]) * 65535.0));
              put48(x, v, v, v);
            }
            break;
          case vx24RGB:
            for (int32_t x = 0; x < width; ++x) dRGB[x] = grey(floatByte(sF[x]));
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) {
              const uint8_t v = floatByte(sF[x]);
              dRGBA[x] = TRGBA{v, v, v, 255};
            }
            break;
          default:
            break;
        }
        break;

      case vxCMYK: {
        // A whole row per transform call.
        const auto* sC = static_cast<const TCMYK*>(s);
        if (to == vx24RGB) {
          VXCMYKRowToRGB(sC, dRGB, width);
          break;
        }
        // Only vx32RGB is left as a target here, because needsVia24 sends the others through
        // vx24RGB; the CIELab case below relies on the same rule. The vector is allocated for the
        // first row and reused by the later ones, as the width does not change.
        cmykRowRGB.resize(static_cast<size_t>(width));
        VXCMYKRowToRGB(sC, cmykRowRGB.data(), width);
        for (int32_t x = 0; x < width; ++x) {
          const TRGB& c = cmykRowRGB[static_cast<size_t>(x)];
          dRGBA[x] = TRGBA{c.b, c.g, c.r, 255};
        }
        break;
      }

      case vx48RGB:
        switch (to) {
          case vx1g:
            orderedRow(d8, fRowLen, width, y, [&](int32_t x) { return weights.Level(high(x)) >> 2; });
            break;
          case vx8g:
            for (int32_t x = 0; x < width; ++x) d8[x] = static_cast<uint8_t>(weights.Level(high(x)));
            break;
          case vx16g:
            for (int32_t x = 0; x < width; ++x)
              d16[x] = static_cast<uint16_t>((s48[x].r * 212u + s48[x].g * 713u + s48[x].b * 75u) / 1000u);
            break;
          case vx32f:
            for (int32_t x = 0; x < width; ++x)
              dF[x] = static_cast<float>(
                  (0.2126L * s48[x].r / 256 + 0.7152L * s48[x].g / 256 + 0.0722L * s48[x].b / 256) / 255);
            break;
          case vx24RGB:
            for (int32_t x = 0; x < width; ++x) dRGB[x] = high(x);
            break;
          case vx32RGB:
            for (int32_t x = 0; x < width; ++x) {
              const TRGB c = high(x);
              dRGBA[x] = TRGBA{c.b, c.g, c.r, 255};
            }
            break;
          default:
            break;
        }
        break;

      case vxCIELab: {
        const auto* sL = static_cast<const TCIELab*>(s);
        for (int32_t x = 0; x < width; ++x) {
          const TRGB c = VXCIELabToRGB(sL[x]);
          if (to == vx24RGB)
            dRGB[x] = c;
          else
            dRGBA[x] = TRGBA{c.b, c.g, c.r, 255};
        }
        break;
      }

      case vx32RGB: {
        // The fourth byte is dropped; it does not become alpha.
        const auto* sA = static_cast<const TRGBA*>(s);
        // Written without a test of the target format: needsVia24 diverts every other target of a
        // vx32RGB source, so dRGB is the right view.
        for (int32_t x = 0; x < width; ++x) dRGB[x] = TRGB{sA[x].b, sA[x].g, sA[x].r};
        break;
      }

      default:
        break;
    }

    // The vx24RGB case above has no entry for these two targets and leaves the row untouched, so
    // they are handled after the switch.
    if (from == vx24RGB && to == vxCMYK) VXRGBRowToCMYK(sRGB, static_cast<TCMYK*>(d), width);
    if (from == vx24RGB && to == vxCIELab)
      for (int32_t x = 0; x < width; ++x) static_cast<TCIELab*>(d)[x] = VXRGBToCIELab(sRGB[x]);
  }
  // Cleared only after the last row, since each row reads both values. The levels now stored
  // already include the mapping, so the range no longer describes them.
  if (ownRange) {
    fBlackValue = 0;
    fWhiteValue = 0;
  }
}

// ---- the PixelFormat setter ---------------------------------------------------------------

bool TVXBitmap::SetPixelFormat(TVXPixelFormat Value) {
  if (Value == GetPixelFormat()) return true;
  // A virtual bitmap only takes on the new format; no pixels are converted. This comes before the
  // checks below, so they do not restrict it.
  if (IsVirtual()) {
    fPixelFormat = Value;
    Changed();
    return true;
  }
  // Relies on the order of the enumerators: a format added after vx32RGB is refused until this
  // bound is moved.
  if (Value > vx32RGB) return false;
  if (Value == vxnull) {
    // No image in no format: what a conversion into no storage leaves.
    FreeImage(true);
    fPixelFormat = vxnull;
    Changed();
    return true;
  }
  if (IsEmpty()) {
    fPixelFormat = Value;
    Changed();
    return true;
  }
  if (fLocation == vxTBitmap && fEncapsulatedFromTBitmap) return false;
  // The platform holds vx16g as vx8g itself; other formats it cannot hold
  // move the image to memory.
  const TVXLocation location =
      fLocation == vxTBitmap && !detail::platformHoldsExactly(Value) && Value != vx16g ? vxMemory : fLocation;
  // The converted image is built completely beside the old one. If allocation fails or the
  // conversion throws, for instance over a missing service, this bitmap still has its old pixels
  // and format. The price is that both images exist at once.
  std::unique_ptr<TVXBitmap> staged = newStorage(fWidth, fHeight, Value, location, fBitAlignment);
  if (!staged) return false;
  // The display range belongs to the image: the grey-to-colour rule reads it
  // from the target and consumes it.
  staged->fBlackValue = fBlackValue;
  staged->fWhiteValue = fWhiteValue;
  staged->convertPixelsFrom(*this);
  if (staged->fPixelFormat == vx8p) staged->UpdateTBitmapPalette();
  // From here on the old pixels are gone, so everything that can fail in the conversion must come
  // earlier.
  releaseStorage();
  moveStorageFrom(*staged);
  // Read back from staged because the conversion may have consumed the range. A vx16g image with
  // the range 1000..5000 ends with 0 and 0 after going to vx24RGB, but keeps 1000..5000 after
  // going to vx8g.
  fBlackValue = staged->fBlackValue;
  fWhiteValue = staged->fWhiteValue;
  fFullReallocate = false;
  Changed();
  return true;
}

}  // namespace varnexa
