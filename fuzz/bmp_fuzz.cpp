// BMP files from outside bytes: the reader fills the bitmap or sets
// Aborting, with and without the file header; what it reads in full writes
// back as a BMP that reads again.

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/bmp/bmp_codec.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

// True when the stream read without Aborting into a non-empty bitmap.
bool readBmp(std::vector<uint8_t> Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool NoFileHeader) {
  TBytesStream stream(std::move(Bytes));
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  std::unique_ptr<TVXMask> alpha;
  VXReadBMPStream(&stream, &Bitmap, 0, &Params, progress, false, NoFileHeader, alpha, false);
  return !aborting && !Bitmap.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    if (readBmp(std::vector<uint8_t>(data, data + size), bitmap, params, false)) {
      TBytesStream out;
      bool aborting = false;
      TProgressRec progress;
      VXInitNullProgress(aborting, true, progress);
      VXWriteBMPStream(&out, &bitmap, &params, progress, false);
      if (aborting) __builtin_trap();
      TVXBitmap again;
      TIOParams againParams(nullptr);
      std::vector<uint8_t> written(out.Bytes().begin(), out.Bytes().begin() + out.Size());
      if (!readBmp(std::move(written), again, againParams, false)) __builtin_trap();
      if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) __builtin_trap();
    }
  }
  // The same bytes as a device-independent bitmap without file header, in
  // the native pixel formats.
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  params.NativePixelFormat = true;
  (void)readBmp(std::vector<uint8_t>(data, data + size), bitmap, params, true);
  return 0;
}
