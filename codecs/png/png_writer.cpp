// The PNG writer.
//
// Pixel formats and what they become in the file:
//   vx1g    1-bit grey; with alpha 8-bit grey and alpha (0 or 255)
//   vx8p    8-bit palette, with a tRNS chunk when every index has one alpha
//           value; when pixels of one index differ in alpha, 8-bit RGBA
//   vx8g    8-bit grey; with alpha 8-bit grey and alpha
//   vx16g   16-bit grey; with alpha 16-bit grey and alpha
//   vx24RGB 8-bit RGB; with alpha 8-bit RGBA
//   vx48RGB 16-bit RGB; with alpha 16-bit RGBA
//   others  converted to vx24RGB in a copy first.
// Colour rows are handed over blue first (the engine's BGR order); 16-bit
// samples are put in the file's big-endian order here. The alpha of 16-bit
// images is the 8-bit alpha scaled by 257.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/png/png_codec.h"
#include "codecs/png/png_engine.h"
#include "codecs/png/png_format_p.h"
#include "foundation/failure.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/gui/colors.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

struct WriteTarget {
  TStream* stream = nullptr;
  TProgressRec* progress = nullptr;
};

bool writeStream(void* ioPtr, const uint8_t* data, size_t count) noexcept {
  auto* target = static_cast<WriteTarget*>(ioPtr);
  bool failed = false;
  try {
    VXStreamWriteChecked(target->stream, failed, data, static_cast<int64_t>(count));
  } catch (...) {
    failed = true;
  }
  if (failed) abortWith(*target->progress, "PNG: the stream took fewer bytes than written");
  return !failed;
}

void flushStream(void* /*ioPtr*/) noexcept {}

int32_t filterMask(TIOPNGFilter Filter) {
  switch (Filter) {
    case ioPNG_FILTER_SUB: return kPngFilterSub;
    case ioPNG_FILTER_PAETH: return kPngFilterPaeth;
    case ioPNG_FILTER_UP: return kPngFilterUp;
    case ioPNG_FILTER_AVG: return kPngFilterAvg;
    case ioPNG_FILTER_ALL: return kPngAllFilters;
    default: return kPngFilterNone;
  }
}

uint32_t pixelsPerMeter(int32_t Dpi) { return static_cast<uint32_t>(Round(Dpi / 2.54 * 100.0)); }

// Row y of the alpha mask as 8-bit values.
class AlphaSource {
public:
  // A mask of another size or depth is not the image's alpha.
  AlphaSource(TVXMask* Mask, int32_t Width, int32_t Height) {
    if (Mask != nullptr && Mask->Width() == Width && Mask->Height() == Height &&
        (Mask->BitsPerPixel() == 1 || Mask->BitsPerPixel() == 8))
      fMask = Mask;
    fRow.resize(static_cast<size_t>(Width));
  }
  bool present() const noexcept { return fMask != nullptr; }
  const uint8_t* row(int32_t y) {
    const uint8_t* bits = fMask->GetScanLine(y);
    if (fMask->BitsPerPixel() == 8) return bits;
    for (size_t x = 0; x < fRow.size(); ++x) fRow[x] = (bits[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    return fRow.data();
  }

private:
  TVXMask* fMask = nullptr;
  std::vector<uint8_t> fRow;
};

enum class Source : uint8_t {
  Direct,         // the bitmap row as it is
  BilevelAlpha,   // vx1g + alpha -> grey, alpha
  GrayAlpha,      // vx8g + alpha -> grey, alpha
  Gray16,         // vx16g -> big-endian grey
  Gray16Alpha,    // vx16g + alpha
  ColorAlpha,     // vx24RGB + alpha -> blue, green, red, alpha
  Color48,        // vx48RGB -> big-endian blue, green, red
  Color48Alpha,   // vx48RGB + alpha
  PaletteAlpha    // vx8p + alpha of its own per pixel -> blue, green, red, alpha
};

struct Layout {
  int32_t bitDepth = 8;
  int32_t colorType = kPngColorTypeRGB;
  Source source = Source::Direct;
  int64_t rowBytes = 0;
  std::vector<TRGB> palette;
  std::vector<uint8_t> trans;
};

void putBig16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The palette layout of a vx8p image: the entries its pixels use, and the
// alpha of each index when the alpha is one per index.
void paletteLayout(TVXBitmap& Image, AlphaSource& Alpha, Layout& L) {
  const int32_t width = Image.Width();
  const int32_t height = Image.Height();
  int32_t maxIndex = 0;
  std::array<int16_t, 256> alphaOf;
  alphaOf.fill(-1);
  bool onePerIndex = true;
  for (int32_t y = 0; y < height; ++y) {
    const auto* indexes = static_cast<const uint8_t*>(Image.ScanLine(y));
    if (indexes == nullptr) continue;
    const uint8_t* alpha = Alpha.present() ? Alpha.row(y) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t i = indexes[x];
      maxIndex = std::max<int32_t>(maxIndex, i);
      if (alpha == nullptr) continue;
      if (alphaOf[i] < 0)
        alphaOf[i] = alpha[x];
      else if (alphaOf[i] != alpha[x])
        onePerIndex = false;
    }
  }
  const int32_t count = std::clamp(std::max(Image.PaletteUsed(), maxIndex + 1), 1, 256);
  L.palette.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) L.palette[i] = Image.GetPalette(i);
  if (!Alpha.present()) return;
  if (!onePerIndex) {
    L.colorType = kPngColorTypeRGBAlpha;
    L.source = Source::PaletteAlpha;
    return;
  }
  // Trailing opaque entries need no tRNS entry.
  int32_t last = -1;
  for (int32_t i = 0; i < count; ++i)
    if (alphaOf[i] >= 0 && alphaOf[i] != 255) last = i;
  for (int32_t i = 0; i <= last; ++i) L.trans.push_back(alphaOf[i] < 0 ? 255 : static_cast<uint8_t>(alphaOf[i]));
}

Layout layoutOf(TVXBitmap& Image, AlphaSource& Alpha) {
  Layout L;
  const bool alpha = Alpha.present();
  const int64_t width = Image.Width();
  switch (Image.PixelFormat()) {
    case vx1g:
      L.bitDepth = alpha ? 8 : 1;
      L.colorType = alpha ? kPngColorTypeGrayAlpha : kPngColorTypeGray;
      L.source = alpha ? Source::BilevelAlpha : Source::Direct;
      break;
    case vx8p:
      L.colorType = kPngColorTypePalette;
      paletteLayout(Image, Alpha, L);
      break;
    case vx8g:
      L.colorType = alpha ? kPngColorTypeGrayAlpha : kPngColorTypeGray;
      L.source = alpha ? Source::GrayAlpha : Source::Direct;
      break;
    case vx16g:
      L.bitDepth = 16;
      L.colorType = alpha ? kPngColorTypeGrayAlpha : kPngColorTypeGray;
      L.source = alpha ? Source::Gray16Alpha : Source::Gray16;
      break;
    case vx48RGB:
      L.bitDepth = 16;
      L.colorType = alpha ? kPngColorTypeRGBAlpha : kPngColorTypeRGB;
      L.source = alpha ? Source::Color48Alpha : Source::Color48;
      break;
    default:  // vx24RGB
      L.colorType = alpha ? kPngColorTypeRGBAlpha : kPngColorTypeRGB;
      L.source = alpha ? Source::ColorAlpha : Source::Direct;
      break;
  }
  int32_t samples = 1;
  if (L.colorType == kPngColorTypeGrayAlpha) samples = 2;
  if (L.colorType == kPngColorTypeRGB) samples = 3;
  if (L.colorType == kPngColorTypeRGBAlpha) samples = 4;
  L.rowBytes = (width * samples * L.bitDepth + 7) / 8;
  return L;
}

// Row y in the layout's form: the bitmap row itself, or Scratch filled.
uint8_t* composeRow(TVXBitmap& Image, AlphaSource& Alpha, const Layout& L, int32_t y, std::vector<uint8_t>& Scratch) {
  auto* row = static_cast<uint8_t*>(Image.ScanLine(y));
  if (row == nullptr || L.source == Source::Direct) return row;
  const int32_t width = Image.Width();
  const uint8_t* a = Alpha.present() ? Alpha.row(y) : nullptr;
  uint8_t* out = Scratch.data();
  switch (L.source) {
    case Source::BilevelAlpha:
      for (int32_t x = 0; x < width; ++x, out += 2) {
        out[0] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        out[1] = a[x];
      }
      break;
    case Source::GrayAlpha:
      for (int32_t x = 0; x < width; ++x, out += 2) {
        out[0] = row[x];
        out[1] = a[x];
      }
      break;
    case Source::Gray16:
    case Source::Gray16Alpha: {
      const auto* samples = reinterpret_cast<const uint16_t*>(row);
      const int32_t step = L.source == Source::Gray16 ? 2 : 4;
      for (int32_t x = 0; x < width; ++x, out += step) {
        putBig16(out, samples[x]);
        if (a != nullptr) putBig16(out + 2, static_cast<uint16_t>(a[x] * 257));
      }
      break;
    }
    case Source::ColorAlpha: {
      const auto* colour = reinterpret_cast<const TRGB*>(row);
      for (int32_t x = 0; x < width; ++x, out += 4) {
        out[0] = colour[x].b;
        out[1] = colour[x].g;
        out[2] = colour[x].r;
        out[3] = a[x];
      }
      break;
    }
    case Source::Color48:
    case Source::Color48Alpha: {
      const auto* colour = reinterpret_cast<const TRGB48*>(row);
      const int32_t step = L.source == Source::Color48 ? 6 : 8;
      for (int32_t x = 0; x < width; ++x, out += step) {
        putBig16(out, colour[x].b);
        putBig16(out + 2, colour[x].g);
        putBig16(out + 4, colour[x].r);
        if (a != nullptr) putBig16(out + 6, static_cast<uint16_t>(a[x] * 257));
      }
      break;
    }
    case Source::PaletteAlpha:
      for (int32_t x = 0; x < width; ++x, out += 4) {
        const TRGB& c = L.palette[std::min<size_t>(row[x], L.palette.size() - 1)];
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
        out[3] = a[x];
      }
      break;
    case Source::Direct:
      break;
  }
  return Scratch.data();
}

std::vector<PngText> textsOf(TIOParams& IOParams) {
  std::vector<PngText> texts;
  const TStringList* keys = IOParams.PNG_TextKeys();
  const TStringList* values = IOParams.PNG_TextValues();
  for (int32_t i = 0; i < keys->Count(); ++i)
    texts.push_back({keys->Strings(i), i < values->Count() ? values->Strings(i) : std::string()});
  return texts;
}

void writeImage(TVXGenericPngW& Engine, TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams,
                TVXMask* AlphaMask, TProgressRec& Progress) {
  // The caller's image is never changed: other pixel formats are written
  // from a copy.
  TVXBitmap* image = &Bitmap;
  std::unique_ptr<TVXBitmap> copy;
  switch (Bitmap.PixelFormat()) {
    case vx1g:
    case vx8p:
    case vx8g:
    case vx16g:
    case vx24RGB:
    case vx48RGB:
      break;
    default:
      copy = std::make_unique<TVXBitmap>();
      copy->AssignEx(&Bitmap, false);
      if (!copy->SetPixelFormat(vx24RGB))
        return abortWith(Progress, "PNG: the image could not be converted to 24-bit colour");
      image = copy.get();
      break;
  }
  const int32_t width = image->Width();
  const int32_t height = image->Height();
  AccessScope readRows(*image, TVXDataAccess{vxdRead});
  AlphaSource alpha(AlphaMask, width, height);
  const Layout layout = layoutOf(*image, alpha);

  WriteTarget target{&Stream, &Progress};
  Engine.Comp_setWriteFunc(&target, writeStream, flushStream);
  Engine.setIHDR(static_cast<uint32_t>(width), static_cast<uint32_t>(height), layout.bitDepth, layout.colorType,
                 IOParams.PNG_Interlaced ? kPngInterlaceAdam7 : kPngInterlaceNone, kPngCompressionTypeBase,
                 kPngFilterTypeBase);
  if (layout.colorType == kPngColorTypePalette) {
    Engine.setPalette(layout.palette.data(), static_cast<int32_t>(layout.palette.size()));
    if (!layout.trans.empty()) Engine.setTRNS(layout.trans.data(), static_cast<int32_t>(layout.trans.size()));
  }
  if (IOParams.DpiX() > 0 && IOParams.DpiY() > 0)
    Engine.setPHYS(pixelsPerMeter(IOParams.DpiX()), pixelsPerMeter(IOParams.DpiY()), kPngResolutionMeter);
  Engine.setFilter(kPngFilterTypeBase, filterMask(IOParams.PNG_Filter));
  Engine.setBackground(IOParams.PNG_Background);
  Engine.setCompressionLevel(IOParams.PNG_Compression);
  Engine.setBGR();
  Engine.Comp_setText(textsOf(IOParams));
  Engine.Comp_writeInfo();
  const int32_t passes = std::max(Engine.Comp_setInterlaceHandling(), 1);

  std::vector<uint8_t> scratch(layout.source == Source::Direct ? 0 : static_cast<size_t>(layout.rowBytes));
  ProgressSteps progress(Progress, int64_t{height} * passes);
  for (int32_t pass = 0; pass < passes && !isAborting(Progress); ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = composeRow(*image, alpha, layout, y, scratch);
      if (row == nullptr)
        return abortWith(Progress, "PNG: row " + std::to_string(y) + " of the image could not be read");
      Engine.Comp_writeRows(&row, 1);
      progress.advance();
      if (isAborting(Progress)) break;
    }
  }
  if (!isAborting(Progress)) Engine.Comp_writeEnd();
}

}  // namespace

void VXWritePNGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TVXMask* AlphaMask,
                      TProgressRec& Progress) {
  std::unique_ptr<TVXGenericPngW> engine = createPngWriteEngine();
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->IsVirtual())
    return abortWith(Progress, "PNG: there is no image to write");
  PngErrorRecord errors;
  errors.Aborting = Progress.Aborting;
  bool created = false;
  try {
    created = engine->Comp_create(&errors, png::onEngineError, png::onEngineWarning);
  } catch (const std::exception& e) {
    // The codec library missing.
    abortWith(Progress, std::string("PNG: ") + e.what());
    throw;
  } catch (...) {
    abortWith(Progress, "PNG: the write structures could not be made");
    throw;
  }
  if (!created) {
    static constexpr const char* kRefused = "The PNG image could not be created: libpng refused its write structures";
    abortWith(Progress, std::string("PNG: ") + kRefused);
    throw EVXPNGException(kRefused);
  }
  try {
    writeImage(*engine, *Stream, *Bitmap, IOParams, AlphaMask, Progress);
  } catch (const std::exception& e) {
    // A library error's message is kept already (the error function).
    abortWith(Progress, std::string("PNG: ") + e.what());
    engine->Comp_destroy();
    if (e.what() == pngRequiredLibraryText()) throw;
    return;
  } catch (...) {
    abortWith(Progress, "PNG: the image could not be written");
  }
  engine->Comp_destroy();
}

}  // namespace varnexa
