#pragma once
// JPEG 2000 images: the JP2 file format (file type 13) and the bare code
// stream (file type 14), read and written through OpenJPEG. The content
// tests VXIsJP2Stream and VXIsJ2KStream live with the format detection.
//
// Read: any component count and precision up to 16 bits. One or two
// components give vx8g (precision up to 8) or vx16g, three or more vx24RGB
// or vx48RGB; the component after the colour (or grey) ones becomes the
// alpha channel. Signed samples are shifted to unsigned, samples of another
// precision are scaled to the pixel format's range, subsampled components
// are spread over the full grid and YCbCr images are turned into RGB.
// Written: vx1g, vx8g and vx16g as one grey component, vx24RGB and vx48RGB
// as three colour components (plus an alpha component when the bitmap's
// alpha channel is not all opaque), or as one grey component when
// J2000_ColorSpace is ioJ2000_GRAYLEV.
//
// Neither raises for bad data: a failure sets the progress record's
// Aborting flag with the library's reason. With the codec library chosen as
// the engine both raise EVXJPEG2000Exception naming the required library,
// which offers no JPEG 2000 coder on this platform.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

class TIOParams;
class TVXBitmap;

class VARNEXA_API EVXJPEG2000Exception : public EVXException {
public:
  using EVXException::EVXException;
};

// The in-memory buffer between the pack's streams and the coder.
class VARNEXA_API TVXTmpStream : public TMemoryStream {
public:
  TVXTmpStream();
  ~TVXTmpStream() override;
};

// Reads the JP2 file or code stream at the stream's position. Fills Width,
// Height (of the decoded image), OriginalWidth, OriginalHeight,
// BitsPerSample, SamplesPerPixel, J2000_ColorSpace and the resolution, then,
// without Preview, the pixels. J2000_Reduce drops that many resolution
// levels (-1: as many as keep the image at least Width x Height as they
// were on entry).
VARNEXA_API void VXReadJ2000Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                       bool Preview);

// Writes Bitmap at the stream's position: Format 0 a JP2 file, 1 a code
// stream. J2000_Rate 1 (or more) codes without loss; below it the image is
// coded irreversibly at that fraction of its size; a vx1g image is always
// coded without loss, whatever the rate and quality. J2000_ScalableBy chooses
// the progression (layers first or resolutions first); with
// ioJ2000_YCbCr the chroma components are subsampled by J2000_SubSamplingH
// and J2000_SubSamplingV.
VARNEXA_API void VXWriteJ2000Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int32_t Format,
                        TProgressRec& Progress);

// Frees what the coder keeps between calls (nothing with OpenJPEG); called
// at the pack's finalisation.
void j2000Cleanup() noexcept;

}  // namespace varnexa
