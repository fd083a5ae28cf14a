// Reading one JPEG image: header, markers and metadata, then the rows.

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_engine.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/exif_block.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io/xmp_orientation.h"

namespace varnexa {

namespace {

// Every saved marker keeps up to a whole segment.
constexpr uint32_t kMarkerLengthLimit = 65535;

// VXReadJPEGStream fills this by position, so the field order must match that initialiser.
// Neighbouring bools that trade places would still compile and silently swap their meanings.
struct ReadOptions {
  bool ParamsOnly = false;
  bool RawYCbCr = false;
  bool ReadMetadata = false;
  bool InvertCMYK = false;
  bool ReleaseColorTransform = false;
  bool ReadICC = false;
  // Negative means every row of the bitmap; 0 decodes none.
  int32_t MaxRows = -1;
  bool NativePixelFormat = false;
};

// What the read found out that its finishing needs.
struct ReadState {
  // Set while the markers are read, acted on only after the engine has finished, because turning
  // the bitmap during decoding would move the rows still to be written.
  bool applyOrientation = false;
  bool cms = false;
  bool headerRead = false;
  // Rows actually stored, and the return value of readJpeg even when the decode stops early.
  int32_t rows = 0;
  // Bytes the stream holds from the start of the image; -1 when it cannot
  // tell.
  int64_t available = -1;
};

// Names what the engine delivers, not what the file holds: Rgb also covers YCbCr files the engine
// converts, and Cmyk also covers YCCK files.
enum class Output : uint8_t { Gray, Rgb, YCbCr, Cmyk, Unknown };

TVXConvertColorFunction converter() {
  TVXConvertColorFunction convert = VXGetGlobalSettings()->ConvertColorFunction;
  return convert != nullptr ? convert : VXDefaultConvertColor;
}

// Unit 2 counts dots per centimetre, so the density is multiplied by 2.54 and truncated: 118 gives
// 299.72, stored as 299. Units 0 and 1 pass the number through, so a bare aspect ratio of 1:1
// yields 1 dpi, which readMarkers later recognises. An unknown unit keeps the caller's value.
int32_t dpiOfDensity(uint8_t Unit, uint16_t Density, int32_t Current) {
  if (Unit == 0 || Unit == 1) return Density;
  if (Unit == 2) return static_cast<int32_t>(std::trunc(Density * 2.54));
  return Current;
}

// Markers into JPEG_MarkerList (all but the first APP0, the JFIF header the
// writer makes anew) and, when asked, the metadata they carry.
void readMarkers(TVXGenericJPEG& Engine, TIOParams& IOParams, const ReadOptions& Options, ReadState& State) {
  TVXMarkerList* markers = IOParams.JPEG_MarkerList();
  markers->Clear();
  // Only the first APP0 is dropped; later ones are kept like the other markers.
  bool firstApp0 = true;
  for (Engine.Decomp_GetMarkerList(); Engine.HasMarkers(); Engine.GetMarkerNext()) {
    const uint8_t id = Engine.GetMarkerID();
    const uint32_t length = Engine.GetMarkerLength();
    if (id == jpeg::kAPP0 && firstApp0) {
      firstApp0 = false;
      continue;
    }
    // An oversized marker is left out whole, since a cut one would carry a broken payload.
    if (length > static_cast<uint32_t>(kMaxMarkerPayload)) continue;
    markers->AddMarker(id, Engine.GetMarkerData(), static_cast<uint16_t>(length));
  }
  // Leaving here also keeps applyOrientation false, so the image is turned only by reads that ask
  // for metadata.
  if (!Options.ReadMetadata || !IOParams.GetMetaData) return;
  // Bad metadata is no reason to fail a load: what fails in it (an EXIF
  // thumbnail that does not decode) keeps its reason here.
  ToleratedFailures tolerated;

  // A density of 1 by 1 is a pixel aspect ratio and tells nothing about resolution, so EXIF may
  // supply the dpi below.
  const bool aspectOnly = Engine.Decomp_GetXDensity() == 1 && Engine.Decomp_GetYDensity() == 1;
  bool iptcDone = false;
  bool exifDone = false;
  bool xmpDone = false;
  bool annotDone = false;
  // Holds the dpi derived from the header before the loop, so it can be put back once an EXIF
  // block has been loaded.
  const int32_t dpiX = IOParams.DpiX();
  const int32_t dpiY = IOParams.DpiY();
  // The first usable block of each kind wins. An APP1 segment can hold EXIF, XMP or annotations,
  // so it is tried as each in that order until one accepts it.
  for (int32_t i = 0; i < markers->Count(); ++i) {
    const uint8_t type = markers->GetMarkerType(i);
    const uint8_t* data = markers->GetMarkerData(i);
    const int32_t length = markers->GetMarkerLength(i);
    if (data == nullptr) continue;
    if (type == jpeg::kAPP13 && !iptcDone) {
      // The flag takes the load's result, so a later APP13 gets its turn when this one fails.
      iptcDone = IOParams.IPTC_Info()->LoadFromStandardBuffer(data, length);
    } else if (type == jpeg::kAPP1) {
      // An EXIF block that fails to load does not set the flag; the segment goes on to the XMP and
      // annotation tests, and a later APP1 may still supply the EXIF data.
      if (!exifDone && VXIsEXIFMarker(data, length) && VXLoadEXIFFromBuffer(IOParams, data, length, true)) {
        exifDone = true;
        continue;
      }
      if (!xmpDone && VXFindXMPPacket(data, length) != nullptr) {
        // Set before the packet is read, so a packet that fails to parse still ends the search for
        // XMP.
        xmpDone = true;
        (void)VXReadXMPFromMarker(data, length, IOParams);
        continue;
      }
      bool vectorial = false;
      if (!annotDone && TVXVarnexaAnnot::BufferContainsVarnexaAnnot(data, length, vectorial)) {
        annotDone = true;
        IOParams.VarnexaAnnot()->LoadFromBuffer(data, length);
      }
    }
  }
  if (exifDone) {
    if (aspectOnly) {
      // The JFIF header gave an aspect ratio, not a resolution.
      const double f = IOParams.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
      // EXIF unit 3 is the centimetre: 120 dots per centimetre times 2.54 is 304.8, stored as 304.
      IOParams.SetDpiX(static_cast<int32_t>(std::trunc(IOParams.EXIF_XResolution() * f)));
      IOParams.SetDpiY(static_cast<int32_t>(std::trunc(IOParams.EXIF_YResolution() * f)));
    } else {
      // A real density in the header takes precedence over the EXIF resolution.
      IOParams.SetDpiX(dpiX);
      IOParams.SetDpiY(dpiY);
    }
  }
  // A parameters-only read has no pixels to turn, so the orientation value stays for the caller.
  if (IOParams.JPEG_EnableAdjustOrientation && !Options.ParamsOnly) State.applyOrientation = true;
}

// The colour layout of the rows and the JPEG fields that follow from the
// file's colour space.
Output chooseOutput(TVXGenericJPEG& Engine, TIOParams& IOParams, bool RawYCbCr) {
  // Runs after the header is read and before StartDecompress, because the output colour space has
  // to be settled before decoding starts.
  switch (Engine.Decomp_GetJpegColorSpace()) {
    case VXJCS_RGB:
      IOParams.JPEG_ColorSpace = ioJPEG_RGB;
      IOParams.SamplesPerPixel = 3;
      Engine.Decomp_SetOutColorSpace(VXJCS_RGB);
      return Output::Rgb;
    case VXJCS_GRAYSCALE:
      IOParams.JPEG_ColorSpace = ioJPEG_GRAYLEV;
      IOParams.SamplesPerPixel = 1;
      Engine.Decomp_SetOutColorSpace(VXJCS_GRAYSCALE);
      return Output::Gray;
    case VXJCS_YCbCr:
      IOParams.JPEG_ColorSpace = ioJPEG_YCbCr;
      IOParams.SamplesPerPixel = 3;
      // With RawYCbCr the engine skips its colour conversion and decodeRows stores the samples
      // untouched.
      Engine.Decomp_SetOutColorSpace(RawYCbCr ? VXJCS_YCbCr : VXJCS_RGB);
      return RawYCbCr ? Output::YCbCr : Output::Rgb;
    case VXJCS_CMYK:
      IOParams.JPEG_ColorSpace = ioJPEG_CMYK;
      IOParams.SamplesPerPixel = 4;
      Engine.Decomp_SetOutColorSpace(VXJCS_CMYK);
      return Output::Cmyk;
    case VXJCS_YCCK:
      IOParams.JPEG_ColorSpace = ioJPEG_YCbCrK;
      IOParams.SamplesPerPixel = 4;
      // The engine undoes the YCC part, so YCCK and CMYK files share one path in decodeRows.
      Engine.Decomp_SetOutColorSpace(VXJCS_CMYK);
      return Output::Cmyk;
    default:
      // No abort here: a parameters-only read can still report the size of such a file, and
      // readWithEngine refuses it only when pixels are wanted.
      return Output::Unknown;
  }
}

// For ioJPEG_AUTOCALC, picks the strongest reduction that still covers the requested Width and
// Height on both sides. A 1000 x 800 file wanted at 300 x 300 fails at 8 (125 x 100) and 4 (250 x
// 200) and passes at 2 (500 x 400). A file smaller than the request, or a request without a
// positive size, gives 1.
uint32_t scaleDenominator(TIOParams& IOParams, uint32_t FileWidth, uint32_t FileHeight) {
  switch (IOParams.JPEG_Scale) {
    case ioJPEG_HALF: return 2;
    case ioJPEG_QUARTER: return 4;
    case ioJPEG_EIGHTH: return 8;
    case ioJPEG_AUTOCALC:
      if (IOParams.Width > 0 && IOParams.Height > 0) {
        for (const uint32_t d : {8u, 4u, 2u, 1u})
          if (FileWidth / d >= static_cast<uint32_t>(IOParams.Width) &&
              FileHeight / d >= static_cast<uint32_t>(IOParams.Height))
            return d;
      }
      return 1;
    default: return 1;
  }
}

// Reads one scanline at a time, straight into the bitmap when the layouts agree and otherwise
// through a scratch row that is expanded or colour converted. A shortfall against the expected
// rows becomes a failure at the end, while the rows already stored stay in the bitmap.
void decodeRows(TVXGenericJPEG& Engine, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                const ReadOptions& Options, Output Kind, bool FileIsRGB, ReadState& State) {
  const uint32_t height = Engine.Decomp_GetOutputHeight();
  const auto width = static_cast<int32_t>(Engine.Decomp_GetOutputWidth());
  const auto pixels = static_cast<size_t>(width);
  const int32_t maxRows = Options.MaxRows < 0 ? Bitmap.Height() : Options.MaxRows;
  const TVXPixelFormat format = Bitmap.PixelFormat();
  const TVXConvertColorFunction convert = converter();
  // Four bytes a pixel is the widest layout, CMYK; gray and RGB rows use only the front part.
  std::vector<uint8_t> buffer(pixels * 4);
  AccessScope access(Bitmap, TVXDataAccess{vxdWrite});
  ProgressSteps progress(Progress, height);
  while (!isAborting(Progress) && Engine.Decomp_GetOutputScanline() < height && State.rows < maxRows) {
    // Taken before the read, which moves the engine on to the next scanline.
    const auto y = static_cast<int32_t>(Engine.Decomp_GetOutputScanline());
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    if (row == nullptr) break;
    // Decides whether the engine may write into the bitmap row itself. Gray into a 24-bit bitmap,
    // RGB under colour management and CMYK into a 24-bit bitmap need the scratch row, because
    // source and destination differ in layout or values.
    const bool direct = (Kind == Output::Gray && format == vx8g) || (Kind == Output::Rgb && !State.cms) ||
                        Kind == Output::YCbCr || (Kind == Output::Cmyk && format == vxCMYK);
    uint8_t* target = direct ? row : buffer.data();
    const uint32_t got = Engine.Decomp_ReadScanlines(&target, 1);
    // No row came back, so going on could loop forever; the check after the loop reports the
    // missing rows.
    if (got == 0) break;
    switch (Kind) {
      case Output::Gray:
        // Repeats each gray sample in all three channels: 90 becomes 90, 90, 90.
        if (!direct)
          for (size_t x = 0; x < pixels; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = buffer[x];
        break;
      case Output::Rgb:
        if (!State.cms) {
          // Rows of an RGB-coded file arrive red first.
          if (FileIsRGB)
            for (size_t x = 0; x < pixels; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        } else {
          // The source order follows the file, since only RGB-coded files arrive red first; the
          // result is stored blue first either way.
          convert(buffer.data(), FileIsRGB ? vxcmsRGB : vxcmsBGR, row, vxcmsBGR, width, &IOParams);
        }
        break;
      case Output::Cmyk:
        if (!direct) {
          // The read may have raised Aborting, in which case the scratch row is not to be trusted;
          // it is neither converted nor counted.
          if (isAborting(Progress)) return;
          // Flips the ink sense before conversion: 0 becomes 255 and 200 becomes 55.
          if (Options.InvertCMYK)
            for (size_t i = 0; i < pixels * 4; ++i) buffer[i] = static_cast<uint8_t>(255 - buffer[i]);
          convert(buffer.data(), vxcmsCMYK, row, vxcmsBGR, width, &IOParams);
        }
        break;
      default: break;
    }
    State.rows += static_cast<int32_t>(got);
    progress.advance(got);
  }
  // Stopped by the caller, or by a failure whose reason is already kept.
  if (State.rows < maxRows && !isAborting(Progress))
    abortWith(Progress, "JPEG: only " + std::to_string(State.rows) + " of " + std::to_string(maxRows) +
                            " rows could be decoded");
}

// Steps after the engine exists: header, parameters, rows.
void readWithEngine(TVXGenericJPEG& Engine, TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap,
                    TIOParams& IOParams, TProgressRec& Progress, const ReadOptions& Options, ReadState& State) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Loads shared tables from a separate stream first, so they are in the engine when the image
  // that relies on them is read. The same stream is not read twice, as that would consume the
  // image's own header.
  if (TablesStream != nullptr && TablesStream != Stream && !Options.ParamsOnly) {
    Engine.Decomp_SetupReadStream(TablesStream, Progress.Aborting);
    Engine.Decomp_ReadHeader(false);
  }
  Engine.Decomp_SetupReadStream(Stream, Progress.Aborting);
  if (isAborting(Progress)) return;
  // Saving has to be requested before ReadHeader, which passes over the markers and drops those
  // nobody asked for.
  Engine.Decomp_SaveMarkers(jpeg::kCOM, kMarkerLengthLimit);
  for (int32_t code = jpeg::kAPP0; code <= jpeg::kAPP15; ++code) Engine.Decomp_SaveMarkers(code, kMarkerLengthLimit);
  Engine.Decomp_ReadHeader(true);
  State.headerRead = true;

  const uint8_t unit = Engine.Decomp_GetDensityUnit();
  IOParams.SetDpiX(dpiOfDensity(unit, Engine.Decomp_GetXDensity(), IOParams.DpiX()));
  IOParams.SetDpiY(dpiOfDensity(unit, Engine.Decomp_GetYDensity(), IOParams.DpiY()));
  readMarkers(Engine, IOParams, Options, State);

  // Depends on readMarkers having filled the EXIF fields, and must come before State.cms is set so
  // that the assumed Adobe RGB profile takes part in colour management. An embedded profile takes
  // precedence.
  if (IOParams.EXIF_InteropIndex == "R03" && IOParams.InputICCProfileOpt() == nullptr &&
      (settings->EXIFInteroperabilityIndexUsage == vxiiApplyOnly ||
       settings->EXIFInteroperabilityIndexUsage == vxiiApplyAndReset))
    IOParams.InputICCProfile()->Assign_AdobeRGB1998();
  State.cms = IOParams.InputICCProfileOpt() != nullptr && settings->EnableCMS;

  if (isAborting(Progress)) return;
  IOParams.SetImageCount(1);
  IOParams.BitsPerSample = 8;
  // Kept apart from kind, because YCbCr files also yield Output::Rgb but deliver their rows in the
  // other byte order.
  const bool fileIsRGB = Engine.Decomp_GetJpegColorSpace() == VXJCS_RGB;
  const Output kind = chooseOutput(Engine, IOParams, Options.RawYCbCr);
  Engine.Decomp_SetDCTMethod(static_cast<VXJ_DCT_METHOD>(IOParams.JPEG_DCTMethod));
  IOParams.FreeColorMap();
  IOParams.JPEG_Progressive = Engine.Decomp_GetProgressiveMode();
  const uint32_t fileWidth = Engine.Decomp_GetImageWidth();
  const uint32_t fileHeight = Engine.Decomp_GetImageHeight();
  IOParams.OriginalWidth = static_cast<int32_t>(fileWidth);
  IOParams.OriginalHeight = static_cast<int32_t>(fileHeight);
  // Width and Height still hold the caller's requested size here; they are overwritten further
  // down, so the scale has to be worked out first.
  const uint32_t d = scaleDenominator(IOParams, fileWidth, fileHeight);
  Engine.Decomp_SetScale(1, d);
  IOParams.JPEG_Scale_Used = static_cast<int32_t>(d);

  // Reports the unscaled file size and stops before decoding starts, which is why no bitmap is
  // needed up to this point.
  if (Options.ParamsOnly) {
    IOParams.Width = static_cast<int32_t>(fileWidth);
    IOParams.Height = static_cast<int32_t>(fileHeight);
    return;
  }
  // Rows of a colour space the pack has no layout for (two components, or
  // more than four) are not decoded.
  if (Bitmap == nullptr) return abortWith(Progress, "JPEG: there is no bitmap to decode into");
  detail::JpegFrameLayout frame;
  if (!Engine.frameLayout(frame)) return abortWith(Progress, "JPEG: the frame header could not be read");
  if (kind == Output::Unknown)
    return abortWith(Progress, "JPEG: a frame of " + std::to_string(frame.components) +
                                   " components cannot be decoded");
  // The size gate, before the decoder allocates its buffers (a progressive
  // frame's whole coefficients among them).
  if (!jpeg::frameFits(Progress, frame, State.available, static_cast<int32_t>(d))) return;

  Engine.Decomp_StartDecompress();
  if (isAborting(Progress)) return;
  // The scaled size is read only after StartDecompress, and the bitmap is allocated to it rather
  // than to the file's size.
  const uint32_t outWidth = Engine.Decomp_GetOutputWidth();
  const uint32_t outHeight = Engine.Decomp_GetOutputHeight();
  IOParams.Width = static_cast<int32_t>(outWidth);
  IOParams.Height = static_cast<int32_t>(outHeight);
  TVXPixelFormat format = vx24RGB;
  // Only gray and CMYK have a native format here; the rest stay 24-bit. decodeRows compares this
  // format to choose between direct and converted rows.
  if (Options.NativePixelFormat) {
    if (kind == Output::Gray) format = vx8g;
    if (kind == Output::Cmyk) format = vxCMYK;
  }
  if (!Bitmap->Allocate(static_cast<int32_t>(outWidth), static_cast<int32_t>(outHeight), format))
    return abortWith(Progress, "JPEG: no storage for the " + std::to_string(outWidth) + " x " +
                                   std::to_string(outHeight) + " image");
  decodeRows(Engine, *Bitmap, IOParams, Progress, Options, kind, fileIsRGB, State);
}

// Runs one whole read and returns the number of rows stored, which is 0 for a parameters-only
// read. Failure is told through Progress, not the return value. A decoding error does not skip the
// finishing steps, so the engine is released and the rows so far are kept.
int32_t readJpeg(TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap, TIOParams& IOParams,
                 TProgressRec& Progress, const ReadOptions& Options) {
  IOParams.JPEG_WarningTot = 0;
  IOParams.JPEG_WarningCode = 0;
  const int64_t start = VXFindJPEGStart(Stream, true);
  if (start < 0) {
    abortWith(Progress, "JPEG: no start of image in the first 150 bytes");
    return 0;
  }
  Stream->SetPosition(start);
  // Done before the header is read, because the profile decides whether rows are colour converted.
  // The call puts the stream back at the start of the image.
  if (Options.ReadICC) VXReadJPEGICC(Stream, IOParams);

  std::unique_ptr<TVXGenericJPEG> engine = createJPEGEngine();
  ReadState state;
  // Measured with the stream at the start of the image, so leading bytes do not count towards what
  // frameFits weighs.
  state.available = streamBytesLeft(*Stream);
  try {
    engine->Decomp_AllocDecompStruct();
    // The error manager is attached before CreateDecompress, so that errors raised during creation
    // already have a handler.
    engine->CreateErrorManager(Progress.Aborting);
    engine->Decomp_SetErrorManager();
    engine->Decomp_CreateDecompress();
    if (!isAborting(Progress)) readWithEngine(*engine, Stream, TablesStream, Bitmap, IOParams, Progress, Options, state);
  } catch (const std::exception& e) {
    // Library errors and whatever a hostile file provokes make the image
    // unreadable; the rows decoded so far stay.
    abortWith(Progress, std::string("JPEG: ") + e.what());
  } catch (...) {
    abortWith(Progress, "JPEG: the image could not be decoded");
  }

  // Finishing, whatever happened.
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Fetched after the read, which may have created the profile from the EXIF interoperability
  // index.
  TVXICC* profile = IOParams.InputICCProfileOpt();
  if (Options.ReleaseColorTransform && state.cms && profile != nullptr && profile->IsTransforming()) {
    profile->FreeTransform();
    // The rows have been converted away from this profile, so the saved APP2 markers would no
    // longer describe them. This removes all APP2 markers, not just ICC chunks.
    IOParams.JPEG_MarkerList()->DeleteMarkerInstances(jpeg::kAPP2);
    if (settings->EXIFInteroperabilityIndexUsage == vxiiApplyAndReset) {
      IOParams.EXIF_InteropIndex.clear();
      IOParams.EXIF_InteropVersion.clear();
    }
  } else if (profile != nullptr && Bitmap != nullptr) {
    // Otherwise the bitmap takes on the profile, so its pixels can still be interpreted later.
    Bitmap->ColorProfile()->Assign(profile);
  }
  // Parameters-only reads never started decompression and aborted ones have nothing to complete;
  // both go straight to the destroy call.
  if (!isAborting(Progress) && !Options.ParamsOnly) {
    engine->DisableAbortings();
    try {
      engine->Decomp_FinishDecompress();
    } catch (const std::exception& e) {
      abortWith(Progress, std::string("JPEG: ") + e.what());
    } catch (...) {
      abortWith(Progress, "JPEG: the image could not be finished");
    }
  }
  engine->Decomp_DestroyDecompress();
  // Read after finishing, which can add warnings, and before the error manager is freed.
  if (engine->GetNumWarnings() > 0) {
    IOParams.JPEG_WarningTot = engine->GetNumWarnings();
    IOParams.JPEG_WarningCode = engine->GetErrMsgCode();
  }
  if (state.applyOrientation && Bitmap != nullptr) {
    VXApplyOrientation(*Bitmap, IOParams.EXIF_Orientation());
    // Orientation 1 means upright; without this reset a later reader of the parameters would turn
    // the image a second time.
    IOParams.SetEXIF_Orientation(1);
  }
  // Teardown runs after DestroyDecompress, and the structure goes last because the earlier steps
  // still work on it.
  engine->Decomp_CleanupReadStream();
  engine->FreeErrorManager();
  engine->Decomp_FreeDecompStruct();
  return state.rows;
}

// The EXIF thumbnail in place of the image, or a reduced image when the file
// has none.
int32_t readThumbnail(TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap, TIOParams& IOParams,
                      TProgressRec& Progress, ReadOptions Options, bool& Done) {
  // Done stays true on each path that settles the request, failure included; only the last path
  // clears it to send the caller to an ordinary read.
  Done = true;
  const int64_t start = Stream->Position();
  // Empties any earlier thumbnail, so a non-empty one after the probe must come from this image.
  if (TVXBitmap* thumb = IOParams.EXIF_Bitmap(); thumb != nullptr) thumb->FreeImage(true);
  IOParams.SetJPEG_GetExifThumbnail(false);
  // Saved because the probe replaces both with the file's size.
  const int32_t width = IOParams.Width;
  const int32_t height = IOParams.Height;
  ReadOptions probe = Options;
  // The probe reads only header and metadata; loading the EXIF block is what fills EXIF_Bitmap.
  probe.ParamsOnly = true;
  probe.ReadMetadata = true;
  probe.ReadICC = false;
  probe.MaxRows = -1;
  probe.NativePixelFormat = IOParams.NativePixelFormat;
  (void)readJpeg(Stream, TablesStream, Bitmap, IOParams, Progress, probe);
  // Back to where this image starts (not to the stream's start, which may
  // hold something else before an embedded image).
  Stream->SetPosition(start);
  IOParams.SetJPEG_GetExifThumbnail(true);
  TVXBitmap* thumb = IOParams.EXIF_Bitmap();
  if (thumb != nullptr && !thumb->IsEmpty()) {
    if (Bitmap != nullptr) Bitmap->Assign(thumb);
    return thumb->Height();
  }
  if (isAborting(Progress)) return 0;
  // Without a thumbnail, a full-size request becomes an automatic reduction to at least 300 x 300:
  // a 4000 x 3000 file is decoded at 1/8, as 500 x 375. The caller's scale and size are put back
  // afterwards.
  if (IOParams.JPEG_Scale == ioJPEG_FULLSIZE) {
    IOParams.Width = 300;
    IOParams.Height = 300;
    IOParams.JPEG_Scale = ioJPEG_AUTOCALC;
    IOParams.SetJPEG_GetExifThumbnail(false);
    ReadOptions reduced = Options;
    reduced.ParamsOnly = false;
    reduced.ReadMetadata = true;
    reduced.ReadICC = false;
    const int32_t rows = readJpeg(Stream, TablesStream, Bitmap, IOParams, Progress, reduced);
    IOParams.JPEG_Scale = ioJPEG_FULLSIZE;
    IOParams.Width = width;
    IOParams.Height = height;
    IOParams.SetJPEG_GetExifThumbnail(true);
    return rows;
  }
  // The caller chose a scale of its own, so the ordinary read follows; it needs the requested size
  // back, since ioJPEG_AUTOCALC works from it.
  IOParams.Width = width;
  IOParams.Height = height;
  IOParams.OriginalWidth = width;
  IOParams.OriginalHeight = height;
  Done = false;
  return 0;
}

}  // namespace

int32_t VXReadJPEGStream(TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap, TIOParams& IOParams,
                         TProgressRec& Progress, bool ParamsOnly, bool RawYCbCr, bool ReadMetadata,
                         bool InvertCMYK, bool ReleaseColorTransform, bool ReadICC, int32_t MaxRows,
                         bool NativePixelFormat) {
  const TVXImagingEngine engine = VXGetGlobalSettings()->ActiveJPEGEngine();
  // Stands outside the try block, so an exception from it reaches the caller, unlike those raised
  // while reading.
  if (engine != vxenNative && engine != vxenWIC) TVXLibJPEG::RequireLibrary();
  if (Stream == nullptr) {
    abortWith(Progress, "JPEG: there is no stream to read");
    return 0;
  }
  const ReadOptions options{ParamsOnly,  RawYCbCr, ReadMetadata, InvertCMYK, ReleaseColorTransform,
                            ReadICC,     MaxRows,  NativePixelFormat};
  try {
    if (IOParams.JPEG_GetExifThumbnail()) {
      bool done = false;
      const int32_t rows = readThumbnail(Stream, TablesStream, Bitmap, IOParams, Progress, options, done);
      // When not done, the stream is back at its starting position and the ordinary read below
      // takes over.
      if (done) return rows;
    }
    return readJpeg(Stream, TablesStream, Bitmap, IOParams, Progress, options);
  } catch (const std::exception& e) {
    // Nothing a hostile file provokes may reach the caller.
    abortWith(Progress, std::string("JPEG: ") + e.what());
    return 0;
  } catch (...) {
    abortWith(Progress, "JPEG: the image could not be read");
    return 0;
  }
}

}  // namespace varnexa
