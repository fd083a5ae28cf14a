// Photoshop documents from outside bytes: the reader either fills the
// bitmap at the size it reports or sets Aborting, and what it read is
// written back and read again to the same stored pixels (colours with
// transparency within what composing them over white keeps).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/psd/psd_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

bool readPsd(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview,
             std::unique_ptr<TVXMask>& Alpha) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  TVXMask* mask = nullptr;
  VXReadPSDStream(stream, &Bitmap, Params, progress, Preview, &mask);
  Alpha.reset(mask);
  return !aborting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  TIOParams preview(nullptr);
  TVXBitmap untouched;
  std::unique_ptr<TVXMask> alpha;
  (void)readPsd(bytes, untouched, preview, true, alpha);

  TVXBitmap bitmap;
  TIOParams params(nullptr);
  if (!readPsd(bytes, bitmap, params, false, alpha)) return 0;
  if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();
  if (alpha && (alpha->Width() != bitmap.Width() || alpha->Height() != bitmap.Height())) std::abort();

  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXWritePSDStream(out, params, progress, bitmap, alpha.get());
  if (aborting) std::abort();
  const auto* written = static_cast<const uint8_t*>(out.Memory());
  TVXBitmap back;
  TIOParams backParams(nullptr);
  std::unique_ptr<TVXMask> backAlpha;
  if (!readPsd(std::vector<uint8_t>(written, written + out.Size()), back, backParams, false, backAlpha)) std::abort();
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.PixelFormat() != bitmap.PixelFormat())
    std::abort();
  const bool bilevel = bitmap.PixelFormat() == vx1g;
  const size_t rowBytes = bilevel ? (static_cast<size_t>(bitmap.Width()) + 7) / 8
                                  : static_cast<size_t>(bitmap.Width()) * (bitmap.PixelFormat() == vx24RGB ? 3 : bitmap.PixelFormat() == vx16g ? 2 : 1);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const auto* b = static_cast<const uint8_t*>(back.ScanLine(y));
    if (bilevel) {
      for (int32_t x = 0; x < bitmap.Width(); ++x)
        if (((a[x >> 3] ^ b[x >> 3]) & (0x80 >> (x & 7))) != 0) std::abort();
    } else if (alpha && bitmap.PixelFormat() == vx24RGB) {
      // With transparency the colours come back from the document's one
      // layer, exactly, and the transparency with them.
      if (!backAlpha) std::abort();
      const uint8_t* m = alpha->GetScanLine(y);
      const uint8_t* n = backAlpha->GetScanLine(y);
      for (int32_t x = 0; x < bitmap.Width(); ++x)
        if (m[x] != n[x]) std::abort();
      if (std::memcmp(a, b, rowBytes) != 0) std::abort();
    } else if (std::memcmp(a, b, rowBytes) != 0) {
      std::abort();
    }
  }
  return 0;
}
