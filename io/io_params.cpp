// The parameter set: construction, defaults, copying and the setters that
// keep several fields in step.

#include "io/io_params.h"

#include <cmath>
#include <limits>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "foundation/dictionary.h"
#include "foundation/small_conversions.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/io_params_fields_p.h"
#include "io/iptc_info.h"
#include "io/tiff_tags_handler.h"
#include "io/marker_list.h"
#include "io/varnexa_io.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

// ---- construction -----------------------------------------------------------------------

TIOParams::TIOParams(TObject* AttachTo) {
  // Objects of other types are not taken as the attachment. This comes before SetDefaultParams,
  // which reads the image size through the attachment.
  if (dynamic_cast<TVXBitmap*>(AttachTo) || dynamic_cast<TVarnexaIO*>(AttachTo)) fAttachedTo = AttachTo;
  fDict = std::make_unique<TVXDictionary>(103);
  fJPEG_MarkerList = std::make_unique<TVXMarkerList>();
  fIPTC_Info = std::make_unique<TVXIPTCInfoList>();
  fEXIF_MakerNote = std::make_unique<TVXTagsHandler>();
  fPXM_Comments = std::make_unique<TStringList>();
  fGIF_Comments = std::make_unique<TStringList>();
  fPNG_TextKeys = std::make_unique<TStringList>();
  fPNG_TextValues = std::make_unique<TStringList>();
  fVarnexaAnnot = std::make_unique<TVXVarnexaAnnot>(this);
  // Runs last because it uses the objects created above; clearing fDict, for one, needs the
  // dictionary to exist.
  SetDefaultParams();
}

// The annotations were given a pointer to this set, so they are released here while its other
// members still exist. The dictionary goes last.
TIOParams::~TIOParams() {
  FreeColorMap();
  fJPEG_MarkerList.reset();
  fIPTC_Info.reset();
  fImagingAnnot.reset();
  fVarnexaAnnot.reset();
  fPXM_Comments.reset();
  fGIF_Comments.reset();
  fPNG_TextKeys.reset();
  fPNG_TextValues.reset();
  fDICOM_Tags.reset();
  fInputICCProfile.reset();
  fOutputICCProfile.reset();
  fDefaultICCProfile.reset();
  fDict.reset();
}

// Null when the set is attached to a bitmap or to nothing; callers have to check.
TVarnexaIO* TIOParams::VarnexaIO() const noexcept { return dynamic_cast<TVarnexaIO*>(fAttachedTo); }

void TIOParams::SetDefaultParams() {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fDict->Clear();
  // Table entries without a SetDefault function keep their current value through a reset.
  for (const detail::IOParamsField& f : detail::ioParamsFields())
    if (f.SetDefault != nullptr) f.SetDefault(*this, {*settings, *settings->IOParamDefaults()});

  // The size of the attached image; an unattached set keeps its own.
  try {
    if (TVXBitmap* image = exifThumbnailSource()) {
      Width = image->Width();
      Height = image->Height();
    }
  } catch (...) {
    // A failure while fetching the bitmap or its size is swallowed and leaves 0 x 0, so
    // constructing or resetting a set does not fail because of its image.
    Width = 0;
    Height = 0;
  }

  // Directly, after the table: the resolutions and the orientation keep
  // their defaults while their EXIF twins go back to unset.
  ResetEXIF();
}

// Finds the image this set describes: the attached bitmap itself, else the bitmap of the attached
// front end, else null.
TVXBitmap* TIOParams::exifThumbnailSource() {
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(fAttachedTo)) return bitmap;
  TVarnexaIO* io = VarnexaIO();
  return io != nullptr ? io->VXBitmap() : nullptr;
}

void TIOParams::exifClearMakerNote() { fEXIF_MakerNote->Clear(); }

void TIOParams::exifAssignMakerNote(const EXIFGroup& Source) {
  // The source arrives as its EXIF base. Only a full parameter set owns a maker note, so for other
  // sources the present one is left alone.
  if (const auto* source = dynamic_cast<const TIOParams*>(&Source)) fEXIF_MakerNote->Assign(*source->fEXIF_MakerNote);
}

// ---- copying ----------------------------------------------------------------------------

void TIOParams::Assign(TPersistent* Source) {
  // Sources of other types go to the base class; a parameter set goes to the typed overload below,
  // which does the copying.
  if (auto* source = dynamic_cast<TIOParams*>(Source)) {
    Assign(source);
    return;
  }
  TPersistent::Assign(Source);
}

void TIOParams::Assign(const TIOParams* Source) {
  // Null and self-assignment leave the set untouched.
  if (!Source || Source == this) return;
  fDict->Assign(Source->fDict.get());
  for (const detail::IOParamsField& f : detail::ioParamsFields())
    if (f.Copy != detail::CopyGroup::kNone) f.CopyFrom(*this, *Source);

  // The EXIF copy writes the resolutions and the orientation through their
  // setters; each value and its EXIF twin end as the source has them.
  AssignEXIF(*Source, true);
  // Written straight to the fields: SetDpiX would overwrite the EXIF twin with the plain value and
  // notify an attached vector viewer.
  fDpiX = Source->fDpiX;
  fDpiY = Source->fDpiY;
  storeEXIF_XResolution(Source->EXIF_XResolution());
  storeEXIF_YResolution(Source->EXIF_YResolution());
  fTIFF_Orientation = Source->fTIFF_Orientation;
}

// Copies just the table fields marked kWithCompression; the dictionary and the separate EXIF copy
// of Assign are left out.
void TIOParams::AssignCompressionInfo(const TIOParams* Source) {
  if (!Source || Source == this) return;
  for (const detail::IOParamsField& f : detail::ioParamsFields())
    if (f.Copy == detail::CopyGroup::kWithCompression) f.CopyFrom(*this, *Source);
}

// ---- coupled setters --------------------------------------------------------------------

void TIOParams::SetImageIndex(int32_t Value) noexcept { fImageIndex = Value; }

void TIOParams::SetImageCount(int32_t Value) noexcept { fImageCount = Value; }

void TIOParams::SetGetThumbnail(bool Value) noexcept {
  fGetThumbnail = Value;
  fJPEG_GetExifThumbnail = Value;
  RAW_GetExifThumbnail = Value;
  VXN_GetThumbnail = Value;
}

// Couples two flags only. Unlike SetGetThumbnail it leaves the RAW and VXN flags alone, which
// OptimizeLoadingParams needs because it gives those their own limits.
void TIOParams::SetJPEG_GetExifThumbnail(bool Value) noexcept {
  fJPEG_GetExifThumbnail = Value;
  fGetThumbnail = Value;
}

void TIOParams::SetEnableAdjustOrientation(bool Value) noexcept {
  fEnableAdjustOrientation = Value;
  TIFF_EnableAdjustOrientation = Value;
  JPEG_EnableAdjustOrientation = Value;
}

void TIOParams::SetTIFF_Orientation(int32_t Value) noexcept {
  fTIFF_Orientation = Value;
  storeEXIF_Orientation(Value);
}

// A vector viewer attached to the front end this set belongs to takes over
// its resolution.
void TIOParams::dpiChanged() {
  TVarnexaIO* io = VarnexaIO();
  IVXIOViewer* viewer = io != nullptr ? io->AttachedVarnexa() : nullptr;
  if (viewer != nullptr && viewer->IsVectorView()) viewer->UpdateDpi();
}

// The value and its EXIF twin are both stored before the viewer is told, so an update finds them
// in step.
void TIOParams::SetDpiX(int32_t Value) {
  fDpiX = Value;
  storeEXIF_XResolution(Value);
  dpiChanged();
}

void TIOParams::SetDpiY(int32_t Value) {
  fDpiY = Value;
  storeEXIF_YResolution(Value);
  dpiChanged();
}

// An attached vector viewer is updated twice, the first time while the vertical resolution is
// still the old one.
void TIOParams::SetDpi(int32_t Value) {
  SetDpiX(Value);
  SetDpiY(Value);
}

// ---- palette, samples, loading options --------------------------------------------------

void TIOParams::FreeColorMap() noexcept { std::vector<TRGB>().swap(fColorMap); }

TRGB* TIOParams::AllocColorMap(int32_t Count) {
  // Checked before the old palette is freed, so a refused count leaves it intact. After a
  // successful call, pointers into the previous palette are invalid and the new entries are
  // zeroed.
  if (Count < 0 || Count > 65536) throw EVXException("Palette of " + std::to_string(Count) + " entries refused");
  FreeColorMap();
  fColorMap.assign(static_cast<size_t>(Count), TRGB{});
  return ColorMap();
}

void TIOParams::UpdateBPSAndSPP(TVXPixelFormat PixelFormat) {
  VXPixelFormatToBitsAndSamples(PixelFormat, BitsPerSample, SamplesPerPixel);
  // Only grey forces the JPEG colour space; changing to another pixel format later does not set it
  // back.
  if (PixelFormat == vx8g) JPEG_ColorSpace = ioJPEG_GRAYLEV;
}

// Tunes loading for a display size. A width or height below 1 means reset: the options return to
// the global defaults or to off, though Width and Height still take the values passed. For 120 x
// 120 with thumbnails allowed, the JPEG thumbnail is used, the fast DCT is chosen (240 < 500) and
// RAW loads at half size, but the RAW EXIF thumbnail stays off because its height limit is 100.
void TIOParams::OptimizeLoadingParams(int32_t DisplayWidth, int32_t DisplayHeight, bool AllowThumbnails) {
  const TIOParamDefaults* defaults = VXGetGlobalSettings()->IOParamDefaults();
  const int32_t w = DisplayWidth;
  const int32_t h = DisplayHeight;
  const bool reset = w < 1 || h < 1;
  JPEG_Scale = reset ? defaults->JPEG_Scale : ioJPEG_AUTOCALC;
  // Going through the setter also changes the general thumbnail flag.
  SetJPEG_GetExifThumbnail(!reset && AllowThumbnails && w <= 120 && h <= 120);
  // The sum is made in 64 bits, as two large 32-bit sizes could overflow.
  JPEG_DCTMethod = !reset && int64_t{w} + h < 500 ? ioJPEG_IFAST : defaults->JPEG_DCTMethod;
  Width = w;
  Height = h;
  RAW_HalfSize = reset ? defaults->RAW_HalfSize : w <= 1400 && h <= 1400;
  if (reset) {
    RAW_GetEmbeddedJpeg = defaults->RAW_GetEmbeddedJpeg;
    RAW_EmbeddedJpegMinWidth = defaults->RAW_EmbeddedJpegMinWidth;
    RAW_EmbeddedJpegMinHeight = defaults->RAW_EmbeddedJpegMinHeight;
    RAW_EmbeddedJpegLoading = defaults->RAW_EmbeddedJpegLoading;
  } else {
    RAW_GetEmbeddedJpeg = true;
    RAW_EmbeddedJpegMinWidth = w;
    RAW_EmbeddedJpegMinHeight = h;
    RAW_EmbeddedJpegLoading = vxrlScaled;
  }
  RAW_GetExifThumbnail = !reset && AllowThumbnails && w <= 150 && h <= 100;
  J2000_Reduce = reset ? 0 : -1;
  const int32_t thumbnail = VXGetGlobalSettings()->ThumbnailSize;
  // Depends on the ThumbnailSize setting alone; AllowThumbnails has no say here.
  VXN_GetThumbnail = !reset && w <= thumbnail && h <= thumbnail;
}

int32_t TIOParams::ImageDelayTime() {
  auto rounded = [](double Value) -> int32_t {
    // NaN has to be caught first: it fails both comparisons below and would reach the integer
    // cast. The limits are tested before the cast because converting an out-of-range double is
    // undefined.
    if (std::isnan(Value)) return 0;
    if (Value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (Value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Round(Value));
  };
  switch (FileType) {
    // The GIF field counts in units of ten: 7 is reported as 70. File types without a delay field
    // report 0.
    case 2: return rounded(static_cast<double>(GIF_DelayTime) * 10);
    case 15: return rounded(AVI_FrameDelayTime);
    case 22:
    case 23: return rounded(MEDIAFILE_FrameDelayTime);
    case 28: return rounded(DICOM_FrameTime());
    default: return 0;
  }
}

void TIOParams::SetImageDelayTime(int32_t Value) {
  switch (FileType) {
    // Integer division drops the remainder, so setting 75 stores 7 and reads back as 70.
    case 2: GIF_DelayTime = Value / 10; break;
    case 15: AVI_FrameDelayTime = Value; break;
    case 22:
    case 23: MEDIAFILE_FrameDelayTime = Value; break;
    case 28: SetDICOM_FrameTime(Value); break;
    default: break;
  }
}

double TIOParams::RAW_UserWhiteBalance(int32_t idx) const noexcept {
  // Four coefficients exist; an index outside 0 to 3 reads as 0.0, and the setter ignores it.
  return idx >= 0 && idx < 4 ? fRAW_UserWhiteBalance[static_cast<size_t>(idx)] : 0.0;
}

void TIOParams::SetRAW_UserWhiteBalance(int32_t idx, double Value) noexcept {
  if (idx >= 0 && idx < 4) fRAW_UserWhiteBalance[static_cast<size_t>(idx)] = Value;
}

// ---- paper sizes ------------------------------------------------------------------------

TIOPDFPaperSize TIOParams::PS_PaperSize() const noexcept {
  const TIOPDFPaperSize size = VXPointsToPaperSize(PS_PaperWidth, PS_PaperHeight);
  // An automatic size is reported as unknown here, whereas PDF_PaperSize passes the lookup's
  // result on as it is.
  return size == vxpAuto ? vxpUnknown : size;
}

void TIOParams::SetPS_PaperSize(TIOPDFPaperSize Value) noexcept {
  // The test relies on the order of the enumerators: vxpAuto and those after it leave width and
  // height unchanged.
  if (Value >= vxpAuto) return;
  VXPaperSizeToPoints(Value, PS_PaperWidth, PS_PaperHeight);
}

TIOPDFPaperSize TIOParams::PDF_PaperSize() const noexcept {
  return VXPointsToPaperSize(PDF_PaperWidth, PDF_PaperHeight);
}

void TIOParams::SetPDF_PaperSize(TIOPDFPaperSize Value) noexcept {
  // This guard starts at vxpUnknown rather than vxpAuto, so reordering the enumerators affects the
  // two setters differently.
  if (Value >= vxpUnknown) return;
  VXPaperSizeToPoints(Value, PDF_PaperWidth, PDF_PaperHeight);
}

// ---- probing ----------------------------------------------------------------------------

// Each probe runs in a temporary front end that starts from a copy of this
// set and hands its result back; the probe's exception reaches the caller.
namespace {

template <typename Probe>
bool probeInto(TIOParams& Params, Probe&& Run) {
  TVarnexaIO io(nullptr);
  io.Params()->Assign(&Params);
  const bool result = Run(io);
  // The result is copied back even when the probe returns false; an exception skips this step and
  // leaves Params as it was.
  Params.Assign(io.Params());
  return result;
}

}  // namespace

bool TIOParams::Read(const std::string& FileName, int32_t Format) {
  return probeInto(*this, [&](TVarnexaIO& Io) { return Io.ParamsFromFile(FileName, Format); });
}

// The argument's type picks the overload: Read(name, true) comes here, while Read(name, 1) takes 1
// as a format.
bool TIOParams::Read(const std::string& FileName, bool bUseExtension) {
  return probeInto(*this, [&](TVarnexaIO& Io) { return Io.ParamsFromFile(FileName, bUseExtension); });
}

bool TIOParams::Read(TStream* Stream, int32_t Format) {
  return probeInto(*this, [&](TVarnexaIO& Io) { return Io.ParamsFromStream(Stream, Format); });
}

bool TIOParams::Read(const void* Buffer, int32_t BufferSize, int32_t Format) {
  return probeInto(*this, [&](TVarnexaIO& Io) { return Io.ParamsFromBuffer(Buffer, BufferSize, Format); });
}

}  // namespace varnexa
