// DICOM files from outside bytes: the reader either fills the bitmap at the
// size it reports or sets Aborting, the frame count leaves the stream where
// it was, and what was read is written back and read again at the same size.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/dicom/dicom_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

bool readDicom(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXReadDICOMStream(stream, Params, Bitmap, Preview, progress);
  return !aborting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  {
    TBytesStream stream(bytes);
    (void)VXDicomImageCount(stream);
    if (stream.Position() != 0) std::abort();
  }
  TIOParams preview(nullptr);
  TVXBitmap untouched;
  (void)readDicom(bytes, untouched, preview, true);

  TVXBitmap bitmap;
  TIOParams params(nullptr);
  if (!readDicom(bytes, bitmap, params, false)) return 0;
  if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();

  const TVXPixelFormat format = bitmap.PixelFormat();
  TIOParams out(nullptr);
  out.SamplesPerPixel = format == vx24RGB ? 3 : 1;
  out.BitsPerSample = format == vx1g ? 1 : format == vx16g ? 16 : 8;
  out.Width = bitmap.Width();
  out.Height = bitmap.Height();
  TMemoryStream stream;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  auto context = VXDicomWriteBegin(stream, out, 1, progress);
  VXDicomWriteFrame(*context, bitmap);
  VXDicomWriteEnd(std::move(context));
  const auto* written = static_cast<const uint8_t*>(stream.Memory());
  TVXBitmap back;
  TIOParams backParams(nullptr);
  if (!readDicom(std::vector<uint8_t>(written, written + stream.Size()), back, backParams, false)) std::abort();
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() || back.PixelFormat() != format)
    std::abort();
  return 0;
}
