// Entry of the raw pixel data codec into the front end's codec table.

#include "codecs/rawpixels/rawpixels_registration.h"

#include "codecs/rawpixels/raw_pixels_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterRawPixelsCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadBMPRAWStream = VXReadBMPRAWStream;
  codecs.VXWriteBMPRAWStream = VXWriteBMPRAWStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterRawPixelsCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadBMPRAWStream = nullptr;
  codecs.VXWriteBMPRAWStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
