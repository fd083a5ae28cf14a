// The resource reader on damaged and hostile images: every offset, size and
// count in the file is the attacker's.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/resource_extractor.h"
#include "pe_image_builder.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

using testpe::getU32;
using testpe::putU16;
using testpe::putU32;

// Reads everything the extractor offers and touches every byte handed out,
// so that a buffer reaching past the image shows under the sanitizers.
uint32_t walkAll(TVXResourceExtractor& x) {
  uint32_t sum = 0;
  // Null buffers are skipped whatever length comes with them; otherwise exactly `length` bytes are
  // read, so a length that overstates its buffer trips the sanitizer.
  auto touch = [&](const uint8_t* p, int32_t length) {
    if (p == nullptr) return;
    for (int32_t i = 0; i < length; ++i) sum += p[i];
  };
  for (int32_t t = 0; t < x.TypesCount(); ++t) {
    sum += static_cast<uint32_t>(x.IndexOfType(x.GetTypes(t)) + x.IndexOfType(x.GetFriendlyTypes(t)));
    for (int32_t n = 0; n < x.GetNamesCount(t); ++n) {
      int32_t length = 0;
      touch(x.GetBuffer(t, n, length), length);
      const int32_t frames = x.GetGroupCountFrames(t, n);
      // The frame count is the group's own count word and may claim far more frames than there are
      // entries. The cap of 64 keeps the walk short yet still asks for frames past a small group's
      // end.
      for (int32_t f = 0; f < std::min(frames, 64); ++f) {
        sum += static_cast<uint32_t>(x.GetGroupFrameWidth(t, n, f) + x.GetGroupFrameHeight(t, n, f) +
                                     x.GetGroupFrameDepth(t, n, f));
        touch(x.GetFrameBuffer(t, n, f, length), length);
        touch(x.GetBuffer(x.GetResourceBookmark(t, n, f), length), length);
      }
      int32_t groupType = 0, group = 0, frame = 0;
      x.GetGroupAndFrame(t, n, groupType, group, frame);
    }
  }
  return sum;
}

// `layout` must stay declared before `bytes`: members are initialised in declaration order, and
// the call that fills `bytes` writes into `layout`.
struct Image {
  testpe::Layout layout;
  std::vector<uint8_t> bytes;
  Image() : bytes(testpe::buildImage(testpe::sampleResources(), false, &layout)) {}
  // Offset of a directory from the resource root, as the entry at `at` names it.
  uint32_t target(std::size_t at) const { return getU32(bytes, at + 4) & 0x7FFFFFFF; }
};

// ---------------------------------------------------------------------------

TEST(PEHeaders, DamagedHeadersMakeTheImageInvalid) {
  const std::size_t fileHeader = testpe::kLfanew + 4;
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  // From fileHeader, +2 is the section count and +16 the optional header's size. An e_lfanew of
  // 0xFFFFFFF0 plus 24 bytes of signature and file header wraps to 8 in 32 bits. With size - 10
  // only 6 of the file header's 20 bytes remain. 96 sections are within the limit, but their
  // 40-byte headers need 3840 bytes and the file is cut to 0x300.
  const Case cases[] = {
      {"no MZ", [](Image& i) { i.bytes[1] = 'X'; }},
      {"e_lfanew past the end", [](Image& i) { putU32(i.bytes, 0x3C, 0xFFFFFFF0u); }},
      {"e_lfanew cutting the file header",
       [](Image& i) { putU32(i.bytes, 0x3C, static_cast<uint32_t>(i.bytes.size() - 10)); }},
      {"no PE signature", [](Image& i) { i.bytes[testpe::kLfanew + 2] = 1; }},
      {"unknown optional magic", [&](Image& i) { putU16(i.bytes, i.layout.optionalHeader, 0x107); }},
      {"optional header past the end", [&](Image& i) { putU16(i.bytes, fileHeader + 16, 0xFFFF); }},
      {"optional header too short", [&](Image& i) { putU16(i.bytes, fileHeader + 16, 64); }},
      {"more sections than the loader takes", [&](Image& i) { putU16(i.bytes, fileHeader + 2, 97); }},
      {"section table past the end", [&](Image& i) { putU16(i.bytes, fileHeader + 2, 96); i.bytes.resize(0x300); }},
  };
  for (const Case& c : cases) {
    Image image;
    c.damage(image);
    TVXResourceExtractor x(image.bytes);
    EXPECT_FALSE(x.IsValid()) << c.what;
    EXPECT_EQ(x.TypesCount(), 0) << c.what;
    walkAll(x);
  }
}

TEST(PEHeaders, ImagesWithoutReachableResourcesAreValidAndEmpty) {
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  // PE32 offsets: +92 counts the data directories, which start at +96 with 8 bytes each, so the
  // resource directory, index 2, has its RVA at +112 and a count of 2 leaves it out. In the
  // section header +16 is the raw size and +20 the file offset. Root + 14 counts ID entries;
  // 0xFFFF of them need 524280 bytes.
  const Case cases[] = {
      {"two data directories", [](Image& i) { putU32(i.bytes, i.layout.optionalHeader + 92, 2); }},
      {"no resource directory", [](Image& i) { putU32(i.bytes, i.layout.optionalHeader + 112, 0); }},
      {"resource RVA in no section", [](Image& i) { putU32(i.bytes, i.layout.optionalHeader + 112, 0x9000); }},
      {"section data past the end", [](Image& i) { putU32(i.bytes, i.layout.sectionHeader + 20, 0x7FFFFFF0); }},
      {"section without file data", [](Image& i) { putU32(i.bytes, i.layout.sectionHeader + 16, 0); }},
      {"root header cut by the section end", [](Image& i) { putU32(i.bytes, i.layout.sectionHeader + 16, 8); }},
      {"root table past the section", [](Image& i) { putU16(i.bytes, i.layout.root + 14, 0xFFFF); }},
  };
  for (const Case& c : cases) {
    Image image;
    c.damage(image);
    TVXResourceExtractor x(image.bytes);
    EXPECT_TRUE(x.IsValid()) << c.what;
    EXPECT_EQ(x.TypesCount(), 0) << c.what;
  }
}

TEST(PETree, EveryTruncationIsReadSafely) {
  const std::vector<uint8_t> full = testpe::buildImage(testpe::sampleResources());
  testing::forEachPrefix(full, [](const std::vector<uint8_t>& Prefix) {
    TVXResourceExtractor x(Prefix);
    walkAll(x);
    // A prefix this short may or may not count as a valid image, but it must offer no types.
    if (Prefix.size() < 0x200) {
      EXPECT_FALSE(x.IsValid() && x.TypesCount() > 0);
    }
  });
  TVXResourceExtractor whole(full);
  EXPECT_EQ(whole.TypesCount(), 7);
  walkAll(whole);
}

TEST(PETree, LoopsAndSharedDirectoriesAreReadOnce) {
  {
    Image image;  // the first type's names are the root itself
    // Top bit set with offset 0 names the root, which is already being read. The entry is dropped,
    // and the second type, 14, moves up to index 0.
    putU32(image.bytes, image.layout.rootEntry(0) + 4, 0x80000000u);
    TVXResourceExtractor x(image.bytes);
    ASSERT_TRUE(x.IsValid());
    EXPECT_EQ(x.TypesCount(), 6);
    EXPECT_EQ(x.GetTypes(0), "INTRESOURCE:14");
    walkAll(x);
  }
  {
    Image image;  // the second type shares the first one's names
    putU32(image.bytes, image.layout.rootEntry(1) + 4, 0x80000000u | image.target(image.layout.rootEntry(0)));
    TVXResourceExtractor x(image.bytes);
    EXPECT_EQ(x.TypesCount(), 6);
    EXPECT_EQ(x.GetTypes(1), "INTRESOURCE:1");
    walkAll(x);
  }
  {
    Image image;  // a name's languages lead back to its type's directory
    const uint32_t typeDir = image.target(image.layout.rootEntry(0));
    // Entries follow the 16-byte directory header. Only the looping name is lost: its type stays,
    // and the two names left move up.
    const std::size_t firstName = image.layout.root + typeDir + 16;
    putU32(image.bytes, firstName + 4, 0x80000000u | typeDir);
    TVXResourceExtractor x(image.bytes);
    EXPECT_EQ(x.TypesCount(), 7);
    EXPECT_EQ(x.GetNamesCount(0), 2);
    EXPECT_EQ(x.GetNames(0, 0), "INTRESOURCE:2");
    walkAll(x);
  }
}

// An image whose resource section holds a tree written by `fill` at the
// root, within `size` bytes.
std::vector<uint8_t> imageWithTree(std::size_t size, const std::function<void(std::vector<uint8_t>&, std::size_t)>& fill) {
  testpe::Layout layout;
  std::vector<uint8_t> full = testpe::buildImage({}, false, &layout);
  // Growth is zero-filled, so fields that `fill` skips read as 0. The section's virtual size (+8)
  // and raw size (+16) are then set to match, or the tree would run past the section's end.
  full.resize(layout.root + size, 0);
  putU32(full, layout.sectionHeader + 8, static_cast<uint32_t>(size));
  putU32(full, layout.sectionHeader + 16, static_cast<uint32_t>(size));
  fill(full, layout.root);
  return full;
}

// A directory's total is the sum of two 16-bit counts, named entries at +12 and ID entries at +14.
// Above 0xFFFF the first is filled and the second takes the rest: 0x1FFFE becomes 0xFFFF and
// 0xFFFF, the most the format can hold. Callers write the entries themselves.
void writeDirectory(std::vector<uint8_t>& b, std::size_t at, uint32_t count) {
  putU16(b, at + 12, static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : 0));
  putU16(b, at + 14, static_cast<uint16_t>(count > 0xFFFF ? count - 0xFFFF : count));
}

TEST(PETree, HugeEntryCountsAreBoundedInTimeAndMemory) {
  // 131070 type entries, all pointing at one name directory: one type.
  const uint32_t types = 0x1FFFE;
  // Offsets count from the root. A directory takes 16 bytes plus 8 per entry and a data entry 16,
  // so names start at 1048576, languages at 1048600, the data entry at 1048624 and the blob at
  // 1048640.
  const std::size_t names = 16 + 8 * std::size_t{types};
  const std::size_t languages = names + 24;
  const std::size_t dataEntry = languages + 24;
  const std::size_t blob = dataEntry + 16;
  const auto bytes = imageWithTree(blob + 4, [&](std::vector<uint8_t>& b, std::size_t root) {
    writeDirectory(b, root, types);
    for (uint32_t i = 0; i < types; ++i) {
      putU32(b, root + 16 + 8 * std::size_t{i}, 10);
      putU32(b, root + 20 + 8 * std::size_t{i}, 0x80000000u | static_cast<uint32_t>(names));
    }
    writeDirectory(b, root + names, 1);
    putU32(b, root + names + 16, 1);
    putU32(b, root + names + 20, 0x80000000u | static_cast<uint32_t>(languages));
    writeDirectory(b, root + languages, 1);
    // A clear top bit makes this a leaf. Its target is an offset from the root, whereas the data
    // entry holds an RVA, hence kRootRva on the next line.
    putU32(b, root + languages + 20, static_cast<uint32_t>(dataEntry));
    putU32(b, root + dataEntry, testpe::kRootRva + static_cast<uint32_t>(blob));
    putU32(b, root + dataEntry + 4, 4);
    for (int k = 0; k < 4; ++k) b[root + blob + k] = static_cast<uint8_t>("data"[k]);
  });
  TVXResourceExtractor x(bytes);
  ASSERT_TRUE(x.IsValid());
  ASSERT_EQ(x.TypesCount(), 1);
  EXPECT_EQ(x.GetFriendlyTypes(0), "RCData");
  int32_t length = 0;
  const uint8_t* p = x.GetBuffer(0, 0, length);
  ASSERT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "data");
}

TEST(PETree, TheTreeIsCappedInEntries) {
  // Two types of 131070 names each: the second passes the cap of the tree.
  const uint32_t perType = 0x1FFFE;
  const std::size_t dirSize = 16 + 8 * std::size_t{perType};
  const std::size_t first = 32;
  const std::size_t second = first + dirSize;
  const auto bytes = imageWithTree(second + dirSize, [&](std::vector<uint8_t>& b, std::size_t root) {
    writeDirectory(b, root, 2);
    putU32(b, root + 16, 1);
    putU32(b, root + 20, 0x80000000u | static_cast<uint32_t>(first));
    putU32(b, root + 24, 2);
    putU32(b, root + 28, 0x80000000u | static_cast<uint32_t>(second));
    writeDirectory(b, root + first, perType);
    writeDirectory(b, root + second, perType);
  });
  TVXResourceExtractor x(bytes);
  ASSERT_TRUE(x.IsValid());
  ASSERT_EQ(x.TypesCount(), 1);
  EXPECT_EQ(x.GetTypes(0), "INTRESOURCE:1");
  // Its names are data entries rather than language directories: unusable.
  EXPECT_EQ(x.GetNamesCount(0), 0);
}

TEST(PEData, DataOutsideTheImageGivesNoBuffer) {
  struct Case {
    const char* what;
    uint32_t rva, size;
  };
  // The RVA just past the image's last byte, so `end - 2` with size 4 has two bytes inside and two
  // outside. In the 4 GiB case, kRootRva + 0xFFFFFFFF wraps to kRootRva - 1 in 32 bits and would
  // pass a plain comparison with the section end.
  const uint32_t end = testpe::kRootRva + static_cast<uint32_t>(Image().bytes.size() - testpe::kRootFileOffset);
  const Case cases[] = {
      {"RVA far away", 0xFFFFFF00u, 4},
      {"size of 4 GiB", testpe::kRootRva, 0xFFFFFFFFu},
      {"crossing the section end", end - 2, 4},
      {"before every section", 0x10, 4},
  };
  for (const Case& c : cases) {
    Image image;
    // The data entry of the English "HELLO" of RCData, found by its bytes.
    const std::string text = "Hello";
    const auto found = std::search(image.bytes.begin(), image.bytes.end(), text.begin(), text.end());
    ASSERT_NE(found, image.bytes.end());
    const auto blob = static_cast<std::size_t>(found - image.bytes.begin());
    bool patched = false;
    // The data entry is recognised by two adjacent dwords: the text's RVA, which is its file
    // offset moved from kRootFileOffset to kRootRva, and its size, 5.
    for (std::size_t at = image.layout.root; at + 8 <= image.bytes.size(); at += 4) {
      if (getU32(image.bytes, at) == testpe::kRootRva + blob - testpe::kRootFileOffset &&
          getU32(image.bytes, at + 4) == 5) {
        putU32(image.bytes, at, c.rva);
        putU32(image.bytes, at + 4, c.size);
        patched = true;
        break;
      }
    }
    ASSERT_TRUE(patched);
    TVXResourceExtractor x(image.bytes);
    EXPECT_EQ(x.GetNamesCount(5), 3) << c.what << ": the name is still listed";
    EXPECT_EQ(x.GetNames(5, 0), "HELLO");
    // Starts non-zero, so the 0 expected below must come from GetBuffer.
    int32_t length = 77;
    EXPECT_EQ(x.GetBuffer(5, 0, length), nullptr) << c.what;
    EXPECT_EQ(length, 0);
  }
}

TEST(PENames, AbsurdNameStringsAreLeftOut) {
  Image image;
  // The textual type "ICON" is type 4; its name string claims 65535 units.
  const uint32_t nameOffset = getU32(image.bytes, image.layout.rootEntry(4)) & 0x7FFFFFFF;
  // The name string begins with its length word, and 65535 UTF-16 units claim 131070 bytes. The
  // type is dropped rather than listed under a cut name, and type 10 moves from index 5 to 4.
  putU16(image.bytes, image.layout.root + nameOffset, 0xFFFF);
  TVXResourceExtractor x(image.bytes);
  EXPECT_EQ(x.TypesCount(), 6);
  EXPECT_EQ(x.IndexOfType("ICON"), -1);
  EXPECT_EQ(x.GetTypes(4), "INTRESOURCE:10");
}

TEST(PEGroups, ACountWordBeyondTheEntriesReadsOnlyTheEntries) {
  std::vector<testpe::Resource> resources = testpe::sampleResources();
  std::vector<uint8_t>& group = resources[3].data;
  putU16(group, 4, 0x0FFF);
  TVXResourceExtractor x(testpe::buildImage(resources));
  const int32_t g = x.IndexOfType("GroupIcon");
  // The count is reported as stored, 4095, while frame access is bounded by the entries really
  // there: index 2 is the last of them, and index 3 reads as width 0.
  EXPECT_EQ(x.GetGroupCountFrames(g, 0), 0x0FFF);
  EXPECT_EQ(x.GetGroupFrameWidth(g, 0, 2), 48);
  EXPECT_EQ(x.GetGroupFrameWidth(g, 0, 3), 0);
  EXPECT_EQ(x.GetGroupFrameName(g, 0, 100), "");
  int32_t length = 3;
  EXPECT_EQ(x.GetFrameBuffer(g, 0, 100, length), nullptr);
  int32_t groupType = 0, groupIndex = 0, frame = 0;
  x.GetGroupAndFrame(0, 2, groupType, groupIndex, frame);
  EXPECT_EQ(groupIndex, 0);
  EXPECT_EQ(frame, 2);
  walkAll(x);

  // A header of the wrong kind counts no frames.
  putU16(group, 2, 2);
  TVXResourceExtractor wrong(testpe::buildImage(resources));
  EXPECT_EQ(wrong.GetGroupCountFrames(g, 0), 0);
  EXPECT_EQ(wrong.GetGroupFrameWidth(g, 0, 0), 0);
}

}  // namespace
}  // namespace varnexa
