/*
 * Tests the temporary file, wide file, memory, counting and hash streams through what they return,
 * what they raise and what ends up on disk. Those that need files derive from ScratchFolder, which
 * gives each test its own folder, and many failures are compared as text through messageOf. Inner
 * blocks matter throughout: a stream's destructor writes out its buffer, gives up its share claim
 * or removes its file, so the result is looked at after the block. The larger tables run as
 * parameterised tests over share modes and digests.
 */
#include "foundation/foundation_streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::readText;
using testing::writeFile;

// A private folder per test, removed with everything in it afterwards.
class ScratchFolder : public ::testing::Test {
protected:
  std::string path(const std::string& name) const { return fScratch.path(name); }

  testing::TempFolder fScratch{"vxstreams"};
  // Initialised from fScratch, so it has to stay declared after it.
  const std::string fFolder = fScratch.path();
};

// Turns a failure into text that can be compared. Only the RTL's Exception is caught; another type
// escapes and fails the test, and an action that raises nothing gives a text that matches no
// expected message.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// --- Temporary file stream -------------------------------------------------

using FoundationStreamsTemporary = ScratchFolder;

TEST_F(FoundationStreamsTemporary, FileExistsExactlyWhileTheStreamLives) {
  const std::string name = path("IMG1.tmp");
  {
    TVXTemporaryFileStream stream(name);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteBuffer("pixels", 6);
    stream.SetPosition(0);
    char back[6] = {};
    stream.ReadBuffer(back, 6);
    EXPECT_EQ(std::string(back, 6), "pixels");
    // The file is read by name while the stream is still open, so the six bytes must have reached
    // it by now.
    EXPECT_EQ(readText(name), "pixels");
  }
  EXPECT_FALSE(FileExists(name));
}

TEST_F(FoundationStreamsTemporary, FileIsRemovedWhenAnExceptionUnwinds) {
  const std::string name = path("IMG2.tmp");
  // The throw leaves the block with the stream still alive, so only its destructor, run during
  // unwinding, can remove the file.
  EXPECT_THROW(
      {
        TVXTemporaryFileStream stream(name);
        stream.WriteBuffer("x", 1);
        throw std::runtime_error("writer failed");
      },
      std::runtime_error);
  EXPECT_FALSE(FileExists(name));
}

TEST_F(FoundationStreamsTemporary, ExistingFileIsNeitherReplacedNorRemoved) {
  const std::string name = path("precious.dat");
  writeFile(name, "keep me");
  EXPECT_EQ(messageOf([&] { TVXTemporaryFileStream stream(name); }), "Unable to create " + name);
  // The braces matter: with parentheses the statement would declare a new variable called name and
  // not construct a stream from it.
  EXPECT_THROW(TVXTemporaryFileStream{name}, EInOutError);
  // Neither failed constructor may truncate the file or delete it on the way out.
  EXPECT_EQ(readText(name), "keep me");
}

TEST_F(FoundationStreamsTemporary, LinkAtTheNameIsNotFollowed) {
  const std::string target = path("target.dat");
  const std::string link = path("link.tmp");
  writeFile(target, "target");
  // Creating through the link would open or empty the target, so a link at the name has to count
  // as a name already taken.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_THROW(TVXTemporaryFileStream{link}, EInOutError);
  EXPECT_EQ(readText(target), "target");
}

TEST_F(FoundationStreamsTemporary, FolderThatDoesNotExist) {
  const std::string name = path("missing/IMG3.tmp");
  EXPECT_EQ(messageOf([&] { TVXTemporaryFileStream stream(name); }), "Unable to create " + name);
  // An empty name fails in the same way, which leaves the message ending in a blank.
  EXPECT_EQ(messageOf([&] { TVXTemporaryFileStream stream(""); }), "Unable to create ");
}

TEST_F(FoundationStreamsTemporary, FileIsNotShared) {
  const std::string name = path("IMG4.tmp");
  TVXTemporaryFileStream stream(name);
  // Both opens ask for the most permissive sharing, so the refusal can only come from the claim
  // the temporary stream holds.
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
  EXPECT_THROW(TVXWideFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST_F(FoundationStreamsTemporary, ReplacementPutAtTheNameSurvives) {
  // The scratch file goes with its stream; another file that has since taken
  // its name is someone else's.
  const std::string name = path("IMG5.tmp");
  {
    TVXTemporaryFileStream stream(name);
    // The stream keeps its now nameless file open while a different file takes the name. Its
    // destructor therefore has to tell the two apart by more than the name.
    ASSERT_EQ(::unlink(name.c_str()), 0);
    writeFile(name, "newcomer");
  }
  EXPECT_EQ(readText(name), "newcomer");
}

TEST_F(FoundationStreamsTemporary, RelativeNameIsRemovedAfterTheFolderChanges) {
  const std::string saved = GetCurrentDir();
  ASSERT_EQ(::chdir(fFolder.c_str()), 0);
  {
    TVXTemporaryFileStream stream("relative.tmp");
    // The folder changes back while the stream lives. A destructor that removed plain
    // "relative.tmp" would look in the wrong folder and leave the file behind.
    ASSERT_EQ(::chdir(saved.c_str()), 0);
  }
  EXPECT_FALSE(FileExists(path("relative.tmp")));
}

// --- Wide file stream ------------------------------------------------------

using FoundationStreamsWideFile = ScratchFolder;

TEST_F(FoundationStreamsWideFile, CreateReplacesAnExistingFileWithAnEmptyOne) {
  const std::string name = path("image.bin");
  writeFile(name, "old content");
  {
    TVXWideFileStream stream(Utf8ToUtf16(name), fmCreate);
    EXPECT_EQ(stream.Size(), 0);
    // The old content is gone as soon as the constructor returns, before anything is written.
    EXPECT_EQ(readText(name), "");
    stream.WriteBuffer("new", 3);
  }
  EXPECT_EQ(readText(name), "new");
}

TEST_F(FoundationStreamsWideFile, OpensByUnicodeName) {
  // The name holds characters outside ASCII, so it is only found again if the conversion from
  // UTF-16 is the same for creating and opening.
  const std::u16string name = Utf8ToUtf16(path("\xC3\xA9t\xC3\xA9-\xE6\x97\xA5.bin"));
  {
    TVXWideFileStream stream(name, fmCreate);
    EXPECT_EQ(stream.FileName(), name);
    stream.WriteBuffer("abc", 3);
  }
  TVXWideFileStream stream(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(stream.Size(), 3);
  char back[3] = {};
  stream.ReadBuffer(back, 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  // Write reports the refusal by its count, without raising.
  EXPECT_EQ(stream.Write("x", 1), 0) << "opened for reading only";
}

// The file stream's buffer changes no result: a long random mix of small
// and large reads and writes, seeks, Size and SetSize gives what the same
// calls give on a memory stream, and the file ends with the same bytes.
TEST_F(FoundationStreamsWideFile, BufferedCallsBehaveAsAMemoryStream) {
  const std::string name = path("mixed.bin");
  TMemoryStream model;
  std::vector<uint8_t> contents;
  {
    TVXWideFileStream file(name, fmCreate);
    // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
    // The unsigned arithmetic wraps by definition, and the low eight bits are dropped because they
    // repeat soonest in this kind of generator.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t Range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % Range;
    };
    // Large enough for the longest transfer: a start of up to 999 plus a count of up to 65536 +
    // 69999 ends at 136534.
    std::vector<uint8_t> data(200000);
    // Since 7 is odd, the pattern runs through 256 different values before repeating, so data
    // shifted by less than 256 bytes shows up as a difference.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> a(200000), b(200000);
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      // Mostly small transfers, now and then one beyond the buffer.
      const int64_t count = next(10) == 0 ? 65536 + next(70000) : next(300);
      // Of the six outcomes two write, two read, one seeks and one compares Size and Position, now
      // and then after a SetSize.
      switch (next(6)) {
        case 0:
        case 1: {
          const size_t from = next(1000);
          ASSERT_EQ(file.Write(data.data() + from, count), model.Write(data.data() + from, count));
          break;
        }
        case 2:
        case 3:
          ASSERT_EQ(file.Read(a.data(), count), model.Read(b.data(), count));
          // The whole count is compared, even after a short read. Both buffers started as zeros
          // and have had the same reads, so the bytes past the end of the data must agree as well.
          ASSERT_EQ(0, std::memcmp(a.data(), b.data(), static_cast<size_t>(std::min<int64_t>(count, 200000))));
          break;
        case 4: {
          // The target may lie up to 1999 bytes past the end, so a write that follows leaves a gap
          // which both streams must fill alike.
          const int64_t to = next(static_cast<uint32_t>(model.Size() + 2000));
          ASSERT_EQ(file.Seek(to, soBeginning), model.Seek(to, soBeginning));
          break;
        }
        default:
          if (next(20) == 0) {
            // The new size is between 0 and the present one, so SetSize only shrinks here or
            // changes nothing.
            const int64_t size = next(static_cast<uint32_t>(model.Size() + 1));
            file.SetSize(size);
            model.SetSize(size);
            // The file stream is expected to stand at the new end after SetSize, so the model is
            // moved there to keep the two in step.
            model.SetPosition(size);
          }
          ASSERT_EQ(file.Size(), model.Size());
          ASSERT_EQ(file.Position(), model.Position());
      }
    }
    contents.assign(static_cast<const uint8_t*>(model.Memory()),
                    static_cast<const uint8_t*>(model.Memory()) + model.Size());
  }
  // Read after the block has destroyed the file stream, so bytes still in its buffer must have
  // been written out by then.
  const std::string text = readText(name);
  ASSERT_EQ(text.size(), contents.size());
  // The text's char may be signed: without the cast the byte 200 would be compared as -56 and
  // differ.
  EXPECT_TRUE(std::equal(contents.begin(), contents.end(), text.begin(),
                         [](uint8_t x, char y) { return x == static_cast<uint8_t>(y); }));
}

// A refusal while the buffer is written out is not lost: Flush raises, the
// next Write takes nothing.
TEST_F(FoundationStreamsWideFile, AFullDiskIsReportedWhenTheBufferIsWrittenOut) {
  // On Linux this device opens normally but refuses writes with a disk full error, which gives the
  // failure without filling a disk.
  TVXWideFileStream full("/dev/full", fmOpenWrite | fmShareDenyNone);
  const std::vector<uint8_t> row(1000, 0x55);
  EXPECT_EQ(full.Write(row.data(), 1000), 1000) << "waits in the buffer";
  EXPECT_THROW(full.Flush(), EWriteError);
  // Once the buffer fills and cannot be written out, a write takes nothing.
  int64_t taken = 0;
  int writes = 0;
  // The limit of 100 rows only ends the loop should the refusal not come.
  while (writes < 100 && full.Write(row.data(), 1000) == 1000) {
    taken += 1000;
    ++writes;
  }
  EXPECT_LT(writes, 100);
  // Accepted rows can only be waiting in the buffer: 65 of them make 65000 bytes, and a 66th would
  // pass 65536.
  EXPECT_LE(taken, 65536);
}

TEST_F(FoundationStreamsWideFile, WriteOnlyAccess) {
  const std::string name = path("w.bin");
  writeFile(name, "12345");
  TVXWideFileStream stream(name, fmOpenWrite | fmShareExclusive);
  char c = 0;
  // Reading without read access gives a count of 0 and does not raise.
  EXPECT_EQ(stream.Read(&c, 1), 0);
  stream.WriteBuffer("ab", 2);
  // Needed because the stream is still open when the file is read; the two bytes could otherwise
  // be waiting in the buffer.
  stream.Flush();
  EXPECT_EQ(readText(name), "ab345") << "opening does not truncate";
}

TEST_F(FoundationStreamsWideFile, FailuresNameTheFullPathAndTheSystemReason) {
  // The message has to show the name with "sub/.." folded away, although no folder sub was
  // created.
  const std::string missing = path("sub/../missing.bin");
  EXPECT_EQ(messageOf([&] { TVXWideFileStream s(missing, fmOpenRead); }),
            "Cannot open file \"" + path("missing.bin") + "\". " + SysErrorMessage(ENOENT));
  EXPECT_THROW(TVXWideFileStream(missing, fmOpenRead), EFOpenError);

  // A relative name is reported with the current folder in front, so the message tells where the
  // search took place.
  const std::string relative = "varnexa-no-such-file.bin";
  EXPECT_EQ(messageOf([&] { TVXWideFileStream s(relative, fmOpenReadWrite); }),
            "Cannot open file \"" + GetCurrentDir() + "/" + relative + "\". " + SysErrorMessage(ENOENT));

  const std::string noFolder = path("none/new.bin");
  EXPECT_EQ(messageOf([&] { TVXWideFileStream s(noFolder, fmCreate); }),
            "Cannot create file \"" + noFolder + "\". " + SysErrorMessage(ENOENT));
  EXPECT_THROW(TVXWideFileStream(noFolder, fmCreate), EFCreateError);
}

TEST_F(FoundationStreamsWideFile, InvalidModesFailAsOpenErrors) {
  const std::string name = path("present.bin");
  writeFile(name, "data");
  // The file exists and could be opened, so EINVAL shows that the mode itself is rejected.
  for (uint16_t mode : {uint16_t{0x0003}, uint16_t{0x0050}, uint16_t{0x0073}, uint16_t{0x00F2}}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(messageOf([&] { TVXWideFileStream s(name, mode); }),
              "Cannot open file \"" + name + "\". " + SysErrorMessage(EINVAL));
  }
  // Only fmCreate itself creates: combined with a share mode it is an open.
  EXPECT_THROW(TVXWideFileStream(path("absent.bin"), fmCreate | fmShareDenyWrite), EFOpenError);
  // The refused open must not have left an empty file behind.
  EXPECT_FALSE(FileExists(path("absent.bin")));
  EXPECT_EQ(readText(name), "data");
}

// One row of the share table: the mode held by an open stream, the mode of a second open of the
// same file, and whether that second one succeeds.
struct ShareCase {
  uint16_t first;
  uint16_t second;
  bool allowed;
};

// GoogleTest finds this by argument type and uses it to name a failing row; otherwise it would
// print the struct's raw bytes.
void PrintTo(const ShareCase& c, std::ostream* os) {
  *os << std::hex << "0x" << c.first << " then 0x" << c.second << (c.allowed ? " allowed" : " refused");
}

// Joins the private folder with the table parameter, so each row gets a file of its own.
class FoundationStreamsShareModes : public ScratchFolder, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(FoundationStreamsShareModes, SecondOpenFollowsTheShareTables) {
  const std::string name = path("shared.bin");
  writeFile(name, "data");
  const ShareCase c = GetParam();
  // Stays open to the end of the test, so its claim is in force during the second open.
  TVXWideFileStream first(name, c.first);
  if (c.allowed) {
    EXPECT_NO_THROW(TVXWideFileStream(name, c.second));
  } else {
    const bool create = c.second == fmCreate;
    const std::string message = messageOf([&] { TVXWideFileStream s(name, c.second); });
    // A search that may start only at position 0 works as a test of the beginning. The system's
    // reason, which follows the prefix, is left open.
    EXPECT_EQ(message.rfind(std::string(create ? "Cannot create file \"" : "Cannot open file \"") + name + "\". ", 0),
              0u)
        << message;
    EXPECT_EQ(readText(name), "data") << "a refused fmCreate must not empty the file";
  }
}

// A second open has to respect what the first one denies: after fmShareDenyWrite another reader
// passes but a read and write open does not, and after fmShareDenyRead a writer passes but a
// reader does not. fmShareCompat shuts out a reader just as fmShareExclusive does. fmCreate is
// refused even where the first stream denies nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, FoundationStreamsShareModes,
    ::testing::Values(ShareCase{fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
                      ShareCase{fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
                      ShareCase{fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
                      ShareCase{fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
                      ShareCase{fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
                      ShareCase{fmOpenRead | fmShareDenyNone, fmCreate, false},
                      ShareCase{fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
                      ShareCase{fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false}));

TEST_F(FoundationStreamsWideFile, ClosingEndsTheShareClaim) {
  const std::string name = path("claim.bin");
  writeFile(name, "data");
  { TVXWideFileStream exclusive(name, fmOpenReadWrite | fmShareExclusive); }
  // The first exclusive stream ended with its block; had its claim outlived it, this open would be
  // refused.
  EXPECT_NO_THROW(TVXWideFileStream(name, fmOpenReadWrite | fmShareExclusive));
}

// --- Memory and counting streams -------------------------------------------

TEST(FoundationStreamsMem, ReadsTheCallersMemoryAndNeverWrites) {
  uint8_t block[16];
  // Each byte holds its own index, so a value read back tells where it came from.
  for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(i);
  TVXMemStream stream(block, sizeof block);
  EXPECT_EQ(stream.Size(), 16);
  EXPECT_EQ(stream.Position(), 0);

  uint8_t out[20] = {};
  // A read past the end is cut short: 20 bytes asked for, 16 given.
  EXPECT_EQ(stream.Read(out, 20), 16);
  EXPECT_EQ(std::memcmp(out, block, 16), 0);

  // A request to resize is ignored without an error, since the block belongs to the caller.
  stream.SetSize(0);
  EXPECT_EQ(stream.Size(), 16);
  // At position 4 a write that got through would change block[4], which is looked at below.
  stream.SetPosition(4);
  EXPECT_EQ(stream.Write("zz", 2), 0);
  EXPECT_THROW(stream.WriteBuffer("zz", 2), EWriteError);
  EXPECT_EQ(block[4], 4);
  EXPECT_EQ(stream.Seek(-2, soEnd), 14);
  // The seek left the position at 14, so bytes 0x0E and 0x0F are read and, low byte first, make
  // 0x0F0E.
  EXPECT_EQ(stream.ReadValue<uint16_t>(), 0x0F0E);
}

TEST(FoundationStreamsMem, EmptyAndInvalidBlocks) {
  // A null block is accepted only with size 0; a negative size or a null block with a length
  // raises in the constructor.
  TVXMemStream empty(nullptr, 0);
  uint8_t byte = 0;
  EXPECT_EQ(empty.Read(&byte, 1), 0);
  EXPECT_THROW(TVXMemStream(&byte, -1), EStreamError);
  EXPECT_THROW(TVXMemStream(nullptr, 5), EStreamError);
}

TEST(FoundationStreamsNul, CountsWithoutStoring) {
  TNulStream stream;
  std::vector<uint8_t> data(100, 0xAB);
  EXPECT_EQ(stream.Write(data.data(), 100), 100);
  EXPECT_EQ(stream.Size(), 100);

  // The distance is taken off the size whatever its sign: 100 - 30 is 70 for both calls.
  EXPECT_EQ(stream.Seek(30, soEnd), 70);
  EXPECT_EQ(stream.Seek(-30, soEnd), 70) << "the sign of a seek from the end does not matter";
  EXPECT_EQ(stream.Seek(-10, soCurrent), 60);
  EXPECT_EQ(stream.Size(), 100);

  // Moving past the end is enough to grow the size; no write is needed.
  stream.SetPosition(500);
  EXPECT_EQ(stream.Size(), 500);

  stream.Seek(0, soEnd);
  // Reading moves the position as writing does, so ten bytes read at the end, 500, bring the size
  // to 510.
  EXPECT_EQ(stream.Read(data.data(), 10), 10);
  EXPECT_EQ(stream.Size(), 510);
  EXPECT_EQ(data, std::vector<uint8_t>(100, 0xAB)) << "reading leaves the buffer alone";

  EXPECT_EQ(stream.Write(data.data(), -5), 0);
  EXPECT_EQ(stream.Position(), 510);
}

TEST(FoundationStreamsNul, PositionBeforeTheStartKeepsTheSize) {
  TNulStream stream;
  // A null buffer is fine here because the stream counts bytes without looking at them.
  stream.Write(nullptr, 40);
  // A negative position is accepted and reported as it is, while the size keeps the highest
  // position reached, 40.
  EXPECT_EQ(stream.Seek(-5, soBeginning), -5);
  EXPECT_EQ(stream.Size(), 40);
  EXPECT_EQ(stream.Position(), -5);
}

TEST(FoundationStreamsNul, ArithmeticOutsideTheRangeIsRefused) {
  TNulStream stream;
  // One below the largest value, so adding 5 or 10 would overflow. INT64_MIN is refused because
  // its magnitude does not fit in 64 bits.
  stream.SetPosition(INT64_MAX - 1);
  EXPECT_THROW(stream.Write(nullptr, 5), EStreamError);
  EXPECT_THROW(stream.Seek(10, soCurrent), EStreamError);
  EXPECT_THROW(stream.Seek(INT64_MIN, soEnd), EStreamError);
  // This result still fits: the size INT64_MAX - 1 less INT64_MAX is -1. Only overflow is refused,
  // not a negative position, and the refused calls above left the size alone.
  EXPECT_EQ(stream.Seek(INT64_MAX, soEnd), -1);
}

// --- Hash stream -----------------------------------------------------------

struct DigestCase {
  uint16_t algorithm;
  std::string data;
  std::string digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) {
  *os << std::hex << "0x" << c.algorithm << " \"" << c.data << '"';
}

class FoundationStreamsHashDigests : public ::testing::TestWithParam<DigestCase> {};

TEST_P(FoundationStreamsHashDigests, KnownDigestsBufferedAndUnbuffered) {
  const DigestCase& c = GetParam();
  // Both modes must agree although the unbuffered one hashes as it is written to and the buffered
  // one hashes its stored content.
  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
    TVXHashStream stream(c.algorithm, buffered);
    // In two pieces, so that feeding is cumulative.
    const std::size_t half = c.data.size() / 2;
    // For "abc" half is 1, so "a" goes in before "bc"; for the empty input both writes have length
    // 0 and must still succeed.
    stream.WriteBuffer(c.data.data(), static_cast<int64_t>(half));
    stream.WriteBuffer(c.data.data() + half, static_cast<int64_t>(c.data.size() - half));
    EXPECT_EQ(stream.GetHash(), c.digest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoundationStreamsHashDigests,
    ::testing::Values(
        DigestCase{CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        DigestCase{CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        DigestCase{CALG_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        DigestCase{CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        DigestCase{CALG_SHA_256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{CALG_SHA_256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{CALG_SHA_384, "abc",
                   "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        DigestCase{CALG_SHA_512, "abc",
                   "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                   "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"}));

TEST(FoundationStreamsHash, UnknownAlgorithm) {
  // The refusal comes from the constructor, so an id without a hash is noticed before data is
  // written.
  for (uint16_t id : {uint16_t{0}, uint16_t{0x8001}, uint16_t{0x8002}, uint16_t{0x800F}, uint16_t{0x6610}}) {
    EXPECT_EQ(messageOf([&] { TVXHashStream s(id, true); }), "Unable to create Crypto Hash") << id;
  }
  EXPECT_THROW(TVXHashStream(0x8005, false), EVXException);
}

TEST(FoundationStreamsHash, UnbufferedSupportsWritingOnly) {
  TVXHashStream stream(CALG_MD5, false);
  const std::string tail = " Hash stream not Buffered, please create Buffered stream.";
  TMemoryStream other;
  char byte = 0;
  // Position and Size are both reported as seek errors, because a position is what an unbuffered
  // stream lacks.
  EXPECT_EQ(messageOf([&] { stream.Position(); }), "Seek error." + tail);
  EXPECT_EQ(messageOf([&] { stream.Size(); }), "Seek error." + tail);
  EXPECT_EQ(messageOf([&] { stream.Read(&byte, 1); }), "Read error." + tail);
  EXPECT_EQ(messageOf([&] { stream.SaveToStream(&other); }), "SaveToStream error." + tail);
  EXPECT_EQ(messageOf([&] { stream.LoadFromStream(&other); }), "LoadFromStream error." + tail);
  // The refused calls must not have disturbed the hash: the digest is that of "abc" alone.
  EXPECT_EQ(stream.Write("abc", 3), 3);
  EXPECT_EQ(stream.GetHash(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FoundationStreamsHash, UnbufferedDigestIsFinal) {
  TVXHashStream stream(CALG_SHA1, false);
  stream.WriteBuffer("abc", 3);
  const std::string first = stream.GetHash();
  // The first call finishes the hash; later calls return the same digest, and a write after that
  // is refused without changing it.
  EXPECT_EQ(stream.GetHash(), first);
  EXPECT_EQ(messageOf([&] { stream.Write("d", 1); }), "Unable to add hash data");
  EXPECT_EQ(stream.GetHash(), first);
}

TEST(FoundationStreamsHash, BufferedDigestCanBeTakenOnce) {
  TVXHashStream stream(CALG_MD5, true);
  EXPECT_EQ(stream.GetHash(), "d41d8cd98f00b204e9800998ecf8427e");
  // Unlike the unbuffered stream, this one feeds its content to the hash inside GetHash, so a
  // second call tries to add data to a finished hash and raises.
  EXPECT_EQ(messageOf([&] { stream.GetHash(); }), "Unable to add hash data");
}

TEST(FoundationStreamsHash, BufferedActsAsAMemoryStream) {
  TVXHashStream stream(CALG_MD5, true);
  stream.WriteBuffer("xbc", 3);
  EXPECT_EQ(stream.Size(), 3);
  stream.SetPosition(0);
  // Overwrites the x, so the content becomes "abc". Hashing at the time of writing would have
  // taken in "xbc" and then "a".
  stream.WriteBuffer("a", 1);
  stream.SetPosition(1);
  char back[2] = {};
  stream.ReadBuffer(back, 2);
  EXPECT_EQ(std::string(back, 2), "bc");
  EXPECT_EQ(stream.GetHash(), "900150983cd24fb0d6963f7d28e17f72") << "the whole content is hashed, not the tail";

  TMemoryStream copy;
  // Taking the digest leaves the content in place, so it can still be saved.
  stream.SaveToStream(&copy);
  // The length is given because the memory has no closing zero to stop at.
  EXPECT_EQ(std::string(static_cast<const char*>(copy.Memory()), 3), "abc");
}

TEST_F(ScratchFolder, HashStreamSavesAndLoadsFiles) {
  const std::string name = path("hashed.bin");
  {
    TVXHashStream stream(CALG_MD5, true);
    stream.WriteBuffer("abc", 3);
    stream.SaveToFile(Utf8ToUtf16(name));
  }
  EXPECT_EQ(readText(name), "abc");

  TVXHashStream loaded(CALG_MD5, true);
  loaded.WriteBuffer("replaced", 8);
  // Loading replaces the eight bytes already written; a remainder would show in the size and in
  // the digest.
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Size(), 3);
  EXPECT_EQ(loaded.GetHash(), "900150983cd24fb0d6963f7d28e17f72");

  EXPECT_THROW(loaded.LoadFromFile(path("absent.bin")), EFOpenError);
}

TEST_F(ScratchFolder, UnbufferedHashStreamLeavesAnExistingFileAlone) {
  const std::string name = path("keep.bin");
  writeFile(name, "keep");
  TVXHashStream stream(CALG_MD5, false);
  // The refusal has to come before the file is created, since fmCreate would already have emptied
  // it.
  EXPECT_THROW(stream.SaveToFile(name), EVXException);
  EXPECT_EQ(readText(name), "keep");
  EXPECT_THROW(stream.LoadFromFile(name), EVXException);
}

}  // namespace
}  // namespace varnexa
