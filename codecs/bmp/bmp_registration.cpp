// Entry of the BMP codec into the front end's codec table.

#include "codecs/bmp/bmp_registration.h"

#include "codecs/bmp/bmp_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterBMPCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadBMPStream = VXReadBMPStream;
  codecs.VXWriteBMPStream = VXWriteBMPStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterBMPCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadBMPStream = nullptr;
  codecs.VXWriteBMPStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
