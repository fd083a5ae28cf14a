#pragma once
// The portable bitmap, graymap and pixmap family ("P1" to "P6": read in all
// six forms, written as P4, P5 or P6) and the wireless bitmap WBMP (type 0,
// one bit per pixel).
//
// Readers and writers report an unreadable or unwritable image by setting
// the flag Progress.Aborting points to and returning; they do not raise on
// bad data. A reader checks the header's size against the bytes the stream
// still holds before it allocates, so a truncated or hostile file fails
// without reading past its end or allocating for pixels it does not hold.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// ---- portable pixmaps ----

// The next header token of Stream: "#" and the comment trimmed of blanks, or
// a run of letters and digits; other bytes are skipped. The empty text at
// the end of the stream. The byte that ends a run is consumed.
VARNEXA_API std::string VXPXMReadToken(TStream* Stream);

// True when Stream holds a portable pixmap header ("P1" to "P6" with a
// positive width and height); the stream position is restored.
[[nodiscard]] VARNEXA_API bool VXIsPXMStream(TStream* Stream);

// Reads the image at the stream's position into Bitmap: P1 and P4 as vx1g,
// the others as vx24RGB, 16-bit P5 and P6 as vx16g and vx48RGB when
// IOParams.NativePixelFormat is set. Samples are scaled from the file's
// maximum to the full range. The header comments go to PXM_Comments. With
// Preview only the parameters are filled.
VARNEXA_API void VXReadPXMStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                     bool Preview);

// Writes Bitmap with the comments of PXM_Comments: P4 for one bit and one
// sample or a vx1g bitmap, P5 for 8 bits and one sample, P6 with maximum
// 65535 for 16 bits and three samples or a vx48RGB bitmap, P6 with maximum
// 255 for 8 bits and three samples. A bitmap not in the form's pixel format
// is converted in a copy. Any other combination writes nothing and aborts.
VARNEXA_API void VXWritePXMStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// ---- WBMP ----

// A WBMP multi-byte integer: 7 bits a byte, most significant group first,
// bit 7 set on every byte but the last. -1 when the stream ends inside it or
// it runs past four bytes (more than 28 bits).
VARNEXA_API int32_t VXWBMPReadMultiByteInt(TStream* Stream);

// Reads a type 0 WBMP into a vx1g Bitmap. With Preview only the parameters
// are filled.
VARNEXA_API void VXReadWBMPStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                      bool Preview);

// Writes Bitmap as a type 0 WBMP at its full size; a bitmap that is not vx1g
// is converted in a copy (Bitmap never changes).
VARNEXA_API void VXWriteWBMPStream(TStream* Stream, TVXBitmap* Bitmap, TProgressRec& Progress);

}  // namespace varnexa
