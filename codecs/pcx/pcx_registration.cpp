// Entry of the PCX and DCX codec into the front end's codec table.

#include "codecs/pcx/pcx_registration.h"

#include "codecs/pcx/pcx_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

// Swaps six entries of the codec table by reading the whole table, changing the copy and setting
// it back. Nothing changes for the front end until that last call.
void VXRegisterPCXCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadPCXStream = VXReadPCXStream;
  codecs.VXWritePCXStream = VXWritePCXStream;
  codecs.VXIsDCXStream = VXIsDCXStream;
  codecs.VXDCXPageCount = VXDCXPageCount;
  codecs.VXReadDCXStream = VXReadDCXStream;
  codecs.VXWriteDCXStream = VXWriteDCXStream;
  VXSetBuiltinCodecs(codecs);
}

// Must clear the same six entries that registration fills, or a pointer stays behind.
void VXUnregisterPCXCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadPCXStream = nullptr;
  codecs.VXWritePCXStream = nullptr;
  codecs.VXIsDCXStream = nullptr;
  codecs.VXDCXPageCount = nullptr;
  codecs.VXReadDCXStream = nullptr;
  codecs.VXWriteDCXStream = nullptr;
  VXSetBuiltinCodecs(codecs);
}

}  // namespace varnexa
