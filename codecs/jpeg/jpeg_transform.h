#pragma once
// Changing a JPEG file without decoding its pixels: replacing its EXIF or
// IPTC block, and the lossless transforms (turns, flips, crop, conversion to
// grey) done on the DCT coefficients.
//
// The two rewriters copy the JPEG from the input's position to the output's
// position segment by segment through 64 KB buffers. They stop with False at
// a marker code that cannot start a segment (02-BF), at a segment length
// below 2, and where the input ends before the end-of-image marker; the
// output then holds what was copied up to that point. Fill bytes (runs of FF
// before a marker code) are copied as they stand. A failing output sets the
// progress record's Aborting flag as well.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXIPTCInfoList;

// Copies the JPEG with its EXIF block replaced by the EXIF data of IOParams:
// the new APP1 "Exif" segment follows the first APP0 segment, or takes the
// place of the first APP1 segment (after it when that one is not EXIF, XMP
// for example); every old EXIF segment is dropped. The new block is written
// only when EXIF_HasEXIFData is set and the block holds 1 to 65,533 bytes.
// True when the walk ended well and an APP0 or APP1 segment was met; a file
// with neither is copied unchanged and gives False.
VARNEXA_API bool VXInjectJPEGEXIF(TStream* InStream, TStream* OutStream, TIOParams& IOParams, TProgressRec& Progress);

// The same for the IPTC block of IPTC (nullptr: no block): a new APP13
// segment after the first APP0-APP12 segment that another APP0-APP13
// segment does not follow directly, in the place of an old APP13 segment
// (every old one is dropped), or, in a file without those, before the first
// quantization table (DQT).
// Written once, and only when the list gives a non-empty block of at most
// 65,533 bytes. True when the walk ended well and the block had its place.
VARNEXA_API bool VXInjectJPEGIPTC(TStream* InStream, TStream* OutStream, TVXIPTCInfoList* IPTC, TProgressRec& Progress);

// Writes the JPEG found within 150 bytes of the input's position to the
// output with a lossless transform, without re-encoding. Transform: 0 none,
// 1 crop to CutRect, 2 flip horizontally, 3 flip vertically, 4 transpose
// (mirror across the top-left to bottom-right diagonal), 5 transverse (across
// the other diagonal), 6, 7 and 8 turn by 90, 180 and 270 degrees clockwise.
// Partial MCU blocks at the edges that a transform would move are dropped.
// GrayScale keeps only the luminance. CopyMarkers: 0 copies no extra
// markers, 2 the comment (COM) and all application markers APP0-APP15, any
// other value the comments only. CutRect (transform 1 only) holds the kept
// area with Right and Bottom inside it; the crop's origin is moved left and up to the nearest MCU boundary and
// the area grows by as much, so its right and bottom edges stay. With
// UpdateEXIF the output's EXIF block is rebuilt from the transformed image:
// a new 160 x 160 thumbnail, and orientation 1 after a turn or flip (codes 2
// to 8).
//
// Failure sets Progress.Aborting: no JPEG start, an input over 1 GiB, an
// unknown transform code, a crop area outside the image, a library error, a
// failing output. The output may then hold partial data.
VARNEXA_API void VXJpegLosslessTransformStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, int32_t Transform,
                                   bool GrayScale, int32_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF);

}  // namespace varnexa
