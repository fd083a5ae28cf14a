// Format detection by content: files written by ImageMagick, hand-made
// headers for the formats it cannot write, truncated and hostile inputs, and
// the reconciliation of content and extension for files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "codec_fixture.h"
#include "codecs/pcx/pcx_descriptor.h"
#include "codecs/pnm/pnm_descriptor.h"
#include "codecs/targa/targa_descriptor.h"
#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

using testing::Bytes;

// Junk put in front of the data to detect from a position other than 0:
// spaces, which no test takes for a signature.
constexpr uint8_t kJunk = 0x20;

// The codecs whose content tests detection calls, a fresh registry, and the
// settings and hooks a test changes put back.
class Detection : public testing::CodecTest {
protected:
  // The codec table, the platform file types and the PNG engine are saved before anything is
  // changed, since TearDown puts back exactly what was read here. A new global that a test changes
  // has to be saved and restored the same way.
  void SetUp() override {
    CodecTest::SetUp();
    fSavedCodecs = varnexa::detail::registeredCodecs();
    fSavedWIC = VXGetGlobalSettings()->WICFileTypes();
    fSavedPNGEngine = VXGetGlobalSettings()->PNGEngine();
    for (const auto describe : {varnexa::detail::targaCodec, varnexa::detail::pxmCodec, varnexa::detail::wbmpCodec, varnexa::detail::pcxCodec,
                                varnexa::detail::dcxCodec})
      varnexa::detail::registerCodec(describe());
    // No camera-raw codec and no platform component: a test registers the
    // one it wants to be asked.
    for (const int32_t type : {ioRAW, ioHDP, ioDDS, ioHEIF, ioWEBP, ioOtherWIC})
      varnexa::detail::unregisterCodec(type);
    // Noted before the fill below, which would hide whether a registry was there already.
    fHadRegistry = VXGetGlobalSettings()->FileFormats != nullptr;
    VXFillFormatRegistry();
  }
  // The registry is freed first, so that the plug-in formats a test added do not reach the next
  // test. It is filled again only if one existed before SetUp, and only after the settings and
  // codecs are back.
  void TearDown() override {
    VXFreeFormatRegistry();
    VXGetGlobalSettings()->SetWICFileTypes(fSavedWIC);
    VXGetGlobalSettings()->SetPNGEngine(fSavedPNGEngine);
    varnexa::detail::restoreCodecs(fSavedCodecs);
    if (fHadRegistry) VXFillFormatRegistry();
    CodecTest::TearDown();
  }

private:
  std::vector<varnexa::detail::CodecDescriptor> fSavedCodecs;
  std::string fSavedWIC;
  TVXImagingEngine fSavedPNGEngine = vxenAuto;
  bool fHadRegistry = false;
};

// Detects Data placed after Prefix junk bytes, from the position Prefix;
// the position must be the same afterwards.
int32_t detect(const Bytes& Data, int64_t Prefix = 0) {
  // With Prefix 0 the junk is empty and the data starts at position 0. A larger Prefix shows
  // whether a content test measures from the current position or wrongly from the start of the
  // stream. The position check is an EXPECT, so the detected type still reaches the caller.
  TMemoryStream stream;
  const Bytes junk(static_cast<std::size_t>(Prefix), kJunk);
  stream.WriteBuffer(junk.data(), Prefix);
  stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  stream.SetPosition(Prefix);
  const int32_t type = VXDetectStreamFormat(&stream);
  EXPECT_EQ(stream.Position(), Prefix);
  return type;
}

// Low byte first, and anything above 16 bits is dropped. put32 builds on this with the low half
// first: 0x9AC6CDD7 becomes D7 CD C6 9A.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Appends the characters without a terminating zero; a case that needs the zero adds it itself.
void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Only ever lengthens: data already at or above size comes back unchanged, so this cannot be used
// to cut a header short. prefixOf does that.
Bytes padded(Bytes b, std::size_t size, uint8_t fill = 0) {
  if (b.size() < size) b.resize(size, fill);
  return b;
}
// n must not exceed the size of b, or the end iterator lies outside the data.
Bytes prefixOf(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// One directory entry, 12 bytes when written. The value always goes out as 32 bits little-endian,
// which puts a 16-bit value in the first two bytes of the field, where a little-endian TIFF
// expects it.
struct Tag {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
};

// A little-endian classic TIFF: the header (Magic for bytes 0-3), one
// directory at 8 with the entries, then padding up to 64 bytes.
Bytes tiffWith(const std::vector<Tag>& Tags, const char* Magic = "II*\0") {
  // Exactly four bytes are taken, zeros included, so Magic must point to at least four readable
  // bytes; the default spells out its zero for that reason.
  Bytes b(Magic, Magic + 4);
  put32(b, 8);
  // The directory takes 2 bytes for the count, 12 for each entry and 4 for the next-directory
  // offset. Two entries therefore end at 8 + 2 + 24 + 4 = 38 and four at 62, both within the
  // padding to 64.
  put16(b, static_cast<uint32_t>(Tags.size()));
  for (const Tag& t : Tags) {
    put16(b, t.tag);
    put16(b, t.type);
    put32(b, t.count);
    put32(b, t.value);
  }
  // A next-directory offset of 0 ends the chain.
  put32(b, 0);
  return padded(b, 64);
}

// ImageWidth 13 and ImageLength 7 as 16-bit values. The other TIFF cases copy this list and add
// the tag under test, so that the added tag alone accounts for a different result.
const std::vector<Tag> kImageSize = {{256, 3, 1, 13}, {257, 3, 1, 7}};

// ---------------------------------------------------------------------------
// Files written by ImageMagick, each under a neutral name.

struct WrittenCase {
  const char* name;
  std::vector<std::string> options;  // between the source and the output
  const char* writer;                // ImageMagick's format prefix
  std::string magic;                 // the first bytes, to check the fixture
  int32_t type;
  bool fromOffset;  // also detected behind junk (formats that store no absolute offsets)
};

TEST_F(Detection, FilesWrittenByImageMagickRegardlessOfExtension) {
  // Signatures that contain a zero are given with their length, because a plain literal would end
  // at the first zero. The two tga rows have an empty signature, which leaves nothing to compare:
  // Targa files carry no mark at their start.
  const std::vector<WrittenCase> cases = {
      {"bmp", {}, "bmp", "BM", ioBMP, true},
      {"bmp3", {}, "bmp3", "BM", ioBMP, true},
      {"P1", {"-compress", "none"}, "pbm", "P1", ioPXM, true},
      {"P2", {"-compress", "none"}, "pgm", "P2", ioPXM, true},
      {"P3", {"-compress", "none"}, "ppm", "P3", ioPXM, true},
      {"P4", {}, "pbm", "P4", ioPXM, true},
      {"P5", {}, "pgm", "P5", ioPXM, true},
      {"P6", {}, "ppm", "P6", ioPXM, true},
      {"tga", {}, "tga", "", ioTGA, true},
      {"tga-rle", {"-compress", "RLE"}, "tga", "", ioTGA, true},
      {"pcx", {}, "pcx", "\x0a", ioPCX, true},
      {"png", {}, "png", "\x89PNG", ioPNG, true},
      {"gif", {}, "gif", "GIF8", ioGIF, true},
      {"tiff-le", {"-define", "tiff:endian=lsb"}, "tiff", "II*", ioTIFF, true},
      {"tiff-be", {"-define", "tiff:endian=msb"}, "tiff", std::string("MM\0*", 4), ioTIFF, true},
      {"bigtiff", {}, "tiff64", "II+", ioTIFF, true},
      {"jpeg", {}, "jpeg", "\xff\xd8\xff", ioJPEG, true},
      {"ico", {}, "ico", std::string("\0\0\1\0", 4), ioICO, false},
      {"psd", {}, "psd", "8BPS", ioPSD, true},
      {"dcx", {}, "dcx", "\xb1\x68\xde\x3a", ioDCX, false},
      {"jp2", {}, "jp2", std::string("\0\0\0\x0cjP  ", 8), ioJP2, true},
      {"j2k", {}, "j2k", "\xff\x4f\xff\x51", ioJ2K, true},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(std::string(c.name) + ".dat");
    std::vector<std::string> args{"-size", "13x7", "gradient:red-blue"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(std::string(c.writer) + ":" + file);
    ASSERT_TRUE(testing::runImageMagick(args));
    const Bytes bytes = testing::readFile(file);
    // Keeps the iterator range of the next check inside the file. The signature check is there to
    // show that ImageMagick wrote the intended variant, so that a failure further down points to
    // detection and not to the input.
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.magic.size())), c.magic);

    EXPECT_EQ(detect(bytes), c.type);
    if (c.fromOffset) {
      EXPECT_EQ(detect(bytes, 7), c.type);
    }
    EXPECT_EQ(VXDetectFileFormat(file, 0), c.type);
    // A misleading extension changes nothing for the content alone.
    const std::string misnamed = path(std::string(c.name) + (c.type == ioPNG ? ".bmp" : ".png"));
    // The name now claims another format than the content: .png for everything except PNG itself,
    // which gets .bmp. Mode 2 may fall back on the extension but has no cause to while the content
    // is recognised.
    testing::writeFile(misnamed, bytes);
    EXPECT_EQ(VXDetectFileFormat(misnamed, 0), c.type);
    EXPECT_EQ(VXDetectFileFormat(misnamed, 2), c.type);
  }
}

// Every prefix of real files: detection stays inside the bytes it has and
// puts the position back.
TEST_F(Detection, EveryPrefixOfRealFilesIsSafe) {
  // The result is dropped on purpose, since a short prefix may or may not be enough for its
  // format. What is checked is the position test inside detect, for each length from 0 to the
  // whole file or 400 bytes, behind 3 bytes of junk.
  for (const char* writer : {"bmp", "tiff", "tiff64", "png", "ico", "dcx", "psd", "jpeg", "pgm", "tga"}) {
    const std::string file = path(std::string("prefix.") + writer);
    ASSERT_TRUE(testing::runImageMagick({"-size", "5x3", "xc:green", std::string(writer) + ":" + file}));
    const Bytes bytes = testing::readFile(file);
    for (std::size_t n = 0; n <= bytes.size() && n <= 400; ++n) (void)detect(prefixOf(bytes, n), 3);
  }
}

// ---------------------------------------------------------------------------
// Hand-made headers.

struct HeaderCase {
  const char* name;
  Bytes bytes;
  int32_t type;
};

// The table serves two tests, the detection itself and the check that each content test restores
// the position. Many cases come in pairs that differ by one byte or one field, so that a changed
// limit shows up on one side of the pair.
std::vector<HeaderCase> handMadeHeaders() {
  std::vector<HeaderCase> cases;
  // Takes the bytes by value, and padded copies its argument too. A block can therefore alter its
  // buffer after adding a case and add it again without touching the first.
  const auto add = [&](const char* name, Bytes b, int32_t type) { cases.push_back({name, std::move(b), type}); };

  add("JFIF text", padded(Bytes{'J', 'F', 'I', 'F', 0}, 13), ioJPEG);
  add("JFIF text not ended", padded(Bytes{'J', 'F', 'I', 'F', 'X'}, 13), ioNone);
  // The length limits are pinned from both sides: GIF needs 14 bytes and not 13, BMP 15 and not
  // 14, and the PCX header 129 and not 128.
  add("GIF of 14 bytes", padded(Bytes{'G', 'I', 'F', '8', '9', 'a'}, 14), ioGIF);
  add("GIF of 13 bytes", padded(Bytes{'G', 'I', 'F', '8', '9', 'a'}, 13), ioNone);
  add("PCX2", padded(Bytes{'P', 'C', 'X', '2', 0}, 13), ioPCX);
  add("PCX text", Bytes{'P', 'C', 'X', 0, 1}, ioPCX);
  add("BMP of 15 bytes", padded(Bytes{'B', 'M'}, 15), ioBMP);
  add("BMP of 14 bytes", padded(Bytes{'B', 'M'}, 14), ioNone);
  add("PCX version 5", padded(Bytes{0x0A, 5, 1, 8}, 129), ioPCX);
  add("PCX version 6", padded(Bytes{0x0A, 6, 1, 8}, 129), ioNone);
  add("PCX version 5 of 128 bytes", padded(Bytes{0x0A, 5, 1, 8}, 128), ioNone);
  add("TIFF text", padded(Bytes{'T', 'I', 'F', 'F', 0}, 13), ioTIFF);

  add("TIFF", tiffWith(kImageSize), ioTIFF);
  // In big-endian order a 16-bit value still sits at the front of the 4-byte field, so width 13 is
  // written 0, 13, 0, 0. tiffWith cannot produce this, as it writes little-endian only.
  Bytes bigEndian{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 3, 0, 0, 0, 1, 0, 13, 0, 0,
                  1, 1, 0, 3, 0, 0, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0};
  add("TIFF big-endian", bigEndian, ioTIFF);
  add("TIFF without ImageLength", tiffWith({{256, 3, 1, 13}}), ioNone);
  add("TIFF of a foreign byte order", tiffWith(kImageSize, "XX*\0"), ioNone);
  std::vector<Tag> dng = kImageSize;
  // DNGVersion holds four single bytes. Written low byte first, 0x00000401 becomes 1, 4, 0, 0,
  // which is version 1.4.0.0. The tag marks the file as a raw, and with the raw codec unregistered
  // by SetUp the result is ioNone, not ioTIFF.
  dng.push_back({50706, 1, 4, 0x00000401});
  add("DNG (left to the raw engine)", tiffWith(dng), ioNone);
  std::vector<Tag> cfa = kImageSize;
  cfa.push_back({262, 3, 1, 32803});
  add("TIFF with CFA photometric", tiffWith(cfa), ioNone);
  std::vector<Tag> thumb = kImageSize;
  thumb.push_back({330, 4, 1, 100});
  thumb.push_back({37398, 1, 4, 0});
  add("TIFF with sub-directories and a small main image", tiffWith(thumb), ioNone);
  // Here the signature alone decides: the result is ioRAW although no raw codec is registered,
  // unlike the DNG above.
  add("Olympus raw", tiffWith(kImageSize, "IIRO"), ioRAW);
  {
    // Directory at 16, "CR" at bytes 8-9 as Canon writes it.
    Bytes b{'I', 'I', '*', 0, 16, 0, 0, 0, 'C', 'R', 2, 0, 0, 0, 0, 0};
    // The buffer is 16 bytes long at this point, which is the directory offset stored at byte 4.
    // Lengthening the header means changing that offset as well.
    put16(b, 2);
    for (const Tag& t : kImageSize) {
      put16(b, t.tag);
      put16(b, t.type);
      put32(b, t.count);
      put32(b, t.value);
    }
    put32(b, 0);
    add("Canon CR2", padded(b, 64), ioRAW);
  }
  {
    Bytes b{'I', 'I', '*', 0};
    put32(b, 8);
    put16(b, 5);
    // The magic is that of an ordinary TIFF and the directory has neither ImageWidth nor
    // ImageLength, so these tags are what identifies the file.
    for (uint16_t tag : {48129, 48256, 48257, 48320, 48321}) {
      put16(b, tag);
      put16(b, 4);
      put32(b, 1);
      put32(b, 0);
    }
    put32(b, 0);
    add("HD Photo", padded(b, 80), ioHDP);
  }
  {
    Bytes b(8, 0);
    b[0] = 0x89;
    // Seven bytes fill b[1] to b[7] and complete the eight-byte signature. That alone is not taken
    // for a PNG; one byte more is.
    std::memcpy(&b[1], "PNG\r\n\x1a\n", 7);
    add("PNG signature only", b, ioNone);
    add("PNG", padded(b, 9), ioPNG);
  }
  {
    // The DICM mark follows a preamble of 128 bytes, here all zero.
    Bytes b(128, 0);
    putText(b, "DICM");
    add("DICOM", padded(b, 140), ioDICOM);
  }
  {
    // A directory of 6 bytes and one entry of 16, so the image data starts at 6 + 16 = 22, the
    // offset stored in the entry. With its stated size of 40 the image ends at 62, which is the
    // padded length.
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, 1);
    b.insert(b.end(), {16, 16, 0, 0});
    put16(b, 1);
    put16(b, 32);
    put32(b, 40);
    put32(b, 22);
    add("icon", padded(b, 62), ioICO);
    // Byte 2 is the low byte of the type word, 1 for an icon and 2 for a cursor; nothing else
    // differs between the two cases.
    b[2] = 2;
    add("cursor", padded(b, 62), ioCUR);
    b[2] = 1;
    b[6 + 3] = 1;  // reserved byte set
    add("icon with a bad entry", padded(b, 62), ioNone);
  }
  add("JPEG 2000 file", padded(Bytes{0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}, 40), ioJP2);
  add("JPEG 2000 code stream", padded(Bytes{0xFF, 0x4F, 0xFF, 0x51}, 40), ioJ2K);
  add("AVI", padded(Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' '}, 24), ioAVI);
  // The same RIFF container as the AVI above; only the form type at byte 8 tells them apart.
  add("WAVE", padded(Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}, 24), ioNone);
  {
    Bytes b;
    // 987654321 is 0x3ADE68B1, written as B1 68 DE 3A, the same bytes the ImageMagick case
    // expects. The page table follows: one offset, 12, and a closing 0. That makes 12 bytes, so
    // the 0x0A of the PCX page lands exactly where the table points.
    put32(b, 987654321);
    put32(b, 12);
    put32(b, 0);
    b.push_back(0x0A);
    add("DCX", padded(b, 160), ioDCX);
    Bytes outside;
    put32(outside, 987654321);
    // Offset 5000 lies past the 160 bytes of data.
    put32(outside, 5000);
    put32(outside, 0);
    add("DCX with a page outside", padded(outside, 160), ioNone);
  }
  {
    Bytes wmf;
    // The header is 18 bytes, given as 9 words in the second field. The last field, the parameter
    // count at byte 16, must be 0, and the third case breaks just that.
    put16(wmf, 1);
    put16(wmf, 9);
    put16(wmf, 0x300);
    put32(wmf, 100);
    put16(wmf, 0);
    put32(wmf, 10);
    put16(wmf, 0);
    add("WMF", padded(wmf, 40), ioWMF);
    Bytes placeable;
    put32(placeable, 0x9AC6CDD7);
    // The placeable header is 22 bytes long and stands in front of the ordinary one, so the check
    // has to go on to the header behind it.
    placeable.resize(22, 0);
    placeable.insert(placeable.end(), wmf.begin(), wmf.end());
    add("placeable WMF", padded(placeable, 60), ioWMF);
    wmf[16] = 1;
    add("WMF with parameters", padded(wmf, 40), ioNone);
  }
  {
    Bytes emf;
    put32(emf, 1);
    // Puts the " EMF" mark at byte 40, after the record type 1 at the start.
    emf.resize(40, 0);
    putText(emf, " EMF");
    add("EMF", padded(emf, 88), ioEMF);
  }
  {
    Bytes psd{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 13, 0, 8, 0, 3};
    add("PSD", padded(psd, 40), ioPSD);
    // PSD numbers are big-endian and the depth occupies bytes 22 and 23, so this turns depth 8
    // into 17.
    psd[23] = 17;
    add("PSD of depth 17", padded(psd, 40), ioNone);
  }
  add("VXV", padded(Bytes{'V', 'X', 'V', 'W'}, 20), ioVXV);
  add("VXV of a later version", padded(Bytes{'V', 'X', 'V', 'X'}, 20), ioNone);
  {
    Bytes layers;
    putText(layers, "VARNEXALAYERS");
    // The layer count comes directly after the 13 letters of the mark. A count of 0 is refused
    // even though the mark is right.
    put32(layers, 2);
    add("layers", padded(layers, 40), ioVXN);
    Bytes none;
    putText(none, "VARNEXALAYERS");
    put32(none, 0);
    add("layers without layers", padded(none, 40), ioNone);

    Bytes all;
    // Here a 32-bit offset comes before the mark and says where the objects begin. The buffer is
    // extended to 40 so that VXV1 stands at that place; 200 then points beyond the 60 bytes.
    put32(all, 40);
    putText(all, "VARNEXALAYERS");
    put32(all, 1);
    all.resize(40, 0);
    putText(all, "VXV1");
    add("layers with objects", padded(all, 60), ioALL);
    all[0] = 200;  // objects beyond the end
    add("layers with objects beyond the end", padded(all, 60), ioNone);
  }
  {
    // The scan for a JPEG start reaches offset 149 and stops short of 150. The space filler gives
    // no earlier test a signature to match.
    Bytes b(149, kJunk);
    b.insert(b.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    add("JPEG 149 bytes in", padded(b, 200, kJunk), ioJPEG);
    Bytes late(150, kJunk);
    late.insert(late.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    add("JPEG 150 bytes in", padded(late, 200, kJunk), ioNone);
  }
  {
    // The camera-raw signatures hold the JPEG scan back; text checks never
    // see past a zero first byte.
    Bytes fuji;
    putText(fuji, "FUJIFILMCCD-RAW ");
    fuji.resize(20, 0);
    fuji.insert(fuji.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    add("Fujifilm raw", padded(fuji, 64), ioNone);
    // MRM stands behind a zero, so the text checks do not see it and nothing holds the scan back:
    // the JPEG start at byte 20 is found.
    Bytes minolta{0, 'M', 'R', 'M'};
    minolta.resize(20, 0);
    minolta.insert(minolta.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    add("zero first byte", padded(minolta, 64), ioJPEG);
  }
  return cases;
}

TEST_F(Detection, HandMadeHeaders) {
  for (const HeaderCase& c : handMadeHeaders()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.bytes), c.type);
  }
}

TEST_F(Detection, ContentTestsRestoreThePosition) {
  for (const HeaderCase& c : handMadeHeaders()) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    stream.SetPosition(0);
    // All the tests run on one stream without a rewind in between, so one that moved the position
    // would also fail the checks after it. Their answers are not looked at here.
    for (bool (*test)(TStream*) :
         {VXIsAVIStream, VXIsCameraRawStream, VXIsTIFFStream, VXIsRawTIFFStream, VXIsHDPhotoStream, VXIsPNGStream,
          VXIsDICOMStream, VXIsICOStream, VXIsCURStream, VXIsJP2Stream, VXIsJ2KStream, VXIsWMFStream,
          VXIsEMFStream, VXIsPSDStream, VXIsVXVStream, VXIsLegacyLayersStream, VXIsLayersWithObjectsStream}) {
      (void)test(&stream);
      EXPECT_EQ(stream.Position(), 0);
    }
  }
  // A null stream is a valid argument and gives the negative answer of each kind: false, ioNone or
  // -1.
  EXPECT_FALSE(VXIsTIFFStream(nullptr));
  EXPECT_EQ(VXDetectStreamFormat(nullptr), ioNone);
  EXPECT_EQ(VXFindJPEGStart(nullptr, true), -1);
}

TEST_F(Detection, RawTIFFTests) {
  std::vector<Tag> dng = kImageSize;
  dng.push_back({50706, 1, 4, 0x00000401});
  // A DNG passes both tests, since it is a TIFF as well. VXIsTIFFStream alone is therefore not
  // enough to rule out a camera raw.
  for (const auto& [bytes, isTiff, isRaw] :
       std::vector<std::tuple<Bytes, bool, bool>>{{tiffWith(kImageSize), true, false}, {tiffWith(dng), true, true}}) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    EXPECT_EQ(VXIsTIFFStream(&stream), isTiff);
    EXPECT_EQ(VXIsRawTIFFStream(&stream), isRaw);
  }
}

TEST_F(Detection, FindJPEGStart) {
  Bytes b(40, kJunk);
  b[30] = 0xFF;
  b[31] = 0xD8;
  b[32] = 0xFF;
  TMemoryStream stream;
  stream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
  stream.SetPosition(10);
  // The result is a position in the stream, not a distance from the current one: starting at 10 it
  // is 30, not 20. With false only the current position is tried. From 31 the FF of the start
  // marker is already behind, so even the scan finds nothing.
  EXPECT_EQ(VXFindJPEGStart(&stream, true), 30);
  EXPECT_EQ(VXFindJPEGStart(&stream, false), -1);
  stream.SetPosition(30);
  EXPECT_EQ(VXFindJPEGStart(&stream, false), 30);
  stream.SetPosition(31);
  EXPECT_EQ(VXFindJPEGStart(&stream, true), -1);
  EXPECT_EQ(stream.Position(), 31);
}

TEST_F(Detection, TruncatedHeadersGiveNothing) {
  // Each input stops inside something its test has to read. The TIFF directory ends at byte 25,
  // three bytes into the second entry, which starts at 22. The icon promises two entries, which
  // need 6 + 32 = 38 bytes, and has 24. The layer count has two of its four bytes, and the DICOM
  // data ends at 131, one byte short of a complete mark.
  const std::vector<HeaderCase> cases = {
      {"empty", {}, ioNone},
      {"BM", {'B', 'M'}, ioNone},
      {"GIF", {'G', 'I', 'F'}, ioNone},
      {"TIFF header only", prefixOf(tiffWith(kImageSize), 8), ioNone},
      {"TIFF cut inside the directory", prefixOf(tiffWith(kImageSize), 25), ioNone},
      {"icon directory cut", {0, 0, 1, 0, 2, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 38, 0, 0, 0, 0, 0}, ioNone},
      {"JPEG 2000 signature cut", {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87}, ioNone},
      {"code stream cut", {0xFF, 0x4F, 0xFF}, ioNone},
      {"RIFF cut", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I'}, ioNone},
      {"JPEG start cut", {0xFF, 0xD8}, ioNone},
      {"layers cut", {'V', 'A', 'R', 'N', 'E', 'X', 'A', 'L', 'A', 'Y', 'E', 'R', 'S', 2, 0}, ioNone},
      {"PSD cut", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3}, ioNone},
      {"DICOM cut", padded(Bytes(128, 0), 131, 'D'), ioNone},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.bytes), c.type);
  }
}

TEST_F(Detection, ReadErrorsEndWithNothingAndThePositionBack) {
  const Bytes tiff = tiffWith(kImageSize);
  for (int reads = 0; reads < 6; ++reads) {
    testing::FailingReadStream stream;
    stream.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
    stream.SetPosition(2);
    stream.readsLeft = reads;
    EXPECT_EQ(VXDetectStreamFormat(&stream), ioNone) << reads;
    EXPECT_EQ(stream.Position(), 2);
    // Set again because the detection above may have used up the allowance; the second call starts
    // from the same count.
    stream.readsLeft = reads;
    EXPECT_FALSE(VXIsTIFFStream(&stream));
    EXPECT_EQ(stream.Position(), 2);
  }
}

// ---------------------------------------------------------------------------
// Plug-in formats and the engines' tests.

struct TryCall {
  int64_t position;
  int32_t format;
};
// The content tests below are free functions with no object to record into, so their calls go to
// this global. A test has to clear it before it counts.
std::vector<TryCall> gTryCalls;

bool acceptEverything(TStream& Stream, int32_t TryingFormat) {
  gTryCalls.push_back({Stream.Position(), TryingFormat});
  Stream.Seek(3, soCurrent);  // a careless test: detection restores anyway
  return true;
}
bool acceptNothing(TStream& Stream, int32_t TryingFormat) {
  gTryCalls.push_back({Stream.Position(), TryingFormat});
  return false;
}
// Fills the reader argument of the registrations; these tests detect formats and load nothing.
void pluginRead(TStream&, TVXBitmap&, TIOParams&, TProgressRec&, bool) {}

TEST_F(Detection, PluginContentTestsComeAfterTheBuiltInTests) {
  gTryCalls.clear();
  VXRegisterFormatInfo(new TVXFileFormatInfo(8200, "Never", "NVR", false, {}, pluginRead, nullptr, acceptNothing));
  VXRegisterFormatInfo(new TVXFileFormatInfo(8201, "Greedy", "GRD", false, {}, pluginRead, nullptr, acceptEverything));
  const Bytes unknown(64, 0x11);
  // Plug-ins are asked in the order of their registration, each from position 5 where the data
  // starts, until one accepts. The one that refuses comes first, so both calls are seen.
  EXPECT_EQ(detect(unknown, 5), 8201);
  ASSERT_EQ(gTryCalls.size(), 2u);
  EXPECT_EQ(gTryCalls[0].position, 5);
  EXPECT_EQ(gTryCalls[0].format, 8200);
  EXPECT_EQ(gTryCalls[1].position, 5);
  EXPECT_EQ(gTryCalls[1].format, 8201);

  gTryCalls.clear();
  // A built-in test settles the TIFF, so not even the plug-in that accepts everything is asked.
  EXPECT_EQ(detect(tiffWith(kImageSize)), ioTIFF);
  EXPECT_TRUE(gTryCalls.empty());
}

bool rawEngineAccepts(TStream& /*Stream*/) { return true; }
bool ddsOnly(TStream& /*Stream*/, int32_t FileType) { return FileType == ioDDS; }
bool anyDecoder(TStream& /*Stream*/, int32_t FileType) { return FileType == ioOtherWIC; }
bool pngOnly(TStream& /*Stream*/, int32_t FileType) { return FileType == ioPNG; }

// Stand-ins for the camera-raw codec and the platform's image component,
// registered as the real ones are: detection finds them by their file type.
void registerPlatformComponent(bool (*TestAs)(TStream&, int32_t)) {
  // Registered under ioOtherWIC whichever types TestAs accepts; the type being asked about arrives
  // as its second argument.
  varnexa::detail::registerCodec({.fileType = ioOtherWIC, .name = "Platform stand-in", .testAs = TestAs});
}

TEST_F(Detection, CameraRawEngineAndSystemCodecs) {
  std::vector<Tag> dng = kImageSize;
  dng.push_back({50706, 1, 4, 0x00000401});
  varnexa::detail::registerCodec({.fileType = ioRAW, .name = "Raw stand-in", .test = rawEngineAccepts});
  EXPECT_EQ(detect(tiffWith(dng)), ioRAW);
  EXPECT_EQ(detect(tiffWith(kImageSize)), ioTIFF);
  varnexa::detail::unregisterCodec(ioRAW);

  const Bytes dds = padded(Bytes{'D', 'D', 'S', ' '}, 128);
  EXPECT_EQ(detect(dds), ioNone) << "no component";
  registerPlatformComponent(ddsOnly);
  EXPECT_EQ(detect(dds), ioDDS);
  // The component is still registered, but this setting keeps it from deciding the type.
  VXGetGlobalSettings()->SetWICFileTypes("-");
  EXPECT_EQ(detect(dds), ioNone);
  VXGetGlobalSettings()->SetWICFileTypes("");
  registerPlatformComponent(anyDecoder);
  // The component now refuses ioDDS and accepts only the general type, so the same bytes come out
  // as ioOtherWIC.
  EXPECT_EQ(detect(dds), ioOtherWIC);
}

// Under the platform engine a PNG is what the component says it is, not
// what the signature says; without a component nothing is taken for PNG.
TEST_F(Detection, PngUnderThePlatformEngineAsksTheComponent) {
  const Bytes png = padded(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 64);
  const Bytes other = padded(Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g', '!'}, 64);
  EXPECT_EQ(detect(png), ioPNG);
  VXGetGlobalSettings()->SetPNGEngine(vxenWIC);
  EXPECT_NE(detect(png), ioPNG) << "no component";
  registerPlatformComponent(pngOnly);
  // These bytes have no PNG signature, and the component's yes is enough. The reverse follows
  // below: a real signature does not count once the component says no.
  EXPECT_EQ(detect(other), ioPNG);
  registerPlatformComponent(ddsOnly);
  EXPECT_NE(detect(png), ioPNG);
}

// ---------------------------------------------------------------------------
// Files: content against extension.

TEST_F(Detection, FileModesReconcileContentAndExtension) {
  // PNG content under a .jpg name shows the three modes: 0 goes by content alone, 1 wants content
  // and extension to agree and gives ioNone here, 2 takes the content first and the extension only
  // when the content is unknown.
  const std::string png = path("picture.jpg");
  ASSERT_TRUE(testing::runImageMagick({"-size", "4x4", "xc:red", "png:" + png}));
  EXPECT_EQ(VXDetectFileFormat(png, 0), ioPNG);
  EXPECT_EQ(VXDetectFileFormat(png, 1), ioNone);
  EXPECT_EQ(VXDetectFileFormat(png, 2), ioPNG);

  const std::string agreeing = path("picture.PNG");
  testing::writeFile(agreeing, testing::readFile(png));
  EXPECT_EQ(VXDetectFileFormat(agreeing, 1), ioPNG);

  // Only the extension tells a cursor from an icon.
  const std::string icon = path("arrow.cur");
  // The content is an icon in both calls, and mode 1 lets the extension refine it to a cursor
  // instead of reporting a conflict.
  ASSERT_TRUE(testing::runImageMagick({"-size", "16x16", "xc:blue", "ico:" + icon}));
  EXPECT_EQ(VXDetectFileFormat(icon, 0), ioICO);
  EXPECT_EQ(VXDetectFileFormat(icon, 1), ioCUR);

  // TIFF content under a camera-raw name is a camera raw in every mode.
  const std::string raw = path("shot.NEF");
  ASSERT_TRUE(testing::runImageMagick({"-size", "4x4", "xc:red", "tiff:" + raw}));
  for (uint8_t mode : {0, 1, 2}) EXPECT_EQ(VXDetectFileFormat(raw, mode), ioRAW) << int(mode);

  // Content nobody knows: the extension only as the fallback.
  const std::string unknown = path("unknown.tga");
  testing::writeFile(unknown, Bytes(64, 0x11));
  EXPECT_EQ(VXDetectFileFormat(unknown, 0), ioNone);
  EXPECT_EQ(VXDetectFileFormat(unknown, 1), ioNone);
  EXPECT_EQ(VXDetectFileFormat(unknown, 2), ioTGA);

  // A file that exists but cannot be opened (a dangling link).
  const std::string dangling = path("gone.bmp");
  // The link itself exists while its target does not. Mode 2 still answers from the extension,
  // whereas a name with nothing behind it, as in missing.bmp below, gives ioNone.
  ASSERT_EQ(::symlink(path("nowhere").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(VXDetectFileFormat(dangling, 0), ioNone);
  EXPECT_EQ(VXDetectFileFormat(dangling, 1), ioNone);
  EXPECT_EQ(VXDetectFileFormat(dangling, 2), ioBMP);

  EXPECT_EQ(VXDetectFileFormat(path("missing.bmp"), 2), ioNone);
  EXPECT_EQ(VXDetectFileFormat("", 2), ioNone);

  // AVI is known in mode 1 only under its own extension.
  const Bytes avi = padded(Bytes{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' '}, 24);
  testing::writeFile(path("clip.avi"), avi);
  testing::writeFile(path("clip.bin"), avi);
  EXPECT_EQ(VXDetectFileFormat(path("clip.avi"), 1), ioAVI);
  EXPECT_EQ(VXDetectFileFormat(path("clip.bin"), 1), ioNone);
  EXPECT_EQ(VXDetectFileFormat(path("clip.bin"), 0), ioAVI);

  // A plug-in's extension wins over the content.
  VXRegisterFormatInfo(new TVXFileFormatInfo(8210, "Plug", "PLG", false, {}, pluginRead, nullptr, acceptNothing));
  const std::string plugged = path("picture.plg");
  testing::writeFile(plugged, testing::readFile(png));
  // The content is a PNG and the plug-in's own content test refuses everything, so only the
  // extension can have led to 8210, even in mode 0.
  for (uint8_t mode : {0, 1, 2}) EXPECT_EQ(VXDetectFileFormat(plugged, mode), 8210) << int(mode);
}

}  // namespace
}  // namespace varnexa
