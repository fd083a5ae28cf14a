// Entry of the Targa codec into the front end's codec table.

#include "codecs/targa/targa_registration.h"

#include "codecs/targa/targa_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

void VXRegisterTargaCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXIsTGAStream = VXIsTGAStream;
  codecs.VXReadTGAStream = VXReadTGAStream;
  codecs.VXWriteTGAStream = VXWriteTGAStream;
  VXSetBuiltinCodecs(codecs);
}

void VXUnregisterTargaCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXIsTGAStream = nullptr;
  codecs.VXReadTGAStream = nullptr;
  codecs.VXWriteTGAStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
