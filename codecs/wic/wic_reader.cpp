/*
 * Decodes images through the platform's installed decoders and copies one frame at a time into a
 * TVXBitmap. The whole input is first read into memory, and openDecoder then picks a decoder from
 * those bytes and the file type. The reader keeps both until Close or the next Open, so Open has
 * to succeed before GetFrame can deliver anything. The free functions at the end each put a
 * short-lived reader or decoder around a stream or file to read an image, test a type or count
 * frames.
 */
#include <QFile>
#include <QImageReader>

#include <cmath>
#include <new>

#include "bitmap/bitmap.h"
#include "codecs/wic/wic_codec.h"
#include "codecs/wic/wic_p.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/codec_support.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::wic;

namespace {

constexpr char kPrefix[] = "Platform codecs: ";

// The bytes from the stream's position to its end; the position is put back.
QByteArray bytesOf(TStream& Stream) {
  const int64_t start = Stream.Position();
  const int64_t left = detail::remainingBytes(Stream);
  QByteArray data;
  if (left > 0) {
    // The buffer is sized for all remaining bytes, then cut to the count Read returns, so a short
    // read leaves no unfilled tail.
    data.resize(static_cast<qsizetype>(left));
    data.resize(static_cast<qsizetype>(Stream.Read(data.data(), left)));
  }
  Stream.SetPosition(start);
  return data;
}

// Divides a pixel's bits into samples for GetFrame: 24 bits over 3 channels give 8 per sample, 48
// over 3 give 16. Formats not listed count as one channel, so the divisor is never 0.
int32_t channelsOf(TVXPixelFormat Format) {
  switch (Format) {
    case vx24RGB:
    case vx48RGB:
      return 3;
    case vx32RGB:
    case vxCMYK:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

bool VXIsWICAvailable() {
  // Looked up on the first call and kept for the life of the process; a decoder installed later
  // does not change the answer.
  static const bool available = anyDecoderInstalled();
  return available;
}

bool wicCanDecode(int32_t FileType) {
  // These two types skip the format look-up, so true promises no more than an attempt; openDecoder
  // still has to accept the data.
  if (FileType == ioRAW || FileType == ioOtherWIC) return true;
  return canDecodeFormat(formatOfFileType(FileType));
}

// Members are destroyed in reverse order, so the decoder goes before the bytes it was opened on,
// the same order Close follows.
struct TVXWICReader::Impl {
  QByteArray data;
  std::unique_ptr<Decoder> decoder;
  int32_t width = 0;
  int32_t height = 0;
};

TVXWICReader::TVXWICReader() : fImpl(std::make_unique<Impl>()) {}
TVXWICReader::~TVXWICReader() = default;

bool TVXWICReader::IsAvailable() const { return VXIsWICAvailable(); }

// Closes first, so a failed Open leaves no earlier decoder behind. The caller's stream keeps its
// position, because bytesOf puts it back.
bool TVXWICReader::Open(TStream* Stream, int32_t FileType) {
  Close();
  if (Stream == nullptr || !IsAvailable()) return false;
  fImpl->data = bytesOf(*Stream);
  fImpl->decoder = openDecoder(fImpl->data, FileType);
  return fImpl->decoder != nullptr;
}

bool TVXWICReader::Open(const std::string& FileName, int32_t FileType) {
  Close();
  QFile file(QString::fromStdString(FileName));
  if (!IsAvailable() || !file.open(QIODevice::ReadOnly)) return false;
  fImpl->data = file.readAll();
  fImpl->decoder = openDecoder(fImpl->data, FileType);
  return fImpl->decoder != nullptr;
}

void TVXWICReader::Close() {
  fImpl->decoder.reset();
  fImpl->data.clear();
}

// When no decoder is open, returns false and leaves the four outputs untouched.
bool TVXWICReader::DecoderInfo(std::string& Name, std::string& Author, std::string& Version,
                               int32_t& FileType) const {
  if (!fImpl->decoder) return false;
  Name = fImpl->decoder->name();
  Author = fImpl->decoder->author();
  Version = fImpl->decoder->version();
  FileType = fImpl->decoder->fileType();
  return true;
}

int32_t TVXWICReader::FrameCount() const { return fImpl->decoder ? fImpl->decoder->frameCount() : 0; }
// Set by GetFrame once a frame has been copied successfully; 0 until then.
int32_t TVXWICReader::FrameWidth() const { return fImpl->width; }
int32_t TVXWICReader::FrameHeight() const { return fImpl->height; }

// Aborting is set to true on a reported failure but never reset to false here, so the caller must
// initialise it. Without IOParams the frame is copied in its native format and no parameters are
// filled in.
bool TVXWICReader::GetFrame(int32_t FrameIndex, TVXBitmap* Bitmap, TIOParams* IOParams, bool& Aborting,
                            const TVXProgressEvent& OnProgress) {
  const auto failed = [&](const std::string& Why) {
    noteFailure(kPrefix + Why);
    Aborting = true;
    return false;
  };
  if (!fImpl->decoder) return failed("no decoder takes the data");
  if (Bitmap == nullptr) return failed("there is no bitmap to decode into");
  try {
    Decoder& decoder = *fImpl->decoder;
    if (FrameIndex < 0 || FrameIndex >= decoder.frameCount())
      return failed("there is no frame " + std::to_string(FrameIndex));
    // The size is weighed before decoding where the decoder tells it; the
    // coding may pack a flat image into a few bytes, so against the pixel
    // limit only.
    const QSize announced = decoder.frameSize(FrameIndex);
    if (announced.isValid()) {
      // GetFrame receives no TProgressRec, so checkImageClaim gets a local silent one. A decoder
      // that announces no valid size skips this check.
      bool refused = false;
      TProgressRec gate;
      VXInitNullProgress(refused, true, gate);
      if (!checkImageClaim(gate, ImageClaim{.codec = "Platform codecs", .width = announced.width(),
                                            .height = announced.height(), .bitsPerPixel = 32})) {
        Aborting = true;
        return false;
      }
    }
    QImage image;
    std::string why;
    if (!decoder.read(FrameIndex, IOParams, image, why)) return failed(why.empty() ? "the frame does not decode" : why);
    const bool native = IOParams == nullptr || IOParams->NativePixelFormat;
    if (!copyImage(image, native, *Bitmap, OnProgress, why)) return failed(why);
    fImpl->width = image.width();
    fImpl->height = image.height();

    if (IOParams != nullptr) {
      IOParams->WIC_CodecInfo = TVXWicCodecInfo{decoder.name(), decoder.author(), decoder.version()};
      IOParams->FileType = decoder.fileType();
      // Strips spaces from both ends: "  X 10 " has its first other character at 2 and its last at
      // 5, so 4 characters from 2 give "X 10". A blank or empty model gives an empty camera name.
      std::string model = IOParams->EXIF_Model;
      const auto first = model.find_first_not_of(' ');
      IOParams->RAW_Camera = first == std::string::npos ? "" : model.substr(first, model.find_last_not_of(' ') - first + 1);
      const int32_t channels = channelsOf(Bitmap->PixelFormat());
      IOParams->SamplesPerPixel = channels;
      IOParams->BitsPerSample = Bitmap->BitCount() / channels;
      // The size announced before decoding takes precedence; the decoded image's size stands in
      // only when the decoder announced none.
      const QSize original = announced.isValid() ? announced : image.size();
      IOParams->OriginalWidth = original.width();
      IOParams->OriginalHeight = original.height();
      IOParams->Width = Bitmap->Width();
      IOParams->Height = Bitmap->Height();
      const auto dpi = [](int DotsPerMeter, int32_t Default) {
        // Metres to inches with the fraction dropped: 3780 dots per metre is 96.012, stored as 96.
        // An image without a resolution gets the global default.
        return DotsPerMeter > 0 ? static_cast<int32_t>(std::trunc(DotsPerMeter * 0.0254)) : Default;
      };
      IOParams->SetDpiX(dpi(image.dotsPerMeterX(), VXGetGlobalSettings()->DefaultDPIX));
      IOParams->SetDpiY(dpi(image.dotsPerMeterY(), VXGetGlobalSettings()->DefaultDPIY));
    }
    return true;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so its handler must stay first. Running out of
    // memory reaches the caller as an exception, while other standard exceptions become a noted
    // failure.
    throw;
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

// Reports failure through Progress as well as the return value. A null Stream is caught by Open
// and ends as an unaccepted file type.
bool VXReadWICStream(TStream* Stream, int32_t FileType, TVXBitmap* Bitmap, TIOParams* IOParams,
                     TProgressRec& Progress, bool /*ParamsOnly*/) {
  if (!VXIsWICAvailable()) {
    abortWith(Progress, std::string(kPrefix) + "no platform decoder is available");
    return false;
  }
  TVXWICReader reader;
  if (!reader.Open(Stream, FileType)) {
    abortWith(Progress, std::string(kPrefix) + "no decoder takes the data as file type " + std::to_string(FileType));
    return false;
  }
  bool aborting = false;
  // Without parameters the first frame is read. GetFrame notes the precise reason for a failure;
  // the abort message further down is the general one.
  const bool ok = reader.GetFrame(IOParams != nullptr ? IOParams->ImageIndex() : 0, Bitmap, IOParams, aborting,
                                  Progress.fOnProgress);
  if (IOParams != nullptr) IOParams->SetImageCount(reader.FrameCount());
  if (!ok || aborting) abortWith(Progress, std::string(kPrefix) + "the image does not decode");
  if (Progress.fOnProgress) Progress.fOnProgress(nullptr, 100);
  return ok;
}

bool VXWICCanReadStream(TStream* Stream, int32_t FileType) {
  if (Stream == nullptr || !VXIsWICAvailable()) return false;
  const QByteArray data = bytesOf(*Stream);
  const std::unique_ptr<Decoder> decoder = openDecoder(data, FileType);
  if (!decoder) return false;
  // For ioOtherWIC it is enough that a decoder opens the data; for the rest the decoder must
  // report the very type asked for.
  return FileType == ioOtherWIC || decoder->fileType() == FileType;
}

int32_t VXWICStreamFrameCount(TStream* Stream, int32_t FileType) {
  TVXWICReader reader;
  // Data that no decoder opens counts as 0 frames, not as an error. The stream's position is
  // unchanged afterwards.
  return reader.Open(Stream, FileType) ? reader.FrameCount() : 0;
}

int32_t VXWICFileFrameCount(const std::string& FileName, int32_t FileType) {
  TVXWICReader reader;
  return reader.Open(FileName, FileType) ? reader.FrameCount() : 0;
}

}  // namespace varnexa
