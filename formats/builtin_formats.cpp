#include "formats/builtin_formats.h"

#include "codecs/bmp/bmp_registration.h"
#include "codecs/ico/ico_registration.h"
#include "codecs/jpeg/jpeg_registration.h"
#include "coders/lzw/lzw_codecs.h"
#include "codecs/pcx/pcx_registration.h"
#include "codecs/png/png_registration.h"
#include "codecs/pnm/pnm_registration.h"
#include "codecs/rawpixels/rawpixels_registration.h"
#include "codecs/targa/targa_registration.h"
#include "docwriters/docwriters_registration.h"
#include "foundation/pack_startup.h"

namespace varnexa {

void VXRegisterBuiltinCodecs() {
  VXInstallLZWCodecs();
  VXRegisterBMPCodec();
  VXRegisterPNMCodec();
  VXRegisterTargaCodec();
  VXRegisterPCXCodec();
  VXRegisterRawPixelsCodec();
  VXRegisterJPEGCodec();
  VXRegisterPNGCodec();
  VXRegisterICOCodec();
  VXRegisterDocumentWriters();
}

void VXUnregisterBuiltinCodecs() {
  VXUnregisterDocumentWriters();
  VXUnregisterICOCodec();
  VXUnregisterPNGCodec();
  VXUnregisterJPEGCodec();
  VXUnregisterRawPixelsCodec();
  VXUnregisterPCXCodec();
  VXUnregisterTargaCodec();
  VXUnregisterPNMCodec();
  VXUnregisterBMPCodec();
  VXRemoveLZWCodecs();
}

void VXRegisterFormatsModule() {
  VXRegisterModule(PackModule::Formats, VXRegisterBuiltinCodecs, VXUnregisterBuiltinCodecs);
}

}  // namespace varnexa
