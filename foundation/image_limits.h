#pragma once
// The one size gate of the pack's readers.
//
// A reader calls checkImageClaim with what its header claims (width, height,
// bits per pixel) and with the coded data the stream holds for it, before it
// allocates anything for the image. The gate refuses:
// - a size without pixels, or more pixels than kMaxImagePixels;
// - a claim the stored data could never fill: every coding can make at most
//   so many decoded bytes of one stored byte (its ratio: a longest run per
//   code, deflate's 1032:1, a JPEG block's fewest bits), so an image needs
//   at least (decoded bytes / ratio) stored bytes. The decoded data are
//   height rows of ceil(width x bits per pixel / 8) bytes.
// A refusal goes through abortWith with a reason that names the codec and
// the offending values. All arithmetic is done in 64 bits, with no product
// that can overflow.
//
// Each caller derives its ratio from the fewest bits its coding can spend
// and says so where it calls; a ratio must never refuse a file a conforming
// encoder could write. Where a stream cannot tell its size (a pipe), the
// gate weighs the pixel limit only, and the reader stops where the data
// ends.

#include <cstdint>
#include <string_view>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The most pixels one image may have (16384 x 16384).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// The most decoded bytes a coding makes of stored bytes: Decoded bytes out
// of every Stored bytes. A fraction, so that a two-byte run code of 63
// bytes is exact.
struct VARNEXA_API CodingRatio {
  int64_t decoded = 1;
  int64_t stored = 1;
};

// Uncompressed data: every decoded byte is stored.
inline constexpr CodingRatio kStoredAsIs{1, 1};

// What a header claims.
struct VARNEXA_API ImageClaim {
  std::string_view codec;  // names the format in the reason ("BMP")
  int64_t width = 0;
  int64_t height = 0;
  // Bits per pixel of the data the coding stands for (which the ratio
  // applies to); 1 to kMaxClaimBitsPerPixel.
  int64_t bitsPerPixel = 0;
  // Bytes of coded data the stream holds for the image; below 0 when the
  // stream cannot tell (the ratio is then not weighed).
  int64_t available = -1;
  CodingRatio ratio = kStoredAsIs;
  // Stored bytes the coding may leave out beyond the ratio (a last value
  // without its separator, say); the callers say why.
  int64_t slack = 0;
  // The image is decoded at 1/reduction of its coded size (1 to 8; a JPEG
  // decoded scaled): the pixel limit weighs the reduced image, which is
  // what is allocated, the ratio the coded one, which is what is decoded.
  int64_t reduction = 1;
};

inline constexpr int64_t kMaxClaimBitsPerPixel = 65536;

// True when the claim may be allocated and decoded. Otherwise abortWith
// (Progress, reason) and false.
[[nodiscard]] VARNEXA_API bool checkImageClaim(TProgressRec& Progress, const ImageClaim& Claim) noexcept;

// The fewest stored bytes the claim needs under its ratio (before the
// slack); -1 for a claim the gate refuses whatever the data (no pixels, too
// many pixels, a bit count, ratio or reduction out of range).
VARNEXA_API int64_t leastStoredBytes(const ImageClaim& Claim) noexcept;

// The bytes Stream holds after its position; -1 when it cannot tell.
VARNEXA_INTERNAL_API int64_t streamBytesLeft(TStream& Stream) noexcept;

}  // namespace varnexa
