// GIF files from outside bytes: the content test and the frame count leave
// the stream where it was, every frame either reads or sets Aborting, a
// frame read is written back and read again to the same visible pixels, and
// frames are inserted into and deleted from the file without fault.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/gif/gif_codec.h"
#include "coders/lzw/lzw_codecs.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

// The pack installs its LZW coders in the global settings at start-up; the
// fuzz target hands them to every parameter set itself.
void useCoders(TIOParams& Params) {
  Params.GIF_LZWDecompFunc = VXGIFLZWDecompress;
  Params.GIF_LZWCompFunc = VXGIFLZWCompress;
}

bool readGif(const std::vector<uint8_t>& Bytes, int32_t Index, TVXBitmap& Bitmap, TIOParams& Params, bool Preview,
             std::unique_ptr<TVXMask>& Alpha, int32_t& Frames) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  useCoders(Params);
  Params.SetGIF_ImageIndex(Index);
  TVXMask* mask = nullptr;
  VXReadGIFStream(&stream, &Bitmap, Frames, Params, progress, Preview, mask, false);
  Alpha.reset(mask);
  if (!aborting && !Preview && mask != nullptr &&
      (mask->Width() != Bitmap.Width() || mask->Height() != Bitmap.Height()))
    std::abort();
  return !aborting;
}

bool hidden(const std::unique_ptr<TVXMask>& Alpha, int32_t x, int32_t y) { return Alpha && Alpha->GetPixel(x, y) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  int32_t count = 0;
  {
    TBytesStream stream(bytes);
    (void)isGIFStream(&stream);
    if (stream.Position() != 0) std::abort();
    count = gifStreamFrameCount(&stream);
    if (stream.Position() != 0) std::abort();
  }

  for (int32_t index = 0; index < count && index < 3; ++index) {
    TIOParams preview(nullptr);
    TVXBitmap untouched;
    std::unique_ptr<TVXMask> alpha;
    int32_t frames = 0;
    (void)readGif(bytes, index, untouched, preview, true, alpha, frames);

    TVXBitmap bitmap;
    bitmap.SetLocation(vxMemory);
    TIOParams params(nullptr);
    if (!readGif(bytes, index, bitmap, params, false, alpha, frames)) continue;
    if (frames != count) std::abort();
    if (alpha) bitmap.AlphaChannel()->CopyFromTVXMask(alpha.get());

    // Written back alone, and read again.
    TMemoryStream out;
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    params.GIF_FlagTranspColor = false;
    VXWriteGIFStream(&out, &bitmap, params, progress);
    if (aborting) std::abort();
    const auto* written = static_cast<const uint8_t*>(out.Memory());
    const std::vector<uint8_t> copy(written, written + out.Size());
    TVXBitmap back;
    TIOParams backParams(nullptr);
    std::unique_ptr<TVXMask> backAlpha;
    int32_t backFrames = 0;
    if (!readGif(copy, 0, back, backParams, false, backAlpha, backFrames) || backFrames != 1) std::abort();
    if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height()) std::abort();
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
      const auto* a = static_cast<const TRGB*>(bitmap.ScanLine(y));
      const auto* b = static_cast<const TRGB*>(back.ScanLine(y));
      for (int32_t x = 0; x < bitmap.Width(); ++x) {
        if (hidden(alpha, x, y) != hidden(backAlpha, x, y)) std::abort();
        if (!hidden(alpha, x, y) && !(a[x] == b[x])) std::abort();
      }
    }

    // Inserted into the original file and deleted again.
    TMemoryStream file;
    file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    file.SetPosition(0);
    params.SetGIF_ImageIndex(1);
    VXInitNullProgress(aborting, true, progress);
    if (insertGIFStream(&file, &bitmap, params, progress) >= 0) {
      file.SetPosition(0);
      if (gifStreamFrameCount(&file) != count + 1) std::abort();
      file.SetPosition(0);
      if (gifStreamDeleteFrame(&file, 1) != count) std::abort();
    }
    break;
  }
  return 0;
}
