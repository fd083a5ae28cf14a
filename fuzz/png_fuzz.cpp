// PNG files from outside bytes: the content test leaves the stream where it
// was, the reader either fills the bitmap or sets Aborting (in both layouts,
// and for parameters only), and what it reads is written back and read again
// to the same pixels and alpha.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/png/png_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

bool readPng(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool ParamsOnly) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXReadPNGStream(&stream, &Bitmap, Params, ParamsOnly, progress);
  return !aborting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  {
    TBytesStream stream(bytes);
    (void)VXIsPNGStream(&stream);
    if (stream.Position() != 0) std::abort();
  }

  TIOParams preview(nullptr);
  TVXBitmap untouched;
  (void)readPng(bytes, untouched, preview, true);
  if (!untouched.IsEmpty()) std::abort();

  TIOParams nativeParams(nullptr);
  nativeParams.NativePixelFormat = true;
  TVXBitmap native;
  native.SetLocation(vxMemory);
  (void)readPng(bytes, native, nativeParams, false);

  TVXBitmap bitmap;
  bitmap.SetLocation(vxMemory);
  TIOParams params(nullptr);
  if (!readPng(bytes, bitmap, params, false)) return 0;
  if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();

  // Written back with its alpha and read again: the same pixels.
  std::unique_ptr<TVXMask> alpha;
  if (bitmap.HasAlphaChannel()) {
    alpha = std::make_unique<TVXMask>();
    bitmap.AlphaChannel()->CopyToTVXMask(alpha.get());
  }
  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXWritePNGStream(&out, &bitmap, params, alpha.get(), progress);
  if (aborting) std::abort();

  const auto* written = static_cast<const uint8_t*>(out.Memory());
  TVXBitmap back;
  TIOParams backParams(nullptr);
  if (!readPng(std::vector<uint8_t>(written, written + out.Size()), back, backParams, false)) std::abort();
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.PixelFormat() != bitmap.PixelFormat())
    std::abort();
  if (back.HasAlphaChannel() != bitmap.HasAlphaChannel()) std::abort();
  const bool bilevel = bitmap.PixelFormat() == vx1g;
  const size_t rowBytes = bilevel ? 0 : static_cast<size_t>(bitmap.Width()) * 3;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const auto* b = static_cast<const uint8_t*>(back.ScanLine(y));
    if (bilevel) {
      // Only the bits of pixels count.
      for (int32_t x = 0; x < bitmap.Width(); ++x)
        if (((a[x >> 3] ^ b[x >> 3]) & (0x80 >> (x & 7))) != 0) std::abort();
    } else if (std::memcmp(a, b, rowBytes) != 0) {
      std::abort();
    }
    if (bitmap.HasAlphaChannel() &&
        std::memcmp(bitmap.AlphaChannel()->ScanLine(y), back.AlphaChannel()->ScanLine(y),
                    static_cast<size_t>(bitmap.Width())) != 0)
      std::abort();
  }
  return 0;
}
