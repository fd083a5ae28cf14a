/*
 * Tests the support code around resources: the reader for resources inside PE images, the registry
 * of blocks built into the program, the random generator, the wide-string hash, the floating-point
 * exception guard and the folder listing. The extractor tests build an image in memory, parse it
 * in the fixture's constructor and then look up types, names, group frames and bytes by index or
 * by text, once for each of the two PE layouts. Registry entries and the exception mask outlive a
 * single test, so registered bytes must be static and the mask has to be put back. The folder
 * tests work on a temporary tree that the fixture fills before each test.
 */
#include "foundation/resource_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/dir_content.h"
#include "foundation/fp_exceptions.h"
#include "foundation/module_resources.h"
#include "foundation/random_generator.h"
#include "foundation/wide_string_hash.h"
#include "pe_image_builder.h"
#include "platform/rtl/lists.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// length by reference: read after the call that sets it, whatever the order in
// which the arguments are evaluated.
std::string textOf(const uint8_t* p, const int32_t& length) {
  // A null buffer becomes "<nil>", which keeps a missing resource apart from one that exists with
  // no bytes. The length is not read in the null case, so it may hold whatever the failed lookup
  // left.
  return p == nullptr ? std::string("<nil>") : std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
}

std::string bufferText(TVXResourceExtractor& x, const std::string& type, const std::string& name) {
  int32_t length = -1;
  return textOf(x.GetBuffer(type, name, length), length);
}

// ---------------------------------------------------------------------------

class ResourcesExtractor : public ::testing::TestWithParam<bool> {
protected:
  // The parameter selects the image layout: false builds PE32 and true PE32Plus, as the suite's
  // name generator at the end shows. Both carry the same resources, so the expectations are
  // shared.
  ResourcesExtractor() : x(testpe::buildImage(testpe::sampleResources(), GetParam())) {}
  TVXResourceExtractor x;
};

TEST_P(ResourcesExtractor, ListsTypesAndNamesInDirectoryOrder) {
  ASSERT_TRUE(x.IsValid());
  // Numeric types are written as "INTRESOURCE:" and the number, textual ones as stored. Type 3 and
  // the textual type "ICON" are therefore two entries, at index 0 and 4. Number 99 has no friendly
  // name and repeats its stored text. The indices used in the other tests are positions in this
  // list.
  const std::vector<std::pair<std::string, std::string>> types = {
      {"INTRESOURCE:3", "Icon"},        {"INTRESOURCE:14", "GroupIcon"}, {"INTRESOURCE:1", "Cursor"},
      {"INTRESOURCE:12", "GroupCursor"}, {"ICON", "ICON"},               {"INTRESOURCE:10", "RCData"},
      {"INTRESOURCE:99", "INTRESOURCE:99"}};
  ASSERT_EQ(x.TypesCount(), static_cast<int32_t>(types.size()));
  for (int32_t i = 0; i < x.TypesCount(); ++i) {
    EXPECT_EQ(x.GetTypes(i), types[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(x.GetFriendlyTypes(i), types[static_cast<std::size_t>(i)].second);
  }
  EXPECT_EQ(x.GetNamesCount(0), 3);
  EXPECT_EQ(x.GetNames(0, 2), "INTRESOURCE:3");
  EXPECT_EQ(x.GetNames(1, 0), "MAINICON");
  EXPECT_EQ(x.GetNamesCount(5), 3);
  EXPECT_EQ(x.GetNames(5, 1), "NEUTRAL");
  // Indices outside the lists read as nothing.
  EXPECT_EQ(x.GetNamesCount(-1), 0);
  EXPECT_EQ(x.GetNamesCount(7), 0);
  EXPECT_EQ(x.GetTypes(7), "");
  EXPECT_EQ(x.GetNames(0, 3), "");
}

// The lookup makes two passes. The stored texts are compared first, ignoring case, so "Icon" finds
// the textual type at 4 and not the numeric one at 0. Only if that fails are friendly names
// compared, with exact case, which is why "rcdata" finds nothing while "RCData" works.
TEST_P(ResourcesExtractor, TypeLookupTriesStoredTextIgnoringCaseThenFriendlyNames) {
  EXPECT_EQ(x.IndexOfType("icon"), 4);
  EXPECT_EQ(x.IndexOfType("Icon"), 4) << "the stored \"ICON\" matches first, ignoring case";
  EXPECT_EQ(x.IndexOfType("GroupIcon"), 1);
  EXPECT_EQ(x.IndexOfType("intresource:10"), 5);
  EXPECT_EQ(x.IndexOfType("rcdata"), -1) << "friendly names match exactly";
  EXPECT_EQ(x.IndexOfType("Bitmap"), -1);

  // Without a textual type, the friendly name finds the numeric icon type.
  std::vector<testpe::Resource> plain = {{testpe::Id(3), testpe::Id(1), 0, {1}}};
  TVXResourceExtractor numeric(testpe::buildImage(plain));
  EXPECT_EQ(numeric.IndexOfType("Icon"), 0);
}

TEST_P(ResourcesExtractor, BuffersComeFromTheChosenLanguage) {
  // When a name exists in several languages, neutral is taken first, then US English, then the
  // first one listed.
  EXPECT_EQ(bufferText(x, "RCData", "hello"), "Hello") << "US English over German";
  EXPECT_EQ(bufferText(x, "RCData", "NEUTRAL"), "neutral") << "neutral over everything";
  EXPECT_EQ(bufferText(x, "RCData", "INTRESOURCE:5"), "nur deutsch") << "else the first";
  EXPECT_EQ(bufferText(x, "icon", "x"), "text-type");

  // The start value shows whether a miss writes the length. The lookup by text leaves it at 1234,
  // while the lookup by index sets it to 0, so a caller must test the pointer and not the length.
  int32_t length = 1234;
  EXPECT_EQ(x.GetBuffer("RCData", "MISSING", length), nullptr);
  EXPECT_EQ(length, 1234) << "by strings a miss leaves the length";
  EXPECT_EQ(x.GetBuffer("NoSuchType", "HELLO", length), nullptr);
  EXPECT_EQ(length, 1234);
  EXPECT_EQ(x.GetBuffer(5, 3, length), nullptr);
  EXPECT_EQ(length, 0) << "by index a miss clears the length";
  length = 9;
  EXPECT_EQ(x.GetBuffer(-1, 0, length), nullptr);
  EXPECT_EQ(length, 0);

  // Type 6 holds a resource without bytes. It gives a non-null pointer with length 0, which is a
  // hit and must not be taken for a miss.
  const uint8_t* empty = x.GetBuffer(6, 0, length);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(length, 0);
}

// A group type holds directories that name their frames, and a grouped type holds the frames
// themselves. Here index 1 is the group and index 0 its members; RCData at 5 is neither. Frame
// queries go through the group, which looks up the member by the name in its directory.
TEST_P(ResourcesExtractor, IconGroupFramesAndTheirMembers) {
  const int32_t group = x.IndexOfType("GroupIcon");
  EXPECT_TRUE(x.GetIsGroup(group));
  EXPECT_FALSE(x.GetIsGrouped(group));
  EXPECT_TRUE(x.GetIsGrouped(0));
  EXPECT_FALSE(x.GetIsGroup(5));
  ASSERT_EQ(x.GetGroupCountFrames(group, 0), 3);

  struct Frame {
    int32_t width, height, depth;
    std::string name, bytes;
  };
  // An icon directory stores each side in a single byte, where 0 means 256, so the second frame
  // also covers that conversion.
  const Frame frames[] = {{16, 16, 32, "INTRESOURCE:1", "icon-16"},
                          {256, 256, 32, "INTRESOURCE:2", "icon-256-png"},
                          {48, 48, 8, "INTRESOURCE:3", "icon-48"}};
  for (int32_t f = 0; f < 3; ++f) {
    const Frame& e = frames[f];
    EXPECT_EQ(x.GetGroupFrameWidth(group, 0, f), e.width) << f;
    EXPECT_EQ(x.GetGroupFrameHeight(group, 0, f), e.height) << f;
    EXPECT_EQ(x.GetGroupFrameDepth(group, 0, f), e.depth) << f;
    EXPECT_EQ(x.GetGroupFrameName(group, 0, f), e.name) << f;
    int32_t length = 0;
    // The textual "ICON" type of the same file does not hide the members.
    EXPECT_EQ(textOf(x.GetFrameBuffer(group, 0, f, length), length), e.bytes) << f;
  }
  for (int32_t f : {-1, 3}) {
    EXPECT_EQ(x.GetGroupFrameWidth(group, 0, f), 0);
    EXPECT_EQ(x.GetGroupFrameName(group, 0, f), "");
  }
  EXPECT_EQ(x.GetGroupCountFrames(0, 0), 0) << "an icon is no group";
  EXPECT_EQ(x.GetGroupFrameName(5, 0, 0), "");
}

// A cursor directory counts the colour and mask halves together in its height, so the reader
// divides it by two: the 32 expected here stands for a stored 64.
TEST_P(ResourcesExtractor, CursorGroupsHalveTheStoredHeight) {
  const int32_t group = x.IndexOfType("GroupCursor");
  ASSERT_EQ(x.GetGroupCountFrames(group, 0), 1);
  EXPECT_EQ(x.GetGroupFrameWidth(group, 0, 0), 32);
  EXPECT_EQ(x.GetGroupFrameHeight(group, 0, 0), 32);
  EXPECT_EQ(x.GetGroupFrameDepth(group, 0, 0), 1);
  int32_t length = 0;
  EXPECT_EQ(textOf(x.GetFrameBuffer(group, 0, 0, length), length), "cursor-32");
}

// Goes the other way from the frame queries: from a single icon or cursor back to the group type,
// the group and the frame that name it. In the first case, name 1 of type 0 is frame 1 of group 0
// in type 1.
TEST_P(ResourcesExtractor, GroupAndFrameOfASingleIcon) {
  struct Case {
    int32_t type, name;
    int32_t groupType, group, frame;
  };
  const Case cases[] = {{0, 1, 1, 0, 1}, {0, 2, 1, 0, 2}, {2, 0, 3, 0, 0}};
  for (const Case& c : cases) {
    // No result can be -7, so an output that was not written shows up.
    int32_t groupType = -7, group = -7, frame = -7;
    x.GetGroupAndFrame(c.type, c.name, groupType, group, frame);
    EXPECT_EQ(groupType, c.groupType);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(frame, c.frame);
  }
  int32_t groupType = -7, group = -7, frame = -7;
  x.GetGroupAndFrame(5, 0, groupType, group, frame);
  EXPECT_EQ(groupType, -7) << "other types write nothing";
  EXPECT_EQ(group, -7);

  // An icon that no group names: the group index ends at the group count.
  std::vector<testpe::Resource> lonely = testpe::sampleResources();
  lonely.push_back({testpe::Id(3), testpe::Id(40), 0, {1, 2}});
  TVXResourceExtractor y(testpe::buildImage(lonely));
  // The added icon comes fourth under type 0, hence name index 3. The sample has one icon group,
  // so a group index of 1 equals the count and means that none was found; callers must compare it
  // with the count before using it.
  y.GetGroupAndFrame(0, 3, groupType, group, frame);
  EXPECT_EQ(groupType, 1);
  EXPECT_EQ(group, 1);
}

TEST_P(ResourcesExtractor, BookmarksNameWholeResourcesOrFrames) {
  // A frame index of -1 marks the whole resource. With 0 or more the bookmark stands for one frame
  // of a group, and GetBuffer then returns the member's bytes and not the directory's.
  TVXResourceBookmark* whole = x.GetResourceBookmark(5, 0, -1);
  TVXResourceBookmark* frame = x.GetResourceBookmark(1, 0, 2);
  EXPECT_EQ(frame->TypeIndex(), 1);
  EXPECT_EQ(frame->NameIndex(), 0);
  EXPECT_EQ(frame->FrameIndex(), 2);
  int32_t length = 0;
  EXPECT_EQ(textOf(x.GetBuffer(whole, length), length), "Hello");
  EXPECT_EQ(textOf(x.GetBuffer(frame, length), length), "icon-48");
  EXPECT_EQ(x.GetBuffer(static_cast<TVXResourceBookmark*>(nullptr), length), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PE32AndPE32Plus, ResourcesExtractor, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "PE32Plus" : "PE32"; });

TEST(ResourcesExtractorFile, ReadsRegularFilesOnly) {
  testing::TempFolder folder{"vx_resources"};
  const std::string module = folder.write("module.dll", testpe::buildImage(testpe::sampleResources()));
  TVXResourceExtractor fromFile(module);
  ASSERT_TRUE(fromFile.IsValid());
  EXPECT_EQ(bufferText(fromFile, "RCData", "HELLO"), "Hello");

  // Opening a pipe for reading blocks until a writer arrives. The reader therefore has to rule out
  // anything that is not a regular file before it opens it, or this test would hang.
  const std::string fifo = folder.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string cases[] = {folder.path() + "/missing.dll", folder.path(), fifo,
                               folder.write("text.txt", testpe::bytesOf("MZ but nothing more")), ""};
  for (const std::string& name : cases) {
    TVXResourceExtractor invalid(name);
    EXPECT_FALSE(invalid.IsValid()) << name;
    EXPECT_EQ(invalid.TypesCount(), 0);
    int32_t length = 5;
    EXPECT_EQ(invalid.GetBuffer(0, 0, length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(invalid.IndexOfType("Icon"), -1);
  }
}

// ---------------------------------------------------------------------------

const uint8_t kCursorBytes[] = {1, 2, 3};
// Registers during static initialization, before a test runs, which is how a module adds its
// blocks without a start-up call.
const ModuleResourceRegistration kCursorRegistration(1, 101, kCursorBytes);

TEST(ResourcesModule, RegisteredBlocksAreFoundByTypeAndName) {
  EXPECT_TRUE(kCursorRegistration.Registered());
  const auto cursor = findModuleResource(1, 101);
  ASSERT_TRUE(cursor.has_value());
  // The same address comes back, so the registry keeps a view and not a copy. Registered bytes
  // must live as long as the program, which is why the text below is static.
  EXPECT_EQ(cursor->data(), kCursorBytes);
  EXPECT_EQ(cursor->size(), 3u);

  static const uint8_t kText[] = {'h', 'i'};
  EXPECT_TRUE(registerModuleResource("TEXTS", "Greeting", kText));
  EXPECT_FALSE(registerModuleResource("texts", "GREETING", kCursorBytes)) << "the first registration stays";
  const auto text = findModuleResource("Texts", "greeting");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->data(), kText);

  EXPECT_FALSE(findModuleResource(1, 102).has_value());
  EXPECT_FALSE(findModuleResource("1", 101).has_value()) << "a number is not its text";
  EXPECT_FALSE(findModuleResource(2, 101).has_value());
}

// ---------------------------------------------------------------------------

std::vector<uint32_t> draws(TVXRandomGenerator& g, int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(g.NextDWORD());
  return v;
}

// The exact draws are fixed so that a change to the generator or to its seeding cannot go
// unnoticed: the same seed must go on giving the same sequence.
TEST(ResourcesRandom, SequencesArePinnedForFixedSeeds) {
  TVXRandomGenerator zero(0u);
  // Marsaglia's published first outputs of xor128.
  EXPECT_EQ(draws(zero, 5), (std::vector<uint32_t>{3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u}));
  TVXRandomGenerator empty(std::string_view(""));
  EXPECT_EQ(draws(empty, 1), std::vector<uint32_t>{3701687786u});

  TVXRandomGenerator seeded(0xDEADBEEFu);
  EXPECT_EQ(draws(seeded, 4), (std::vector<uint32_t>{2152383523u, 488944989u, 1431045599u, 4148057294u}));
  TVXRandomGenerator text(std::string_view("Varnexa"));
  EXPECT_EQ(draws(text, 3), (std::vector<uint32_t>{2342647269u, 1323909982u, 2017935781u}));
  // Text seeds count by their code-page 1252 bytes (one byte 0xE9 here).
  TVXRandomGenerator accented(std::string_view("\xC3\xA9"));
  EXPECT_EQ(draws(accented, 2), (std::vector<uint32_t>{899946347u, 4112119982u}));

  TVXRandomGenerator words(1, 2, 3, 4);
  // Traced from the state 1, 2, 3, 4: t = 1 ^ (1 << 11) = 0x801, and 4 ^ t ^ (t >> 8) gives 0x80D.
  // The next draw has t = 0x1002 and gives 0x80D ^ 0x1002 ^ 0x10 = 0x181F, which becomes the high
  // half.
  EXPECT_EQ(words.NextINT64(), int64_t{0x0000181F0000080D}) << "first draw low, second high";
}

// The hash takes four units per step, so the lengths cover the tails: one, two and three units,
// exactly one step, and one step with three left over.
TEST(ResourcesHash, WideStringHashIsPinned) {
  struct Case {
    std::u16string text;
    uint32_t seed, hash;
  };
  const Case cases[] = {
      {u"", 0, 0},
      {u"", 0x9747B28C, 0x106E08D9},
      {u"a", 0x9747B28C, 0xA2D0B27C},
      {u"ab", 0x9747B28C, 0x12D8262A},
      {u"abc", 0x9747B28C, 0x1C94221B},
      {u"abcd", 0x9747B28C, 0xC49DAEC6},
      {u"abcdefg", 0x9747B28C, 0x196F14AA},
      {u"IMG_0001.JPG", 0x9747B28C, 0xBC5E9DBD},
      {u"IMG_0001.JPG", 0, 0xAB027FA2},
      {u"\u00C4\u00D6\u00DC\u20AC", 0x9747B28C, 0x711A0D44},
  };
  for (const Case& c : cases) EXPECT_EQ(VXHashWideString(c.text, c.seed), c.hash) << c.text.size();
  // Units 2 and 3 of every step of four do not enter the hash.
  EXPECT_EQ(VXHashWideString(u"abXYcd", 0x9747B28C), VXHashWideString(u"abZWcd", 0x9747B28C));
}

// ---------------------------------------------------------------------------

TEST(ResourcesFPExceptions, GuardsMaskEverythingAndRestoreInReverseOrder) {
  const TArithmeticExceptionMask original = GetExceptionMask();
  // Two exceptions are left unmasked, so the state to restore differs from the full mask that the
  // guards set.
  const TArithmeticExceptionMask trapping = kAllArithmeticExceptions - TArithmeticExceptionMask{exZeroDivide, exInvalidOp};
  SetExceptionMask(trapping);
  EXPECT_EQ(GetExceptionMask(), trapping);
  {
    TVXFPExceptionsDisabler outer;
    EXPECT_EQ(outer.PrevExceptionMask, trapping);
    EXPECT_EQ(GetExceptionMask(), kAllArithmeticExceptions);
    // Volatile keeps the compiler from working out the division at build time, so it really runs
    // under the guard's mask.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero)) << "masked: an infinity, no trap";
    {
      TVXFPExceptionsDisabler inner;
      // The inner guard saves the mask the outer one set. Its end must bring back that full mask,
      // and only the end of the outer guard brings back the trapping one; another order would
      // leave the wrong mask behind.
      EXPECT_EQ(inner.PrevExceptionMask, kAllArithmeticExceptions);
    }
    EXPECT_EQ(GetExceptionMask(), kAllArithmeticExceptions);
  }
  EXPECT_EQ(GetExceptionMask(), trapping);
  SetExceptionMask(original);
  EXPECT_EQ(GetExceptionMask(), original);
}

// ---------------------------------------------------------------------------

class ResourcesDirContent : public ::testing::Test {
protected:
  void SetUp() override {
    folder.write("a.jpg", testing::Bytes{1, 2, 3});
    folder.write("B.JPG", testing::Bytes{1});
    folder.write("notes", testing::Bytes{});
    folder.write(".hidden.jpg", testing::Bytes{});
    // A folder with an image's extension, so only the kind filter can keep it out of a listing of
    // *.jpg files.
    fs::create_directory(folder.path() + "/sub.jpg");
    fs::create_directory_symlink(folder.path() + "/sub.jpg", folder.path() + "/link");
    fs::create_symlink(folder.path() + "/nowhere", folder.path() + "/dangling");
  }

  std::vector<std::string> list(const std::string& pattern, bool files, bool dirs, bool hidden) {
    TVXDirContent content(folder.path() + "/" + pattern, false);
    std::vector<std::string> names;
    std::string name;
    while (content.GetItem(name, files, dirs, hidden)) names.push_back(name);
    // The file system promises no order, so the names are sorted before they are compared.
    // Uppercase sorts before lowercase, which puts B.JPG ahead of a.jpg.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempFolder folder{"vx_resources"};
};

TEST_F(ResourcesDirContent, FiltersByPatternKindAndHiddenness) {
  using V = std::vector<std::string>;
  struct Case {
    std::string pattern;
    bool files, dirs, hidden;
    V expected;
  };
  // "*.*" also matches names without a dot, such as "notes", and letter case is ignored. A link to
  // a folder counts as a folder and a broken link as a file. The hidden flag only widens the kinds
  // that were asked for: alone it selects nothing.
  const Case cases[] = {
      {"*.*", true, false, false, V{"B.JPG", "a.jpg", "dangling", "notes"}},
      {"*", true, true, true, V{".hidden.jpg", "B.JPG", "a.jpg", "dangling", "link", "notes", "sub.jpg"}},
      {"*.jpg", true, false, false, V{"B.JPG", "a.jpg"}},
      {"*.jpg", false, true, false, V{"sub.jpg"}},
      {"*.JPG", true, true, true, V{".hidden.jpg", "B.JPG", "a.jpg", "sub.jpg"}},
      {"?.jpg", true, false, false, V{"B.JPG", "a.jpg"}},
      {"*", false, true, false, V{"link", "sub.jpg"}},
      {"NOTES", true, false, false, V{"notes"}},
      {"*", false, false, true, V{}},
      {"", true, true, true, V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.pattern, c.files, c.dirs, c.hidden), c.expected) << c.pattern;
  EXPECT_EQ(list("", true, true, true), V{});
  TVXDirContent missing(folder.path() + "/no/such/*.*", false);
  std::string name = "stale";
  EXPECT_FALSE(missing.GetItem(name, true, true, true));
  // The end of the listing clears the name, so a stale value cannot pass for an entry.
  EXPECT_EQ(name, "");
}

TEST_F(ResourcesDirContent, EntriesCarrySizeKindAndTimes) {
  TVXDirContent content(folder.path() + "/*", false);
  std::string name;
  int seen = 0;
  while (content.GetItem(name, true, true, true)) {
    ++seen;
    if (name == "a.jpg") {
      EXPECT_EQ(content.FileSizeBytes(), 3);
      EXPECT_FALSE(content.IsFolder());
      EXPECT_GT(content.EditDate(), 40000.0);  // after the year 2009
      EXPECT_GT(content.AccessDate(), 40000.0);
      EXPECT_GT(content.CreateDate(), 40000.0);
      // One second, 1/86400 of a day, is allowed for rounding between the two times.
      EXPECT_LE(content.CreateDate(), content.EditDate() + 1.0 / 86400);
    } else if (name == "sub.jpg" || name == "link") {
      EXPECT_TRUE(content.IsFolder()) << name;
      EXPECT_EQ(content.FileSizeBytes(), 0);
    } else if (name == ".hidden.jpg") {
      EXPECT_TRUE(content.IsHiddenFile());
    } else if (name == "dangling") {
      EXPECT_FALSE(content.IsFolder());
    }
  }
  EXPECT_EQ(seen, 7);
}

TEST_F(ResourcesDirContent, PopulateStringsAndFindFirstFile) {
  TStringList strings;
  strings.Add("old");
  // The list is emptied first, so "old" is gone. The last argument chooses between full paths, as
  // here, and bare names, as in the call below.
  TVXDirContent::PopulateStrings(folder.path() + "/*.jpg", &strings, true, false, false, true);
  std::vector<std::string> names;
  for (int32_t i = 0; i < strings.Count(); ++i) names.push_back(strings[i]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder.path() + "/B.JPG", folder.path() + "/a.jpg"}));

  TVXDirContent::PopulateStrings(folder.path() + "/notes", &strings, true, true, true, false);
  EXPECT_EQ(strings.Count(), 1);
  EXPECT_EQ(strings[0], "notes");

  // Among the entries only sub.jpg starts with "sub", so the result does not depend on the order
  // of the listing.
  EXPECT_EQ(VXFindFirstFile(folder.path() + "/sub*", false, true, false), folder.path() + "/sub.jpg");
  EXPECT_EQ(VXFindFirstFile(folder.path() + "/sub*", true, false, false), "");
  EXPECT_EQ(VXFindFirstFile(folder.path() + "/nothing*", true, true, true), "");
}

}  // namespace
}  // namespace varnexa
