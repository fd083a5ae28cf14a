#include "codecs/ico/ico_descriptor.h"

#include <memory>
#include <span>
#include <vector>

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
    params.ICO_Sizes[0] = ICOSize{S.bitmap.Width(), S.bitmap.Height()};
    params.ICO_BitCount[0] = S.bitmap.BitCount();
    count = 1;
  }
  VXWriteICOStream(&S.stream, &S.bitmap, params, S.progress,
                   std::span<const ICOSize>(params.ICO_Sizes.data(), count),
                   std::span<const int32_t>(params.ICO_BitCount.data(), count));
}

// One icon from several images: each page kept as given, at its own size
// and with its own parameters, and the icon written when the last came.
// Page i takes the depth of its parameters' ICO_BitCount[i] (beyond the
// sixteen entries, that of its BitsPerSample and SamplesPerPixel).
class IcoPageWriter final : public PageWriter {
public:
  IcoPageWriter(TStream& Stream, TProgressRec& Progress) : fStream(Stream), fProgress(Progress) {}
  void addPage(TVXBitmap& Page, TIOParams& Params) override {
    StoredPage page;
    page.bitmap = std::make_unique<TVXBitmap>();
    page.bitmap->AssignEx(&Page, false);
    page.params = std::make_unique<TIOParams>(nullptr);
    page.params->Assign(&Params);
    const size_t i = fPages.size();
    page.bitCount = i < Params.ICO_BitCount.size() ? Params.ICO_BitCount[i] : 0;
    if (i < page.params->ICO_Sizes.size()) page.params->ICO_Sizes[i] = ICOSize{Page.Width(), Page.Height()};
    fPages.push_back(std::move(page));
  }
  bool finish(bool Failed) override {
    if (Failed) return false;
    std::vector<ICOImage> images;
    images.reserve(fPages.size());
    for (StoredPage& page : fPages)
      images.push_back(ICOImage{page.bitmap.get(), page.params.get(),
                                   ICOSize{page.bitmap->Width(), page.bitmap->Height()}, page.bitCount});
    VXWriteICOImages(&fStream, images, fProgress);
    return true;
  }

private:
  struct StoredPage {
    std::unique_ptr<TVXBitmap> bitmap;
    std::unique_ptr<TIOParams> params;
    int32_t bitCount = 0;
  };
  TStream& fStream;
  TProgressRec& fProgress;
  std::vector<StoredPage> fPages;
};

std::unique_ptr<PageWriter> beginIcoPages(TStream& Stream, int32_t, TProgressRec& Progress) {
  return std::make_unique<IcoPageWriter>(Stream, Progress);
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
          .beginPages = beginIcoPages,
          // Each image keeps the resolution and shape it was stored with.
          .pages = {.fileCount = MultiImageRules::fcCounted, .defaultDPI = false, .adjustDPI = false},
          .install = installIconSource,
          .keep = kKeepTrueColourOrBilevel};
}

// A container reads as many cursors as the first one's parameters tell; a
// cursor file counts as one image.
CodecDescriptor curCodec() {
  return {.fileType = ioCUR,
          .name = "Cursor",
          .load = loadCur,
          .imageCount = icoImages,
          .pages = {.pageCount = MultiImageRules::pcFirstPage}};
}

}  // namespace varnexa::detail
