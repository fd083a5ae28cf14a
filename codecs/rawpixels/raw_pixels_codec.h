#pragma once
// Headerless raw pixel data ("Raw Bitmap"): the samples of an image whose
// size and pixel format the caller knows beforehand, as binary values or as
// decimal or hexadecimal text, with the colour planes interleaved or one
// after another and every stored row padded to a chosen alignment. The
// layout is given entirely by the BMPRAW_ fields of TIOParams.
//
// Layouts by pixel format of the bitmap:
//   vx1g          1 bit per pixel, packed, most significant bit first
//   vx8p, vx8g    one byte
//   vx16g         one 16-bit word
//   vx24RGB       three bytes (order by BMPRAW_ChannelOrder)
//   vx32f         one 32-bit float
//   vxCMYK        four bytes
//   vx48RGB       three 16-bit words (order by BMPRAW_ChannelOrder)
// Binary words and floats are little-endian. Planes (BMPRAW_Planes =
// plPlanar) exist for vx24RGB, vxCMYK and vx48RGB; the other formats are
// always stored row by row. Text forms hold one value per sample (per pixel
// for vx1g: 0 black, anything else white), each followed by a line feed.

#include <cstdint>

#include "io/io_params.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXBitmap;
struct TProgressRec;

// How one sample is kept in a memory row. Bit samples are the packed pixels
// of vx1g rows; they matter only to the text forms.
enum class RawSampleKind : uint8_t { Byte, Word, Float, Bit };

// Reads the image into Bitmap, which the caller has allocated at the size
// and in the pixel format of the data; BMPRAW_HeaderSize bytes are skipped
// first. Sets Progress.Aborting (and leaves the rows not yet read as they
// were) when the parameters do not describe a layout (a row alignment that
// is not a positive multiple of 8, a negative header size, a pixel format
// without a raw layout, an empty bitmap), when the stream holds fewer bytes
// than the layout needs, or when it ends early. Reports Trunc(y * 100 /
// height) after each row, or fixed steps per plane. Raises EVXException
// "Format unsupported" for vx32f with dfTextHex.
VARNEXA_API void VXReadBMPRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// Writes Bitmap in the layout of the BMPRAW_ parameters (no header). Row
// padding is written as zero bytes. Sets Progress.Aborting when the
// parameters do not describe a layout or the stream takes fewer bytes than
// written; the bitmap is never changed.
VARNEXA_API void VXWriteBMPRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// Moves Count pixels of SamplesPerPixel samples of kind Kind between Row and
// Stream in DataFormat. Binary: exactly BinaryBytes bytes of Row (the caller
// sizes Row for them). Text: Count * SamplesPerPixel values, each written as
// its decimal text, or for dfTextHex as hexadecimal of at least 4 capital
// digits (floats always as decimal text), followed by a line feed.
//
// Reading text skips to the next value and takes up to 34 characters of it
// (the byte after them is consumed): decimal digits for integer samples,
// digits, sign, point and exponent for float samples, digits and "A"-"F" for
// hexadecimal; integer values are cut to the sample's width, a decimal value
// beyond 32 bits reads 0. False when the stream ended before every byte or
// value was read (what was read stays in Row). Hexadecimal float samples
// raise EVXException "Format unsupported".
[[nodiscard]] VARNEXA_API bool VXBMPRAWReadSamples(TStream* Stream, TIOBMPRAWDataFormat DataFormat, void* Row, int32_t Count,
                                       int64_t BinaryBytes, int32_t SamplesPerPixel, RawSampleKind Kind);
// Writing: false when the stream took fewer bytes than it was given.
[[nodiscard]] VARNEXA_API bool VXBMPRAWWriteSamples(TStream* Stream, TIOBMPRAWDataFormat DataFormat, const void* Row,
                                        int32_t Count, int64_t BinaryBytes, int32_t SamplesPerPixel,
                                        RawSampleKind Kind);

}  // namespace varnexa
