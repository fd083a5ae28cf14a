#pragma once
// The decoders behind the platform codec framework: Qt's image plugins, and
// LibRaw for camera raw files. Private to this folder (Qt types appear).

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"

namespace varnexa {

class TIOParams;
class TVXBitmap;

namespace detail::wic {

// One opened image file.
class Decoder {
public:
  virtual ~Decoder() = default;
  virtual int32_t frameCount() = 0;
  // The frame's coded size, before decoding; empty when unknown.
  virtual QSize frameSize(int32_t Index) = 0;
  // Decodes frame Index into Out; Params (may be nullptr) steer camera raw
  // decoding and receive what the decoder knows beyond the pixels. False
  // with Why set when it does not decode.
  virtual bool read(int32_t Index, TIOParams* Params, QImage& Out, std::string& Why) = 0;
  // The file type decoded (ioOtherWIC for one without its own).
  virtual int32_t fileType() const = 0;
  virtual std::string name() const = 0;
  virtual std::string author() const = 0;
  virtual std::string version() const = 0;
};

// The plugin format name of a file type ("webp"); empty when it has none.
QByteArray formatOfFileType(int32_t FileType);

// Whether Qt reads Format, or writes it, and whether Qt reads anything at
// all. The same answers as QImageReader::supportedImageFormats() and
// QImageWriter::supportedImageFormats() give, but asking loads nothing for
// Qt's own formats and plug-ins (the lists load every installed image
// plug-in and the libraries behind them), so asking at start-up stays
// cheap; another plug-in that names Format is loaded alone and asked.
bool canDecodeFormat(const QByteArray& Format);
bool canEncodeFormat(const QByteArray& Format);
bool anyDecoderInstalled();

// The file type of a plugin format name; ioOtherWIC for others.
int32_t fileTypeOfFormat(const QByteArray& Format);

// A decoder for Data as FileType, or for a type without a container of its
// own (ioRAW, ioOtherWIC, unknown types) whichever decoder accepts it (its
// fileType tells which); nullptr when none does.
std::unique_ptr<Decoder> openDecoder(const QByteArray& Data, int32_t FileType);
std::unique_ptr<Decoder> openRawDecoder(const QByteArray& Data);

// Copies Image into Bitmap (with its alpha channel), in the pack's native
// pixel formats when Native is set (grey stays grey, 16-bit stays 16-bit),
// else as vx24RGB (bilevel images stay vx1g). False with Why when Bitmap
// cannot hold it.
bool copyImage(const QImage& Image, bool Native, TVXBitmap& Bitmap, const TVXProgressEvent& OnProgress,
               std::string& Why);

// Bitmap as a QImage the encoders take; a null image when its pixel format
// has no counterpart, with Why set. Alpha: keep the bitmap's alpha channel.
QImage imageOfBitmap(TVXBitmap& Bitmap, bool Alpha, std::string& Why);

}  // namespace detail::wic
}  // namespace varnexa
