// TIFF files from outside bytes: every page the reader finds is read in the
// file's and in the native pixel formats (or fails with Aborting), one
// sub-directory and one tile as asked, and a page that reads writes back as
// a TIFF that reads again.

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/tiff/tiff_codec.h"
#include "coders/lzw/lzw_codecs.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

bool readPage(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, int32_t& Pages) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  std::unique_ptr<TVXMask> alpha;
  VXReadTIFFStream(&Bitmap, &stream, Pages, &Params, progress, false, alpha, false, false, false, false, nullptr);
  return !aborting && !Bitmap.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (installLzwCoders(), true);
  (void)installed;
  const std::vector<uint8_t> bytes(data, data + size);
  int32_t pages = 1;
  for (int32_t page = 0; page < pages && page < 4; ++page) {
    for (const bool native : {false, true}) {
      TVXBitmap bitmap;
      TIOParams params(nullptr);
      params.SetTIFF_ImageIndex(page);
      params.TIFF_SubIndex = -1;
      params.TIFF_GetTile = -1;
      params.NativePixelFormat = native;
      if (!readPage(bytes, bitmap, params, pages) || native) continue;
      TBytesStream out;
      bool aborting = false;
      TProgressRec progress;
      VXInitNullProgress(aborting, true, progress);
      TIOParams written(nullptr);
      written.TIFF_Compression = ioTIFF_LZW;
      VXWriteTIFFStream(&out, false, &bitmap, &written, progress);
      if (aborting) __builtin_trap();
      TVXBitmap again;
      TIOParams againParams(nullptr);
      int32_t one = 0;
      const std::vector<uint8_t> copy(out.Bytes().begin(), out.Bytes().begin() + out.Size());
      if (!readPage(copy, again, againParams, one) || again.Width() != bitmap.Width()) __builtin_trap();
    }
  }
  // A sub-directory and a single tile of the first page.
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  params.TIFF_SubIndex = 0;
  params.TIFF_GetTile = 1;
  (void)readPage(bytes, bitmap, params, pages);
  return 0;
}
