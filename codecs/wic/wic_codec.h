#pragma once
// The platform's codec framework: decoding and encoding through the image
// plugins the system has installed (Qt's image-format plugins on this
// platform: WebP, TIFF, GIF and the others Debian ships), with camera raw
// files decoded by LibRaw. The pack uses it for file types it has no codec
// of its own for (WebP, HEIF, DDS, HD Photo, camera raw and any other image
// a plugin reads, file type 99).
//
// Which file types read and write depends on the plugins installed:
// wicCanDecode and wicCanEncode tell, and the format registry's rows
// follow them. Nothing here raises for bad data: a stream no decoder takes,
// or one that does not decode, ends with the progress record's Aborting
// flag set and the reason recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// Whether any platform decoder can be used; asked once per process.
[[nodiscard]] VARNEXA_API bool VXIsWICAvailable();
// Whether a decoder (Write false) or an encoder (Write true) exists for the
// file type: ioRAW reads through LibRaw, ioOtherWIC reads whenever anything
// does, the others as the installed plugins say.
[[nodiscard]] VARNEXA_API bool wicCanDecode(int32_t FileType);
[[nodiscard]] VARNEXA_API bool wicCanEncode(int32_t FileType);

// A decoder over a stream.
class VARNEXA_API TVXWICReader {
public:
  TVXWICReader();
  ~TVXWICReader();
  TVXWICReader(const TVXWICReader&) = delete;
  TVXWICReader& operator=(const TVXWICReader&) = delete;

  bool IsAvailable() const;
  // Takes the image at the stream's position (from there to the end) and
  // finds its decoder: the one of FileType, or for a type without a
  // container of its own (ioRAW, ioOtherWIC, anything unknown) whichever
  // decoder accepts the content. True when a decoder was found.
  bool Open(TStream* Stream, int32_t FileType);
  bool Open(const std::string& FileName, int32_t FileType);
  void Close();
  // The decoder's name, author and version, and the file type it decodes
  // (ioOtherWIC for a format without a file type of its own).
  bool DecoderInfo(std::string& Name, std::string& Author, std::string& Version, int32_t& FileType) const;
  int32_t FrameCount() const;
  // Decodes frame FrameIndex into Bitmap and fills IOParams (nullptr: none;
  // the native pixel formats are then used). False, with Aborting set, when
  // there is no decoder or the frame does not decode.
  bool GetFrame(int32_t FrameIndex, TVXBitmap* Bitmap, TIOParams* IOParams, bool& Aborting,
                const TVXProgressEvent& OnProgress);
  // The size of the frame last read.
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

// Decodes frame ImageIndex of IOParams (0 without parameters); ImageCount
// becomes the frame count. ParamsOnly is accepted and not used: the frame
// is always decoded. Reports 100 to the progress event at the end.
VARNEXA_API bool VXReadWICStream(TStream* Stream, int32_t FileType, TVXBitmap* Bitmap, TIOParams* IOParams,
                     TProgressRec& Progress, bool ParamsOnly);
// Whether a decoder takes the stream as FileType (ioOtherWIC: as anything).
// The position is put back.
[[nodiscard]] VARNEXA_API bool VXWICCanReadStream(TStream* Stream, int32_t FileType);
// The frames of the image in a stream or a file; 0 when no decoder takes it.
VARNEXA_API int32_t VXWICStreamFrameCount(TStream* Stream, int32_t FileType);
VARNEXA_API int32_t VXWICFileFrameCount(const std::string& FileName, int32_t FileType);

enum TVXWICTIFFCompressionMethod : uint8_t {
  vxWICTiffCompressionDontCare,
  vxWICTiffCompressionNone,
  vxWICTiffCompressionCCITT3,
  vxWICTiffCompressionCCITT4,
  vxWICTiffCompressionLZW,
  vxWICTiffCompressionRLE,
  vxWICTiffCompressionZIP
};

// An encoder writing one image to a stream. The options an encoder does not
// know are skipped.
class VARNEXA_API TVXWICWriter {
public:
  TVXWICWriter();
  ~TVXWICWriter();
  TVXWICWriter(const TVXWICWriter&) = delete;
  TVXWICWriter& operator=(const TVXWICWriter&) = delete;

  double DPIX;
  double DPIY;
  double ImageQuality = -1.0;
  double CompressionQuality = -1.0;
  bool Lossless = false;
  bool UseCodecOptions = false;
  int32_t Quality = 1;
  int32_t Overlap = 1;
  int32_t Subsampling = 3;
  int32_t HorizontalTileSlices = 0;
  int32_t VerticalTileSlices = 0;
  bool FrequencyOrder = true;
  TVXWICTIFFCompressionMethod TIFFCompressionMethod = vxWICTiffCompressionNone;

  bool IsAvailable() const;
  // The encoder of the file type: its name, format name, extensions,
  // version and author. False when none is installed.
  bool EncoderInfo(int32_t FileFormat, std::string& FriendlyName, std::string& Format, std::string& Extensions,
                   std::string& Version, std::string& Author);
  // Starts an image of that file type on the stream (or on a new file that
  // replaces the named one only once Close has written a whole image;
  // FileType 0 takes it from the name's extension). False when no encoder
  // writes the type.
  bool Open(TStream* Stream, int32_t FileType);
  bool Open(const std::string& FileName, int32_t FileType);
  // Encodes Bitmap. The bitmap is left as it was. False, with the reason
  // recorded, when its pixels cannot be encoded.
  bool PutFrame(TVXBitmap* Bitmap, TIOParams* IOParams, const TVXProgressEvent& OnProgress);
  // Writes what PutFrame encoded to the stream; false when the stream took
  // less.
  bool Close();

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

// Encodes Bitmap as one image of FileType at the stream's position. A JPEG
// is written from vx24RGB: the bitmap is converted in place and stays so;
// a JPEG or TIFF carries the EXIF fields of IOParams when EXIF_HasEXIFData
// is set.
// Without an encoder, or when the image does not encode, Aborting is set.
VARNEXA_API void VXWriteWICStream(TStream* Stream, int32_t FileType, TVXBitmap* Bitmap, TIOParams* IOParams,
                      TProgressRec& Progress);

}  // namespace varnexa
