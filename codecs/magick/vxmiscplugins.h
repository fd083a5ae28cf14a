#pragma once
// The binding to ImageMagick's MagickWand and MagickCore libraries (version
// 6), which may or may not be installed: they are opened by file name when
// first needed and every entry point is looked up by name on first use, so
// the pack starts and works without them. RegisterPlugin adds 24 file
// formats that ImageMagick reads and writes to the format registry.
//
// Library files, two candidates each (tried in order; a core name is tried
// only at the index its wand name loaded at): "libMagickWand-6.Q16.so.6",
// "libMagickWand-6.Q16HDRI.so.6" and "libMagickCore-6.Q16.so.6",
// "libMagickCore-6.Q16HDRI.so.6". Every attempt adds "<name>: Loaded" or
// "<name>: FAILED" and CR LF to the settings' DLLLoadingLog.
//
// Reading keeps bilevel images bilevel (vx1g) and grey images grey (vx8g,
// or vx16g with NativePixelFormat at 16 bits); everything else becomes
// vx24RGB. Writing reads each row of the bitmap as its pixel format says
// (any format), never past its pixels. A library that lacks a routine it is
// asked for makes the operation fail: the reader sets Aborting, the writer
// writes nothing and sets Aborting, the content test answers false.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

enum TVXImageMagick_StorageType : uint8_t {
  imck_UndefinedPixel, imck_CharPixel, imck_DoublePixel, imck_FloatPixel, imck_IntegerPixel, imck_LongPixel,
  imck_QuantumPixel, imck_ShortPixel
};

enum TVXImageMagick_ColorspaceType : uint8_t {
  imck_UndefinedColorspace, imck_RGBColorspace, imck_GRAYColorspace, imck_TransparentColorspace,
  imck_OHTAColorspace, imck_LabColorspace, imck_XYZColorspace, imck_YCbCrColorspace, imck_YCCColorspace,
  imck_YIQColorspace, imck_YPbPrColorspace, imck_YUVColorspace, imck_CMYKColorspace, imck_sRGBColorspace,
  imck_HSBColorspace, imck_HSLColorspace, imck_HWBColorspace, imck_Rec601LumaColorspace,
  imck_Rec601YCbCrColorspace, imck_Rec709LumaColorspace, imck_Rec709YCbCrColorspace, imck_LogColorspace,
  imck_CMYColorspace, imck_LuvColorspace, imck_HCLColorspace, imck_LCHColorspace, imck_LMSColorspace,
  imck_LCHabColorspace, imck_LCHuvColorspace, imck_scRGBColorspace, imck_HSIColorspace, imck_HSVColorspace,
  imck_HCLpColorspace, imck_YDbDrColorspace
};

enum TVXImageMagick_ResolutionType : uint8_t {
  imck_UndefinedResolution, imck_PixelsPerInchResolution, imck_PixelsPerCentimeterResolution
};

enum TVXImageMagick_ImageType : uint8_t {
  imck_UndefinedType, imck_BilevelType, imck_GrayscaleType, imck_GrayscaleMatteType, imck_PaletteType,
  imck_PaletteMatteType, imck_TrueColorType, imck_TrueColorMatteType, imck_ColorSeparationType,
  imck_ColorSeparationMatteType, imck_OptimizeType, imck_PaletteBilevelMatteType
};

using TVXImageMagick_MagickProgressMonitor = uint32_t (*)(const char* text, int64_t offset, uint64_t extent,
                                                          void* client_data);

struct VARNEXA_API TVXMiscPluginsImageMagick_Format {
  int32_t Typ;
  const char* Des;
  const char* Ext;
  bool Wrt;
};

class VARNEXA_API TVXMiscPluginsImageMagick : public TObject {
public:
  TVXMiscPluginsImageMagick() = delete;

  // Loads the libraries when either is missing; true when both are loaded.
  static bool IsAvailable();
  static void Initialize(bool reinitialize);
  static void Finalize();
  // Adds the formats of the table (the PDF row only when file type 8222 is
  // not registered), then removes the built-in PDF and PostScript formats.
  // Rows ImageMagick cannot write are registered without a write routine.
  static void RegisterPlugin();
};

// The 24 formats, in registration order.
VARNEXA_API extern const TVXMiscPluginsImageMagick_Format imageMagickFormats[24];

VARNEXA_API void VXImageMagickReadStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                             bool Preview);
VARNEXA_API void VXImageMagickWriteStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress);
VARNEXA_API bool VXImageMagickTryStream(TStream& Stream, int32_t TryingFormat);
// The monitor handed to ImageMagick with the progress record as client
// data: reports to the record's handler on the main thread, answers 0 (stop)
// once the record's Aborting flag is set.
VARNEXA_API uint32_t VXImageMagickProgress(const char* text, int64_t offset, uint64_t extent, void* client_data);
// The pages of the file a TVXWideFileStream reads, as ImageMagick's
// identify tool reports them; 0 when unknown.
VARNEXA_API int32_t VXImageMagickPageCount(TStream& Stream);

namespace detail {
// Replaces the candidate file names (wand 0, wand 1, core 0, core 1); tests
// point them at missing files. Empty texts restore the standard names.
void setImageMagickLibraryNames(const std::string& Wand0, const std::string& Wand1, const std::string& Core0,
                                const std::string& Core1);
}  // namespace detail

}  // namespace varnexa
