#pragma once
// The JPEG codec: reader, writer and their helpers, over the linked libjpeg
// (or the optional codec library, which this platform never has).
//
// Read: JFIF, EXIF and Adobe JPEG, baseline and progressive, grey, YCbCr,
// RGB, CMYK and YCCK, at full size or scaled by 1/2, 1/4 or 1/8 while
// decoding; the application and comment markers into JPEG_MarkerList, IPTC,
// EXIF, XMP, the pack's annotations and the ICC profile of APP2 chunks.
// Write: grey, YCbCr (with its chroma subsampling), RGB, CMYK and YCCK, with
// the markers of JPEG_MarkerList and the input profile as APP2 chunks.
//
// The reader never raises on bad data: an unreadable image sets
// *Progress.Aborting and the rows decoded so far stay in the bitmap. The
// writer raises EVXJpegException on a library error (after setting the abort
// flag). Both raise EVXJpegException with the required-library text when the
// settings ask for the codec library.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// Raised by the JPEG engines: a library error, or the codec library missing.
class VARNEXA_API EVXJpegException : public EVXException {
public:
  using EVXException::EVXException;
};

// Decodes one JPEG image from the stream's position (the start bytes are
// looked for in the next 150 bytes) into Bitmap and fills IOParams.
// TablesStream: an abbreviated stream of tables (from a TIFF file) read
// first, or nullptr. ParamsOnly: header and metadata only. RawYCbCr: YCbCr
// samples as they are. ReadMetadata: IPTC, EXIF, XMP and annotations.
// InvertCMYK: the file's CMYK is not stored inverted. ReleaseColorTransform:
// after converting through the input profile, drop it and its APP2 markers.
// ReadICC: read the profile of the APP2 markers first. MaxRows below 0
// decodes every row. NativePixelFormat: grey and CMYK keep their own pixel
// formats. Returns the rows decoded.
VARNEXA_API int32_t VXReadJPEGStream(TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap, TIOParams& IOParams,
                         TProgressRec& Progress, bool ParamsOnly, bool RawYCbCr, bool ReadMetadata,
                         bool InvertCMYK, bool ReleaseColorTransform, bool ReadICC, int32_t MaxRows,
                         bool NativePixelFormat);

// Writes Bitmap as a complete JPEG stream (start to end of image) at the
// stream's position, with the options of IOParams. The caller's bitmap is
// never changed: other pixel formats are converted in a copy, and an alpha
// channel is merged over white in a copy. An empty bitmap or a short write
// sets Progress.Aborting.
VARNEXA_API void VXWriteJPEGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// Loads InputICCProfile of IOParams from the ICC_PROFILE chunks of the APP2
// markers before the first frame. Chunks whose number is 0 or beyond their
// count, whose count disagrees with the first one, that repeat a number or
// that are shorter than their header are skipped. The position is restored.
VARNEXA_API void VXReadJPEGICC(TStream* Stream, TIOParams& IOParams);

// The byte length of the JPEG stream that starts at the stream's position:
// through its end-of-image marker, or to the end of the stream. The position
// is restored.
VARNEXA_API int32_t VXJPEGStreamLength(TStream* Stream);

// Replaces the APP2 markers of JPEG_MarkerList by the chunks of
// InputICCProfile (32,000 profile bytes each, numbered from 1).
VARNEXA_API void VXStoreICCInJPEGMarkers(TIOParams& IOParams);

// The 12-bit JPEG reader of medical images (9 to 12 bits per sample, one or
// three components): BitsPerSample 12; with NativePixelFormat the bitmap is
// vx16g or vx48RGB (the samples widened to 16 bits), otherwise vx24RGB.
// Data it cannot read set Progress.Aborting with the reason.
VARNEXA_API void VXReadJPEG12Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                        bool NativePixelFormat);

}  // namespace varnexa
