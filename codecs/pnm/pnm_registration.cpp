// Entry of the portable pixmap and WBMP codecs into the front end's codec
// table.

#include "codecs/pnm/pnm_registration.h"

#include "codecs/pnm/pnm_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterPNMCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXIsPXMStream = VXIsPXMStream;
  codecs.VXReadPXMStream = VXReadPXMStream;
  codecs.VXWritePXMStream = VXWritePXMStream;
  codecs.VXReadWBMPStream = VXReadWBMPStream;
  codecs.VXWriteWBMPStream = VXWriteWBMPStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterPNMCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXIsPXMStream = nullptr;
  codecs.VXReadPXMStream = nullptr;
  codecs.VXWritePXMStream = nullptr;
  codecs.VXReadWBMPStream = nullptr;
  codecs.VXWriteWBMPStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
