#pragma once
// Camera raw files (file type 20). The pack has no raw decoder of its own:
// the stream goes to the engine the settings' ActiveCameraRawEngine
// resolves to. vxenWIC is the platform's codecs (LibRaw here); vxenDLL and
// vxenLegacy are the optional codec library's, which on this platform has
// no raw decoder, so both raise EVXRAWException naming the library
// required; any other engine recognises and reads nothing.
//
// The preview embedded in a Canon CRW file is extracted by VXExtractCRWJpeg
// (io/crw_preview.h).

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

class VARNEXA_API EVXRAWException : public EVXException {
public:
  using EVXException::EVXException;
};

// Whether the active engine takes the stream as a camera raw file; the
// position is put back.
[[nodiscard]] VARNEXA_API bool VXIsRAWStream(TStream* Stream);

// Reads the camera raw file at the stream's position through the active
// engine, which honours the RAW_ parameters (half size, embedded preview
// and its least size, white balance, interpolation, output colour space and
// the others). With no engine, Aborting is set and nothing is read.
VARNEXA_API void VXReadRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                     bool Preview);

}  // namespace varnexa
