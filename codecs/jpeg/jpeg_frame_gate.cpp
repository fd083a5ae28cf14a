// The size gate for a JPEG frame: its pixels against the pack's limit, its
// blocks against the bytes that code them.

#include "codecs/jpeg/jpeg_engine.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "foundation/image_limits.h"

namespace varnexa::jpeg {

namespace {

// The claim is made in coded samples: each Hmax x Vmax pixels carry
// samplingSum samples of 8 bits, so bitsPerPixel = 8 x samplingSum over a
// ratio scaled by Hmax x Vmax. A block is 64 of those samples.
//
// Huffman, sequential: every 8 x 8 block of every component codes at least
// a DC code and an AC code (the end of block, or a coefficient), each at
// least one bit: 2 bits for 64 sample bytes, 256 sample bytes a byte.
constexpr int64_t kSequentialHuffman = 64 * 8 / 2;
// Huffman, progressive: the first DC scan still codes a code of at least
// one bit per block; the AC scans may cover thousands of blocks with one
// end-of-band run. 512 sample bytes a byte.
constexpr int64_t kProgressiveHuffman = 64 * 8 / 1;
// Arithmetic coding may code a highly probable decision in far less than a
// bit, so the bound is the coder's own: the interval register A is kept at
// 0x8000 or above and every decision takes at least Qe >= 1 from it, so
// 0x8000 decisions at most pass between two renormalisations, each of which
// puts out a bit. No encoder can beat 1 bit per 32768 decisions. A block
// codes at least two decisions in a sequential scan (DC zero, end of block
// at the first AC coefficient) and one in a first progressive DC scan.
constexpr int64_t kSequentialArithmetic = 64 * 8 * 32768 / 2;
constexpr int64_t kProgressiveArithmetic = 64 * 8 * 32768 / 1;

}  // namespace

bool frameFits(TProgressRec& Progress, const detail::JpegFrameLayout& Frame, int64_t Available, int32_t Reduction) {
  int64_t perByte = Frame.progressive ? kProgressiveHuffman : kSequentialHuffman;
  if (Frame.arithmetic) perByte = Frame.progressive ? kProgressiveArithmetic : kSequentialArithmetic;
  ImageClaim claim;
  claim.codec = "JPEG";
  claim.width = Frame.width;
  claim.height = Frame.height;
  claim.bitsPerPixel = 8 * int64_t{Frame.samplingSum};
  claim.available = Available;
  claim.ratio = CodingRatio{perByte * Frame.maxH * Frame.maxV, 1};
  claim.reduction = Reduction;
  return checkImageClaim(Progress, claim);
}

}  // namespace varnexa::jpeg
