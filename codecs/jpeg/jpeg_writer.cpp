// Writing one JPEG image.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_engine.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/marker_list.h"

namespace varnexa {

namespace {

// in and components describe the rows handed to the library, out what the file stores. The two
// input values belong together: three samples a pixel for RGB, four for CMYK.
struct ColorSetup {
  VXJ_COLOR_SPACE in;
  int32_t components;
  VXJ_COLOR_SPACE out;
};

// Where in and out differ, the library converts while it compresses: ioJPEG_YCbCrK feeds CMYK rows
// and stores YCCK. A colour space without a case of its own is stored as YCbCr.
ColorSetup colorSetupOf(TIOJPEGColorspace Space) noexcept {
  switch (Space) {
    case ioJPEG_RGB: return {VXJCS_RGB, 3, VXJCS_RGB};
    case ioJPEG_GRAYLEV: return {VXJCS_RGB, 3, VXJCS_GRAYSCALE};
    case ioJPEG_CMYK: return {VXJCS_CMYK, 4, VXJCS_CMYK};
    case ioJPEG_YCbCrK: return {VXJCS_CMYK, 4, VXJCS_YCCK};
    default: return {VXJCS_RGB, 3, VXJCS_YCbCr};
  }
}

// Zero means that no resolution is set, so Default steps in. The clamp fits the result to the
// 16-bit density field: 70000 becomes 65535, and a negative value, or a Default of 0, becomes 1.
uint16_t densityOf(int32_t Dpi, int32_t Default) noexcept {
  const int32_t dpi = Dpi != 0 ? Dpi : Default;
  return static_cast<uint16_t>(std::clamp(dpi, 1, 65535));
}

// Closes the engine's compression side whatever happened.
class CompressSession {
public:
  explicit CompressSession(TVXGenericJPEG& Engine) : fEngine(Engine) {}
  // Runs on early returns and exceptions too. The structure is released last because the steps
  // before it still belong to the compressor kept in it.
  ~CompressSession() {
    fEngine.Comp_DestroyCompress();
    fEngine.Comp_CleanupWriteStream();
    fEngine.FreeErrorManager();
    fEngine.Comp_FreeCompStruct();
  }
  CompressSession(const CompressSession&) = delete;
  CompressSession& operator=(const CompressSession&) = delete;

private:
  TVXGenericJPEG& fEngine;
};

// Hands the image to the library one row at a time. The library's own scanline counter picks the
// row, so image and file cannot drift apart.
void writeRows(TVXGenericJPEG& Engine, TVXBitmap& Image, const ColorSetup& Setup, bool LibraryEngine,
               TProgressRec& Progress) {
  const int32_t width = Image.Width();
  const auto height = static_cast<uint32_t>(Image.Height());
  const auto pixels = static_cast<size_t>(width);
  TVXConvertColorFunction convert = VXGetGlobalSettings()->ConvertColorFunction;
  if (convert == nullptr) convert = VXDefaultConvertColor;
  // One row is reused for the whole image, with four bytes a pixel for CMYK and three otherwise.
  // It stays unused when the bitmap's row can be passed on directly.
  std::vector<uint8_t> buffer(pixels * (Setup.in == VXJCS_CMYK ? 4 : 3));
  // Bitmap rows are stored blue first. A file that keeps RGB needs them red first whichever engine
  // runs, while for YCbCr output only the linked library's engine gets swapped rows.
  const bool redFirst = Setup.out == VXJCS_RGB || (LibraryEngine && Setup.in == VXJCS_RGB && Setup.out != VXJCS_GRAYSCALE);
  AccessScope access(Image, TVXDataAccess{vxdRead});
  ProgressSteps progress(Progress, height);
  while (!isAborting(Progress)) {
    const uint32_t y = Engine.Comp_GetNextScanlineIndex();
    if (y >= height) break;
    auto* row = static_cast<uint8_t*>(Image.ScanLine(static_cast<int32_t>(y)));
    if (row == nullptr) {
      abortWith(Progress, "JPEG: row " + std::to_string(y) + " of the image could not be read");
      break;
    }
    uint8_t* line = row;
    if (Setup.in == VXJCS_CMYK) {
      convert(row, vxcmsBGR, buffer.data(), vxcmsCMYK, width, nullptr);
      line = buffer.data();
    } else if (redFirst) {
      for (size_t x = 0; x < pixels; ++x) {
        buffer[3 * x] = row[3 * x + 2];
        buffer[3 * x + 1] = row[3 * x + 1];
        buffer[3 * x + 2] = row[3 * x];
      }
      line = buffer.data();
    }
    const uint32_t written = Engine.Comp_WriteScanlines(&line, 1);
    // A row that is not taken leaves the scanline counter where it was, so without this exit the
    // loop would offer the same row forever.
    if (written == 0) {
      abortWith(Progress, "JPEG: the library took no row " + std::to_string(y));
      break;
    }
    progress.advance(written);
  }
}

// The calls follow the library's fixed order: error handling, compressor, output, parameters,
// start, markers, rows, finish. A parameter set after the start would no longer reach the file's
// header.
void writeJpeg(TStream* Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The system imaging component does not exist here: its setting takes the
  // linked library.
  std::unique_ptr<TVXGenericJPEG> engine = createJPEGEngine();
  const bool libraryEngine = dynamic_cast<TVXLibJPEG*>(engine.get()) != nullptr;
  // Declared after engine, so it is destroyed first and still has a live engine to close.
  CompressSession session(*engine);
  engine->Comp_AllocCompStruct();
  engine->CreateErrorManager(Progress.Aborting);
  // The error manager is in place before the compressor is created, so an error during creation
  // already has a handler.
  engine->Comp_SetErrorManager();
  engine->Comp_CreateCompress();
  engine->Comp_SetupWriteStream(Stream, Progress.Aborting);

  // The caller's image is never changed: an alpha channel or another pixel
  // format is dealt with in a copy.
  TVXBitmap* image = &Bitmap;
  // Owns the converted image until the rows are written, as image then points into it.
  std::unique_ptr<TVXBitmap> copy;
  if (Bitmap.HasAlphaChannel() || Bitmap.PixelFormat() != vx24RGB) {
    copy = std::make_unique<TVXBitmap>();
    copy->AssignEx(&Bitmap, false);
    if (copy->PixelFormat() != vx24RGB && !copy->SetPixelFormat(vx24RGB))
      return abortWith(Progress, "JPEG: the image could not be converted to 24-bit colour");
    copy->RemoveAlphaChannel(true, clWhite);
    image = copy.get();
  }
  if (isAborting(Progress)) return;

  const ColorSetup setup = colorSetupOf(IOParams.JPEG_ColorSpace);
  engine->Comp_SetImageWidth(static_cast<uint32_t>(image->Width()));
  engine->Comp_SetImageHeight(static_cast<uint32_t>(image->Height()));
  engine->Comp_SetInColorSpace(setup.in);
  engine->Comp_SetInputComponents(setup.components);
  // The defaults depend on the input colour space, so that is set first. They also overwrite the
  // other parameters, which is why density, quality and the rest follow.
  engine->Comp_SetDefaults();
  // Choosing the stored colour space resets the components' sampling factors, so the subsampling
  // further down has to come later.
  engine->Comp_SetColorSpace(setup.out);
  // Unit 1 means dots per inch.
  engine->Comp_SetDensityUnit(1);
  engine->Comp_SetXDensity(densityOf(IOParams.DpiX(), settings->DefaultDPIX));
  engine->Comp_SetYDensity(densityOf(IOParams.DpiY(), settings->DefaultDPIY));
  engine->Comp_SetDCTMethod(static_cast<VXJ_DCT_METHOD>(IOParams.JPEG_DCTMethod));
  engine->Comp_SetOptimizeCoding(IOParams.JPEG_OptimalHuffman);
  engine->Comp_SetSmoothingFactor(IOParams.JPEG_Smooth);
  engine->Comp_SetQuality(IOParams.JPEG_Quality, true);
  // Subsampling is expressed by raising the luminance factors over chroma factors of 1 x 1. With 2
  // x 2, four luminance samples share one sample of each chroma component; with 2 x 1, two
  // neighbours in a row do. Other colour spaces keep the library's factors.
  if (setup.out == VXJCS_YCbCr) {
    switch (IOParams.JPEG_CromaSubsampling) {
      case ioJPEG_MEDIUM: engine->Comp_SetSampleFactor(0, 2, 1); break;
      case ioJPEG_HIGH: engine->Comp_SetSampleFactor(0, 2, 2); break;
      case ioJPEG_NONE: engine->Comp_SetSampleFactor(0, 1, 1); break;
    }
    engine->Comp_SetSampleFactor(1, 1, 1);
    engine->Comp_SetSampleFactor(2, 1, 1);
  }
  // A CMYK file gets a JFIF header besides the library's Adobe marker.
  if (IOParams.JPEG_ColorSpace == ioJPEG_CMYK) engine->Comp_SetWriteJFIFHeader(true);
  // The scan script is built from the component count and the stored colour space, so both must be
  // settled by now.
  if (IOParams.JPEG_Progressive) engine->Comp_SimpleProgression();
  engine->Comp_StartCompress(true);

  const TVXICC* icc = IOParams.InputICCProfileOpt();
  // A profile already applied no longer describes the pixels and is left out. Storing comes before
  // the marker list is fetched, so that what it adds is written as well.
  if (icc != nullptr && icc->IsValid() && !icc->IsApplied()) VXStoreICCInJPEGMarkers(IOParams);
  if (TVXMarkerList* markers = IOParams.JPEG_MarkerList(); markers != nullptr) {
    // This reorders the caller's own list. The markers have to go out between the start of
    // compression and the first row.
    markers->Sort();
    for (int32_t i = 0; i < markers->Count(); ++i) {
      const uint8_t type = markers->GetMarkerType(i);
      // The library writes its own Adobe marker.
      if (type == jpeg::kAPP14) continue;
      engine->Comp_WriteMarker(type, markers->GetMarkerData(i), markers->GetMarkerLength(i));
    }
  }

  writeRows(*engine, *image, setup, libraryEngine, Progress);
  // Finishing with rows missing is an error in the library, so an aborted image is left incomplete
  // and only cleaned up by session.
  if (!isAborting(Progress)) engine->Comp_FinishCompress();
}

}  // namespace

// A missing or empty image only sets the abort flag and returns. An exception sets the flag and is
// then passed on, so callers must be ready for both.
void VXWriteJPEGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->Width() <= 0 || Bitmap->Height() <= 0)
    return abortWith(Progress, "JPEG: there is no image to write");
  try {
    writeJpeg(Stream, *Bitmap, IOParams, Progress);
  } catch (const std::exception& e) {
    // The engine has set the flag for a library error; anything else (a
    // missing library, no memory) is a failed write too.
    abortWith(Progress, std::string("JPEG: ") + e.what());
    throw;
  } catch (...) {
    abortWith(Progress, "JPEG: the image could not be written");
    throw;
  }
}

}  // namespace varnexa
