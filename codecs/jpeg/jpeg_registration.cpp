// Entry of the JPEG codec into the front end's codec table.

#include "codecs/jpeg/jpeg_registration.h"

#include "codecs/jpeg/jpeg_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterJPEGCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadJPEGStream = VXReadJPEGStream;
  codecs.VXWriteJPEGStream = VXWriteJPEGStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterJPEGCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadJPEGStream = nullptr;
  codecs.VXWriteJPEGStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
