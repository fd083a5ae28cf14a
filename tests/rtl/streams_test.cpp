/*
 * Exercises memory, string, byte, handle and file streams through their shared read, write, seek
 * and copy calls. Read and Write report a short transfer by their count, while ReadBuffer,
 * WriteBuffer and ReadValue raise when the full amount cannot be moved. The file tests share a
 * fixture that gives them a scratch folder. They close one stream before opening the next unless
 * the overlap itself is tested, because share modes are enforced between streams of one process
 * and, through flock, against other descriptors.
 */
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;
using testing::raisesContaining;

using testing::contentOf;

// ReadBuffer raises on a short read, so a returned text is the whole file. fmShareDenyNone is
// spelled out because a bare fmOpenRead claims the file exclusively.
std::string fileText(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyNone);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(text.data(), file.Size());
  return text;
}

// The stream closes on return, which ends the exclusive claim of a bare fmCreate and lets the
// caller open the file at once.
void writeFile(const std::string& path, const std::string& text) {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// A read-only view over a caller's bytes.
class TReadOnlyStream : public TCustomMemoryStream {
public:
  TReadOnlyStream(void* memory, int64_t size) { SetPointer(memory, size); }
  // Returning 0 instead of raising leaves it to WriteBuffer to turn the short write into
  // EWriteError.
  int64_t Write(const void*, int64_t) override { return 0; }
};

class StreamsFiles : public ::testing::Test {
protected:
  std::string path(const std::string& name) const { return fScratch.path(name); }

  testing::TempFolder fScratch{"vx_streams"};
  // Must stay below fScratch: members are initialised in declaration order, and this one reads the
  // folder's path.
  const std::string fDir = fScratch.path();
};

TEST(Streams, ValuesAreLittleEndianFieldByField) {
  TMemoryStream stream;
  stream.WriteValue<uint16_t>(0x1234);
  stream.WriteValue<int32_t>(-2);
  stream.WriteValue<double>(1.0);
  stream.WriteValue<float>(-0.5f);
  stream.WriteValue<int8_t>(-1);
  // The values take 2 + 4 + 8 + 4 + 1 = 19 bytes with no padding between them: 34 12 is 0x1234, FE
  // FF FF FF is -2, and F0 3F ends the double 1.0.
  EXPECT_EQ(contentOf(stream), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                                   0x00, 0x00, 0x00, 0xBF, 0xFF}));
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadValue<uint16_t>(), 0x1234);
  EXPECT_EQ(stream.ReadValue<int32_t>(), -2);
  EXPECT_EQ(stream.ReadValue<double>(), 1.0);
  EXPECT_EQ(stream.ReadValue<float>(), -0.5f);
  EXPECT_EQ(stream.ReadValue<int8_t>(), -1);
  // The 19 bytes are used up, so a further read must raise rather than hand back a made-up value.
  EXPECT_THROW(stream.ReadValue<uint64_t>(), EReadError);
}

TEST(Streams, MemoryStreamGrowsAndZeroFillsGaps) {
  TMemoryStream stream;
  std::vector<uint8_t> expected;
  for (int i = 0; i < 5000; ++i) {
    // The first two bytes carry the loop counter, so a chunk lost or misplaced while the buffer
    // grows shows up in the comparison.
    const uint8_t chunk[7] = {uint8_t(i), uint8_t(i >> 8), 1, 2, 3, 4, 5};
    stream.WriteBuffer(chunk, sizeof chunk);
    expected.insert(expected.end(), chunk, chunk + sizeof chunk);
  }
  EXPECT_EQ(stream.Size(), 35000);
  EXPECT_GE(stream.Capacity(), stream.Size());
  EXPECT_EQ(contentOf(stream), expected);

  // Past the end: seeking is allowed, reading finds nothing, writing fills.
  EXPECT_EQ(stream.Seek(10, soEnd), 35010);
  uint8_t probe = 0;
  EXPECT_EQ(stream.Read(&probe, 1), 0);
  // Writing at 35010 leaves a gap of ten bytes from 35000 on, which must read as zeros in front of
  // the 0xAB.
  stream.WriteValue<uint8_t>(0xAB);
  EXPECT_EQ(stream.Size(), 35011);
  stream.SetPosition(35000);
  uint8_t tail[11];
  stream.ReadBuffer(tail, sizeof tail);
  EXPECT_EQ(std::vector<uint8_t>(tail, tail + 11), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB}));

  stream.SetSize(100);  // the position past the new end moves to it
  EXPECT_EQ(stream.Position(), 100);
  stream.SetSize(200);  // growth reads as zero, position stays
  EXPECT_EQ(stream.Position(), 100);
  // Offsets 100 to 199 held chunk data before the shrink, so reading zeros here shows that growth
  // clears old bytes instead of exposing them.
  stream.SetPosition(150);
  EXPECT_EQ(stream.ReadValue<uint32_t>(), 0u);

  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Memory(), nullptr);
}

TEST(Streams, BadSizesAndPositionsFailCleanly) {
  TMemoryStream stream;
  stream.WriteValue<uint32_t>(7);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  EXPECT_THROW(stream.SetCapacity(-5), EStreamError);
  // Too large a size is reported as lack of memory, a negative one as a stream error.
  EXPECT_THROW(stream.SetSize(int64_t{1} << 50), EOutOfMemory);
  EXPECT_THROW(stream.SetSize(std::numeric_limits<int64_t>::max()), EOutOfMemory);
  EXPECT_EQ(stream.Size(), 4);  // untouched by the failures

  // Seeking this far is accepted, but four more bytes, or ten more positions, would overflow
  // int64_t. Both calls must notice that before they use the sum.
  stream.Seek(std::numeric_limits<int64_t>::max() - 1, soBeginning);
  const uint8_t some[4] = {};
  EXPECT_THROW(stream.Write(some, 4), EOutOfMemory);
  EXPECT_THROW(stream.Seek(10, soCurrent), EStreamError);

  // A negative position is kept; nothing moves there.
  EXPECT_EQ(stream.Seek(-3, soBeginning), -3);
  uint8_t byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_EQ(stream.Write(&byte, 1), 0);
  EXPECT_EQ(stream.Read(nullptr, 4), 0);
  EXPECT_EQ(stream.Size(), 4);
}

TEST(Streams, ShortTransfersRaise) {
  uint8_t data[3] = {1, 2, 3};
  TReadOnlyStream stream(data, sizeof data);
  uint8_t out[4] = {};
  // Three bytes are there and four are asked for.
  ASSERT_TRUE(raises<EReadError>([&] { stream.ReadBuffer(out, 4); }, "Stream read error"));
  ASSERT_TRUE(raises<EWriteError>([&] { stream.WriteBuffer(out, 1); }, "Stream write error"));
  EXPECT_THROW(stream.ReadBuffer(out, -1), EReadError);
  EXPECT_NO_THROW(stream.ReadBuffer(out, 0));
}

TEST(Streams, CopyFromTakesAllFromTheStartOrACount) {
  TStringStream source("0123456789");
  TMemoryStream target;
  source.SetPosition(7);
  // A count of 0 means the whole source: it is rewound from 7 first, so ten bytes are copied. A
  // count above 0 starts at the current position, so the later copy of 3 from position 2 yields
  // 234.
  EXPECT_EQ(target.CopyFrom(&source, 0), 10);
  EXPECT_EQ(source.Position(), 10);
  source.SetPosition(2);
  EXPECT_EQ(target.CopyFrom(&source, 3), 3);
  TStringStream check;
  check.CopyFrom(&target, 0);
  EXPECT_EQ(check.DataString(), "0123456789234");
  source.SetPosition(8);
  // Two bytes are left after position 8, so a count of 5 raises instead of copying less.
  EXPECT_THROW(target.CopyFrom(&source, 5), EReadError);
}

TEST(Streams, StringAndBytesStreams) {
  TStringStream stream("hello");
  EXPECT_EQ(stream.ReadString(3), "hel");
  // ReadString cuts its count to what is left, unlike ReadBuffer. The position is then at the end,
  // which is why WriteString below appends.
  EXPECT_EQ(stream.ReadString(99), "lo");
  EXPECT_EQ(stream.ReadString(1), "");
  stream.WriteString(", world");
  EXPECT_EQ(stream.DataString(), "hello, world");
  // A lower bound, so the buffer may have spare room behind the text.
  EXPECT_GE(stream.Bytes().size(), 12u);

  TBytesStream bytes(std::vector<uint8_t>{9, 8, 7});
  EXPECT_EQ(bytes.Size(), 3);
  EXPECT_EQ(bytes.ReadValue<uint8_t>(), 9);
  bytes.SetSize(0);
  EXPECT_EQ(bytes.Size(), 0);
}

TEST_F(StreamsFiles, CreateOpenAndReadBack) {
  const std::string name = path("data.bin");
  {
    TFileStream file(name, fmCreate);
    EXPECT_EQ(file.FileName(), name);
    file.WriteValue<uint32_t>(0xDEADBEEF);
    file.WriteBuffer("tail", 4);
  }
  {
    // The writing stream had to be closed first: it was created without share bits and would have
    // refused this open.
    TFileStream file(name, fmOpenRead);
    EXPECT_EQ(file.Size(), 8);
    EXPECT_EQ(file.ReadValue<uint32_t>(), 0xDEADBEEFu);
    uint8_t byte = 0;
    EXPECT_EQ(file.Write(&byte, 1), 0);  // read-only
    file.Seek(100, soEnd);
    EXPECT_EQ(file.Read(&byte, 1), 0);
  }
  {
    TFileStream file(name, fmOpenReadWrite | fmShareExclusive);
    // A file stream moves to the new end even from position 0, whereas the memory stream above
    // kept a position that still fitted. XY therefore lands behind the kept bytes EF BE, the low
    // half of 0xDEADBEEF.
    file.SetSize(2);
    EXPECT_EQ(file.Position(), 2);
    file.WriteBuffer("XY", 2);
  }
  EXPECT_EQ(fileText(name), std::string("\xEF\xBE" "XY"));
  writeFile(name, "new");  // fmCreate empties an existing file
  EXPECT_EQ(fileText(name), "new");
}

TEST_F(StreamsFiles, PositionsBeyondFourGigabytes) {
  const std::string name = path("sparse.bin");
  TFileStream file(name, fmCreate);
  // An offset cut to 32 bits would land on 5 and give a size of 6.
  const int64_t far = (int64_t{1} << 32) + 5;
  EXPECT_EQ(file.Seek(far, soBeginning), far);
  file.WriteValue<uint8_t>(42);
  EXPECT_EQ(file.Size(), far + 1);
  file.SetPosition(far);
  EXPECT_EQ(file.ReadValue<uint8_t>(), 42);
}

TEST_F(StreamsFiles, OpenFailuresNameTheFileAndTheReason) {
  const std::string missing = path("missing.txt");
  ASSERT_TRUE(raises<EFOpenError>([&] { TFileStream file(missing, fmOpenRead); },
                                  "Cannot open file \"" + missing + "\". No such file or directory"));
  const std::string nowhere = path("no/such/dir.txt");
  ASSERT_TRUE(raises<EFCreateError>([&] { TFileStream file(nowhere, fmCreate); },
                                    "Cannot create file \"" + nowhere + "\". No such file or directory"));
  EXPECT_THROW(TFileStream(fDir, fmOpenRead), EFOpenError);  // a folder is no file
  writeFile(path("x"), "x");
  // The file exists, so the mode is what gets these opens refused.
  for (const uint16_t badMode : {uint16_t{3}, uint16_t{0x0050}, uint16_t{0x0100}, uint16_t{fmCreate | 0x0070}}) {
    SCOPED_TRACE(badMode);
    EXPECT_THROW(TFileStream(path("x"), badMode), EFileStreamError);
  }
}

TEST_F(StreamsFiles, ShareModesDecideASecondOpen) {
  struct Case {
    uint16_t first;
    uint16_t second;
    bool allowed;
  };
  // Two rules decide a second open. The first stream's share mode must permit the access the
  // second asks for, and the second's share mode must not deny the access the first already has.
  // In the second case the first stream denies writing and the second wants to write. In the last,
  // a bare fmCreate is exclusive and would deny the first stream's reading.
  const Case cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},  // would deny the first's writing
      {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, true},
      {fmOpenRead, fmOpenRead | fmShareDenyNone, false},  // compatibility mode is exclusive
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmCreate, fmOpenRead | fmShareDenyNone, false},
      {fmCreate | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmCreate, false},
  };
  const std::string name = path("shared.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    // Written anew for each case, because a first open with fmCreate empties the file.
    writeFile(name, "content");
    {
      TFileStream first(name, c.first);
      if (c.allowed) {
        EXPECT_NO_THROW(TFileStream(name, c.second));
      } else {
        // The refusal may come from an open or from a create, so the test asks for the common base
        // class and the quoted name instead of one full message.
        EXPECT_TRUE(raisesContaining<EFileStreamError>([&] { TFileStream second(name, c.second); }, "\"" + name + "\""));
      }
    }
    // The refused create did not empty the file; the claims end with the streams.
    if ((c.first & fmCreate) != fmCreate) {
      EXPECT_EQ(fileText(name), "content");
    }
    EXPECT_NO_THROW(TFileStream(name, fmOpenReadWrite | fmShareExclusive));
  }
}

TEST_F(StreamsFiles, ShareModesReachOtherOpenFileDescriptionsThroughFlock) {
  const std::string name = path("locked.txt");
  writeFile(name, "x");
  // Flock locks belong to the open file description, so this separate descriptor conflicts with a
  // stream's lock even within one process, much as another program's would.
  const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  {
    TFileStream reader(name, fmOpenRead | fmShareDenyWrite);
    // LOCK_NB makes the refused lock fail at once; without it the test would wait for the reader
    // that it holds open itself.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  // Succeeds because the reader's destruction gave up its lock. The roles are now swapped, and the
  // raw lock must stop a stream that denies writing.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
  EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone));  // claims nothing
  ::close(fd);
}

TEST_F(StreamsFiles, HandleStreamLeavesItsDescriptorOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    THandleStream writer(fds[1]);
    writer.WriteBuffer("ping", 4);
    EXPECT_EQ(writer.Seek(0, soCurrent), -1);  // pipes cannot seek
  }
  // This write works only if the destroyed writer left the descriptor open.
  EXPECT_EQ(::write(fds[1], "!", 1), 1);
  THandleStream reader(fds[0]);
  char text[5] = {};
  // Asks for exactly the five bytes put in. The write end is still open, so a larger count would
  // block instead of meeting the end of the data.
  reader.ReadBuffer(text, 5);
  EXPECT_STREQ(std::string(text, 5).c_str(), "ping!");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(StreamsFiles, MemoryStreamAndStringListFileRoundTrips) {
  TMemoryStream stream;
  // The zero byte in the middle shows that the count, not a terminator, sets the length saved and
  // loaded.
  stream.WriteBuffer("abc\0def", 7);
  stream.SaveToFile(path("m.bin"));
  TMemoryStream loaded;
  loaded.LoadFromFile(path("m.bin"));
  EXPECT_EQ(contentOf(loaded), contentOf(stream));

  TStringList list;
  list.SetCommaText("one,\"two words\",three");
  list.SaveToFile(path("l.txt"));
  EXPECT_EQ(fileText(path("l.txt")), "one\r\ntwo words\r\nthree\r\n");
  TStringList again;
  again.LoadFromFile(path("l.txt"));
  // The file ends with a line break, which must not come back as an extra empty line.
  EXPECT_TRUE(again.Equals(&list));
}

}  // namespace
}  // namespace varnexa
