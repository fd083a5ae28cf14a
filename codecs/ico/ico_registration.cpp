// Entry of the icon codec into the front end's codec table and the bitmap's
// hooks.

#include "codecs/ico/ico_registration.h"

#include "bitmap/bitmap_io_hooks.h"
#include "codecs/ico/ico_codec.h"
#include "io/builtin_codecs.h"

namespace varnexa {

namespace {

// AssignEx of an icon: accepts broken 256 x 256 images as they are.
void iconToBitmap(HICON Icon, TVXBitmap& Bitmap) { VXIconToBitmap(Icon, Bitmap, kIcoCheck256Accept); }

}  // namespace

void VXRegisterICOCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadICOStream = VXReadICOStream;
  codecs.VXReadCURStream = VXReadCURStream;
  codecs.VXWriteICOStream = VXWriteICOStream;
  codecs.VXICOImageCount = VXICOImageCount;
  VXSetBuiltinCodecs(codecs);
  TVXBitmapIOHooks hooks = VXGetBitmapIOHooks();
  hooks.IconToBitmap = iconToBitmap;
  VXSetBitmapIOHooks(hooks);
}

void VXUnregisterICOCodec() {
  TVXBuiltinCodecs codecs = VXGetBuiltinCodecs();
  codecs.VXReadICOStream = nullptr;
  codecs.VXReadCURStream = nullptr;
  codecs.VXWriteICOStream = nullptr;
  codecs.VXICOImageCount = nullptr;
  VXSetBuiltinCodecs(codecs);
  TVXBitmapIOHooks hooks = VXGetBitmapIOHooks();
  hooks.IconToBitmap = nullptr;
  VXSetBitmapIOHooks(hooks);
}

}  // namespace varnexa
