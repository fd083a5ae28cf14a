// The wireless bitmap WBMP, type 0: a header of multi-byte integers, then
// rows of one bit a pixel (1 = white), each padded to a whole byte.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/pnm/pnm_codec.h"
#include "codecs/pnm/pnm_p.h"
#include "foundation/image_limits.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::pnm;

namespace {

// The largest value four bytes of 7 bits carry; readers take no more.
constexpr int32_t kMaxMultiByteInt = (1 << 28) - 1;

// Value as 7-bit groups, most significant first, bit 7 set on all but the
// last byte.
std::vector<uint8_t> multiByteInt(int32_t Value) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(Value & 0x7F)};
  for (uint32_t rest = static_cast<uint32_t>(Value) >> 7; rest != 0; rest >>= 7)
    bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (rest & 0x7F)));
  return bytes;
}

}  // namespace

int32_t VXWBMPReadMultiByteInt(TStream* Stream) {
  if (Stream == nullptr) return -1;
  int32_t value = 0;
  for (int32_t i = 0; i < 4; ++i) {
    uint8_t b = 0;
    if (Stream->Read(&b, 1) != 1) return -1;
    value = value * 128 + (b & 0x7F);
    if ((b & 0x80) == 0) return value;
  }
  // A fifth group would not fit: the integer cannot be taken for a size.
  return -1;
}

void VXReadWBMPStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                      bool Preview) {
  if (Stream == nullptr) return abortWith(Progress, "WBMP: there is no stream to read");
  const int32_t type = VXWBMPReadMultiByteInt(Stream);
  const int32_t fixHeader = VXWBMPReadMultiByteInt(Stream);
  const int32_t width = VXWBMPReadMultiByteInt(Stream);
  const int32_t height = VXWBMPReadMultiByteInt(Stream);
  if (type != 0 || fixHeader != 0)
    return abortWith(Progress, "WBMP: type " + std::to_string(type) + " with fixed header " +
                                   std::to_string(fixHeader) + " is not supported");
  if (width < 1 || height < 1)
    return abortWith(Progress, "WBMP: a " + std::to_string(width) + " x " + std::to_string(height) +
                                   " image has no pixels");
  IOParams.BitsPerSample = 1;
  IOParams.SamplesPerPixel = 1;
  IOParams.Width = width;
  IOParams.OriginalWidth = width;
  IOParams.Height = height;
  IOParams.OriginalHeight = height;
  IOParams.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  IOParams.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  IOParams.SetImageCount(1);
  IOParams.FreeColorMap();

  // A size the stream cannot hold the rows of is refused before anything is
  // allocated for it: the rows are stored as they are.
  ImageClaim claim;
  claim.codec = "WBMP";
  claim.width = width;
  claim.height = height;
  claim.bitsPerPixel = 1;
  claim.available = streamBytesLeft(*Stream);
  if (!checkImageClaim(Progress, claim)) return;
  if (Preview) return;
  if (Bitmap == nullptr) return abortWith(Progress, "WBMP: there is no bitmap to read into");
  if (!Bitmap->Allocate(width, height, vx1g))
    return abortWith(Progress, "WBMP: no storage for the " + std::to_string(width) + " x " + std::to_string(height) +
                                   " image");
  const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
  ProgressSteps progress(Progress, height);
  for (int32_t y = 0; y < height; ++y) {
    void* line = Bitmap->ScanLine(y);
    if (line == nullptr)
      return abortWith(Progress, "WBMP: row " + std::to_string(y) + " of the bitmap could not be had");
    if (Stream->Read(line, rowBytes) != rowBytes)
      return abortWith(Progress, "WBMP: the rows end before row " + std::to_string(y + 1) + " of " +
                                     std::to_string(height));
    progress.advance();
    if (isAborting(Progress)) return;
  }
}

void VXWriteWBMPStream(TStream* Stream, TVXBitmap* Bitmap, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return abortWith(Progress, "WBMP: there is no stream or image to write");
  if (Bitmap->Width() > kMaxMultiByteInt || Bitmap->Height() > kMaxMultiByteInt)
    return abortWith(Progress, "WBMP: a " + std::to_string(Bitmap->Width()) + " x " +
                                   std::to_string(Bitmap->Height()) + " image does not fit the header's integers");
  // The caller's image never changes: another format is converted in a copy.
  std::unique_ptr<TVXBitmap> copy;
  TVXBitmap* image = inPixelFormat(Bitmap, vx1g, copy);
  if (image == nullptr) return abortWith(Progress, "WBMP: no black and white copy of the image could be made");
  const int32_t width = image->Width();
  const int32_t height = image->Height();
  // TypeField 0, FixHeaderField 0, then the true width and height.
  std::vector<uint8_t> header{0, 0};
  for (const int32_t side : {width, height}) {
    const std::vector<uint8_t> bytes = multiByteInt(side);
    header.insert(header.end(), bytes.begin(), bytes.end());
  }
  constexpr std::string_view kShortWrite = "WBMP: the stream took fewer bytes than written";
  bool written =
      detail::writeOrAbort(Stream, Progress, header.data(), static_cast<int64_t>(header.size()), kShortWrite);
  const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
  ProgressSteps progress(Progress, height);
  for (int32_t y = 0; y < height && written && !isAborting(Progress); ++y) {
    const void* line = image->ScanLine(y);
    if (line == nullptr)
      return abortWith(Progress, "WBMP: row " + std::to_string(y) + " of the image could not be read");
    written = detail::writeOrAbort(Stream, Progress, line, rowBytes, kShortWrite);
    progress.advance();
  }
}

}  // namespace varnexa
