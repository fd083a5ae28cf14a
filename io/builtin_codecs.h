#pragma once
// The codec entry points the front end calls. The codec libraries lie above
// this module (they use its parameter set), so the front end cannot call
// them directly: each codec library fills its own slots of this table at
// start-up (VXRegister<Name>Codec in codecs/<name>/<name>_registration.h).
// An empty slot means that codec is not available: the front end's methods
// of that format fail with Aborting set, and detection skips its test.
//
// Argument lists are the codecs' own (their public headers), in their
// order and with their pointer or reference forms. Readers and writers
// never raise on bad data; they set the progress record's Aborting flag.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/definitions.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXMask;
struct TIOICOSize;

struct TVXBuiltinCodecs {
  // ---- BMP ----
  // Size: byte length of the BMP data, 0 when unknown. AlphaChannel receives
  // the alpha of a 32-bit image unless IgnoreAlpha.
  void (*VXReadBMPStream)(TStream* Stream, TVXBitmap* Bitmap, int32_t Size, TIOParams* IOParams,
                          TProgressRec& Progress, bool Preview, bool NoFileHeader,
                          std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha) = nullptr;
  void (*VXWriteBMPStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                           bool SaveAlpha) = nullptr;

  // ---- portable pixmaps and WBMP ----
  bool (*VXIsPXMStream)(TStream* Stream) = nullptr;
  void (*VXReadPXMStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                          bool Preview) = nullptr;
  void (*VXWritePXMStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                           TProgressRec& Progress) = nullptr;
  void (*VXReadWBMPStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                           bool Preview) = nullptr;
  void (*VXWriteWBMPStream)(TStream* Stream, TVXBitmap* Bitmap, TProgressRec& Progress) = nullptr;

  // ---- Targa ----
  bool (*VXIsTGAStream)(TStream& Stream) = nullptr;
  // AlphaChannel: a new mask owned by the caller, or left alone.
  void (*VXReadTGAStream)(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                          bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha) = nullptr;
  // AlphaChannel: the image's alpha as a mask, or nullptr.
  void (*VXWriteTGAStream)(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TVXMask* AlphaChannel,
                           TProgressRec& Progress) = nullptr;

  // ---- PCX and DCX ----
  // Size: byte length of the PCX block from the stream's position.
  void (*VXReadPCXStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int64_t Size,
                          TProgressRec& Progress, bool Preview) = nullptr;
  void (*VXWritePCXStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                           TProgressRec& Progress) = nullptr;
  bool (*VXIsDCXStream)(TStream* Stream) = nullptr;
  int32_t (*VXDCXPageCount)(TStream* Stream) = nullptr;
  // Reads page DCX_ImageIndex.
  void (*VXReadDCXStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview,
                          TProgressRec& Progress) = nullptr;
  // Inserts the image as page DCX_ImageIndex into the DCX the stream holds
  // (an empty stream starts a new one).
  void (*VXWriteDCXStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                           TProgressRec& Progress) = nullptr;

  // ---- raw pixel data ----
  // The bitmap comes sized and formatted by the caller.
  void (*VXReadBMPRAWStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                             TProgressRec& Progress) = nullptr;
  void (*VXWriteBMPRAWStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                              TProgressRec& Progress) = nullptr;

  // ---- JPEG ----
  // TablesStream: an abbreviated stream of tables read first, or nullptr.
  // MaxRows below 0 decodes every row. Returns the rows decoded.
  int32_t (*VXReadJPEGStream)(TStream* Stream, TStream* TablesStream, TVXBitmap* Bitmap, TIOParams& IOParams,
                              TProgressRec& Progress, bool ParamsOnly, bool RawYCbCr, bool ReadMetadata,
                              bool InvertCMYK, bool ReleaseColorTransform, bool ReadICC, int32_t MaxRows,
                              bool NativePixelFormat) = nullptr;
  void (*VXWriteJPEGStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                            TProgressRec& Progress) = nullptr;

  // ---- PNG ----
  void (*VXReadPNGStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool ParamsOnly,
                          TProgressRec& Progress) = nullptr;
  // AlphaMask: the image's alpha channel as a mask, or nullptr.
  void (*VXWritePNGStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TVXMask* AlphaMask,
                           TProgressRec& Progress) = nullptr;
  bool (*VXIsPNGStream)(TStream* Stream) = nullptr;

  // ---- icons and cursors ----
  // Read image ICO_ImageIndex / CUR_ImageIndex; AlphaChannel receives the
  // transparency unless IgnoreAlpha. Check256: 0 accept, 1 raise, 2 crop a
  // broken 256 x 256 image.
  void (*VXReadICOStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview,
                          TProgressRec& Progress, std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha,
                          int32_t Check256) = nullptr;
  void (*VXReadCURStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview,
                          TProgressRec& Progress, std::unique_ptr<TVXMask>& AlphaChannel,
                          bool IgnoreAlpha) = nullptr;
  // One icon image per leading entry of Sizes whose width is above 0.
  void (*VXWriteICOStream)(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                           std::span<const TIOICOSize> Sizes, std::span<const int32_t> BitCounts) = nullptr;
  int32_t (*VXICOImageCount)(TStream* Stream) = nullptr;
};

// The installed entry points (all empty until the codec libraries register).
const TVXBuiltinCodecs& VXGetBuiltinCodecs() noexcept;
// Replaces the installed entry points; TVXBuiltinCodecs{} removes them all.
// Each codec library changes its own members of a copy of the installed set.
// Done at start-up and finalisation, not while images load or save.
void VXSetBuiltinCodecs(const TVXBuiltinCodecs& Codecs) noexcept;

}  // namespace varnexa
