// The utilities' toolbox: texts, numbers, file names and facts, streams,
// Base64, the clipboard, text measuring and pixel types.

#include "foundation/system_routines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/utf8_detail.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raisesContaining;

namespace fs = std::filesystem;

// Runs with the given process-wide separators, restoring them after.
class SeparatorScope {
public:
  // The member initializers read the old separators before the body overwrites them.
  SeparatorScope(char decimal, char thousands)
      : fDecimal(FormatSettings.DecimalSeparator), fThousands(FormatSettings.ThousandSeparator) {
    FormatSettings.DecimalSeparator = decimal;
    FormatSettings.ThousandSeparator = thousands;
  }
  // Scopes may be nested, as where a test declares a second one below the first. The inner scope
  // is destroyed first, so the outer one puts back the original separators last.
  ~SeparatorScope() {
    FormatSettings.DecimalSeparator = fDecimal;
    FormatSettings.ThousandSeparator = fThousands;
  }

private:
  char fDecimal;
  char fThousands;
};

// ---- texts -------------------------------------------------------------------

TEST(SystemRoutinesText, CopyClipsToTheText) {
  const struct {
    // The index is one-based. An index below 1 is raised to 1 without shortening the count, so {0,
    // 2} gives "ab" and not "a". A count past the end is cut there, and a count of zero or less
    // gives an empty text.
    int32_t index;
    int32_t count;
    const char* expected;
  } cases[] = {{1, 3, "abc"}, {2, 2, "bc"},  {0, 2, "ab"}, {-5, 1, "a"},
               {4, 10, "def"}, {7, 1, ""},   {6, 1, "f"},  {2, 0, ""}, {2, -1, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(VXCopyAnsi("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(SystemRoutinesText, PositionsAreOneBasedAndZeroWhenAbsent) {
  // "cd" occurs at 3 and at 5, and the first place is returned. An empty pattern gives 0, the same
  // answer as one that is absent.
  EXPECT_EQ(VXPosAnsi("cd", "abcdcd"), 3);
  EXPECT_EQ(VXPos("x", "abc"), 0);
  EXPECT_EQ(VXPos("", "abc"), 0);
  EXPECT_EQ(VXPos(u"\u00e9t\u00e9", u"l'\u00e9t\u00e9"), 3) << "UTF-16 positions count code units";
}

TEST(SystemRoutinesText, SmallConversions) {
  EXPECT_EQ(VXJoinWithSeparator("a", "b", ", "), "a, b");
  EXPECT_EQ(VXJoinWithSeparator("", "b", ", "), "b");
  EXPECT_EQ(VXJoinWithSeparator("a", "", ", "), "a");
  // The initializer fills blue, green and red in that order, so {3, 2, 1} has red 1 and the list
  // starts with it.
  EXPECT_EQ(VXIntsToListText(TRGB{3, 2, 1}), "1, 2, 3") << "red first";
  EXPECT_EQ(VXIntToHexAnsi(255, 4), "00FF");
  // The second argument is a minimum width: 255 is padded to four digits, while -1 shows all eight
  // digits of its 32-bit pattern although two were asked for.
  EXPECT_EQ(VXIntToHexAnsi(-1, 2), "FFFFFFFF");
  // The whole text must be a number, so "12x" gives the default and not 12. A leading $ marks
  // hexadecimal: $1F is 31.
  EXPECT_EQ(VXStrToIntDefAnsi("12x", 7), 7);
  EXPECT_EQ(VXStrToIntDefAnsi("$1F", 7), 31);
  EXPECT_EQ(VXTrimAnsi("\t a b \r\n"), "a b");
  EXPECT_EQ(VXUpperCaseAnsi("\u00e9a"), "\u00c9A");
  EXPECT_EQ(VXLowerCaseAnsi("\u00c9A"), "\u00e9a");
}

TEST(SystemRoutinesText, InvariantFormatIgnoresTheUsersSeparators) {
  // These separators are the reverse of the invariant ones, so a formatter that used them would
  // give "1,50 1.234,50" and fail.
  SeparatorScope german(',', '.');
  EXPECT_EQ(VXFormatInvariant("%.2f %n", {1.5, 1234.5}), "1.50 1,234.50");
  EXPECT_EQ(VXFormatInvariantAnsi("%d %.1f", {7, 0.75}), "7 0.8");
  EXPECT_EQ(VXFloatToStrF(1.5L, ffFixed, 15, 2), "1,50") << "VXFloatToStrF follows the user's settings";
}

TEST(SystemRoutinesText, NewStringsCopyTheTerminatorAndKeepNull) {
  EXPECT_EQ(VXStrNewA(nullptr), nullptr);
  EXPECT_EQ(VXStrNewW(nullptr), nullptr);
  const auto copy = VXStrNewA("abc");
  // The comparison reads up to the terminator, so it depends on the copy having one. The returned
  // pointer object owns the copy.
  EXPECT_STREQ(copy.get(), "abc");
  const auto wide = VXStrNewW(u"ab");
  EXPECT_EQ(std::u16string(wide.get()), u"ab");
}

TEST(SystemRoutinesText, URLKinds) {
  const struct {
    const char* text;
    // The kinds 1, 2 and 3 stand for http, https and ftp, and 0 for anything else. The scheme must
    // open the text, in any letter case, with its full "://": a single slash or a scheme further
    // inside gives 0.
    int32_t kind;
  } cases[] = {{"http://a", 1},      {"HTTPS://a", 2}, {"Ftp://host/x", 3}, {"https:/a", 0},
               {"httpx://a", 0},     {"http", 0},      {"", 0},             {"file:///tmp", 0},
               {"mailto:http://", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(VXIsURL(c.text), c.kind) << c.text;
    EXPECT_EQ(VXIsURLAnsi(c.text), c.kind) << c.text;
  }
}

// ---- numbers -------------------------------------------------------------------

TEST(SystemRoutinesNumbers, GroupedIntegersKeepTheirLeadingDigits) {
  SeparatorScope english('.', ',');
  const struct {
    int64_t value;
    // digits is the number of leading characters kept, the rest becoming zeros; 0 keeps them all.
    // For {1234567, 3} the kept part is 123, giving 1,230,000. For {-12345, 3} the sign takes one
    // place, so 12 is left and the result is -12,000. More digits than the number has change
    // nothing.
    int32_t digits;
    const char* expected;
  } cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {-1234567, 0, "-1,234,567"},
      {1234567, 3, "1,230,000"},
      {1235000, 3, "1,240,000"},  // half to even
      {1245000, 3, "1,240,000"},  // half to even
      {1245001, 3, "1,250,000"},
      {12345, 9, "12,345"},
      {-12345, 3, "-12,000"},  // the sign counts as a character
      {std::numeric_limits<int64_t>::max(), 0, "9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::max(), 1, "9,000,000,000,000,000,000"},
      {std::numeric_limits<int64_t>::min(), 0, "-9,223,372,036,854,775,808"},
  };
  // The smallest 64-bit value is among the cases because its magnitude does not fit the signed
  // type, so a plain negation would overflow.
  for (const auto& c : cases) EXPECT_EQ(VXIntToStrGrouped(c.value, c.digits), c.expected) << c.value;

  // A separator of '\0' switches the grouping off; it must not end up as a character in the text.
  SeparatorScope none('.', '\0');
  EXPECT_EQ(VXIntToStrGrouped(1234567, 0), "1234567");
}

TEST(SystemRoutinesNumbers, FloatTextsTrimOnlyDecimals) {
  SeparatorScope english('.', ',');
  const struct {
    int32_t decimals;
    // Trimming removes trailing zeros after the separator, then the separator if nothing follows
    // it: 10.04 with one decimal is "10.0" and becomes "10". Without decimals there is nothing to
    // trim, so the zeros of "100" have to stay.
    bool trim;
    double value;
    const char* expected;
  } cases[] = {{2, true, 1.5, "1.5"},    {2, true, 2.0, "2"},       {2, false, 2.0, "2.00"},
               {0, true, 100.0, "100"},  {3, true, 0.0, "0"},       {2, true, -0.375, "-0.38"},
               {1, true, 10.04, "10"}};
  for (const auto& c : cases) EXPECT_EQ(VXFloatToStrAnsi(c.decimals, c.trim, c.value), c.expected) << c.value;

  SeparatorScope german(',', '.');
  EXPECT_EQ(VXFloatToStrAnsi(2, true, 1.5), "1,5") << "the trimming follows the separator in use";
}

TEST(SystemRoutinesNumbers, DecimalTextsCutAndKeepSignificantDigits) {
  SeparatorScope english('.', ',');
  const struct {
    // For a value below 1, the decimals count from its first significant digit: 0.000123 with 2
    // gives "0.00012". From 1 upwards they count from the separator, as in "1,234.56". Without
    // trimming, the separator stays even when no digit follows it, as in "12.".
    int32_t decimals;
    bool trim;
    long double value;
    const char* expected;
  } cases[] = {
      {2, false, 0.000123L, "0.00012"},
      {2, true, 0.5L, "0.5"},
      {2, false, 1234.5678L, "1,234.56"},  // cut, not rounded
      {3, true, 1.5L, "1.5"},
      {2, false, 0.0L, "0.00"},
      {2, true, 0.0L, "0"},
      {0, false, 12.9L, "12."},
      {2, false, 1e-12L, "0.0000000000"},  // ten zeros: the decimals grew to the limit
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXFloatToStrDecimals(c.decimals, c.trim, c.value), c.expected) << static_cast<double>(c.value);
}

TEST(SystemRoutinesNumbers, FileSizeTexts) {
  SeparatorScope english('.', ',');
  const struct {
    // The sizes sit next to the unit changes. 10485759 is one byte short of 10 MB and is cut to
    // 10,239 KB, whereas 1073741823, one byte short of 1 GB, is rounded up to 1024 MB. GB is still
    // used for the largest size: 5000000000000 / 1073741824 is about 4656.61.
    int64_t size;
    const char* expected;
  } cases[] = {
      {0, "0 bytes"},
      {1000, "1,000 bytes"},
      {1023, "1,023 bytes"},
      {1024, "1 KB"},
      {10485759, "10,239 KB"},
      {10485760, "10 MB"},
      {15728640, "15 MB"},
      {1073741823, "1024 MB"},
      {1610612736, "1.5 GB"},
      {int64_t{5} * 1000 * 1000 * 1000 * 1000, "4656.61 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(VXFileSizeToText(c.size), c.expected) << c.size;
  // The second argument is the size from which KB is used: 2047 is below 2048 and stays in bytes.
  EXPECT_EQ(VXBytesToText(2047, 2048), "2,047 bytes");
  EXPECT_EQ(VXBytesToText(2048, 2048), "2 KB");
}

TEST(SystemRoutinesNumbers, RationalsByContinuedFractions) {
  const struct {
    double value;
    // The expansion stops at the first fraction close enough. For pi the fractions are 3/1, 22/7,
    // 333/106 and 355/113; the third still misses by about 8e-5, the fourth by about 3e-7, which
    // is within 1e-6. Magnitudes too small or too large become 1/999999999 or 999999999/1 with the
    // sign kept, infinity counts as too large, and NaN gives 0/1.
    double tolerance;
    int32_t numerator;
    int32_t denominator;
  } cases[] = {
      {0.5, 0.0001, 1, 2},
      {-3.0, 0.0001, -3, 1},
      {0.0, 0.0001, 1, 999999999},  // below 1e-19 in magnitude
      {1e-20, 0.0001, 1, 999999999},
      {-1e-20, 0.0001, -1, 999999999},
      {0.333333, 0.001, 1, 3},
      {3.14159265358979, 1e-6, 355, 113},
      {-0.75, 1e-9, -3, 4},
      {1e20, 0.0001, 999999999, 1},
      {2147483647.0, 0.0001, 2147483647, 1},
      {3e9, 0.0001, 999999999, 1},  // no 32-bit numerator holds it
      {-3e9, 0.0001, -999999999, 1},
      {1.0 / 3e9, 1e-30, 0, 1},  // the first term leaves the 32-bit range
      {std::numeric_limits<double>::infinity(), 0.0001, 999999999, 1},
      {std::nan(""), 0.0001, 0, 1},
  };
  for (const auto& c : cases) {
    // No case expects 12345, so an output that is left unwritten shows up as a failure.
    int32_t n = 12345;
    int32_t d = 12345;
    VXFloatToRational(n, d, c.value, c.tolerance);
    EXPECT_EQ(n, c.numerator) << c.value;
    EXPECT_EQ(d, c.denominator) << c.value;
  }
  // A tolerance that is never met still ends with a close fraction.
  int32_t n = 0;
  int32_t d = 0;
  // With a tolerance of zero the loop has to end for another reason, before its terms leave the
  // 32-bit range, and must then hand over the last usable fraction.
  VXFloatToRational(n, d, 0.1234567891234, 0);
  EXPECT_GT(d, 0);
  EXPECT_NEAR(static_cast<double>(n) / d, 0.1234567891234, 1e-12);
}

// ---- file names -------------------------------------------------------------

TEST(SystemRoutinesFileNames, ExtensionInList) {
  const struct {
    const char* extension;
    // The extension may come with or without its dot and in any case, but it must equal a whole
    // entry: "peg" is not found in "*.jpeg". "*.*" accepts everything, even an empty extension,
    // when it is the sole entry; after "*.jpg" it does not help "gif".
    const char* list;
    bool expected;
  } cases[] = {
      {"JPG", "*.gif;*.jpg", true},  {".jpg", "*.GIF;*.JPG", true}, {"jpg", "*.*;", true},
      {"jpg", "*.*", true},          {"", "*.*", true},             {"", "*.jpg", false},
      {".", "*.jpg", false},         {".pg", "*.jpg", false},       {"jpeg", "*.jpg;*.jpeg;", true},
      {"jpg", ".jpg;.jpeg", true},   {"peg", "*.jpeg", false},      {"gif", "*.jpg;*.*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXExtensionInList(c.extension, c.list), c.expected) << c.extension << " in " << c.list;
  EXPECT_TRUE(VXFileNameInExtList("/a/b.Tif", "*.tif;*.tiff"));
  EXPECT_FALSE(VXFileNameInExtList("/a/b", "*.tif;*.tiff"));
}

TEST(SystemRoutinesFileNames, ExtensionsIgnoreCaseButNeedTheDot) {
  EXPECT_TRUE(VXIsExtension("a.TIF", ".tif"));
  // The extension is compared together with its dot, so "tif" does not match although the name
  // ends with it.
  EXPECT_FALSE(VXIsExtension("a.tif", "tif"));
  EXPECT_FALSE(VXIsExtension("a.tiff", ".tif"));
  // The second argument tells whether the dot is kept in the result.
  EXPECT_EQ(VXExtractFileExtLower("/x/Photo.JPEG", true), ".jpeg");
  EXPECT_EQ(VXExtractFileExtLower("/x/Photo.JPEG", false), "jpeg");
  // The dot in the folder name "x.d" must not be taken for the start of an extension.
  EXPECT_EQ(VXExtractFileExtLowerAnsi("/x.d/file", true), "");
  EXPECT_EQ(VXExtractFileExtLowerWide(u"/x/\u00c9T\u00c9.PNG", false), u"png");
}

TEST(SystemRoutinesFileNames, DrivesOfWindowsFormPaths) {
  const struct {
    // A network path's drive reaches through the share name, or ends with the server when there is
    // no share. Backslashes are required: "//srv/share" and other paths with forward slashes have
    // no drive.
    const char* path;
    const char* drive;
  } cases[] = {
      {"\\\\srv\\share\\dir\\f.txt", "\\\\srv\\share"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv", "\\\\srv"},
      {"C:\\x", "C:"},
      {"C:", "C:"},
      {"x\\y", ""},
      {"/home/user/f.txt", ""},
      {"//srv/share", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VXExtractFileDrive(c.path), c.drive) << c.path;
}

TEST(SystemRoutinesFileNames, FoldersAndNames) {
  // An empty path stays empty, because adding the delimiter would turn "no folder" into the root
  // folder.
  EXPECT_EQ(VXIncludeTrailingPathDelimiter(""), "");
  EXPECT_EQ(VXIncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(VXIncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(VXExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(VXExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(VXExtractFileName("c.txt"), "c.txt");
  // Just the last extension is removed, and the dot in the folder "a.d" plays no part.
  EXPECT_EQ(VXExtractFileNameNoExt("/a.d/b/c.tar.gz"), "c.tar");
  EXPECT_EQ(VXExtractFileNameNoExt("/a.d/b/c"), "c");
}

// ---- file facts ----------------------------------------------------------------

TEST(SystemRoutinesFiles, ExistenceOfFilesFoldersAndLinks) {
  testing::TempFolder folder;
  const std::string file = folder.write("f.bin", "12345");
  // symlink does not check its target, so this link can point to a file that was never made.
  ASSERT_EQ(::symlink(folder.path("gone").c_str(), folder.path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(folder.path().c_str(), folder.path("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), folder.path("to-file").c_str()), 0);

  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The setting is shared by the process and switched for each case. The loop uses EXPECT checks,
  // which do not leave the function on failure, so the line that puts the value back is still
  // reached.
  const bool saved = settings->UseDefaultFileExists;
  const struct {
    std::string path;
    // own is the answer with UseDefaultFileExists off, platform the answer with it on. They differ
    // for the dangling link alone: the first accepts the link itself, the second asks for its
    // target.
    bool own;
    bool platform;
  } cases[] = {
      {file, true, true},
      {folder.path(), false, false},
      {folder.path("missing"), false, false},
      {folder.path("dangling"), true, false},
      {folder.path("to-folder"), false, false},
      {folder.path("to-file"), true, true},
      {file + std::string("\0x", 2), false, false},
  };
  // The last path is an existing file's name followed by a NUL and "x". Cut at the NUL it would be
  // found, so false shows that the whole text counts.
  for (const auto& c : cases) {
    settings->UseDefaultFileExists = false;
    EXPECT_EQ(VXFileExists(c.path), c.own) << c.path;
    EXPECT_EQ(VXFileExistsWide(Utf8ToUtf16(c.path)), c.own) << c.path;
    settings->UseDefaultFileExists = true;
    EXPECT_EQ(VXFileExists(c.path), c.platform) << c.path;
  }
  settings->UseDefaultFileExists = saved;

  EXPECT_EQ(VXGetFileSize(file), 5);
  // The size is that of the link's target. Folders and missing files give 0, so the result alone
  // cannot tell them from an empty file.
  EXPECT_EQ(VXGetFileSize(folder.path("to-file")), 5);
  EXPECT_EQ(VXGetFileSize(folder.path()), 0);
  EXPECT_EQ(VXGetFileSize(folder.path("missing")), 0);
  EXPECT_TRUE(VXIsFolder(folder.path()));
  EXPECT_TRUE(VXIsFolder(folder.path("to-folder")));
  EXPECT_FALSE(VXIsFolder(file));
}

TEST(SystemRoutinesFiles, FileInfoGivesSizeAndLocalTimes) {
  testing::TempFolder folder;
  const std::string file = folder.write("f.bin", std::string(70000, 'x'));
  // The outputs start at -1, which no successful call would leave in them.
  int64_t size = -1;
  TDateTime created = -1;
  TDateTime modified = -1;
  ASSERT_TRUE(VXGetFileInfo(file, size, created, modified));
  EXPECT_EQ(size, 70000);
  const TDateTime now = Now();
  // TDateTime counts days, so 60 / 86400 allows one minute between writing the file and reading
  // the clock. The comparison of the two times below allows one second.
  EXPECT_NEAR(modified, now, 60.0 / 86400);
  EXPECT_NEAR(created, now, 60.0 / 86400);
  EXPECT_LE(created, modified + 1.0 / 86400);

  EXPECT_FALSE(VXGetFileInfo(folder.path("missing"), size, created, modified));
  // A failed call sets the outputs to zero, so the values of the earlier file do not linger.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(modified, 0);
}

// Runs with the TZ given, restoring the previous one.
class TimeZoneScope {
public:
  // The old value is copied into a string first, since the pointer from getenv may no longer be
  // valid after setenv. tzset then makes the C library take up the new zone.
  explicit TimeZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    fHad = old != nullptr;
    if (fHad) fOld = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // An empty TZ does not mean the same as a missing one, so a variable that was not set before is
  // removed again.
  ~TimeZoneScope() {
    if (fHad)
      ::setenv("TZ", fOld.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  bool fHad = false;
  std::string fOld;
};

TEST(SystemRoutinesFiles, FileTimesConvertThroughLocalTime) {
  // File times count steps of 100 nanoseconds from 1601-01-01 UTC. 1970 begins 11644473600 seconds
  // later, which at 10000000 steps a second gives this number.
  constexpr TFileTime kUnixEpoch = 116444736000000000ULL;
  constexpr TFileTime kPerSecond = 10000000ULL;
  {
    TimeZoneScope utc("UTC");
    EXPECT_EQ(VXFileTimeToDateTime(0), 0);
    // TDateTime counts days from 1899-12-30, which makes 1970-01-01 day 25569. Adding 43200
    // seconds, half a day, gives 25569.5.
    EXPECT_DOUBLE_EQ(VXFileTimeToDateTime(kUnixEpoch), 25569.0);
    EXPECT_DOUBLE_EQ(VXFileTimeToDateTime(kUnixEpoch + 43200 * kPerSecond), 25569.5);
    EXPECT_EQ(VXDateTimeToFileTime(25569.5), kUnixEpoch + 43200 * kPerSecond);
    // 1601-01-01 itself is the zero of the count; before it nothing converts.
    EXPECT_EQ(VXDateTimeToFileTime(EncodeDate(1600, 12, 31)), 0u);
    // Values that have no counterpart give 0 in both directions: NaN here, and the largest file
    // time in the next check.
    EXPECT_EQ(VXDateTimeToFileTime(std::nan("")), 0u);
    EXPECT_EQ(VXFileTimeToDateTime(std::numeric_limits<TFileTime>::max()), 0);
  }
  {
    // In TZ texts the sign is reversed: "JST-9" is nine hours ahead of UTC, so local times are
    // 9/24 of a day later.
    TimeZoneScope tokyo("JST-9");
    EXPECT_DOUBLE_EQ(VXFileTimeToDateTime(kUnixEpoch), 25569.0 + 9.0 / 24);
    EXPECT_EQ(VXDateTimeToFileTime(25569.0 + 9.0 / 24), kUnixEpoch);
    // Milliseconds survive the round trip; finer parts are cut.
    const TFileTime moment = kUnixEpoch + 1234567 * kPerSecond + 4560000;
    // 4560000 steps are 456 ms and survive. The added 999 steps are 99.9 microseconds and are
    // dropped.
    EXPECT_EQ(VXDateTimeToFileTime(VXFileTimeToDateTime(moment + 999)), moment);
    // Before 1899-12-30 the time of day still counts forward within the day.
    const TDateTime early = VXFileTimeToDateTime(kUnixEpoch - 2208988800ULL * kPerSecond * 2);
    // This moment lies 51134 days before 1970, on day 25569 - 51134 = -25565, at 9:00 local time.
    // It is held as -25565.375: the fraction is not subtracted from the day but read as a time
    // after midnight.
    EXPECT_EQ(VXDateTimeToFileTime(early), kUnixEpoch - 2208988800ULL * kPerSecond * 2);
  }
  // The high half comes first: 1 x 4294967296 + 2. With all bits set in both halves the result is
  // -1, as the high half carries the sign.
  EXPECT_EQ(VXMakeInt64(1, 2), 4294967298);
  EXPECT_EQ(VXMakeInt64(0xFFFFFFFF, 0xFFFFFFFF), -1);
}

// ---- streams -------------------------------------------------------------------

TEST(SystemRoutinesStreams, CopyStreamCounts) {
  const std::string data = "0123456789";
  const struct {
    int64_t start;
    // A count of 0 copies the whole source from its beginning, whatever its position. A positive
    // count starts at the current position and is cut to what remains, so 100 from position 4
    // gives six bytes. A negative count copies nothing.
    int64_t count;
    const char* expected;
  } cases[] = {{4, 0, "0123456789"}, {4, 3, "456"}, {4, 100, "456789"}, {4, -1, ""}, {10, 5, ""}};
  for (const auto& c : cases) {
    TStringStream source(data);
    TStringStream destination;
    source.SetPosition(c.start);
    const int64_t copied = VXCopyStream(&destination, &source, c.count);
    EXPECT_EQ(destination.DataString(), c.expected) << c.start << "," << c.count;
    EXPECT_EQ(copied, static_cast<int64_t>(std::strlen(c.expected)));
  }

  // Larger than the copy buffer.
  std::string big(500000, '\0');
  // As 7 is odd, the bytes run through all 256 values, including zero and those above 127.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  TStringStream source(big);
  TStringStream destination;
  EXPECT_EQ(VXCopyStream(&destination, &source, 0), 500000);
  EXPECT_EQ(destination.DataString(), big);
}

TEST(SystemRoutinesStreams, SourcesWithoutSizeAreReadForTheFullCount) {
  // A source that cannot tell its size, as a decompressing stream cannot.
  testing::SequentialStream source(testing::bytesOf("abcdef"), testing::SequentialStream::seekRaises);
  TStringStream destination;
  // Without a size the count cannot be cut to what remains, as happens for the sources above. Four
  // bytes come through here, and the next request, with two left, raises an error instead of
  // returning less.
  EXPECT_EQ(VXCopyStream(&destination, &source, 4), 4);
  EXPECT_EQ(destination.DataString(), "abcd");
  EXPECT_THROW(VXCopyStream(&destination, &source, 4), EReadError) << "only two bytes remain";
}

TEST(SystemRoutinesStreams, CopyListReplacesTheItems) {
  int a = 0, b = 0, c = 0;
  TList source;
  source.Add(&a);
  source.Add(&b);
  TList destination;
  // The destination starts out longer than the source, so old items left at its end would show in
  // the count.
  destination.Add(&c);
  destination.Add(&c);
  destination.Add(&c);
  VXCopyList(&destination, &source);
  ASSERT_EQ(destination.Count(), 2);
  EXPECT_EQ(destination.Items(0), &a);
  EXPECT_EQ(destination.Items(1), &b);
}

// ---- Base64 --------------------------------------------------------------------

std::string encode(const std::string& bytes, int32_t lineLength) {
  // The Base64 functions take the source first and the destination second, the reverse of
  // VXCopyStream.
  TStringStream source(bytes);
  TStringStream destination;
  VXBase64EncodeStream(&source, &destination, lineLength);
  return destination.DataString();
}

// Errors from the decoder pass through to the caller, which the tests with malformed text depend
// on.
std::string decode(const std::string& text) {
  TStringStream source(text);
  TStringStream destination;
  VXBase64DecodeStream(&source, &destination);
  return destination.DataString();
}

// RFC 4648, section 10.
const struct {
  // The lengths cover each possible ending: a remainder of one byte is padded with "==", one of
  // two bytes with "=", and full groups of three get no padding.
  const char* bytes;
  const char* text;
} kVectors[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};

TEST(SystemRoutinesBase64, TestVectorsBothWays) {
  for (const auto& v : kVectors) {
    // The encoder closes the last line with CR LF too, while empty input has no line and gives an
    // empty text.
    const std::string expected = *v.text ? std::string(v.text) + "\r\n" : "";
    EXPECT_EQ(encode(v.bytes, 76), expected) << v.bytes;
    EXPECT_EQ(decode(v.text), v.bytes) << v.text;
    EXPECT_EQ(decode(expected), v.bytes) << "with the encoder's line end: " << v.text;
  }
  EXPECT_EQ(decode("YWJj\r\n"), "abc") << "nothing is appended for the closing line end";
  // Blanks and line ends are skipped before, between and after the groups.
  EXPECT_EQ(decode(" Zm9v\r\nYmE=\n \r\n"), "fooba");
}

TEST(SystemRoutinesBase64, LinesEndAfterLineLengthOverFourGroups) {
  const std::string bytes(60, 'x');  // 20 groups
  const struct {
    int32_t lineLength;
    // A line holds lineLength / 4 groups, rounded up, and at least one. The 60 bytes make 80
    // characters: 76 allows 19 groups and leaves one for a second line; 77 is rounded up to 20
    // groups, so that line is 80 long and exceeds the length asked for.
    std::vector<std::size_t> lines;
  } cases[] = {{76, {76, 4}}, {77, {80}}, {8, std::vector<std::size_t>(10, 8)}, {0, std::vector<std::size_t>(20, 4)}};
  for (const auto& c : cases) {
    const std::string text = encode(bytes, c.lineLength);
    std::vector<std::size_t> lines;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find("\r\n", start);
      // The test must stop here when no line end is found: npos + 2 wraps around to 1, and the
      // loop would go on from there.
      ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
      lines.push_back(end - start);
      start = end + 2;
    }
    EXPECT_EQ(lines, c.lines) << c.lineLength;
    EXPECT_EQ(decode(text), bytes);
  }
}

TEST(SystemRoutinesBase64, LargeContentRoundTrips) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(42);
  // 49152 is 3 x 16384, so it and its neighbours leave remainders of 2, 0 and 1 bytes.
  for (const std::size_t size : {std::size_t{49151}, std::size_t{49152}, std::size_t{49153}, std::size_t{200001}}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_EQ(decode(encode(bytes, 76)), bytes) << size;
  }
}

TEST(SystemRoutinesBase64, MalformedTextIsRejected) {
  // The texts fail in four ways: a last group that is too short, a foreign character, text after
  // the padding, and padding in the wrong place. A tab counts as foreign, although blanks and line
  // ends are skipped.
  for (const char* text : {"Z", "Zg", "Zg=", "Zm9", "Zm9v!", "Zm9v\tYg==", "Zg==Zg==", "Zg== x", "Z===", "=Zg=",
                           "Zm=v", "Zm9vY==="}) {
    EXPECT_THROW(decode(text), EConvertError) << text;
  }
  // The message gives the zero-based place of the offending character: "*" follows the four
  // characters at 0 to 3.
  ASSERT_TRUE(raisesContaining<EConvertError>([&] { decode("Zm9v*"); }, "offset 4"));
}

TEST(SystemRoutinesBase64, ArbitraryInputDecodesOrFailsCleanly) {
  std::mt19937 random(7);
  // The padding sign, blanks and line ends are mixed in with the valid characters, so that many
  // texts get past the first group before something is wrong.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n\b\t*";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 40, '\0');
    for (char& c : text)
      c = random() % 8 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    try {
      const std::string bytes = decode(text);
      // Four characters hold at most three bytes. An EConvertError is an accepted outcome too,
      // while another type of exception leaves the test and fails it.
      EXPECT_LE(bytes.size(), text.size() * 3 / 4) << text;
    } catch (const EConvertError&) {
    }
  }
}

// ---- clipboard ------------------------------------------------------------------

TEST(SystemRoutinesClipboard, NamedFormatsAreFoundIgnoringCase) {
  const uint32_t format = RegisterClipboardFormat("Varnexa Routines Test");
  ASSERT_NE(format, 0u);
  ASSERT_TRUE(VXOpenClipboardRetry());
  Clipboard()->Clear();
  Clipboard()->SetData(format, {1, 2, 3});
  // The clipboard is closed before the lookups, so they run without the test holding it open.
  Clipboard()->Close();

  EXPECT_EQ(VXFindClipboardFormat("VARNEXA routines TEST"), format);
  // The name must match as a whole; its beginning is not enough.
  EXPECT_EQ(VXFindClipboardFormat("Varnexa Routines"), 0u);
  const auto list = VXListClipboardFormats();
  const int32_t index = list->IndexOf("Varnexa Routines Test");
  ASSERT_GE(index, 0);
  // The list's object slot carries the format number itself, cast to a pointer. It must not be
  // followed or freed.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list->Objects(index)), format);

  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->Close();
  // The format remains registered at this point but is no longer on the clipboard, and the lookup
  // goes by the latter.
  EXPECT_EQ(VXFindClipboardFormat("Varnexa Routines Test"), 0u) << "only formats on the clipboard are listed";
}

// ---- system queries ----------------------------------------------------------------

TEST(SystemRoutinesSystem, ProcessorFeaturesAndButtons) {
#if defined(__x86_64__)
  // MMX is part of each x86-64 processor, so the answer is known in advance on that platform.
  EXPECT_TRUE(VXCPUHasMMX());
#endif
  EXPECT_FALSE(VXIsLeftButtonDown()) << "no button is down without an application";
}

// ---- text measuring ------------------------------------------------------------

class SystemRoutinesTextWidth : public ::testing::Test {
protected:
  // Font and size are set so that the widths do not hang on a default. The texts are measured, not
  // looked at, so a bitmap of 4 x 4 pixels is enough.
  void SetUp() override {
    fBitmap = std::make_unique<TBitmap>();
    fBitmap->SetPixelFormat(pf24bit);
    fBitmap->SetSize(4, 4);
    Canvas()->Font()->SetName("DejaVu Sans");
    Canvas()->Font()->SetSize(12);
  }
  // The canvas belongs to the bitmap and must not be used after it is gone.
  TCanvas* Canvas() { return fBitmap->Canvas(); }

  std::unique_ptr<TBitmap> fBitmap;
};

TEST_F(SystemRoutinesTextWidth, ShortenedTextsFitAndKeepAsMuchAsPossible) {
  const std::string text = "The quick brown fox jumps";
  const int32_t full = Canvas()->TextWidth(text);
  ASSERT_GT(full, 0);
  // Half the full width makes sure that the text has to be cut.
  const int32_t limit = full / 2;

  std::string result;
  // Mode 0 cuts at the end and appends the dots; mode 1, used further down, cuts at the start and
  // puts them in front.
  VXShortenTextToWidth(text, 0, Canvas(), limit, result);
  ASSERT_TRUE(result.ends_with("..."));
  EXPECT_LE(Canvas()->TextWidth(result), limit);
  const std::string kept = result.substr(0, result.size() - 3);
  EXPECT_EQ(text.substr(0, kept.size()), kept);
  // One more character would not have fitted (blanks are trimmed at the cut).
  const std::string longer = text.substr(0, text.find_first_not_of(' ', kept.size()) + 1) + "...";
  // Were "The" kept, the search would skip the blank at 3 and find "q" at 4, so "The q..." is the
  // text that must be too wide.
  EXPECT_GT(Canvas()->TextWidth(longer), limit);

  VXShortenTextToWidth(text, 1, Canvas(), limit, result);
  ASSERT_TRUE(result.starts_with("..."));
  EXPECT_LE(Canvas()->TextWidth(result), limit);
  EXPECT_TRUE(text.ends_with(result.substr(3)));

  for (int32_t mode : {0, 1, 2}) {
    VXShortenTextToWidth(text, mode, Canvas(), full, result);
    EXPECT_EQ(result, text) << "a text that fits stays";
  }
  VXShortenTextToWidth(text, 2, Canvas(), 1, result);
  EXPECT_EQ(result, text) << "other modes leave the text";
  VXShortenTextToWidth("W", 0, Canvas(), 1, result);
  EXPECT_EQ(result, "W") << "a single character stays";
  VXShortenTextToWidth("WW", 0, Canvas(), 1, result);
  EXPECT_EQ(result, "WW") << "the first cut of two characters leaves nothing";
  // The result may be wider than the limit: once a single character is left beside the dots, the
  // cutting ends. Callers cannot count on the text fitting into very small widths.
  VXShortenTextToWidth("WWWWW", 0, Canvas(), 1, result);
  EXPECT_EQ(result, "W...") << "the last form stays when nothing fits";

  EXPECT_THROW(VXShortenTextToWidth(text, 0, nullptr, 10, result), EArgumentException);
}

TEST_F(SystemRoutinesTextWidth, CutsNeverSplitACharacter) {
  // The characters take two and three bytes each in UTF-8, so a cut that counted bytes would often
  // land inside one.
  const std::string text = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u6f22\u6f22\u6f22";
  const int32_t full = Canvas()->TextWidth(text);
  for (int32_t mode : {0, 1}) {
    // The limit stays below the full width, so the text is shortened each time and the three dots
    // taken off below are there. The small steps move the cut through the text.
    for (int32_t limit = 1; limit < full; limit += 3) {
      std::string result;
      VXShortenTextToWidth(text, mode, Canvas(), limit, result);
      const std::string core = mode == 0 ? result.substr(0, result.size() - 3) : result.substr(3);
      // utf8Next moves pos past one character and returns the replacement character for a broken
      // sequence, so a split character is noticed at either end.
      std::size_t pos = 0;
      while (pos < core.size()) ASSERT_NE(detail::utf8Next(core, pos), detail::kReplacementChar) << result;
    }
  }
}

TEST_F(SystemRoutinesTextWidth, ExtentsUseTheDeviceContext) {
  Canvas()->TextOut(0, 0, "");  // selects the canvas font into its context
  EXPECT_EQ(VXTextWidth(Canvas(), "Hello"), Canvas()->TextWidth("Hello"));
  EXPECT_EQ(VXTextHeight(Canvas(), "Hello"), Canvas()->TextHeight("Hello"));
  // A missing canvas measures as 0, but a canvas with nothing to draw on raises an error.
  EXPECT_EQ(VXTextWidth(nullptr, "Hello"), 0);
  TCanvas detached;
  EXPECT_THROW(VXTextWidth(&detached, "Hello"), EInvalidOperation) << "as every drawing call on it";
}

// ---- pixel types ------------------------------------------------------------------

TEST(SystemRoutinesPixelTypes, VisionTypesAndFormats) {
  const struct {
    // Pairs with no matching format, such as two channels or an unknown element type, give vxnull.
    uint32_t element;
    int32_t channels;
    TVXPixelFormat format;
  } forward[] = {{0xA0000001, 1, vx1g}, {0, 1, vx8g},  {2, 1, vx16g},  {0, 3, vx24RGB}, {5, 1, vx32f},
                 {0, 4, vx32RGB},       {2, 3, vx48RGB}, {0, 2, vxnull}, {5, 3, vxnull},  {7, 1, vxnull}};
  for (const auto& c : forward)
    EXPECT_EQ(VXPixelFormatFromNoctelType(c.element, c.channels), c.format) << c.element << "/" << c.channels;

  const struct {
    // This direction does not simply reverse the one above. vx8p, vxCMYK and vxCIELab give the
    // same pairs as vx8g, vx32RGB and vx24RGB, so converting there and back turns them into those
    // formats. An unknown format gives 0 channels.
    TVXPixelFormat format;
    uint32_t element;
    int32_t channels;
  } backward[] = {{vxnull, 0, 0},   {vx1g, 0xA0000001, 1}, {vx8p, 0, 1},  {vx8g, 0, 1},     {vx16g, 2, 1},
                  {vx24RGB, 0, 3},  {vx32f, 5, 1},         {vxCMYK, 0, 4}, {vx48RGB, 2, 3}, {vxCIELab, 0, 3},
                  {vx32RGB, 0, 4},  {static_cast<TVXPixelFormat>(11), 0, 0},
                  {static_cast<TVXPixelFormat>(0x81), 0xA0000001, 1}};
  for (const auto& c : backward) {
    // No case expects 99, so an output that is not written is noticed, also where the expected
    // value is 0.
    uint32_t element = 99;
    int32_t channels = 99;
    VXNoctelTypeFromPixelFormat(c.format, element, channels);
    EXPECT_EQ(element, c.element) << static_cast<int>(c.format);
    EXPECT_EQ(channels, c.channels) << static_cast<int>(c.format);
  }

  uint8_t bytes[3] = {};
  // The function returns the pointer it was given, so a call can be used directly in an
  // expression, as the last check does with its index.
  EXPECT_EQ(VXColorToBytes(bytes, TRGB{1, 2, 3}), bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(VXColorToBytes2(bytes, TRGB{4, 5, 6})[1], 5);
}

}  // namespace
}  // namespace varnexa
