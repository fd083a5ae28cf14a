/*
 * Checks a buffering reader and a buffering writer against plain memory streams, which serve both
 * as the wrapped stream and as the record of what went through. The read cases fill an input with
 * a known byte pattern, read or seek through the wrapper, and compare bytes, positions and the
 * over-position flag. The write cases look at the output while bytes still wait, then after a
 * flush, a seek or the end of the wrapper's scope. That scope matters: reader and writer borrow
 * the wrapped stream by pointer and finish their work on destruction, so several cases close an
 * inner block before looking at the result.
 */
#include "io/buffered_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

using testing::Bytes;
using testing::contentOf;
using testing::memoryStreamOf;

// The i / 251 term shifts the sequence by one every 251 bytes, so it does not repeat with the
// 256-byte period of i * 7. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1; data taken from
// the wrong block therefore shows up in a comparison.
Bytes pattern(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// A memory stream that records the size of every write it receives and can
// be told to refuse writing.
class RecordingStream : public TMemoryStream {
public:
  // The size is noted before the refusal is decided, so refused attempts are listed too. A refusal
  // is reported as 0 bytes taken, not as an exception.
  int64_t Write(const void* Buffer, int64_t Count) override {
    writes.push_back(Count);
    return refuse ? 0 : TMemoryStream::Write(Buffer, Count);
  }
  std::vector<int64_t> writes;
  bool refuse = false;
};

TEST(BufferedReadStream, ReadsLikeThePlainStreamInAnyPieceSize) {
  const Bytes data = pattern(2500);
  // Zero means no buffer; 1 and 7 are smaller than most pieces, 1000 does not divide 2500, and
  // 4096 holds the whole input. Pieces of 999 and 1001 fall just short of and just past the
  // 1000-byte buffer.
  for (int32_t bufferSize : {0, 1, 7, 1000, 4096}) {
    for (int64_t piece : {int64_t{1}, int64_t{3}, int64_t{999}, int64_t{1001}, int64_t{2500}}) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize) + " piece " + std::to_string(piece));
      auto input = memoryStreamOf(data);
      TVXBufferedReadStream stream(input.get(), bufferSize, false);
      Bytes got;
      Bytes chunk(static_cast<std::size_t>(piece));
      // Appends the n bytes delivered, not the whole chunk, because the last piece is usually
      // short: pieces of 999 arrive as 999, 999, 502 and then 0, which ends the loop.
      for (int64_t n; (n = stream.Read(chunk.data(), piece)) > 0;) got.insert(got.end(), chunk.begin(), chunk.begin() + n);
      EXPECT_EQ(got, data);
      EXPECT_EQ(stream.Position(), 2500);
    }
  }
}

TEST(BufferedReadStream, ReadPastTheEndDeliversTheRestAndSetsOverPosition) {
  const Bytes data = pattern(2500);
  auto input = memoryStreamOf(data);
  TVXBufferedReadStream stream(input.get(), 1000, false);
  Bytes out(2600);
  EXPECT_EQ(stream.Read(out.data(), 2600), 2500);
  EXPECT_TRUE(stream.OverPosition());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 2500), data);
  uint8_t byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_TRUE(stream.OverPosition());
  // One byte back from 2500 is 2499, the last byte. Once it has been read in full the flag must be
  // down again.
  stream.Seek(-1, soCurrent);
  EXPECT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_FALSE(stream.OverPosition());
  EXPECT_EQ(byte, data[2499]);
  // The position is at the end again here. Counts of zero or less give 0 without an error, whereas
  // ReadBuffer insists on the full count and throws.
  EXPECT_EQ(stream.Read(out.data(), 0), 0);
  EXPECT_EQ(stream.Read(out.data(), -5), 0);
  EXPECT_THROW(stream.ReadBuffer(out.data(), 1), EReadError);
}

TEST(BufferedReadStream, SeeksInEveryOriginInsideAndOutsideTheBuffer) {
  const Bytes data = pattern(2500);
  auto input = memoryStreamOf(data);
  TVXBufferedReadStream stream(input.get(), 100, false);
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t position;
    bool over;
  };
  const Case cases[] = {
      {50, soBeginning, 50, false},      // inside the first buffer
      {2000, soBeginning, 2000, false},  // refill far ahead
      {-1990, soCurrent, 12, false},     // back again (each case reads two bytes)
      {30, soCurrent, 44, false},
      {-10, soEnd, 2490, false},
      {10, soEnd, 2490, false},  // the sign of an end offset is ignored
      {0, soEnd, 2500, false},   // exactly the end asks for nothing missing
      {-100, soBeginning, 0, false},
      {5000, soBeginning, 2500, true},
      {-3000, soCurrent, 0, false},
      {3000, soEnd, 0, false},
      {INT64_MAX, soCurrent, 2500, true},
      {INT64_MIN, soEnd, 0, false},
  };
  // The cases form a chain: a soCurrent offset counts from where the previous case stopped,
  // including its two-byte read. After 2000 the position is 2002, so -1990 leads to 12; after that
  // read it is 14, so 30 leads to 44. Reordering or inserting cases changes the expected
  // positions.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position);
    EXPECT_EQ(stream.OverPosition(), c.over);
    uint8_t two[2] = {};
    const int64_t n = stream.Read(two, 2);
    // Near the end fewer than two bytes remain, and at 2500 none do. The count must be right
    // before the loop compares bytes, hence the assertion that stops the test.
    ASSERT_EQ(n, std::min<int64_t>(2, 2500 - c.position));
    for (int64_t i = 0; i < n; ++i) EXPECT_EQ(two[i], data[static_cast<std::size_t>(c.position + i)]);
  }
  EXPECT_EQ(stream.Size(), 2500);
}

TEST(BufferedReadStream, RelativePositioningCountsFromTheInputsStart) {
  const Bytes data = pattern(500);
  auto input = memoryStreamOf(data);
  input->SetPosition(100);
  // With relative positioning the input's position of 100 becomes the stream's zero: size 500 -
  // 100 = 400, position 300 is input byte 400, and ten before the end is 390, input byte 490.
  TVXBufferedReadStream stream(input.get(), 64, true);
  EXPECT_EQ(stream.Size(), 400);
  EXPECT_EQ(stream.Seek(0, soBeginning), 0);
  uint8_t byte = 0;
  ASSERT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, data[100]);
  EXPECT_EQ(stream.Position(), 1);
  EXPECT_EQ(stream.Seek(300, soBeginning), 300);
  ASSERT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, data[400]);
  EXPECT_EQ(stream.Seek(-10, soEnd), 390);
  ASSERT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, data[490]);
}

TEST(BufferedReadStream, HandsThePositionBackToTheInputOnDestruction) {
  const Bytes data = pattern(1000);
  for (int32_t bufferSize : {0, 5, 256}) {
    auto input = memoryStreamOf(data);
    input->SetPosition(100);
    {
      TVXBufferedReadStream stream(input.get(), bufferSize, bufferSize == 5);
      Bytes out(17);
      // Ten single bytes and then seven make 17, so the input must stand at 100 + 17 = 117
      // afterwards, however far a larger buffer had read ahead. The size-5 round uses relative
      // positioning, and the input still gets its own absolute position back.
      for (int i = 0; i < 10; ++i) ASSERT_EQ(stream.Read(out.data(), 1), 1);
      ASSERT_EQ(stream.Read(out.data(), 7), 7);
    }
    EXPECT_EQ(input->Position(), 117) << "buffer " << bufferSize;
  }
}

TEST(BufferedReadStream, BufferSizeZeroPassesEverythingThrough) {
  const Bytes data = pattern(300);
  auto input = memoryStreamOf(data);
  input->SetPosition(40);
  TVXBufferedReadStream stream(input.get(), 0, true);
  EXPECT_EQ(stream.Position(), 40);  // no base without a buffer
  // The buffered reader ignores the sign of an end offset and would stop at 290; here the memory
  // stream's own rule applies and gives 310, past the end.
  EXPECT_EQ(stream.Seek(10, soEnd), 310);  // the input's own seek semantics
  EXPECT_EQ(stream.Seek(-10, soEnd), 290);
  uint8_t out[20] = {};
  EXPECT_EQ(stream.Read(out, 20), 10);
  EXPECT_EQ(input->Position(), 300);
  EXPECT_EQ(stream.Size(), 300);
}

TEST(BufferedReadStream, RefusesToWriteAndAMissingInput) {
  auto input = memoryStreamOf(pattern(10));
  TVXBufferedReadStream stream(input.get(), 4, false);
  ASSERT_TRUE(raises<EVXException>([&] { stream.Write("x", 1); }, "TVXBufferedReadStream cannot write!"));
  EXPECT_THROW(TVXBufferedReadStream(nullptr, 16, false), EVXException);
}

TEST(BufferedReadStream, AHugeBufferSizeOverASmallInputWorks) {
  const Bytes data = pattern(33);
  auto input = memoryStreamOf(data);
  TVXBufferedReadStream stream(input.get(), INT32_MAX, false);
  Bytes out(40);
  EXPECT_EQ(stream.Read(out.data(), 40), 33);
  // Going back after the end was reached must find the old bytes again, even with the largest
  // buffer size an int32_t can ask for.
  EXPECT_EQ(stream.Seek(3, soBeginning), 3);
  EXPECT_EQ(stream.Read(out.data(), 1), 1);
  EXPECT_EQ(out[0], data[3]);
}

TEST(BufferedWriteStream, CollectsWritesIntoBlocks) {
  RecordingStream output;
  const Bytes data = pattern(10);
  {
    TVXBufferedWriteStream stream(&output, 4);
    // With blocks of 4, ten bytes leave as two full blocks at once and the last two wait for the
    // flush.
    EXPECT_EQ(stream.Write(data.data(), 10), 10);
    EXPECT_EQ(output.writes, (std::vector<int64_t>{4, 4}));
    stream.Flush();
    EXPECT_EQ(output.writes, (std::vector<int64_t>{4, 4, 2}));
    stream.Flush();  // nothing waits: no empty write
    EXPECT_EQ(output.writes.size(), 3u);
  }
  EXPECT_EQ(contentOf(output), data);
}

TEST(BufferedWriteStream, MatchesAPlainStreamAcrossBlockBoundaries) {
  const Bytes data = pattern(3001);
  for (int32_t bufferSize : {0, 1, 7, 1024, 10000}) {
    TMemoryStream output;
    {
      TVXBufferedWriteStream stream(&output, bufferSize);
      std::size_t at = 0;
      // Piece sizes run 1, 4, 13, 40, 121, 364, 56 and so on. The + 1 keeps a piece from becoming
      // zero, which would loop forever, and the sizes hit the block boundaries at changing
      // offsets.
      for (std::size_t piece = 1; at < data.size(); piece = piece * 3 % 1037 + 1) {
        const std::size_t n = std::min(piece, data.size() - at);
        ASSERT_EQ(stream.Write(data.data() + at, static_cast<int64_t>(n)), static_cast<int64_t>(n));
        at += n;
      }
      // No flush follows, so bytes still waiting reach the output when the scope ends; the
      // comparison has to stay outside it.
      for (uint8_t b : {uint8_t{1}, uint8_t{2}}) stream.WriteBuffer(&b, 1);
    }
    Bytes expected = data;
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(contentOf(output), expected) << "buffer " << bufferSize;
  }
}

TEST(BufferedWriteStream, SeekWritesOutWhatWaitsFirst) {
  TMemoryStream output;
  TVXBufferedWriteStream stream(&output, 64);
  stream.Write("abcdef", 6);
  EXPECT_EQ(output.Size(), 0);
  // The waiting six bytes must land at offset 0 before the position moves to 1. The next seek
  // likewise writes XY over b and c, so the end is still 6, and the exclamation mark is appended
  // there.
  EXPECT_EQ(stream.Seek(1, soBeginning), 1);
  EXPECT_EQ(output.Size(), 6);
  stream.Write("XY", 2);
  EXPECT_EQ(stream.Seek(0, soEnd), 6);
  stream.Write("!", 1);
  stream.Flush();
  EXPECT_EQ(contentOf(output), (Bytes{'a', 'X', 'Y', 'd', 'e', 'f', '!'}));
}

TEST(BufferedWriteStream, RefusesToReadAndReportsARefusingOutput) {
  RecordingStream output;
  TVXBufferedWriteStream stream(&output, 8);
  char c = 0;
  ASSERT_TRUE(raises<EVXException>([&] { stream.Read(&c, 1); }, "TVXBufferedWriteStream cannot read!"));
  EXPECT_EQ(stream.Write(nullptr, 4), 0);
  stream.Write("abc", 3);
  output.refuse = true;
  // The output takes none of the three waiting bytes, and the flush turns that into an exception.
  EXPECT_THROW(stream.Flush(), EWriteError);
  output.refuse = false;
  stream.Flush();  // the refused bytes are not written again
  EXPECT_EQ(output.Size(), 0);
  EXPECT_THROW(TVXBufferedWriteStream(nullptr, 8), EVXException);
}

TEST(BufferedStreamRoutines, WriteLinesAndBytes) {
  TMemoryStream output;
  // Each line ends in CR LF whatever the platform, and an empty line consists of those two bytes
  // alone.
  VXStreamWriteLine(&output, "P1");
  VXStreamWriteLine(&output, "");
  VXStreamWriteByte(&output, 0xFF);
  EXPECT_EQ(contentOf(output), (Bytes{'P', '1', '\r', '\n', '\r', '\n', 0xFF}));
  EXPECT_THROW(VXStreamWriteByte(nullptr, 1), EVXException);
  RecordingStream refusing;
  refusing.refuse = true;
  EXPECT_THROW(VXStreamWriteLine(&refusing, "x"), EWriteError);
}

}  // namespace
}  // namespace varnexa
