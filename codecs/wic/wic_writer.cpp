/*
 * Encodes a bitmap with Qt's image writer and delivers the bytes to a stream or a named file. The
 * calls go Open, PutFrame, Close: PutFrame only fills a memory buffer, and Close moves that buffer
 * to the target. An empty buffer therefore means there is no image to deliver. VXWriteWICStream
 * runs the sequence against a memory stream, adds EXIF data for JPEG and TIFF, and writes to the
 * caller's stream last.
 */
#include <QBuffer>
#include <QImageWriter>

#include <cmath>
#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/wic/wic_codec.h"
#include "codecs/wic/wic_p.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/tiff_stream_routines.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::wic;

namespace {

constexpr char kWriterPrefix[] = "Platform codecs: ";

bool hasEncoder(const QByteArray& Format) { return canEncodeFormat(Format); }

}  // namespace

bool wicCanEncode(int32_t FileType) { return hasEncoder(formatOfFileType(FileType)); }

struct TVXWICWriter::Impl {
  // Not owned: a caller's stream must outlive the writer or its Close. For a named file it points
  // at the object held in owned. Null makes PutFrame refuse.
  TStream* stream = nullptr;
  // A file named to Open: written beside the file of that name, which it
  // replaces only once Close has written the whole image.
  std::unique_ptr<TSaveFileStream> owned;
  int32_t fileType = 0;
  QByteArray format;
  QByteArray encoded;
};

TVXWICWriter::TVXWICWriter()
    : DPIX(VXGetGlobalSettings()->DefaultDPIX),
      DPIY(VXGetGlobalSettings()->DefaultDPIY),
      fImpl(std::make_unique<Impl>()) {}

// The result of this Close is lost, so a caller that must know whether the bytes arrived calls
// Close itself.
TVXWICWriter::~TVXWICWriter() { (void)Close(); }

bool TVXWICWriter::IsAvailable() const { return VXIsWICAvailable(); }

// Builds the texts from the format name: with "png", the friendly name is "Qt png image plugin"
// and the extension ".png". The outputs stay untouched when it returns false.
bool TVXWICWriter::EncoderInfo(int32_t FileFormat, std::string& FriendlyName, std::string& Format,
                               std::string& Extensions, std::string& Version, std::string& Author) {
  const QByteArray format = formatOfFileType(FileFormat);
  if (!IsAvailable() || !hasEncoder(format)) return false;
  FriendlyName = "Qt " + format.toStdString() + " image plugin";
  Format = format.toStdString();
  Extensions = "." + format.toStdString();
  Version = qVersion();
  Author = "The Qt Company";
  return true;
}

bool TVXWICWriter::Open(TStream* Stream, int32_t FileType) {
  // The checks come before any member is changed, so a refused call leaves the writer's state as
  // it was.
  if (Stream == nullptr || !IsAvailable()) return false;
  const QByteArray format = formatOfFileType(FileType);
  if (!hasEncoder(format)) return false;
  fImpl->stream = Stream;
  fImpl->fileType = FileType;
  fImpl->format = format;
  fImpl->encoded.clear();
  return true;
}

bool TVXWICWriter::Open(const std::string& FileName, int32_t FileType) {
  // Type 0 means the type is taken from the file name.
  const int32_t type = FileType == 0 ? VXFileNameToFileType(FileName) : FileType;
  if (!IsAvailable() || !hasEncoder(formatOfFileType(type))) return false;
  // The stream pointer may refer to the file released here, so it is cleared with it before a new
  // file is made.
  fImpl->owned.reset();
  fImpl->stream = nullptr;
  auto file = std::make_unique<TSaveFileStream>(FileName);
  // The object stays at the same address when the pointer moves into owned, so the stream set by
  // this call remains valid. If the call fails, the new file object is dropped uncommitted.
  if (!Open(file.get(), type)) return false;
  fImpl->owned = std::move(file);
  return true;
}

// Encodes into memory; the target sees nothing before Close. Most problems return false, but the
// pixel formats refused below throw EVXException.
bool TVXWICWriter::PutFrame(TVXBitmap* Bitmap, TIOParams* IOParams, const TVXProgressEvent& OnProgress) {
  if (fImpl->stream == nullptr || Bitmap == nullptr) return false;
  const TVXPixelFormat pf = Bitmap->PixelFormat();
  if (pf == vx8p || pf == vx32f || pf == vxCIELab) throw EVXException("Unsupported pixel format");

  // Parameters overwrite the writer's public settings and stay in force afterwards; without them,
  // the values the caller set on the writer apply.
  if (IOParams != nullptr) {
    DPIX = IOParams->DpiX();
    DPIY = IOParams->DpiY();
    if (fImpl->fileType == ioJPEG) {
      // The percentage becomes a fraction, which is scaled back for Qt below: 85 is held as 0.85
      // and passed on as 85.
      ImageQuality = IOParams->JPEG_Quality / 100.0;
      Lossless = IOParams->JPEG_Quality == 100;
    } else {
      ImageQuality = IOParams->HDP_ImageQuality;
      Lossless = IOParams->HDP_Lossless;
    }
    if (IOParams->TIFF_Compression == ioTIFF_UNCOMPRESSED) TIFFCompressionMethod = vxWICTiffCompressionNone;
    if (IOParams->TIFF_Compression == ioTIFF_LZW) TIFFCompressionMethod = vxWICTiffCompressionLZW;
    if (IOParams->TIFF_Compression == ioTIFF_ZIP) TIFFCompressionMethod = vxWICTiffCompressionZIP;
  }
  if (DPIX == 0) DPIX = VXGetGlobalSettings()->DefaultDPIX;
  if (DPIY == 0) DPIY = VXGetGlobalSettings()->DefaultDPIY;

  // Transparency goes only into PNG files, and only when some pixel is not
  // opaque; the other types get the image blended over white.
  const bool hasAlpha = Bitmap->HasAlphaChannel() && pf != vx32RGB;
  // A PNG with a fully opaque channel also takes the blending path. With alpha 255 the blend
  // returns each colour unchanged, so only the channel is dropped.
  const bool keepAlpha = hasAlpha && fImpl->fileType == ioPNG && !Bitmap->AlphaChannel()->Full();
  std::string why;
  QImage image = imageOfBitmap(*Bitmap, hasAlpha, why);
  if (image.isNull()) {
    noteFailure(kWriterPrefix + why);
    return false;
  }
  if (hasAlpha && !keepAlpha) {
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
      // Reading rows as QRgb relies on imageOfBitmap returning 32-bit pixels with unmultiplied
      // colour when asked for alpha.
      const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      uchar* out = flat.scanLine(y);
      for (int x = 0; x < image.width(); ++x) {
        const int a = qAlpha(px[x]);
        // Weighted mean with white, where the 127 rounds to nearest: colour 100 at alpha 129 gives
        // 12900 + 32130 = 45030, or 176.59 after division, and is stored as 177. The result cannot
        // exceed 255.
        const auto blend = [a](int c) { return static_cast<uchar>((c * a + 255 * (255 - a) + 127) / 255); };
        out[3 * x] = blend(qRed(px[x]));
        out[3 * x + 1] = blend(qGreen(px[x]));
        out[3 * x + 2] = blend(qBlue(px[x]));
      }
    }
    image = flat;
  }
  // Qt stores dots per metre: 96 dpi is 3779.5 and becomes 3780.
  image.setDotsPerMeterX(static_cast<int>(std::lround(DPIX / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(DPIY / 0.0254)));

  QBuffer buffer(&fImpl->encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, fImpl->format);
  // A negative quality leaves the plugin's own default in place.
  if (ImageQuality >= 0) writer.setQuality(static_cast<int>(std::lround(ImageQuality * 100)));
  // Must follow the general quality setting to override it; Qt's WebP plugin codes without loss at
  // 100.
  if (Lossless && fImpl->fileType == ioWEBP) writer.setQuality(100);
  if (fImpl->fileType == ioTIFF) writer.setCompression(TIFFCompressionMethod == vxWICTiffCompressionLZW ? 1 : 0);
  const int32_t height = image.height();
  if (OnProgress) {
    // QImageWriter::write is a single call without progress, so these reports all precede it. Up
    // to 100 rows each row reports; 250 rows give a step of 2 (2.5 rounds to even) and 125
    // reports.
    const int32_t every = height > 100 ? static_cast<int32_t>(std::nearbyint(height / 100.0)) : 1;
    for (int32_t row = 0; row < height; row += every)
      OnProgress(nullptr, static_cast<int32_t>(std::lround(row * 100.0 / height)));
  }
  if (!writer.write(image)) {
    noteFailure(kWriterPrefix + writer.errorString().toStdString());
    // Partial output must not remain, or Close would take it for a whole image and deliver it.
    fImpl->encoded.clear();
    return false;
  }
  if (IOParams != nullptr)
    IOParams->WIC_CodecInfo =
        TVXWicCodecInfo{"Qt " + fImpl->format.toStdString() + " image plugin", "The Qt Company", qVersion()};
  return true;
}

// Returns true when there was nothing to write, so calling it again is harmless. False means a
// short write or a failed commit.
bool TVXWICWriter::Close() {
  bool written = true;
  const bool encoded = !fImpl->encoded.isEmpty();
  if (fImpl->stream != nullptr && encoded) {
    const auto size = static_cast<int64_t>(fImpl->encoded.size());
    written = fImpl->stream->Write(fImpl->encoded.constData(), size) == size;
  }
  // A named file is replaced only by a whole image; without one (nothing
  // encoded, a short write) the file that was there stays.
  if (fImpl->owned != nullptr && written && encoded) {
    // Close also runs from the destructor, where an escaping exception would end the program, so a
    // failed commit is turned into false.
    try {
      fImpl->owned->Commit();
    } catch (const std::exception& Error) {
      noteFailure(kWriterPrefix + std::string(Error.what()));
      written = false;
    }
  }
  fImpl->encoded.clear();
  fImpl->stream = nullptr;
  fImpl->owned.reset();
  return written;
}

// Failures are reported through Progress, but the exception PutFrame throws for an unsupported
// pixel format passes through to the caller.
void VXWriteWICStream(TStream* Stream, int32_t FileType, TVXBitmap* Bitmap, TIOParams* IOParams,
                      TProgressRec& Progress) {
  if (!VXIsWICAvailable()) return abortWith(Progress, std::string(kWriterPrefix) + "no platform encoder is available");
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return abortWith(Progress, std::string(kWriterPrefix) + "there is no image to write");
  if (Stream == nullptr) return abortWith(Progress, std::string(kWriterPrefix) + "there is no stream to write to");
  // Encoded in memory first: a JPEG gets the parameters' EXIF block put in
  // before anything reaches the caller's stream.
  TMemoryStream encoded;
  {
    // The inner block ends the writer before its output is used, and the memory stream declared
    // outside it outlives the Close in the destructor.
    TVXWICWriter writer;
    if (!writer.Open(&encoded, FileType))
      return abortWith(Progress, std::string(kWriterPrefix) + "no encoder writes file type " + std::to_string(FileType));
    // Converts the caller's own bitmap, which stays 24-bit afterwards.
    if (FileType == ioJPEG) (void)Bitmap->SetPixelFormat(vx24RGB);
    if (!writer.PutFrame(Bitmap, IOParams, Progress.fOnProgress))
      return abortWith(Progress, std::string(kWriterPrefix) + "the image could not be encoded");
    if (!writer.Close()) return abortWith(Progress, std::string(kWriterPrefix) + "the image could not be kept");
  }
  TMemoryStream withExif;
  // Points at whichever stream holds the finished image; it moves to withExif only when an
  // injection succeeds.
  TMemoryStream* result = &encoded;
  if (FileType == ioJPEG && IOParams != nullptr && IOParams->EXIF_HasEXIFData) {
    // Writing left the position at the end, and the injection has to read from the start.
    encoded.SetPosition(0);
    if (VXInjectJPEGEXIF(&encoded, &withExif, *IOParams, Progress)) result = &withExif;
  }
  if (FileType == ioTIFF && IOParams != nullptr && IOParams->EXIF_HasEXIFData) {
    encoded.SetPosition(0);
    try {
      if (VXInjectTIFFEXIF(&encoded, &withExif, std::string(), std::string(), 0, *IOParams)) result = &withExif;
    } catch (const std::exception& e) {
      return abortWith(Progress, std::string(kWriterPrefix) + "the EXIF data could not be put in: " + e.what());
    }
  }
  // Takes the whole memory block whatever the stream's position, so no rewind is needed. This is
  // the first write to the caller's stream.
  if (Stream->Write(result->Memory(), result->Size()) != result->Size())
    return abortWith(Progress, std::string(kWriterPrefix) + "the stream took only part of the image");
  if (Progress.fOnProgress) Progress.fOnProgress(nullptr, 100);
}

}  // namespace varnexa
