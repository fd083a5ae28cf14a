#pragma once

#include "platform/rtl/export.h"
// The JPEG preview that Canon CRW raw files carry. A CRW file is a CIFF heap
// file: a byte-order mark, the header length and "HEAPCCDR", then the root
// heap, whose last four bytes point at its record table; records of the
// heap types hold sub-heaps. The preview is the record of tag 0x2007 (the
// full-size JPEG) found anywhere in that tree.

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
struct TProgressRec;

// Decodes the preview of the CRW file at the stream's position into Bitmap
// through the registered JPEG codec, which fills Params as a JPEG load does.
// A stream that is not a CRW file, a heap that points outside itself, no
// preview record, no JPEG codec or a preview that does not decode end with
// abortWith (Progress's Aborting set, the reason recorded); Bitmap is then
// left as it was or as far as the decoder got.
VARNEXA_API void VXExtractCRWJpeg(TVXBitmap* Bitmap, TStream* Stream, TIOParams& Params, TProgressRec& Progress);

}  // namespace varnexa
