// Lossless JPEG transforms over the TurboJPEG transformer: the DCT
// coefficients are turned, flipped, cropped or stripped of their colour and
// written again without decoding the pixels.

#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/jpeg/jpeg_engine.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "foundation/abort_scope.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/stream_records.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The largest JPEG taken in: the whole file is held in memory, and the
// transformer's sizes are 32-bit on some systems.
constexpr int64_t kMaxInput = int64_t{1} << 30;

// Size of the EXIF thumbnail made after a transform.
constexpr int32_t kThumbnailSide = 160;

constexpr int32_t kTransformNone = 0;
constexpr int32_t kTransformCrop = 1;
constexpr int32_t kTransformLast = 8;
constexpr int32_t kCopyNone = 0;
constexpr int32_t kCopyAll = 2;

constexpr uint8_t kSOI = 0xD8;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kCOM = 0xFE;

struct TjHandle {
  tjhandle Handle = tjInitTransform();
  ~TjHandle() {
    if (Handle != nullptr) tjDestroy(Handle);
  }
};

struct TjBuffer {
  unsigned char* Data = nullptr;
  unsigned long Size = 0;
  ~TjBuffer() { tjFree(Data); }
};

// A marker segment inside a JPEG held in memory: its marker code and the
// offsets of its first byte (the FF) and of the byte after it.
struct Segment {
  uint8_t Code = 0;
  size_t Begin = 0;
  size_t End = 0;
};

// The segments from SOI up to (not including) the first SOS, or up to the
// first thing that is not a well-formed segment. Fill bytes are skipped.
std::vector<Segment> headerSegments(const uint8_t* Data, size_t Size) {
  std::vector<Segment> segments;
  if (Size < 2 || Data[0] != 0xFF || Data[1] != kSOI) return segments;
  size_t at = 2;
  for (;;) {
    size_t p = at;
    if (p >= Size || Data[p] != 0xFF) break;
    while (p < Size && Data[p] == 0xFF) ++p;
    if (p + 2 >= Size) break;
    const uint8_t code = Data[p];
    if (code == kSOS || code < 0xC0 || (code >= 0xD0 && code <= 0xD9)) break;
    const size_t length = (size_t{Data[p + 1]} << 8) | Data[p + 2];
    if (length < 2 || length > Size - (p + 1)) break;
    const size_t end = p + 1 + length;
    segments.push_back({code, at, end});
    at = end;
  }
  return segments;
}

// Puts the source's comment segments (those before its first scan) into
// the transformed JPEG after its leading application segments, where
// libjpeg writes copied markers.
std::vector<uint8_t> withComments(const std::vector<uint8_t>& Source, const uint8_t* Output, size_t OutputSize) {
  std::vector<uint8_t> result(Output, Output + OutputSize);
  std::vector<uint8_t> comments;
  for (const Segment& s : headerSegments(Source.data(), Source.size()))
    if (s.Code == kCOM) comments.insert(comments.end(), Source.begin() + static_cast<std::ptrdiff_t>(s.Begin),
                                        Source.begin() + static_cast<std::ptrdiff_t>(s.End));
  if (comments.empty() || OutputSize < 2) return result;
  size_t insertAt = 2;
  for (const Segment& s : headerSegments(Output, OutputSize)) {
    if (s.Code < 0xE0 || s.Code > 0xEF) break;
    insertAt = s.End;
  }
  result.insert(result.begin() + static_cast<std::ptrdiff_t>(insertAt), comments.begin(), comments.end());
  return result;
}

// The transformer's operation for a transform code 2 to 8 (the same order).
int tjOperation(int32_t Transform) {
  static_assert(TJXOP_HFLIP == 1 && TJXOP_ROT270 == 7, "TurboJPEG's operation order");
  return Transform <= kTransformCrop ? TJXOP_NONE : Transform - 1;
}

// Sets up the crop of tjTransform from CutRect (Right and Bottom inside),
// its origin moved to the MCU boundary at or before it as jpegtran does, the
// area grown by the same amount. False for an area that is empty or leaves
// the image.
bool setCrop(tjtransform& Operation, const TRect& CutRect, int Width, int Height, int Subsampling) {
  if (Subsampling < 0 || Subsampling >= TJ_NUMSAMP) return false;
  const int64_t left = CutRect.Left;
  const int64_t top = CutRect.Top;
  const int64_t width = int64_t{CutRect.Right} - left + 1;
  const int64_t height = int64_t{CutRect.Bottom} - top + 1;
  if (left < 0 || top < 0 || width < 1 || height < 1 || left + width > Width || top + height > Height) return false;
  const int64_t shiftX = left % tjMCUWidth[Subsampling];
  const int64_t shiftY = top % tjMCUHeight[Subsampling];
  Operation.r.x = static_cast<int>(left - shiftX);
  Operation.r.y = static_cast<int>(top - shiftY);
  Operation.r.w = static_cast<int>(width + shiftX);
  Operation.r.h = static_cast<int>(height + shiftY);
  Operation.options |= TJXOPT_CROP;
  return true;
}

// The size gate over the frame at the stream's position (which is put
// back), as the reader's decoder reads its header: the transformer decodes
// every coefficient of the frame into memory.
bool frameFitsGate(TStream* Stream, TProgressRec& Progress) {
  const int64_t start = Stream->Position();
  const int64_t available = streamBytesLeft(*Stream);
  TVXNativeJPEG engine;
  engine.Decomp_AllocDecompStruct();
  engine.CreateErrorManager(Progress.Aborting);
  engine.Decomp_SetErrorManager();
  engine.Decomp_CreateDecompress();
  engine.Decomp_SetupReadStream(Stream, Progress.Aborting);
  engine.Decomp_ReadHeader(true);
  detail::JpegFrameLayout frame;
  bool fits = false;
  if (engine.frameLayout(frame))
    fits = jpeg::frameFits(Progress, frame, available, 1);
  else
    abortWith(Progress, "JPEG: the frame header could not be read");
  engine.Decomp_DestroyDecompress();
  engine.Decomp_CleanupReadStream();
  engine.FreeErrorManager();
  engine.Decomp_FreeDecompStruct();
  Stream->SetPosition(start);
  return fits;
}

// The whole JPEG from the stream's position, or false when it is too large
// or cannot be held.
bool readInput(TStream* Stream, std::vector<uint8_t>& Data) {
  const int64_t size = Stream->Size() - Stream->Position();
  if (size < 2 || size > kMaxInput) return false;
  Data.resize(static_cast<size_t>(size));
  const int64_t got = Stream->Read(Data.data(), size);
  if (got < 2) return false;
  Data.resize(static_cast<size_t>(got));
  return true;
}

// Runs the transformer; the transformed JPEG, or false with the reason in
// Error. Warnings (a truncated or slightly damaged input) let the result
// stand, as the decoder's own warnings do.
bool transform(const std::vector<uint8_t>& Input, int32_t Transform, bool GrayScale, int32_t CopyMarkers,
               const TRect& CutRect, std::vector<uint8_t>& Output, std::string& Error) {
  TjHandle tj;
  if (tj.Handle == nullptr) {
    Error = "the transformer could not be made";
    return false;
  }
  auto libraryError = [&tj, &Error] {
    Error = tjGetErrorStr2(tj.Handle);
    return false;
  };
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.Handle, Input.data(), static_cast<unsigned long>(Input.size()), &width, &height,
                          &subsampling, &colorspace) != 0)
    return libraryError();

  tjtransform operation;
  std::memset(&operation, 0, sizeof operation);
  operation.op = tjOperation(Transform);
  // Partial MCU blocks that cannot move with the image are dropped.
  operation.options = TJXOPT_TRIM;
  if (GrayScale) operation.options |= TJXOPT_GRAY;
  // The transformer copies either every extra marker or none; comments
  // alone are put in afterwards.
  if (CopyMarkers != kCopyAll) operation.options |= TJXOPT_COPYNONE;
  if (Transform == kTransformCrop && !setCrop(operation, CutRect, width, height, subsampling)) {
    Error = "the crop area is empty or leaves the " + std::to_string(width) + " x " + std::to_string(height) +
            " image";
    return false;
  }

  TjBuffer result;
  if (tjTransform(tj.Handle, Input.data(), static_cast<unsigned long>(Input.size()), 1, &result.Data, &result.Size,
                  &operation, 0) != 0 &&
      tjGetErrorCode(tj.Handle) != TJERR_WARNING)
    return libraryError();
  if (result.Data == nullptr || result.Size < 2) {
    Error = "the transformer gave no image";
    return false;
  }

  if (CopyMarkers != kCopyNone && CopyMarkers != kCopyAll)
    Output = withComments(Input, result.Data, result.Size);
  else
    Output.assign(result.Data, result.Data + result.Size);
  return true;
}

// Rebuilds the EXIF block of the transformed JPEG in Transformed while
// copying it to OutStream. The image is loaded small (about 160 x 160)
// straight into a bitmap: the thumbnail is made from that bitmap, so no
// viewer is needed for it.
void updateEXIF(TMemoryStream& Transformed, TStream* OutStream, TProgressRec& Progress, int32_t Transform) {
  TVXBitmap bitmap;
  TIOParams params(&bitmap);
  params.OptimizeLoadingParams(kThumbnailSide, kThumbnailSide, true);
  Transformed.SetPosition(0);
  VXReadJPEGStream(&Transformed, nullptr, &bitmap, params, Progress, false, false, true, true, true, true, -1, false);
  if (*Progress.Aborting) return;
  // A turn or flip puts the image upright; a crop or a plain copy leaves
  // its stored orientation as it was, so the orientation tag still holds.
  if (Transform != kTransformNone && Transform != kTransformCrop) params.SetEXIF_Orientation(1);
  params.UpdateEXIFThumbnail(kThumbnailSide, kThumbnailSide, rfTriangle, true);
  Transformed.SetPosition(0);
  // False only says the file had no APP0 or APP1 segment to carry the
  // block; it is then copied as it is, which is no failure.
  (void)VXInjectJPEGEXIF(&Transformed, OutStream, params, Progress);
}

}  // namespace

void VXJpegLosslessTransformStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress, int32_t Transform,
                                   bool GrayScale, int32_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF) {
  AbortScope abort(Progress);
  try {
    if (InStream == nullptr || OutStream == nullptr) return abort.set("JPEG: there is no stream to transform");
    if (Transform < kTransformNone || Transform > kTransformLast)
      return abort.set("JPEG: transform " + std::to_string(Transform) + " is unknown");
    const int64_t start = VXFindJPEGStart(InStream, true);
    if (start < 0) return abort.set("JPEG: no start of image in the first 150 bytes");
    InStream->SetPosition(start);
    if (!frameFitsGate(InStream, Progress)) return;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    if (!readInput(InStream, input))
      return abort.set("JPEG: the image is larger than " + std::to_string(kMaxInput) + " bytes or cannot be read");
    std::string error;
    if (!transform(input, Transform, GrayScale, CopyMarkers, CutRect, output, error))
      return abort.set("JPEG: " + error);
    input = {};
    if (UpdateEXIF) {
      TMemoryStream transformed;
      transformed.WriteBuffer(output.data(), static_cast<int64_t>(output.size()));
      output = {};
      updateEXIF(transformed, OutStream, Progress, Transform);
    } else if (OutStream->Write(output.data(), static_cast<int64_t>(output.size())) !=
               static_cast<int64_t>(output.size())) {
      abort.set("JPEG: the stream took fewer bytes than written");
    }
  } catch (const std::exception& e) {
    abort.set(std::string("JPEG: ") + e.what());
  }
}

}  // namespace varnexa
