// The TIFF page editor. Files come from ImageMagick and exiftool; what the
// editor writes is checked with libtiff's tools (tiffinfo lists the pages,
// tiffcp copies them without complaint, ImageMagick compares pixels) and with
// exiftool for the EXIF sub-directory. Hostile files are laid out by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/multi_frame_files.h"
#include "io/tiff_handler.h"
#include "io/tiff_ifd.h"
#include "io/tiff_stream_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// A TIFF of one page per width, each WidthxHeight of a flat colour, 8 bits.
std::string makePages(const TempFolder& Folder, const std::string& Name, const std::vector<int>& Widths,
                      const std::vector<std::string>& Extra = {}) {
  static const char* const kColours[] = {"red", "green", "blue", "yellow", "cyan", "magenta", "gray", "orange"};
  std::vector<std::string> args;
  for (size_t i = 0; i < Widths.size(); ++i) {
    args.push_back("-size");
    args.push_back(std::to_string(Widths[i]) + "x" + std::to_string(6 + i % 3));
    args.push_back(std::string("xc:") + kColours[i % 8]);
  }
  args.push_back("-depth");
  args.push_back("8");
  args.insert(args.end(), Extra.begin(), Extra.end());
  const std::string out = Folder.path(Name);
  args.push_back(out);
  EXPECT_TRUE(runImageMagick(args));
  return out;
}

// The image widths tiffinfo lists, one per directory; empty when tiffinfo
// rejects the file or reports an error.
std::vector<int> tiffinfoWidths(const std::string& File) {
  std::string out;
  if (!runProgram({"tiffinfo", File}, &out) || out.find("Error") != std::string::npos) return {};
  std::vector<int> widths;
  const std::regex width("Image Width: ([0-9]+)");
  for (std::sregex_iterator it(out.begin(), out.end(), width), end; it != end; ++it)
    widths.push_back(std::stoi((*it)[1]));
  return widths;
}

bool tiffcpAccepts(const TempFolder& Folder, const std::string& File) {
  std::string out;
  const bool ok = runProgram({"tiffcp", File, Folder.path("copy.tif")}, &out);
  return ok && out.find("Error") == std::string::npos;
}

// Every page of both files decoded by ImageMagick to the same RGBA bytes.
::testing::AssertionResult sameDecodedPixels(const std::string& A, const std::string& B) {
  const std::string rawA = A + ".rgba", rawB = B + ".rgba";
  if (!runImageMagick({A, "-depth", "8", "rgba:" + rawA}) || !runImageMagick({B, "-depth", "8", "rgba:" + rawB}))
    return ::testing::AssertionFailure() << "ImageMagick cannot decode";
  const Bytes a = readFile(rawA), b = readFile(rawB);
  if (!a.empty() && a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixels differ (" << a.size() << " and " << b.size() << " bytes)";
}

// A classic little-endian TIFF laid out by hand: directories of raw 12-byte
// entries at given offsets.
struct HandTiff {
  Bytes bytes;
  explicit HandTiff(uint32_t FirstIfd, size_t Size = 64) : bytes(Size, 0) {
    bytes[0] = bytes[1] = 'I';
    putLE16(bytes, 2, 42);
    putLE32(bytes, 4, FirstIfd);
  }
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  void directory(size_t At, const std::vector<Entry>& Entries, uint32_t Next) {
    if (bytes.size() < At + 6 + 12 * Entries.size()) bytes.resize(At + 6 + 12 * Entries.size());
    putLE16(bytes, At, static_cast<uint32_t>(Entries.size()));
    for (size_t i = 0; i < Entries.size(); ++i) {
      const size_t e = At + 2 + 12 * i;
      putLE16(bytes, e, Entries[i].tag);
      putLE16(bytes, e + 2, Entries[i].type);
      putLE32(bytes, e + 4, Entries[i].count);
      putLE32(bytes, e + 8, Entries[i].value);
    }
    putLE32(bytes, At + 2 + 12 * Entries.size(), Next);
  }
};

Bytes written(TVXTIFFHandler& Handler, int32_t Page = -1) {
  TMemoryStream out;
  Handler.WriteStream(&out, Page);
  return contentOf(out);
}

TEST(TiffHandler, RoundTripKeepsPagesTagsAndPixelsInBothByteOrders) {
  TempFolder folder("tiffhandler");
  for (const char* endian : {"lsb", "msb"}) {
    SCOPED_TRACE(endian);
    const std::string source = makePages(folder, "two.tif", {21, 30},
                                         {"-compress", "lzw", "-define", std::string("tiff:endian=") + endian, "-define",
                                          "tiff:rows-per-strip=2"});
    TVXTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(source));
    ASSERT_EQ(handler.GetPagesCount(), 2);
    EXPECT_EQ(handler.LittleEndian(), std::string(endian) == "lsb");
    const std::string copy = folder.path("copy2.tif");
    handler.WriteFile(copy);

    EXPECT_EQ(tiffinfoWidths(copy), (std::vector<int>{21, 30}));
    EXPECT_TRUE(sameDecodedPixels(source, copy));
    EXPECT_TRUE(tiffcpAccepts(folder, copy));

    const Bytes out = readFile(copy);
    const bool big = std::string(endian) == "msb";
    ASSERT_EQ(out[0], big ? 'M' : 'I');
    // Entries ascend and page 2 follows page 1's data at the next even
    // position.
    auto u16 = [&](size_t At) -> int {
      if (At + 2 > out.size()) return -1;
      return big ? out[At] << 8 | out[At + 1] : out[At + 1] << 8 | out[At];
    };
    auto u32 = [&](size_t At) -> uint32_t {
      if (At + 4 > out.size()) return 0;
      return big ? uint32_t(out[At]) << 24 | uint32_t(out[At + 1]) << 16 | uint32_t(out[At + 2]) << 8 | out[At + 3]
                 : uint32_t(out[At + 3]) << 24 | uint32_t(out[At + 2]) << 16 | uint32_t(out[At + 1]) << 8 | out[At];
    };
    const uint32_t first = u32(4);
    const int n = u16(first);
    for (int i = 1; i < n; ++i) EXPECT_LT(u16(first + 2 + 12 * (i - 1)), u16(first + 2 + 12 * i));
    const uint32_t second = u32(first + 2 + 12 * n);
    EXPECT_EQ(second % 2, 0u);
    EXPECT_GT(second, first);

    // The tags of the rewritten file read back the same.
    TVXTIFFHandler again;
    ASSERT_TRUE(again.ReadFile(copy));
    for (int32_t p = 0; p < 2; ++p) {
      ASSERT_EQ(again.GetTagsCount(p), handler.GetTagsCount(p));
      for (int32_t t = 0; t < handler.GetTagsCount(p); ++t) {
        EXPECT_EQ(again.GetTagCode(p, t), handler.GetTagCode(p, t));
        EXPECT_EQ(again.GetValue(p, t, 0), handler.GetValue(p, t, 0));
      }
    }
  }
}

TEST(TiffHandler, WritesOnePageOnRequest) {
  TempFolder folder("tiffhandler");
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(makePages(folder, "three.tif", {11, 12, 13})));
  handler.WriteFile(folder.path("one.tif"), 1);
  EXPECT_EQ(tiffinfoWidths(folder.path("one.tif")), std::vector<int>{12});
}

// Insert, delete, exchange, move and replace pages of a ten-page file; after
// every edit the file is valid and lists the expected pages.
TEST(TiffHandler, PageEditsKeepTheFileValid) {
  TempFolder folder("tiffhandler");
  const std::vector<int> widths{10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const std::string ten = makePages(folder, "ten.tif", widths, {"-compress", "zip"});
  const std::string extra = makePages(folder, "extra.tif", {40, 41});
  const std::string result = folder.path("edited.tif");

  struct Case {
    const char* name;
    void (*edit)(TVXTIFFHandler&, const std::string& Extra);
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"delete first", [](TVXTIFFHandler& h, const std::string&) { h.DeletePage(0); },
       {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"delete last", [](TVXTIFFHandler& h, const std::string&) { h.DeletePage(9); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {"insert file at 3", [](TVXTIFFHandler& h, const std::string& e) { ASSERT_TRUE(h.InsertTIFFFile(e, 3)); },
       {10, 11, 12, 40, 41, 13, 14, 15, 16, 17, 18, 19}},
      {"append file", [](TVXTIFFHandler& h, const std::string& e) { ASSERT_TRUE(h.InsertTIFFFile(e, -1)); },
       {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 40, 41}},
      {"exchange", [](TVXTIFFHandler& h, const std::string&) { h.ExchangePage(0, 9); },
       {19, 11, 12, 13, 14, 15, 16, 17, 18, 10}},
      {"move", [](TVXTIFFHandler& h, const std::string&) { h.MovePage(8, 1); },
       {10, 18, 11, 12, 13, 14, 15, 16, 17, 19}},
      {"replace page 5",
       [](TVXTIFFHandler& h, const std::string& e) {
         TVXTIFFHandler other;
         ASSERT_TRUE(other.ReadFile(e));
         h.DeletePage(5);
         h.InsertPage(5, other, 1);
       },
       {10, 11, 12, 13, 14, 41, 16, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(ten));
    c.edit(handler, extra);
    handler.WriteFile(result);
    EXPECT_EQ(tiffinfoWidths(result), c.widths);
    EXPECT_TRUE(tiffcpAccepts(folder, result));
  }

  // A page keeps its pixels through the edits: page 0 of the result of the
  // last case against the original's first page.
  ASSERT_TRUE(runProgram({"tiffcp", ten + ",0", folder.path("first.tif")}));
  ASSERT_TRUE(runProgram({"tiffcp", result + ",0", folder.path("first-after.tif")}));
  EXPECT_TRUE(sameDecodedPixels(folder.path("first.tif"), folder.path("first-after.tif")));
}

TEST(TiffHandler, DeleteTIFFPageRewritesTheFileInPlace) {
  // A TIFF codec without a deletion of its own: the page editor deletes.
  const std::vector<detail::CodecDescriptor> kept = detail::registeredCodecs();
  detail::registerCodec({.fileType = ioTIFF, .name = "TIFF"});
  TempFolder folder("tiffhandler");
  const std::string file = makePages(folder, "pages.tif", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {"-compress", "lzw"});
  const int64_t before = static_cast<int64_t>(readFile(file).size());
  EXPECT_EQ(VXDeleteTIFFPage(file, 4), 1);
  EXPECT_EQ(tiffinfoWidths(file), (std::vector<int>{10, 11, 12, 13, 15, 16, 17, 18, 19}));
  EXPECT_TRUE(tiffcpAccepts(folder, file));
  EXPECT_LT(static_cast<int64_t>(readFile(file).size()), before);
  // An index past the last page changes nothing.
  EXPECT_EQ(VXDeleteTIFFPage(file, 9), 0);
  EXPECT_EQ(tiffinfoWidths(file).size(), 9u);
  detail::restoreCodecs(kept);
}

TEST(TiffHandler, ExifSubDirectoryTravelsWithItsPage) {
  TempFolder folder("tiffhandler");
  const std::string file = makePages(folder, "exif.tif", {10, 11, 12});
  ASSERT_TRUE(runProgram({"exiftool", "-q", "-overwrite_original", "-IFD0:Artist=Someone", "-ExifIFD:ExposureTime=1/250",
                          "-ExifIFD:UserComment=kept comment", "-GPS:GPSLatitude=12.5", "-GPS:GPSLatitudeRef=N", file}));
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(file));
  EXPECT_GE(handler.FindTag(0, 34665), 0);
  handler.InsertPage(0);
  handler.MovePage(1, 2);  // the EXIF page now is page 2, behind other data
  handler.DeletePage(0);
  const std::string out = folder.path("moved.tif");
  handler.WriteFile(out);
  EXPECT_EQ(tiffinfoWidths(out), (std::vector<int>{11, 10, 12}));
  EXPECT_TRUE(tiffcpAccepts(folder, out));
  // exiftool reads the first page's directories: the moved page alone.
  TVXTIFFHandler moved;
  ASSERT_TRUE(moved.ReadFile(out));
  moved.WriteFile(folder.path("page.tif"), 1);
  std::string text;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-s", "-s", "-Artist", "-ExposureTime", "-UserComment", "-GPSLatitude#",
                          folder.path("page.tif")},
                         &text));
  EXPECT_NE(text.find("Someone"), std::string::npos) << text;
  EXPECT_NE(text.find("1/250"), std::string::npos) << text;
  EXPECT_NE(text.find("kept comment"), std::string::npos) << text;
  EXPECT_NE(text.find("12.5"), std::string::npos) << text;
}

TEST(TiffHandler, TagValuesAndChanges) {
  TempFolder folder("tiffhandler");
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(makePages(folder, "one.tif", {9})));

  handler.SetValue(0, 282, ttRational, 72.5);
  const int32_t xres = handler.FindTag(0, 282);
  const uint8_t* raw = handler.GetValueRAW(0, xres, 0);
  ASSERT_NE(raw, nullptr);
  uint32_t num, den;
  std::memcpy(&num, raw, 4);
  std::memcpy(&den, raw + 4, 4);
  EXPECT_EQ(num, 725000u);
  EXPECT_EQ(den, 10000u);
  EXPECT_DOUBLE_EQ(handler.GetFloat(0, xres, 0), 72.5);

  handler.SetValue(0, 270, ttAscii, std::string("abc"));
  const int32_t desc = handler.FindTag(0, 270);
  EXPECT_EQ(handler.GetTagLength(0, desc), 4);
  EXPECT_EQ(handler.GetString(0, desc), "abc");
  EXPECT_EQ(handler.GetValue(0, desc, 0), TagVariant(std::string("abc")));
  EXPECT_EQ(handler.GetTagDescription(0, desc), "ImageDescription");

  handler.SetValue(0, 40000, ttLongOffset, int64_t{1234});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(handler.GetValue(0, handler.FindTag(0, 40000), 0)));
  handler.DeleteTag(0, handler.FindTag(0, 40000));

  handler.SetValue(0, 41000, ttSShort, int64_t{-5});
  EXPECT_EQ(handler.GetInteger(0, handler.FindTag(0, 41000), 0), -5);
  handler.SetValue(0, 41001, ttDouble, 0.125);
  EXPECT_DOUBLE_EQ(handler.GetFloat(0, handler.FindTag(0, 41001), 0), 0.125);

  // Strip offsets keep their number; an ordinary tag is renamed.
  const int32_t strips = handler.FindTag(0, 273);
  handler.ChangeTagCode(0, strips, 999);
  EXPECT_EQ(handler.GetTagCode(0, strips), 273);
  handler.ChangeTagCode(0, handler.FindTag(0, 270), 271);
  EXPECT_EQ(handler.FindTag(0, 270), -1);
  EXPECT_EQ(handler.GetString(0, handler.FindTag(0, 271)), "abc");

  // Missing pages answer the getters' defaults; edits raise.
  EXPECT_EQ(handler.GetTagsCount(5), 0);
  EXPECT_EQ(handler.GetTagCode(5, 0), -1);
  EXPECT_EQ(handler.FindTag(5, 256), -1);
  EXPECT_THROW(handler.DeleteTag(5, 0), EListError);
  EXPECT_THROW(handler.DeletePage(1), EListError);

  EXPECT_EQ(handler.InsertPage(-1), 1);
  EXPECT_EQ(handler.InsertPage(0, handler, 1), 0);

  // The written file carries the new values.
  handler.DeletePage(0);
  handler.DeletePage(1);
  const std::string out = folder.path("tags.tif");
  handler.WriteFile(out);
  std::string info;
  ASSERT_TRUE(runProgram({"tiffinfo", out}, &info));
  EXPECT_NE(info.find("Make: abc"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 72.5"), std::string::npos) << info;
}

TEST(TiffHandler, CopyTagNeedsTheSameByteOrder) {
  TempFolder folder("tiffhandler");
  TVXTIFFHandler little, big, otherLittle;
  ASSERT_TRUE(little.ReadFile(makePages(folder, "le.tif", {9}, {"-define", "tiff:endian=lsb"})));
  ASSERT_TRUE(big.ReadFile(makePages(folder, "be.tif", {9}, {"-define", "tiff:endian=msb"})));
  ASSERT_TRUE(otherLittle.ReadFile(makePages(folder, "le2.tif", {9})));
  little.SetValue(0, 305, ttAscii, std::string("copied software"));
  const int32_t tag = little.FindTag(0, 305);
  big.CopyTag(0, tag, little, 0);
  EXPECT_EQ(big.FindTag(0, 305), -1);
  otherLittle.CopyTag(0, tag, little, 0);
  EXPECT_EQ(otherLittle.GetString(0, otherLittle.FindTag(0, 305)), "copied software");
  // Strip data is copied with its tag.
  otherLittle.CopyTag(0, little.FindTag(0, 273), little, 0);
  EXPECT_EQ(otherLittle.GetTagLength(0, otherLittle.FindTag(0, 273)), little.GetTagLength(0, little.FindTag(0, 273)));
}

TEST(TiffHandler, InsertsPagesOfTheOtherByteOrder) {
  TempFolder folder("tiffhandler");
  const std::string big = makePages(folder, "be.tif", {17}, {"-define", "tiff:endian=msb", "-compress", "lzw"});
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(makePages(folder, "le.tif", {9, 10}, {"-define", "tiff:endian=lsb"})));
  ASSERT_TRUE(handler.InsertTIFFFile(big, 1));
  EXPECT_TRUE(handler.LittleEndian());
  const std::string out = folder.path("mixed.tif");
  handler.WriteFile(out);
  EXPECT_EQ(tiffinfoWidths(out), (std::vector<int>{9, 17, 10}));
  ASSERT_TRUE(runProgram({"tiffcp", out + ",1", folder.path("page.tif")}));
  EXPECT_TRUE(sameDecodedPixels(big, folder.path("page.tif")));

  // Samples of 16 bits lie in the strips in their file's order: refused.
  const std::string wide = folder.path("wide.tif");
  ASSERT_TRUE(runImageMagick({"-size", "5x5", "gradient:", "-depth", "16", "-define", "tiff:endian=msb", wide}));
  EXPECT_FALSE(handler.InsertTIFFFile(wide, 0));
  EXPECT_EQ(handler.GetPagesCount(), 3);
}

TEST(TiffHandler, OldStyleJpegPagePointsItsStripAtTheScan) {
  // Compression 6 with the whole JPEG stream under 513/514, plus the strip
  // and table offsets that go with it.
  HandTiff t(8, 256);
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 1, 2, 0xFF, 0xDA, 0, 2, 9, 9, 0xFF, 0xD9};
  std::copy(jpeg.begin(), jpeg.end(), t.bytes.begin() + 200);
  t.directory(8,
              {{256, 3, 1, 4},
               {257, 3, 1, 4},
               {259, 3, 1, 6},
               {273, 4, 1, 208},
               {513, 4, 1, 200},
               {514, 4, 1, static_cast<uint32_t>(jpeg.size())},
               {519, 4, 1, 204}},
              0);
  auto in = memoryStreamOf(t.bytes);
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadStream(in.get()));
  EXPECT_EQ(handler.FindTag(0, 273), -1);
  EXPECT_EQ(handler.FindTag(0, 519), -1);
  const Bytes out = written(handler);
  TMemoryStream back;
  back.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  back.SetPosition(0);
  // The written directory ends with the synthesized StripOffsets of field
  // type 13 pointing at FF DA inside the written JPEG stream.
  const uint32_t ifd = out[4] | out[5] << 8 | out[6] << 16 | uint32_t(out[7]) << 24;
  const int n = out[ifd] | out[ifd + 1] << 8;
  const size_t last = ifd + 2 + 12 * (n - 1);
  EXPECT_EQ(out[last] | out[last + 1] << 8, 273);
  EXPECT_EQ(out[last + 2] | out[last + 3] << 8, 13);
  const uint32_t sos = out[last + 8] | out[last + 9] << 8 | out[last + 10] << 16 | uint32_t(out[last + 11]) << 24;
  ASSERT_LT(sos + 1, out.size());
  EXPECT_EQ(out[sos], 0xFF);
  EXPECT_EQ(out[sos + 1], 0xDA);
}

// Damaged and hostile structures end cleanly with what could be read.
TEST(TiffHandler, HostileDirectoriesEndCleanly) {
  struct Case {
    const char* name;
    HandTiff tiff;
    bool read;
    int pages;
  };
  std::vector<Case> cases;
  {
    HandTiff t(8, 128);  // A -> B -> A
    t.directory(8, {{256, 3, 1, 5}}, 40);
    t.directory(40, {{256, 3, 1, 6}}, 8);
    cases.push_back({"two-page loop", t, true, 2});
  }
  {
    HandTiff t(8, 128);  // an EXIF directory pointing at itself as EXIF
    t.directory(8, {{256, 3, 1, 5}, {34665, 4, 1, 40}}, 0);
    t.directory(40, {{34665, 4, 1, 40}, {33434, 5, 1, 100}}, 0);
    cases.push_back({"nested loop", t, true, 1});
  }
  {
    HandTiff t(8, 64);  // a count whose length overflows 32 bits
    t.directory(8, {{256, 3, 1, 5}, {270, 2, 0xFFFFFFF0u, 20}, {257, 3, 1, 5}}, 0);
    cases.push_back({"absurd count", t, true, 1});
  }
  {
    HandTiff t(8, 64);  // entries past the end of the stream
    t.directory(8, {{256, 3, 1, 5}}, 0);
    putLE16(t.bytes, 8, 5000);
    cases.push_back({"truncated table", t, true, 1});
  }
  {
    // Thousands of strips all pointing at the whole file: far more data
    // than the stream holds.
    HandTiff t(8, 70000);
    const uint32_t strips = 8000;
    t.directory(8, {{256, 3, 1, 5}, {273, 4, strips, 100}, {279, 4, strips, 100 + 4 * strips}}, 0);
    for (uint32_t i = 0; i < strips; ++i) {
      putLE32(t.bytes, 100 + 4 * i, 0);
      putLE32(t.bytes, 100 + 4 * strips + 4 * i, 69999);
    }
    cases.push_back({"overlapping strips", t, false, 0});
  }
  {
    // Billions of strips of a type without size: the count alone is more
    // than the stream can stand for.
    HandTiff t(8, 64);
    t.directory(8, {{256, 3, 1, 5}, {273, 0, 0xFFFFFFF0u, 0}}, 0);
    cases.push_back({"absurd strip count", t, false, 0});
  }
  {
    HandTiff t(8, 64);  // an empty directory is no page; its link is followed
    t.directory(8, {}, 20);
    t.directory(20, {{256, 3, 1, 5}}, 0);
    cases.push_back({"empty directory", t, true, 1});
  }
  {
    HandTiff t(8, 16);  // the first directory lies past the end
    putLE32(t.bytes, 4, 0xFFFFFFF7u);
    cases.push_back({"directory past the end", t, true, 0});
  }
  {
    HandTiff t(8, 16);
    t.bytes[0] = 'X';
    cases.push_back({"not TIFF", t, false, 0});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = memoryStreamOf(c.tiff.bytes);
    TVXTIFFHandler handler;
    EXPECT_EQ(handler.ReadStream(in.get()), c.read);
    EXPECT_EQ(handler.GetPagesCount(), c.pages);
    if (c.read) (void)written(handler);
  }
}

TEST(TiffHandler, AFileWithoutPagesReadsBackWithoutPages) {
  TVXTIFFHandler empty;
  const Bytes out = written(empty);
  auto in = memoryStreamOf(out);
  TVXTIFFHandler back;
  ASSERT_TRUE(back.ReadStream(in.get()));
  EXPECT_EQ(back.GetPagesCount(), 0);
}

TEST(TiffHandler, HeaderAndFirstDirectoryIntoADirectoryReader) {
  TempFolder folder("tiffhandler");
  const Bytes big = readFile(makePages(folder, "be.tif", {13, 14}, {"-define", "tiff:endian=msb"}));
  auto stream = memoryStreamOf(big);
  TVXTIFFIFDReader reader;
  int32_t images = -1;
  ASSERT_TRUE(VXReadTIFFHeaderAndIFD(reader, stream.get(), images));
  EXPECT_FALSE(reader.LittleEndian);
  EXPECT_EQ(images, 2);
  EXPECT_EQ(reader.ReadInteger(256, 0, 0), 13);

  HandTiff zeroOffset(0);
  auto zero = memoryStreamOf(zeroOffset.bytes);
  EXPECT_FALSE(VXReadTIFFHeaderAndIFD(reader, zero.get(), images));
  auto text = memoryStreamOf(bytesOf("not a tiff at all"));
  EXPECT_FALSE(VXReadTIFFHeaderAndIFD(reader, text.get(), images));
}

TEST(TiffHandler, MissingFileAndTooShortStream) {
  TVXTIFFHandler handler;
  EXPECT_FALSE(handler.ReadFile("/nonexistent/file.tif"));
  EXPECT_FALSE(handler.InsertTIFFFile("/nonexistent/file.tif", 0));
  auto shortStream = memoryStreamOf(bytesOf("II*"));
  EXPECT_FALSE(handler.ReadStream(shortStream.get()));
  EXPECT_FALSE(handler.InsertPageAsImage(nullptr, 0));
}

}  // namespace
}  // namespace varnexa::testing
