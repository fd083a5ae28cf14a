/*
 * Checks a buffer of bytes held either in a temporary disk file or in memory, through the mappings
 * handed out on it. A mapping is a private copy of a range: Map creates it, and UnMap or UnMapAll
 * ends it, writing its bytes back if it had write access. The order in which mappings end
 * therefore decides the final content, and several tests fix that order. CopyFrom and CopyTo move
 * bytes without a mapping, and their interplay with live mappings is tested too. The parameterized
 * fixture runs its tests against both stores, while the plain one covers disk files, failures and
 * large offsets.
 */
#include "foundation/file_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bitmap_fixture.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace fs = std::filesystem;

namespace varnexa::testing {
namespace {

const TVXDataAccess kRead{vxdRead};
const TVXDataAccess kWrite{vxdWrite};
const TVXDataAccess kReadWrite{vxdRead, vxdWrite};

// Returns what the store holds now, through a fresh read mapping that is gone again on return, so
// the caller's MappedCount is unchanged. A fatal ASSERT cannot be used in a function that returns
// a value, so a null mapping is recorded as a failure and yields an empty vector.
std::vector<uint8_t> readBack(TVXFileBuffer& Buffer, int64_t Position, int64_t Size) {
  auto* p = static_cast<uint8_t*>(Buffer.Map(Position, Size, kRead));
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  std::vector<uint8_t> bytes(p, p + Size);
  Buffer.UnMap(p);
  return bytes;
}

// The behaviour both stores share: on disk and in memory.
class FileBufferStore : public BitmapTest, public ::testing::WithParamInterface<bool> {
protected:
  bool useDisk() const { return GetParam(); }
};

TEST_P(FileBufferStore, MappingsAreCopiesWrittenBackOnlyWithWriteAccess) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(64, "IMG", useDisk()));
  ASSERT_TRUE(buffer.IsAllocated());

  auto* written = static_cast<uint8_t*>(buffer.Map(0, 16, kWrite));
  ASSERT_NE(written, nullptr);
  std::memset(written, 0xAB, 16);
  buffer.UnMap(written);

  auto* readOnly = static_cast<uint8_t*>(buffer.Map(0, 16, kRead));
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(readOnly[0], 0xAB);
  EXPECT_EQ(readOnly[15], 0xAB);
  // Scribbling over the read-only copy must not reach the store; the next readBack still expects
  // 0xAB.
  std::memset(readOnly, 0x11, 16);
  buffer.UnMap(readOnly);
  EXPECT_EQ(readBack(buffer, 0, 16), std::vector<uint8_t>(16, 0xAB));

  // Two live mappings of one range are independent copies.
  auto* first = static_cast<uint8_t*>(buffer.Map(8, 8, kReadWrite));
  auto* second = static_cast<uint8_t*>(buffer.Map(8, 8, kReadWrite));
  ASSERT_NE(first, second);
  first[0] = 1;
  EXPECT_EQ(second[0], 0xAB);
  EXPECT_EQ(buffer.MappedCount(), 2);
  buffer.UnMapAll();
  EXPECT_EQ(buffer.MappedCount(), 0);
}

TEST_P(FileBufferStore, WriteOnlyMappingIsNotReadFromTheStore) {
  TVXFileBuffer buffer;
  constexpr int64_t kSize = 1 << 20;
  ASSERT_TRUE(buffer.AllocateFile(kSize, "IMG", useDisk()));
  // The store is filled with 0x55 first, so a mapping that had loaded the old content would show
  // 0x55 instead of 0.
  const std::vector<uint8_t> pattern(kSize, 0x55);
  buffer.CopyFrom(0, pattern.data(), kSize);
  // A block of 1 MiB comes zero-filled from the system heap.
  auto* p = static_cast<uint8_t*>(buffer.Map(0, kSize, kWrite));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[kSize - 1], 0);
  // The whole range is written back although the test stored nothing in it, so the zeros replace
  // the pattern. A write-only mapping must be filled completely by its user.
  buffer.UnMap(p);
  EXPECT_EQ(readBack(buffer, kSize - 4, 4), std::vector<uint8_t>(4, 0));
}

TEST_P(FileBufferStore, WritingAMappingPastTheEndExtendsTheStore) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(10, "IMG", useDisk()));
  // The range covers bytes 5 to 24 of a store of 10, so writing it back makes the store 25 bytes
  // long.
  auto* p = static_cast<uint8_t*>(buffer.Map(5, 20, kReadWrite));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  std::memset(p, 0x7E, 20);
  buffer.UnMap(p);

  TMemoryStream out;
  buffer.CopyTo(&out, 0, 25);
  ASSERT_EQ(out.Size(), 25);
  const auto* bytes = static_cast<const uint8_t*>(out.Memory());
  // Byte 4 is the last one before the mapping, bytes 5 and 24 its first and last.
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 0x7E);
  EXPECT_EQ(bytes[24], 0x7E);
}

TEST_P(FileBufferStore, OverlappingWriteMappingsLeaveTheEarlierOnesBytes) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(16, "IMG", useDisk()));
  auto* earlier = static_cast<uint8_t*>(buffer.Map(0, 8, kWrite));
  // The two ranges share bytes 4 to 7. The expected ones there mean that UnMapAll writes the later
  // mapping first and the earlier one over it. Bytes 12 to 15 belong to neither and stay 0.
  auto* later = static_cast<uint8_t*>(buffer.Map(4, 8, kWrite));
  std::memset(earlier, 1, 8);
  std::memset(later, 2, 8);
  buffer.UnMapAll();
  const std::vector<uint8_t> expected{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0};
  EXPECT_EQ(readBack(buffer, 0, 16), expected);
}

TEST_P(FileBufferStore, CopyFromIsOverwrittenByAWriteMappingUnmappedLater) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(8, "IMG", useDisk()));
  auto* p = static_cast<uint8_t*>(buffer.Map(0, 8, kWrite));
  std::memset(p, 3, 8);
  const uint8_t nines[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // CopyFrom goes to the store at once and leaves the live mapping alone, so the nines are visible
  // until UnMap puts the older threes over them.
  buffer.CopyFrom(0, nines, 8);
  EXPECT_EQ(readBack(buffer, 0, 8), std::vector<uint8_t>(8, 9));
  buffer.UnMap(p);
  EXPECT_EQ(readBack(buffer, 0, 8), std::vector<uint8_t>(8, 3));
}

TEST_P(FileBufferStore, CopyToAnotherBufferEndsPendingMappingsAndCrossesTransferSteps) {
  // Three whole MiB plus 123 bytes, so the length is no multiple of 1 MiB and the copy has to
  // handle a short remainder.
  constexpr int64_t kSize = 3 * 0x100000 + 123;
  TVXFileBuffer source;
  TVXFileBuffer dest;
  ASSERT_TRUE(source.AllocateFile(kSize, "IMG", useDisk()));
  // The destination uses the other kind of store, so the two parameter values cover disk to memory
  // and memory to disk.
  ASSERT_TRUE(dest.AllocateFile(kSize, "IMG", !useDisk()));
  std::vector<uint8_t> pattern(kSize);
  // The second term adds one per 4 KiB, so neighbouring blocks differ: index 0 gives 0, index 4096
  // gives 28672 + 1, which is 1 as a byte.
  for (int64_t i = 0; i < kSize; ++i) pattern[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / 4096);
  source.CopyFrom(0, pattern.data(), kSize);
  // A write still mapped on either side reaches the stores before the copy.
  auto* pending = static_cast<uint8_t*>(source.Map(kSize - 1, 1, kReadWrite));
  *pending = 0xEE;
  pattern.back() = 0xEE;
  // If this mapping were written back after the copy, its zeros would replace the first four
  // pattern bytes.
  auto* stale = static_cast<uint8_t*>(dest.Map(0, 4, kWrite));
  std::memset(stale, 0, 4);

  source.CopyTo(&dest, 0, kSize);
  EXPECT_EQ(source.MappedCount(), 0);
  EXPECT_EQ(dest.MappedCount(), 0);
  EXPECT_EQ(readBack(dest, 0, kSize), pattern);
}

TEST_P(FileBufferStore, CopyToStreamWritesAtTheStreamsPosition) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(8, "IMG", useDisk()));
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  buffer.CopyFrom(0, bytes, 8);
  TMemoryStream out;
  out.WriteBuffer("ab", 2);
  // The stream stands at 2 after "ab", while the 2 passed here is the offset in the buffer. Four
  // bytes from there are 3, 4, 5, 6, giving a stream of 6 bytes.
  buffer.CopyTo(&out, 2, 4);
  ASSERT_EQ(out.Size(), 6);
  const auto* stored = static_cast<const uint8_t*>(out.Memory());
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + 6), (std::vector<uint8_t>{'a', 'b', 3, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(OnDiskAndInMemory, FileBufferStore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Disk" : "Memory"; });

class FileBufferTest : public BitmapTest {};

// The store on disk is a file of the temporary folder without a name: the
// folder stays empty while it lives, so nothing is left there however the
// process ends; the name drawn after the prefix names no file.
TEST_F(FileBufferTest, TheTemporaryFileHasNoNameAndVanishesWithTheStore) {
  {
    TVXFileBuffer buffer;
    ASSERT_TRUE(buffer.AllocateFile(100, "IMG", true));
    // The open store is found by imageStoresIn, while a listing of the folder shows no entry.
    ASSERT_EQ(imageStoresIn(fFolder).size(), 1u);
    EXPECT_TRUE(folderEntries(fFolder).empty());
    EXPECT_EQ(fs::path(buffer.FileName()).parent_path(), fs::path(fFolder));
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(fs::path(buffer.FileName()).filename().string().rfind("IMG-", 0), 0u);
    EXPECT_FALSE(fs::exists(buffer.FileName()));
    buffer.DeAllocate();
    EXPECT_FALSE(buffer.IsAllocated());
    EXPECT_TRUE(imageStoresIn(fFolder).empty());
    // Allocated again so that the destructor at the end of the block, not DeAllocate, has a store
    // to remove.
    ASSERT_TRUE(buffer.AllocateFile(100, "IMG", true));
    EXPECT_EQ(imageStoresIn(fFolder).size(), 1u);
  }
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
}

TEST_F(FileBufferTest, ReallocatingWritesLiveMappingsToTheOldFileAndDropsIt) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(16, "IMG", true));
  auto* p = static_cast<uint8_t*>(buffer.Map(0, 16, kWrite));
  std::memset(p, 0x42, 16);
  // Allocating again ends the live mapping, so p is dead from here on. The new store reads as
  // zeros, which shows that the 0x42 bytes were not carried over.
  ASSERT_TRUE(buffer.AllocateFile(16, "IMG", true));
  EXPECT_EQ(buffer.MappedCount(), 0);
  EXPECT_EQ(readBack(buffer, 0, 16), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(imageStoresIn(fFolder).size(), 1u);
}

TEST_F(FileBufferTest, UnmappingNullIsIgnoredAndAStrangerRaisesTheListError) {
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(16, "IMG", true));
  buffer.UnMap(nullptr);
  // An address that Map never returned.
  int stranger = 0;
  EXPECT_THROW(buffer.UnMap(&stranger), EListError);
}

TEST_F(FileBufferTest, CopyToDoesNothingUnlessBothBuffersAreAllocated) {
  TVXFileBuffer allocated;
  TVXFileBuffer empty;
  ASSERT_TRUE(allocated.AllocateFile(16, "IMG", true));
  // The live mapping serves as a witness: a copy that runs ends the mappings of both buffers, so a
  // count still at 1 shows that neither call did anything.
  auto* p = static_cast<uint8_t*>(allocated.Map(0, 4, kWrite));
  allocated.CopyTo(&empty, 0, 16);
  empty.CopyTo(&allocated, 0, 16);
  EXPECT_FALSE(empty.IsAllocated());
  // Nothing happened, so the mapping is still live.
  EXPECT_EQ(allocated.MappedCount(), 1);
  allocated.UnMap(p);
}

TEST_F(FileBufferTest, OffsetsBeyond4GiBAddressTheRightBytes) {
  constexpr int64_t kFourGiB = int64_t(1) << 32;
  TVXFileBuffer buffer;
  ASSERT_TRUE(buffer.AllocateFile(kFourGiB + 4096, "IMG", true));
  // An offset cut to 32 bits would turn 4 GiB + 7 into 7, which is why bytes 7 to 10 are read as
  // well.
  auto* p = static_cast<uint8_t*>(buffer.Map(kFourGiB + 7, 4, kWrite));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "\x01\x02\x03\x04", 4);
  buffer.UnMap(p);
  EXPECT_EQ(readBack(buffer, kFourGiB + 7, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  // The same low 32 bits near the start are untouched.
  EXPECT_EQ(readBack(buffer, 7, 4), std::vector<uint8_t>(4, 0));
}

TEST_F(FileBufferTest, AllocationFailuresReturnFalseAndLeaveNothingAllocated) {
  TVXFileBuffer buffer;
  EXPECT_FALSE(buffer.AllocateFile(-1, "IMG", true));
  EXPECT_FALSE(buffer.IsAllocated());
  // AllocateFile looks up the temporary folder when it is called, so pointing the setting at a
  // folder that does not exist makes the file creation fail.
  VXGetGlobalSettings()->DefTempPath = fFolder + "/missing/";
  EXPECT_FALSE(buffer.AllocateFile(16, "IMG", true));
  EXPECT_FALSE(buffer.IsAllocated());
  EXPECT_EQ(buffer.Map(0, -1, kRead), nullptr);
}

}  // namespace
}  // namespace varnexa::testing
