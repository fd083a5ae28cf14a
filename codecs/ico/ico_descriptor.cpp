#include "codecs/ico/ico_descriptor.h"

#include <span>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/mask.h"
#include "codecs/ico/ico_codec.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

void loadIco(CodecLoad& L) {
  VXReadICOStream(&L.stream, &L.bitmap, L.params, false, L.progress, L.alpha, false, kIcoCheck256Accept);
}

void loadCur(CodecLoad& L) { VXReadCURStream(&L.stream, &L.bitmap, L.params, false, L.progress, L.alpha, false); }

// One icon image per leading entry of ICO_Sizes whose width is above 0; with
// none, one image of the image's own size and bit count.
void saveIco(CodecSave& S) {
  TIOParams& params = S.params;
  size_t count = 0;
  while (count < params.ICO_Sizes.size() && params.ICO_Sizes[count].Width > 0) ++count;
  if (count == 0) {
    params.ICO_Sizes[0] = TIOICOSize{S.bitmap.Width(), S.bitmap.Height()};
    params.ICO_BitCount[0] = S.bitmap.BitCount();
    count = 1;
  }
  VXWriteICOStream(&S.stream, &S.bitmap, params, S.progress,
                   std::span<const TIOICOSize>(params.ICO_Sizes.data(), count),
                   std::span<const int32_t>(params.ICO_BitCount.data(), count));
}

int32_t icoImages(TStream& Stream) { return VXICOImageCount(&Stream); }

// AssignEx of a platform icon: broken 256 x 256 images are taken as they
// are.
void iconToBitmap(HICON Icon, TVXBitmap& Bitmap) { VXIconToBitmap(Icon, Bitmap, kIcoCheck256Accept); }

void installIconSource(bool On) {
  BitmapIoHooks hooks = bitmapIoHooks();
  hooks.IconToBitmap = On ? iconToBitmap : nullptr;
  installBitmapIoHooks(hooks);
}

}  // namespace

CodecDescriptor icoCodec() {
  return {.fileType = ioICO,
          .name = "Icon",
          .load = loadIco,
          .save = saveIco,
          .imageCount = icoImages,
          .install = installIconSource,
          .keep = kKeepTrueColourOrBilevel};
}

CodecDescriptor curCodec() { return {.fileType = ioCUR, .name = "Cursor", .load = loadCur, .imageCount = icoImages}; }

}  // namespace varnexa::detail
