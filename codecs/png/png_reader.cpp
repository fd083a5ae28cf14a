// The PNG reader.
//
// Rows reach the bitmap in one of three ways: straight into the bitmap row
// (1-bit grey, the native grey and palette layouts, colour without alpha),
// through a buffer split into the colour row and the alpha row (colour with
// alpha), or through a buffer of packed indexes looked up in the colour map
// (1-bit palettes, which the library leaves packed). An interlaced image
// keeps its buffers for the whole image, so that every pass refines the same
// rows.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/png/png_codec.h"
#include "codecs/png/png_engine.h"
#include "codecs/png/png_format_p.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

bool readStream(void* ioPtr, uint8_t* data, size_t count) noexcept {
  try {
    auto* stream = static_cast<TStream*>(ioPtr);
    return stream->Read(data, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
  } catch (...) {
    return false;
  }
}

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t bitDepth = 0;
  int32_t colorType = 0;
  int32_t interlace = 0;
  int32_t compression = 0;
  int32_t filter = 0;
};

// Samples per pixel of a colour type as the file stores them.
int32_t samplesOf(int32_t ColorType) {
  switch (ColorType) {
    case kPngColorTypeRGB: return 3;
    case kPngColorTypeGrayAlpha: return 2;
    case kPngColorTypeRGBAlpha: return 4;
    default: return 1;
  }
}

int32_t dpiOf(uint32_t PixelsPerMeter, int32_t Default) {
  if (PixelsPerMeter == 0) return Default;
  return static_cast<int32_t>(Round(PixelsPerMeter / 100.0 * 2.54));
}

// How the transformed rows reach the bitmap.
enum class RowKind : uint8_t { Direct, Split, OneBitPalette };

void splitRow(const uint8_t* Source, TRGB* Colour, uint8_t* Alpha, int64_t Width) {
  for (int64_t x = 0; x < Width; ++x, Source += 4) {
    Colour[x] = TRGB{Source[0], Source[1], Source[2]};
    Alpha[x] = Source[3];
  }
}

void expandOneBit(const uint8_t* Packed, TRGB* Colour, int64_t Width, const TRGB& Zero, const TRGB& One) {
  for (int64_t x = 0; x < Width; ++x) Colour[x] = (Packed[x >> 3] & (0x80 >> (x & 7))) != 0 ? One : Zero;
}

// The size gate before the image is allocated: the pixel limit, and no more
// pixel data than the rest of the stream can inflate to.
bool plausible(const Header& H, TStream& Stream, TProgressRec& Progress) {
  ImageClaim claim;
  claim.codec = "PNG";
  claim.width = H.width;
  claim.height = H.height;
  claim.bitsPerPixel = int64_t{H.bitDepth} * samplesOf(H.colorType);
  claim.available = streamBytesLeft(Stream);
  // Deflate makes at most 1032 bytes of one: its longest match, 258 bytes,
  // costs a length code and a distance code of at least one bit each.
  claim.ratio = CodingRatio{1032, 1};
  // The library has read past the header of the first data chunk; a few
  // bytes of slack cover that and the zlib header of a tiny image.
  claim.slack = 64;
  return checkImageClaim(Progress, claim);
}

void rowMissing(TProgressRec& Progress, int32_t Row) {
  abortWith(Progress, "PNG: row " + std::to_string(Row) + " of the bitmap could not be had");
}

void readImage(TVXGenericPngR& Engine, TStream& Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool ParamsOnly,
               TProgressRec& Progress, PngErrorRecord& Errors) {
  if (!Engine.Decomp_create(&Errors, png::onEngineError, png::onEngineWarning))
    return abortWith(Progress, "PNG: libpng refused its read structures");
  Engine.Decomp_setReadFunction(&Stream, readStream);
  Engine.Decomp_readInfo();
  Header h;
  Engine.Decomp_getIHDR(h.width, h.height, h.bitDepth, h.colorType, h.interlace, h.compression, h.filter);

  TStringList* keys = IOParams.PNG_TextKeys();
  TStringList* values = IOParams.PNG_TextValues();
  keys->Clear();
  values->Clear();
  const int32_t textCount = Engine.Decomp_getText();
  for (int32_t i = 0; i < textCount; ++i) {
    keys->Add(Engine.getTextKey());
    values->Add(Engine.getTextText());
    Engine.getTextNext();
  }
  IOParams.PNG_Background = Engine.Decomp_getBackground(IOParams.PNG_Background);

  const bool palette = h.colorType == kPngColorTypePalette;
  const bool gray = h.colorType == kPngColorTypeGray;
  const bool grayOrGrayAlpha = gray || h.colorType == kPngColorTypeGrayAlpha;
  const bool native = IOParams.NativePixelFormat && (h.bitDepth == 8 || h.bitDepth == 16) && (palette || gray);
  if (native) {
    // The bitmap keeps the file's samples; 16-bit ones in the machine's
    // order.
    if (h.bitDepth == 16) Engine.Decomp_setSwap();
  } else {
    if (palette && h.bitDepth >= 2 && h.bitDepth <= 8) Engine.Decomp_setExpand();
    if (gray && h.bitDepth >= 2 && h.bitDepth <= 7) Engine.Decomp_setExpand();
    if (h.bitDepth == 16) Engine.Decomp_setStrip16();
    if (h.bitDepth >= 2 && h.bitDepth <= 7) Engine.Decomp_setPacking();
    if (grayOrGrayAlpha && h.bitDepth > 1) Engine.Decomp_setGrayToRGB();
    if (h.bitDepth > 1) Engine.Decomp_setBGR();
    if (h.bitDepth > 1) Engine.Decomp_setTRNStoAlpha();
  }
  const int32_t passes = std::max(Engine.Decomp_setInterlaceHandling(), 1);
  Engine.Decomp_readUpdateInfo();

  // ---- parameters ----
  IOParams.SetImageCount(1);
  // libpng limits each side to a million pixels: the sizes fit.
  IOParams.Width = static_cast<int32_t>(h.width);
  IOParams.Height = static_cast<int32_t>(h.height);
  IOParams.OriginalWidth = IOParams.Width;
  IOParams.OriginalHeight = IOParams.Height;
  IOParams.BitsPerSample = h.bitDepth;
  IOParams.SamplesPerPixel = samplesOf(h.colorType);
  if (palette) IOParams.BitsPerSample = 8;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  IOParams.SetDpiX(dpiOf(Engine.Decomp_getXPixelsPerMeter(), settings->DefaultDPIX));
  IOParams.SetDpiY(dpiOf(Engine.Decomp_getYPixelsPerMeter(), settings->DefaultDPIY));
  IOParams.FreeColorMap();
  if (palette) {
    int32_t count = 0;
    Engine.Decomp_getPalette(count);
    if (count > 0) {
      TRGB* map = IOParams.AllocColorMap(count);
      for (int32_t i = 0; i < count; ++i) {
        if (map != nullptr) map[i] = Engine.getPalette();
        Engine.getPaletteNext();
      }
    }
  }
  IOParams.PNG_Interlaced = h.interlace != 0;
  if (ParamsOnly) return;

  // ---- the bitmap ----
  if (Bitmap == nullptr) return abortWith(Progress, "PNG: there is no bitmap to decode into");
  if (!plausible(h, Stream, Progress)) return;
  const int64_t width = h.width;
  const int64_t height = h.height;
  TVXPixelFormat format = vx24RGB;
  RowKind kind = RowKind::Direct;
  int32_t channels = 1;
  int64_t rowBytes = 0;
  if (h.bitDepth == 1 && !palette) {
    format = vx1g;
    rowBytes = (width + 7) / 8;
  } else if (native) {
    format = palette ? vx8p : (h.bitDepth == 8 ? vx8g : vx16g);
    rowBytes = width * (h.bitDepth / 8);
  } else if (h.bitDepth == 1) {
    kind = RowKind::OneBitPalette;
    rowBytes = (width + 7) / 8;
  } else {
    channels = Engine.Decomp_getChannels() == 4 ? 4 : 3;
    kind = channels == 4 ? RowKind::Split : RowKind::Direct;
    rowBytes = width * channels;
  }
  // The library must deliver exactly the rows planned for.
  if (Engine.Decomp_getChannels() != channels || static_cast<int64_t>(Engine.Decomp_getRowBytes()) != rowBytes)
    return abortWith(Progress, "PNG: the library delivers rows of " + std::to_string(Engine.Decomp_getRowBytes()) +
                                   " bytes in " + std::to_string(Engine.Decomp_getChannels()) + " channels, not " +
                                   std::to_string(rowBytes) + " in " + std::to_string(channels));

  if (!Bitmap->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), format))
    return abortWith(Progress, "PNG: no storage for the " + std::to_string(width) + " x " + std::to_string(height) +
                                   " image");
  if (format == vx8p) {
    const int32_t count = std::min(int32_t{1} << IOParams.BitsPerSample, Bitmap->PaletteLength());
    const TRGB* map = IOParams.ColorMap();
    const int32_t mapCount = IOParams.ColorMapCount();
    // Entries the file's palette lacks are black.
    for (int32_t i = 0; i < count; ++i) Bitmap->SetPalette(i, i < mapCount && map != nullptr ? map[i] : TRGB{});
    Bitmap->SetPaletteUsed(count);
  }
  // An alpha channel left from an earlier image would not belong to this one.
  if (kind != RowKind::Split && Bitmap->HasAlphaChannel()) Bitmap->RemoveAlphaChannel(false, clWhite);

  const bool interlaced = passes > 1;
  std::vector<uint8_t> buffer;
  if (kind != RowKind::Direct) buffer.assign(static_cast<size_t>(interlaced ? rowBytes * height : rowBytes), 0);
  TVXBitmap* alpha = kind == RowKind::Split ? Bitmap->AlphaChannel() : nullptr;
  if (kind == RowKind::Split && alpha == nullptr) return abortWith(Progress, "PNG: no storage for the alpha channel");

  TRGB zero;
  TRGB one;
  if (kind == RowKind::OneBitPalette) {
    // An index beyond a short palette is black.
    const TRGB* map = IOParams.ColorMap();
    const int32_t mapCount = IOParams.ColorMapCount();
    if (map != nullptr && mapCount > 0) zero = map[0];
    if (map != nullptr && mapCount > 1) one = map[1];
  }

  {
    // Direct rows of an interlaced image are refined pass by pass: they are
    // read back before each pass writes into them.
    AccessScope access(*Bitmap, interlaced && kind == RowKind::Direct ? TVXDataAccess{vxdRead, vxdWrite}
                                                                          : TVXDataAccess{vxdWrite});
    std::optional<AccessScope> alphaAccess;
    if (alpha != nullptr) alphaAccess.emplace(*alpha, TVXDataAccess{vxdWrite});
    ProgressSteps progress(Progress, height * passes);
    for (int32_t pass = 0; pass < passes && !isAborting(Progress); ++pass) {
      for (int64_t y = 0; y < height; ++y) {
        const auto row32 = static_cast<int32_t>(y);
        uint8_t* row = nullptr;
        if (kind == RowKind::Direct) {
          row = static_cast<uint8_t*>(Bitmap->ScanLine(row32));
          if (row == nullptr) return rowMissing(Progress, row32);
        } else {
          row = buffer.data() + (interlaced ? y * rowBytes : 0);
        }
        Engine.Decomp_readRows(&row, nullptr, 1, &Errors);
        if (kind != RowKind::Direct) {
          auto* colour = static_cast<TRGB*>(Bitmap->ScanLine(row32));
          if (colour == nullptr) return rowMissing(Progress, row32);
          if (kind == RowKind::Split) {
            auto* alphaRow = static_cast<uint8_t*>(alpha->ScanLine(row32));
            if (alphaRow == nullptr) return rowMissing(Progress, row32);
            splitRow(row, colour, alphaRow, width);
          } else {
            expandOneBit(row, colour, width, zero, one);
          }
        }
        progress.advance();
        if (isAborting(Progress)) break;
      }
    }
  }
  if (alpha != nullptr) alpha->SyncFull();

  if (!isAborting(Progress)) {
    Engine.Decomp_readEnd();
    // Texts stored after the image (where many writers put them) follow the
    // ones before it.
    const int32_t allTexts = Engine.Decomp_getText();
    for (int32_t i = 0; i < allTexts; ++i) {
      if (i >= textCount) {
        keys->Add(Engine.getTextKey());
        values->Add(Engine.getTextText());
      }
      Engine.getTextNext();
    }
  }

  if (native && palette) {
    const uint8_t* trans = nullptr;
    int32_t transCount = 0;
    Engine.Decomp_getTRNS(trans, transCount);
    if (trans != nullptr && transCount > 0) {
      TVXBitmap* a = Bitmap->AlphaChannel();
      if (a == nullptr) return abortWith(Progress, "PNG: no storage for the alpha channel");
      {
        AccessScope readIndexes(*Bitmap, TVXDataAccess{vxdRead});
        AccessScope writeAlpha(*a, TVXDataAccess{vxdWrite});
        for (int32_t y = 0; y < static_cast<int32_t>(height); ++y) {
          const auto* indexes = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
          auto* alphaValues = static_cast<uint8_t*>(a->ScanLine(y));
          if (indexes == nullptr || alphaValues == nullptr) continue;
          for (int64_t x = 0; x < width; ++x) alphaValues[x] = indexes[x] < transCount ? trans[indexes[x]] : 255;
        }
      }
      a->SyncFull();
    }
  }
}

}  // namespace

void VXReadPNGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool ParamsOnly,
                     TProgressRec& Progress) {
  if (Stream == nullptr) return abortWith(Progress, "PNG: there is no stream to read");
  std::unique_ptr<TVXGenericPngR> engine = createPngReadEngine();
  PngErrorRecord errors;
  errors.Aborting = Progress.Aborting;
  try {
    readImage(*engine, *Stream, Bitmap, IOParams, ParamsOnly, Progress, errors);
  } catch (const std::exception& e) {
    // Extra compressed data after the image leaves an image that was read.
    // Otherwise the library's message is kept already (the error function);
    // a read the stream could not serve raises without one.
    if (errors.ExtraData) {
      if (Progress.Aborting != nullptr) *Progress.Aborting = false;
    } else if (e.what() == pngRequiredLibraryText()) {
      abortWith(Progress, std::string("PNG: ") + e.what());
    } else {
      abortWith(Progress, "PNG: the data ends before the image is complete");
    }
    engine->Decomp_destroy();
    if (e.what() == pngRequiredLibraryText()) throw;
    return;
  } catch (...) {
    if (errors.ExtraData) {
      if (Progress.Aborting != nullptr) *Progress.Aborting = false;
    } else {
      abortWith(Progress, "PNG: the image could not be read");
    }
  }
  engine->Decomp_destroy();
}

}  // namespace varnexa
