// Targa files from outside bytes: the content test leaves the stream where
// it was, the reader either fills the bitmap or sets Aborting, and what it
// reads is written back at full depth and read again to the same pixels.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/targa/targa_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

bool readTga(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview,
             std::unique_ptr<TVXMask>& Alpha) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  TVXMask* mask = nullptr;
  VXReadTGAStream(stream, Bitmap, Params, progress, Preview, mask, false);
  Alpha.reset(mask);
  if (!aborting && !Preview && mask != nullptr &&
      (mask->Width() != Bitmap.Width() || mask->Height() != Bitmap.Height()))
    std::abort();
  return !aborting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  {
    TBytesStream stream(bytes);
    (void)VXIsTGAStream(stream);
    if (stream.Position() != 0) std::abort();
  }

  TIOParams preview(nullptr);
  TVXBitmap untouched;
  std::unique_ptr<TVXMask> alpha;
  (void)readTga(bytes, untouched, preview, true, alpha);

  TVXBitmap bitmap;
  bitmap.SetLocation(vxMemory);
  TIOParams params(nullptr);
  if (!readTga(bytes, bitmap, params, false, alpha)) return 0;

  // Written back without loss: 1 bit for vx1g, 24 or 32 bits otherwise.
  const bool bilevel = bitmap.PixelFormat() == vx1g;
  params.SamplesPerPixel = bilevel ? 1 : 3;
  params.BitsPerSample = bilevel ? 1 : 8;
  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXWriteTGAStream(out, bitmap, params, alpha.get(), progress);
  if (aborting) std::abort();

  const auto* written = static_cast<const uint8_t*>(out.Memory());
  TVXBitmap back;
  TIOParams backParams(nullptr);
  std::unique_ptr<TVXMask> backAlpha;
  if (!readTga(std::vector<uint8_t>(written, written + out.Size()), back, backParams, false, backAlpha)) std::abort();
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.PixelFormat() != bitmap.PixelFormat())
    std::abort();
  const size_t rowBytes = bilevel ? (static_cast<size_t>(bitmap.Width()) + 7) / 8 : static_cast<size_t>(bitmap.Width()) * 3;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const auto* b = static_cast<const uint8_t*>(back.ScanLine(y));
    if (bilevel) {
      // Only the bits of pixels count; the padding bits of the last byte may differ.
      for (int32_t x = 0; x < bitmap.Width(); ++x)
        if (((a[x >> 3] ^ b[x >> 3]) & (0x80 >> (x & 7))) != 0) std::abort();
    } else if (std::memcmp(a, b, rowBytes) != 0) {
      std::abort();
    }
  }
  return 0;
}
