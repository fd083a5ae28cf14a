/*
 * Tests the gate that decides, from an image's claimed dimensions and the bytes its stream still
 * holds, whether decoding may begin. Claims are built by claim() and passed through weigh(), which
 * gathers the three traces of a decision: the returned answer, the abort flag in the progress
 * record and the reason caught by the open FailureScope. The later tests cover the byte arithmetic
 * behind the gate, records that carry no flag, the rule that the first reason stands, and streams
 * of unknown size.
 */
#include "foundation/image_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/abort_scope.h"
#include "foundation/failure.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// What one decision leaves behind; the table test expects the three fields to agree.
struct Verdict {
  bool Fits = false;
  bool Aborting = false;
  std::string Reason;
};

Verdict weigh(const ImageClaim& Claim) {
  Verdict v;
  // Opened before the gate runs, because the reason is recorded in the scope that is open when the
  // refusal happens.
  FailureScope scope;
  TProgressRec progress;
  // Ties the record's abort flag to v.Aborting, so a refusal shows there as well as in the result.
  VXInitNullProgress(v.Aborting, true, progress);
  v.Fits = checkImageClaim(progress, Claim);
  v.Reason = scope.reason();
  return v;
}

// The defaults describe the simplest claim: stream size unknown (-1), stored without compression,
// no slack and no reduction. With the size unknown only the pixel limit and the validity of the
// numbers are weighed.
ImageClaim claim(int64_t Width, int64_t Height, int64_t Bits, int64_t Available = -1,
                 CodingRatio Ratio = kStoredAsIs, int64_t Slack = 0, int64_t Reduction = 1) {
  ImageClaim c;
  c.codec = "TEST";
  c.width = Width;
  c.height = Height;
  c.bitsPerPixel = Bits;
  c.available = Available;
  c.ratio = Ratio;
  c.slack = Slack;
  c.reduction = Reduction;
  return c;
}

TEST(ImageLimits, TheGateWeighsSizeLimitBitsAndRatio) {
  struct Case {
    const char* Name;
    ImageClaim Claim;
    bool Fits;
    const char* Reason;  // a part of it, when refused
  };
  // Reason is looked for as a part of the message. Rows round up to whole bytes: 10 pixels of 1
  // bit take 2 bytes, so ten rows need 20 and 19 are too few. With 5 bytes of slack, 10 x 10
  // pixels of 8 bits need 95 and not 100. At 1/4, 65536 x 32768 becomes 16384 x 8192, which is
  // 2^27 pixels and within the limit; at 1/2 it is 2^29 and over it.
  const Case cases[] = {
      // The pixel limit, 2^28, at its boundary.
      {"16384 x 16384", claim(16384, 16384, 24), true, ""},
      {"one row more", claim(16384, 16385, 24), false, "TEST: the 16384 x 16385 image exceeds the limit of 268435456"},
      {"one tall column", claim(1, kMaxImagePixels, 1), true, ""},
      {"one pixel too tall", claim(1, kMaxImagePixels + 1, 1), false, "exceeds the limit"},
      // Products that overflow 64 bits must not wrap into a small count.
      {"2^32 x 2^32", claim(int64_t{1} << 32, int64_t{1} << 32, 8), false, "exceeds the limit"},
      {"2^62 x 4", claim(int64_t{1} << 62, 4, 8), false, "exceeds the limit"},
      {"max x max", claim(kMax64, kMax64, 1), false, "exceeds the limit"},
      {"max x 1 at 1/8", claim(kMax64, 1, 1, -1, kStoredAsIs, 0, 8), false, "decoded at 1/8"},
      {"no pixels", claim(0, 10, 8), false, "TEST: a 0 x 10 image has no pixels"},
      {"negative height", claim(10, -1, 8), false, "has no pixels"},
      {"no bits", claim(10, 10, 0), false, "TEST: 0 bits per pixel cannot be read"},
      {"too many bits", claim(10, 10, kMaxClaimBitsPerPixel + 1), false, "bits per pixel"},
      {"most bits", claim(1, 1, kMaxClaimBitsPerPixel), true, ""},
      {"no ratio", claim(10, 10, 8, 100, CodingRatio{0, 1}), false, "no coding makes"},
      {"reduction 16", claim(10, 10, 8, -1, kStoredAsIs, 0, 16), false, "no coding makes"},
      // The ratio: rows of whole bytes against what the stream holds.
      {"raw rows all there", claim(10, 10, 1, 20), true, ""},
      {"raw rows a byte short", claim(10, 10, 1, 19), false,
       "TEST: 19 bytes cannot hold the 10 x 10 image (it needs at least 20)"},
      {"unknown size weighs the limit only", claim(16384, 16384, 32, -1), true, ""},
      {"an empty stream", claim(1, 1, 8, 0), false, "0 bytes cannot hold"},
      // 63 bytes of a two-byte run code: 630 bytes need 20 stored.
      {"run codes at the bound", claim(63, 10, 8, 20, CodingRatio{63, 2}), true, ""},
      {"run codes past the bound", claim(63, 10, 8, 19, CodingRatio{63, 2}), false, "needs at least 20"},
      // Deflate's 1032:1: 1032 x 1000 bytes need 1000.
      {"deflate at the bound", claim(1032, 1000, 8, 1000, CodingRatio{1032, 1}), true, ""},
      {"deflate past the bound", claim(1032, 1000, 8, 999, CodingRatio{1032, 1}), false, "needs at least 1000"},
      // A part rounds up to a whole stored byte.
      {"a fraction of a byte needs one", claim(1, 1, 8, 0, CodingRatio{1032, 1}), false, "needs at least 1"},
      // Slack: bytes the coding may leave out.
      {"slack covers the shortfall", claim(10, 10, 8, 95, kStoredAsIs, 5), true, ""},
      {"slack one byte short", claim(10, 10, 8, 94, kStoredAsIs, 5), false, "needs at least 95"},
      // A reduced decode: the limit weighs the reduced image, the ratio the
      // coded one.
      {"65536 x 32768 at 1/4", claim(65536, 32768, 8, -1, kStoredAsIs, 0, 4), true, ""},
      {"65536 x 32768 at 1/2", claim(65536, 32768, 8, -1, kStoredAsIs, 0, 2), false, "(32768 x 16384) exceeds"},
      {"reduced, ratio on the coded size", claim(64, 64, 8, 4095, kStoredAsIs, 0, 8), false, "needs at least 4096"},
      // A stream near 2^63 bytes does not overflow the slack.
      {"huge stream and slack", claim(100, 100, 8, kMax64, kStoredAsIs, kMax64), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Verdict v = weigh(c.Claim);
    EXPECT_EQ(v.Fits, c.Fits);
    // The flag must mirror the answer both ways: a claim that fits may not set it.
    EXPECT_EQ(v.Aborting, !c.Fits);
    if (c.Fits) {
      EXPECT_EQ(v.Reason, "");
    } else {
      EXPECT_NE(v.Reason.find(c.Reason), std::string::npos) << v.Reason;
    }
  }
}

TEST(ImageLimits, LeastStoredBytesCountsRowsOfWholeBytes) {
  // 3 pixels of 1 bit take a byte a row.
  EXPECT_EQ(leastStoredBytes(claim(3, 7, 1)), 7);
  // Nine 1-bit pixels spill into a second byte, so two rows take 4 bytes; packing the 18 bits
  // together would give 3.
  EXPECT_EQ(leastStoredBytes(claim(9, 2, 1)), 4);
  // 16384 rows of 49152 bytes are 805306368 bytes, and a ratio of 256 to 1 leaves 3145728.
  EXPECT_EQ(leastStoredBytes(claim(16384, 16384, 24, -1, CodingRatio{256, 1})), 3145728);
  // The largest products the bounds allow stay exact.
  EXPECT_EQ(leastStoredBytes(claim(kMaxImagePixels, 1, kMaxClaimBitsPerPixel, -1, CodingRatio{1, 256})),
            kMaxImagePixels * (kMaxClaimBitsPerPixel / 8) * 256);
  // -1 means that no count can be given, here for an image without pixels and for one whose
  // product overflows.
  EXPECT_EQ(leastStoredBytes(claim(0, 1, 8)), -1);
  EXPECT_EQ(leastStoredBytes(claim(int64_t{1} << 32, int64_t{1} << 32, 8)), -1);
}

TEST(ImageLimits, ARecordWithoutAFlagStillRecordsTheReason) {
  FailureScope scope;
  // Without a flag to set, the false result and the recorded reason are the only signs of the
  // refusal.
  TProgressRec progress;  // no Aborting flag
  EXPECT_FALSE(checkImageClaim(progress, claim(100000, 100000, 8)));
  EXPECT_NE(scope.reason().find("exceeds the limit"), std::string::npos);
}

TEST(ImageLimits, TheFirstReasonStands) {
  FailureScope scope;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  abortWith(progress, "FIRST: it ended");
  // The claim is still refused, since no bytes are left for one pixel, but its reason does not
  // replace the earlier one.
  EXPECT_FALSE(checkImageClaim(progress, claim(1, 1, 8, 0)));
  EXPECT_EQ(scope.reason(), "FIRST: it ended");
}

// A stream that cannot tell its position or size, as a pipe cannot.
class PipeStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t) override { return 0; }
  // A result of -1 stands for a seek that failed, which is how the size comes out as unknown
  // below.
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
};

TEST(ImageLimits, StreamBytesLeftFromThePositionOrUnknown) {
  TBytesStream stream(std::vector<uint8_t>(100, 0));
  EXPECT_EQ(streamBytesLeft(stream), 100);
  stream.SetPosition(30);
  EXPECT_EQ(streamBytesLeft(stream), 70);
  // Past the end the answer is 0 and not 100 - 250, because negative results are kept for the
  // unknown case.
  stream.SetPosition(250);
  EXPECT_EQ(streamBytesLeft(stream), 0);
  PipeStream pipe;
  EXPECT_EQ(streamBytesLeft(pipe), -1);
}

TEST(AbortScope, SetGoesThroughTheFailurePathWithItsReason) {
  FailureScope scope;
  TProgressRec progress;  // no flag: the scope lends one
  {
    AbortScope abort(progress);
    EXPECT_FALSE(abort.isSet());
    abort.set("PCX: 12 bytes cannot hold the 128-byte header");
    EXPECT_TRUE(abort.isSet());
  }
  // The lent flag is taken back when the AbortScope ends; a pointer left in the record would
  // outlive what it points to. The reason remains, as it is held by the outer scope.
  EXPECT_EQ(progress.Aborting, nullptr);
  EXPECT_EQ(scope.reason(), "PCX: 12 bytes cannot hold the 128-byte header");
}

}  // namespace
}  // namespace varnexa
