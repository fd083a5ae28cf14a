// Icon and cursor files from outside bytes: the readers fill the bitmap or
// set Aborting (raising only their own verdicts), in every reading mode;
// what the icon reader reads in full writes back as an icon that reads again.

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/ico/ico_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

struct Mode {
  bool Cursor = false;
  bool Native = false;
  bool Resource = false;
  int32_t Index = 0;
  int32_t Check256 = kIcoCheck256Crop;
};

// True when the bytes read without Aborting into a non-empty bitmap.
bool readIcon(const uint8_t* Data, size_t Size, const Mode& M, TVXBitmap& Bitmap) {
  TBytesStream stream(std::vector<uint8_t>(Data, Data + Size));
  TIOParams params(nullptr);
  params.NativePixelFormat = M.Native;
  params.IsResource = M.Resource;
  params.SetImageIndex(M.Index);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  std::unique_ptr<TVXMask> alpha;
  try {
    if (M.Cursor)
      VXReadCURStream(&stream, &Bitmap, params, false, progress, alpha, false);
    else
      VXReadICOStream(&stream, &Bitmap, params, false, progress, alpha, false, M.Check256);
  } catch (const EVXException&) {
    return false;  // "Unsupported pixel format" in native mode
  }
  if (alpha && (alpha->Width() != Bitmap.Width() || alpha->Height() != Bitmap.Height())) __builtin_trap();
  return !aborting && !Bitmap.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVXBitmap bitmap;
  if (readIcon(data, size, Mode{}, bitmap) && bitmap.Width() <= 512 && bitmap.Height() <= 512) {
    TBytesStream out;
    TIOParams params(nullptr);
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    const ICOSize sizes[1] = {{bitmap.Width(), bitmap.Height()}};
    const int32_t bitCounts[1] = {32};
    VXWriteICOStream(&out, &bitmap, params, progress, sizes, bitCounts);
    if (aborting) __builtin_trap();
    TVXBitmap again;
    const std::vector<uint8_t> written(out.Bytes().begin(), out.Bytes().begin() + out.Size());
    if (!readIcon(written.data(), written.size(), Mode{}, again)) __builtin_trap();
    if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) __builtin_trap();
  }
  for (const Mode& m : {Mode{.Index = 1}, Mode{.Native = true}, Mode{.Resource = true}, Mode{.Cursor = true},
                        Mode{.Cursor = true, .Resource = true}}) {
    TVXBitmap other;
    (void)readIcon(data, size, m, other);
  }
  return 0;
}
