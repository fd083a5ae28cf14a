#pragma once
// DICOM medical images: the reader, the frame counter and the three writer
// steps.
//
// Read: explicit and implicit VR little endian, explicit big endian, RLE
// Lossless, baseline/extended and lossless JPEG, and JPEG 2000 (lossless or
// not; its decoded samples are the stored values); grey images of 1 to 16 stored bits
// (vx1g, vx8g or vx16g), RGB, YBR_FULL, YBR_FULL_422 and PALETTE COLOR
// (vx24RGB). Every data element goes into the parameters' DICOM_Tags, with
// values in little-endian order whatever the file's syntax. The pixel-data
// element itself stays out of the tree unless the global
// DICOMKeepMainImageTag is set.
//
// Grey images of more than 8 stored bits, signed ones and ones with a
// rescale are mapped to the output range through a window: the file's or
// the parameters' window with vxwsUseProvidedPixelRanges (when it has a
// width), the range the stored bits allow with vxwsCalculateFromBitsStored,
// the frame's smallest and largest values with vxwsCalculateFromActualPixels
// (and always with DICOM_Range = vxdrSetBlackWhite). Plain 8-bit images keep
// their values.
//
// Written: vx1g, vx8g, vx16g and vx24RGB, uncompressed (explicit little or
// big endian), RLE, baseline JPEG (vx8g and vx24RGB) and JPEG 2000 code
// streams (vx8g, vx16g and vx24RGB; without loss for the lossless syntax,
// at DICOM_J2000Rate otherwise). Values and 16-bit
// pixels follow the declared byte order; 1-bit frames are packed without
// row padding, first pixel in the lowest bit, as the standard stores them.
//
// Bad data ends a read through abortWith; the writer raises EVXException
// for what it cannot write, and a stream that takes fewer bytes than written
// ends the save through abortWith.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "io/dicom_tags.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// Reads the element tree and, unless Preview, frame ImageIndex.
VARNEXA_API void VXReadDICOMStream(TStream& Stream, TIOParams& IOParams, TVXBitmap& Bitmap, bool Preview,
                       TProgressRec& Progress);

// Frames of the image the stream holds; 0 when it cannot be read. The
// position is restored.
VARNEXA_API int32_t VXDicomImageCount(TStream& Stream);

// The same for a file, opened for reading with writers shut out; 0 when it
// cannot be opened.
VARNEXA_API int32_t VXDicomFileImageCount(const std::string& FileName);

struct TVXDicomWriteContext;
struct VARNEXA_API DicomWriteContextDeleter {
  void operator()(TVXDicomWriteContext* Context) const noexcept;
};
using DicomWriteContextPtr = std::unique_ptr<TVXDicomWriteContext, DicomWriteContextDeleter>;

// Writes the preamble, the meta group and the tag tree of IOParams (with the
// image description of Width, Height, BitsPerSample and SamplesPerPixel).
VARNEXA_API DicomWriteContextPtr VXDicomWriteBegin(TStream& Stream, TIOParams& IOParams, int32_t FrameCount,
                                                        TProgressRec& Progress);
// One frame; frames beyond the announced count are ignored.
VARNEXA_API void VXDicomWriteFrame(TVXDicomWriteContext& Context, TVXBitmap& Bitmap);
// Closes the pixel data.
VARNEXA_API void VXDicomWriteEnd(DicomWriteContextPtr Context);

// The value representation the data dictionary gives a tag; false for a tag
// it does not know.
VARNEXA_API bool VXDicomTagInfo(uint16_t Group, uint16_t Element, TVXDicomTagType& VR);

}  // namespace varnexa
