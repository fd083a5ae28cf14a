// Entry of the PNG codec into the front end's codec table.

#include "codecs/png/png_registration.h"

#include "codecs/png/png_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterPNGCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadPNGStream = VXReadPNGStream;
  codecs.VXWritePNGStream = VXWritePNGStream;
  codecs.VXIsPNGStream = VXIsPNGStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterPNGCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadPNGStream = nullptr;
  codecs.VXWritePNGStream = nullptr;
  codecs.VXIsPNGStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
