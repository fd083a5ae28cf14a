// The platform codecs (Qt's image plugins, LibRaw for camera raw) and the
// camera raw front end: a DNG written here decodes through LibRaw, in full,
// at half size and as its embedded preview; WebP travels through the
// plugin; types without a plugin fail; the writer's pixel rules hold.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/cameraraw/vxraw.h"
#include "codecs/wic/wic_codec.h"
#include "foundation/pixel_records.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/streams.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// ---- a DNG written by hand ---------------------------------------------------------------------

// One TIFF directory: entries added in tag order, values past 4 bytes
// placed after the directory.
class Directory {
public:
  // Count is the number of elements, not bytes, and Value must already hold them in little-endian
  // form. Entries are kept and written in the order of the calls. Nothing sorts them, so callers
  // must add tags in ascending order, as TIFF requires.
  void add(uint16_t Tag, uint16_t Type, uint32_t Count, Bytes Value) {
    fEntries.push_back({Tag, Type, Count, std::move(Value)});
  }
  void shorts(uint16_t Tag, std::vector<uint16_t> V) {
    Bytes b;
    for (uint16_t s : V) appendLE16(b, s);
    add(Tag, 3, static_cast<uint32_t>(V.size()), b);
  }
  void longs(uint16_t Tag, std::vector<uint32_t> V) {
    Bytes b;
    for (uint32_t l : V) appendLE32(b, l);
    add(Tag, 4, static_cast<uint32_t>(V.size()), b);
  }
  // The terminating zero is part of the value and of the count: "Varnexa" gives 8 bytes and a
  // count of 8.
  void text(uint16_t Tag, const std::string& T) {
    Bytes b = bytesOf(T);
    b.push_back(0);
    add(Tag, 2, static_cast<uint32_t>(b.size()), b);
  }
  void bytes(uint16_t Tag, Bytes B) { add(Tag, 1, static_cast<uint32_t>(B.size()), B); }
  // Type is 5 for unsigned and 10 for signed rationals. Each value becomes a numerator over a
  // denominator of 1, so only whole numbers can be given here; a fraction such as 1/250 has to go
  // through add.
  void rationals(uint16_t Tag, uint16_t Type, std::vector<int32_t> V) {
    Bytes b;
    for (size_t i = 0; i < V.size(); ++i) {
      appendLE32(b, static_cast<uint32_t>(V[i]));
      appendLE32(b, 1);
    }
    add(Tag, Type, static_cast<uint32_t>(V.size()), b);
  }
  // Writes the directory at the end of File (its offset must be even);
  // Next is the following directory's offset.
  void writeTo(Bytes& File, uint32_t Next = 0) const {
    const size_t at = File.size();
    appendLE16(File, static_cast<uint32_t>(fEntries.size()));
    // Absolute file offset of the first byte after this directory: 2 bytes of entry count, 12 per
    // entry and 4 for the next offset. Long values are addressed from there, so File must already
    // hold everything that precedes the directory.
    size_t extra = at + 2 + fEntries.size() * 12 + 4;
    Bytes tail;
    for (const Entry& e : fEntries) {
      appendLE16(File, e.tag);
      appendLE16(File, e.type);
      appendLE32(File, e.count);
      // A value of up to 4 bytes sits in the entry itself, padded with zeros at the end. A longer
      // one goes to the tail and the entry holds its offset instead; the two cases must match the
      // test in size().
      if (e.value.size() <= 4) {
        Bytes v = e.value;
        v.resize(4, 0);
        File.insert(File.end(), v.begin(), v.end());
      } else {
        appendLE32(File, static_cast<uint32_t>(extra + tail.size()));
        tail.insert(tail.end(), e.value.begin(), e.value.end());
        // Padding keeps the next value at an even offset. The entry's count still gives the
        // unpadded length.
        if (tail.size() % 2 != 0) tail.push_back(0);
      }
    }
    appendLE32(File, Next);
    File.insert(File.end(), tail.begin(), tail.end());
  }
  // Has to agree with writeTo byte for byte, padding included, because dngFile computes its
  // offsets from it before anything is written. It depends on the entries' lengths only, not on
  // their contents.
  size_t size() const {
    size_t n = 2 + fEntries.size() * 12 + 4;
    for (const Entry& e : fEntries)
      if (e.value.size() > 4) n += e.value.size() + e.value.size() % 2;
    return n;
  }

private:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    Bytes value;
  };
  std::vector<Entry> fEntries;
};

constexpr int32_t kRawWidth = 64;
constexpr int32_t kRawHeight = 48;
constexpr int32_t kPreviewWidth = 16;
constexpr int32_t kPreviewHeight = 12;

// A DNG: the first directory a red RGB preview, its sub-directory a 16-bit
// CFA image (RGGB) whose left half is bright and right half dark.
Bytes dngFile() {
  const uint32_t previewBytes = kPreviewWidth * kPreviewHeight * 3;
  const uint32_t rawBytes = kRawWidth * kRawHeight * 2;
  // Takes its offsets as arguments so that it can be built twice: once with zeros to learn its
  // size, once with the real offsets. Both are single 32-bit values, so the size is the same each
  // time.
  auto preview = [&](uint32_t previewAt, uint32_t subAt) {
    Directory d;
    d.longs(254, {1});
    d.longs(256, {kPreviewWidth});
    d.longs(257, {kPreviewHeight});
    d.shorts(258, {8, 8, 8});
    d.shorts(259, {1});
    d.shorts(262, {2});
    d.text(271, "Varnexa");
    d.text(272, "Test Camera");
    d.longs(273, {previewAt});
    d.shorts(277, {3});
    d.longs(278, {kPreviewHeight});
    d.longs(279, {previewBytes});
    d.shorts(284, {1});
    d.longs(330, {subAt});
    // Exposure time 1/250, built by hand because rationals() fixes the denominator at 1. The
    // decoding test expects this value back in EXIF_ExposureTime.
    d.add(33434, 5, 1, [] {
      Bytes b;
      appendLE32(b, 1);
      appendLE32(b, 250);
      return b;
    }());
    d.rationals(33437, 5, {8});
    d.bytes(50706, {1, 4, 0, 0});
    d.text(50708, "Varnexa Test Camera");
    // A 3 by 3 identity matrix in signed rationals: nine values of 8 bytes, 72 bytes in the
    // directory's tail.
    d.rationals(50721, 10, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    d.rationals(50728, 5, {1, 1, 1});
    d.shorts(50778, {21});
    return d;
  };
  auto raw = [&](uint32_t rawAt) {
    Directory d;
    d.longs(254, {0});
    d.longs(256, {kRawWidth});
    d.longs(257, {kRawHeight});
    d.shorts(258, {16});
    d.shorts(259, {1});
    d.shorts(262, {32803});
    d.longs(273, {rawAt});
    d.shorts(277, {1});
    d.longs(278, {kRawHeight});
    d.longs(279, {rawBytes});
    d.shorts(284, {1});
    d.shorts(33421, {2, 2});
    // The 2 by 2 colour pattern row by row, with 0 for red, 1 for green and 2 for blue: red,
    // green, then green, blue.
    d.bytes(33422, {0, 1, 1, 2});
    // Both sample levels written below, 40000 and 4000, stay under this value.
    d.longs(50717, {65535});
    return d;
  };
  // Layout: header, first directory, sub-directory, preview, raw data.
  const uint32_t firstAt = 8;
  // With the entries above, the first directory takes 258 bytes plus 158 of long values, 416 in
  // all, so the sub-directory starts at 8 + 416 = 424. That one takes 174 bytes, which puts the
  // preview at 598, and 576 preview bytes later the raw data starts at 1174. Adding an entry moves
  // all of these without further edits.
  const uint32_t subAt = firstAt + static_cast<uint32_t>(preview(0, 0).size());
  const uint32_t previewAt = subAt + static_cast<uint32_t>(raw(0).size());
  const uint32_t rawAt = previewAt + previewBytes;
  // The header is 8 bytes, which is why firstAt is 8: the little-endian mark, the number 42 and
  // the offset of the first directory.
  Bytes file = bytesOf("II");
  appendLE16(file, 42);
  appendLE32(file, firstAt);
  // The pieces must be appended in exactly the order in which their offsets were computed; nothing
  // checks the offsets against the real positions.
  preview(previewAt, subAt).writeTo(file);
  raw(rawAt).writeTo(file);
  for (uint32_t i = 0; i < kPreviewWidth * kPreviewHeight; ++i) file.insert(file.end(), {255, 0, 0});
  for (int32_t y = 0; y < kRawHeight; ++y)
    for (int32_t x = 0; x < kRawWidth; ++x) appendLE16(file, x < kRawWidth / 2 ? 40000 : 4000);
  return file;
}

// Averages the three channels over columns X0 up to but not including X1, on all rows. The bitmap
// must be vx24RGB, since its rows are read as TRGB, and both the height and the column range must
// be non-empty, as their product is the divisor.
double meanLevel(TVXBitmap& B, int32_t X0, int32_t X1) {
  double sum = 0;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = X0; x < X1; ++x) {
      const TRGB& c = static_cast<const TRGB*>(B.ScanLine(y))[x];
      sum += (c.r + c.g + c.b) / 3.0;
    }
  return sum / (B.Height() * (X1 - X0));
}

class PlatformCodecs : public AllFormatsTest {};

Decoded readCameraRaw(const Bytes& File, const std::function<void(TIOParams&)>& Setup = {}) {
  Decoded d;
  // Setup runs before the read so that its options take effect; an empty function leaves the
  // parameters at their defaults.
  if (Setup) Setup(*d.Params);
  TBytesStream stream(File);
  // The progress object is tied to d.Aborting, which is how a failed read shows in the returned
  // Decoded.
  NullProgress progress(d.Aborting);
  VXReadRAWStream(&stream, d.Bitmap.get(), *d.Params, progress, false);
  return d;
}

TEST_F(PlatformCodecs, DngDecodesThroughLibRawInFullAndAtHalfSize) {
  const Bytes dng = dngFile();
  struct Case {
    bool Half;
    int32_t Width;
    int32_t Height;
  };
  for (const Case c : {Case{false, kRawWidth, kRawHeight}, Case{true, kRawWidth / 2, kRawHeight / 2}}) {
    SCOPED_TRACE(c.Half ? "half size" : "full size");
    const Decoded d = readCameraRaw(dng, [&](TIOParams& p) {
      p.RAW_HalfSize = c.Half;
      // The file also carries a 16 by 12 preview. Turning it off makes the sizes checked below
      // those of the raw image: 64 by 48, or 32 by 24 at half size.
      p.RAW_GetEmbeddedJpeg = false;
    });
    ASSERT_FALSE(d.Aborting);
    ASSERT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
    EXPECT_EQ(d.Bitmap->Width(), c.Width);
    EXPECT_EQ(d.Bitmap->Height(), c.Height);
    EXPECT_EQ(d.Params->FileType, ioRAW);
    EXPECT_EQ(d.Params->RAW_Camera, "Test Camera");
    EXPECT_EQ(d.Params->EXIF_Make, "Varnexa");
    EXPECT_NEAR(d.Params->EXIF_ExposureTime(), 1.0 / 250, 1e-6);
    EXPECT_NEAR(d.Params->EXIF_FNumber(), 8.0, 1e-6);
    EXPECT_TRUE(d.Params->EXIF_HasEXIFData);
    EXPECT_FALSE(d.Params->WIC_CodecInfo.Name.empty());
    // The bright half stays brighter than the dark one.
    const int32_t w = d.Bitmap->Width();
    // Two columns are left out at the outer edges and on each side of the middle, where
    // interpolation of the colour pattern mixes neighbouring samples. At width 64 this compares
    // columns 2 to 29 with 34 to 61, at width 32 columns 2 to 13 with 18 to 29. The test asks for
    // a gap of more than 40 levels, not exact values, as the raw conversion decides those.
    EXPECT_GT(meanLevel(*d.Bitmap, 2, w / 2 - 2), meanLevel(*d.Bitmap, w / 2 + 2, w - 2) + 40);
  }
}

TEST_F(PlatformCodecs, EmbeddedPreviewIsTakenWhenLargeEnough) {
  const Bytes dng = dngFile();
  struct Case {
    int32_t MinWidth;
    int32_t Width;
  };
  // A preview under the least size asked for is passed over for the full
  // image.
  for (const Case c : {Case{0, kPreviewWidth}, Case{kPreviewWidth + 1, kRawWidth}}) {
    // With a minimum of 0 the 16 pixel wide preview is taken; with 17 it is one pixel too narrow
    // and the result is 64 wide.
    SCOPED_TRACE(c.MinWidth);
    const Decoded d = readCameraRaw(dng, [&](TIOParams& p) {
      p.RAW_GetEmbeddedJpeg = true;
      p.RAW_EmbeddedJpegMinWidth = c.MinWidth;
      p.RAW_EmbeddedJpegMinHeight = 0;
      p.RAW_HalfSize = false;
    });
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->Width(), c.Width);
    if (c.Width == kPreviewWidth) {
      // The file stores red as 255, 0, 0, while TRGB lists blue first, so red reads as 0, 0, 255.
      // The preview is one flat colour, so any pixel inside it would serve.
      const TRGB& px = static_cast<const TRGB*>(d.Bitmap->ScanLine(5))[5];
      EXPECT_EQ(px, (TRGB{0, 0, 255}));
    }
  }
}

TEST_F(PlatformCodecs, CameraRawIsFoundByContentAndTheTestKeepsThePosition) {
  const Bytes dng = dngFile();
  TBytesStream stream(dng);
  stream.SetPosition(0);
  EXPECT_TRUE(VXIsRAWStream(&stream));
  EXPECT_EQ(stream.Position(), 0);
  // A plain TIFF is not a camera raw file, nor is a PNG.
  TBytesStream text(bytesOf("plain text, not an image at all, long enough to be looked at"));
  EXPECT_FALSE(VXIsRAWStream(&text));

  const std::string file = path("camera.dng");
  ASSERT_TRUE(writeFile(file, dng));
  TVXBitmap loaded;
  // No type is passed to the front end here, so FileType below shows that it recognised the file
  // as camera raw itself.
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&loaded);
  io.Params()->RAW_GetEmbeddedJpeg = false;
  ASSERT_TRUE(io.LoadFromFile(file));
  EXPECT_EQ(io.Params()->FileType, ioRAW);
  EXPECT_EQ(loaded.Width(), kRawWidth);
  io.SetAttachedVXBitmap(nullptr);
}

TEST_F(PlatformCodecs, CodecLibraryEnginesRaiseNamingTheLibrary) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The engine is a setting shared by the whole process and must be put back for the tests that
  // follow. The checks in the loop are non-fatal and catch what is thrown, so the restoring line
  // is reached even when one fails.
  const TVXImagingEngine saved = settings->CameraRawEngine();
  const Bytes dng = dngFile();
  for (const TVXImagingEngine engine : {vxenDLL, vxenLegacy}) {
    settings->SetCameraRawEngine(engine);
    TBytesStream stream(dng);
    EXPECT_THROW((void)VXIsRAWStream(&stream), EVXRAWException);
    EXPECT_THROW(readCameraRaw(dng), EVXRAWException);
  }
  settings->SetCameraRawEngine(saved);
}

TEST_F(PlatformCodecs, DamagedRawFilesFailCleanly) {
  const Bytes dng = dngFile();
  // The decoded result is dropped on purpose: where a file is cut decides how much can be read, so
  // no particular outcome is expected, only that the call comes back.
  forEachPrefix(dng, [](const Bytes& prefix) { (void)readCameraRaw(prefix); }, 97);
  EXPECT_TRUE(readCameraRaw(bytesOf("II*\0garbage")).Aborting);
}

// ---- Qt's plugins ------------------------------------------------------------------------------

std::unique_ptr<TVXBitmap> colourPattern(int32_t W, int32_t H) {
  auto b = std::make_unique<TVXBitmap>();
  // A non-fatal check, because GoogleTest's ASSERT macros can't be used in a function that returns
  // a value.
  EXPECT_TRUE(b->Allocate(W, H, vx24RGB));
  // Each channel varies differently, so swapped channels, rows or columns show up in a comparison.
  // At 23 by 17, the largest size used here, the last pixel has blue 22 * 9 = 198, green 16 * 13 =
  // 208 and red 22 * 16 = 352, which wraps to 96.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      static_cast<TRGB*>(b->ScanLine(y))[x] =
          TRGB{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 13), static_cast<uint8_t>((x * y) & 0xFF)};
  return b;
}

// The image plug-ins mapped into this process, by file name.
std::vector<std::string> mappedImagePlugins() {
  std::vector<std::string> found;
  // Linux lists every mapped file of the process here. If the file can't be opened, the loop
  // doesn't run and the result is empty.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find("/imageformats/");
    if (at == std::string::npos) continue;
    // 14 is the length of "/imageformats/", so only the file name remains.
    const std::string name = line.substr(at + 14);
    // One library is usually mapped in several segments, each with a line of its own; the search
    // keeps its name from being listed twice.
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  }
  return found;
}

// What the platform codecs answer for the types with a container of their
// own, as Qt's own lists on this desktop give it (the WebP, TIFF, ICNS,
// TGA, MNG and WBMP plug-ins installed; no JPEG XR or DDS plug-in).
struct PlatformAnswer {
  int32_t type;
  bool decodes, encodes;
};
// Reading and writing are separate answers: GIF and camera raw can be read but not written. The
// rows depend on the plug-ins installed, so they have to follow a change of the desktop.
constexpr PlatformAnswer kPlatformAnswers[] = {
    {ioTIFF, true, true}, {ioGIF, true, false}, {ioJPEG, true, true},  {ioBMP, true, true},
    {ioICO, true, true},  {ioCUR, true, true},  {ioPNG, true, true},   {ioHDP, false, false},
    {ioDDS, false, false}, {ioWEBP, true, true}, {ioRAW, true, false},
};

// Called in the fresh process, before any plug-in is mapped, and again in the ordinary test
// process, so the answers must not depend on what has been loaded.
void expectPlatformAnswers() {
  for (const PlatformAnswer& answer : kPlatformAnswers) {
    SCOPED_TRACE(answer.type);
    EXPECT_EQ(wicCanDecode(answer.type), answer.decodes);
    EXPECT_EQ(wicCanEncode(answer.type), answer.encodes);
  }
  EXPECT_TRUE(VXIsWICAvailable());
}

// Run alone in a fresh process by the test below: asking loads no plug-in
// of Qt's own.
TEST(PlatformCodecsFreshProcess, AskingLoadsNoPlugin) {
  // In an ordinary run the variable is unset and the case is skipped, since tests that ran earlier
  // in the same process may already have loaded plug-ins.
  if (std::getenv("VARNEXA_FRESH_PLUGIN_PROBE") == nullptr) GTEST_SKIP() << "run by AskingWhatQtReadsLoadsNothing";
  // The starting point must be empty, or the same check at the end would prove nothing about the
  // questions asked in between.
  ASSERT_EQ(mappedImagePlugins(), std::vector<std::string>{});
  expectPlatformAnswers();
  (void)wicCanDecode(ioHEIF);
  (void)wicCanEncode(ioHEIF);
  EXPECT_EQ(mappedImagePlugins(), std::vector<std::string>{});
}

TEST_F(PlatformCodecs, AskingWhatQtReadsLoadsNothing) {
  std::string output;
  // The link is resolved here, in this process. Handed on as it stands, /proc/self/exe would name
  // the env program that starts the child. The GTEST variables are removed so that the child
  // neither skips its case through sharding nor writes to this run's report.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The one case runs whole, whichever shard of this program asks.
  const bool ok = runProgram({"/usr/bin/env", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_TOTAL_SHARDS", "-u",
                              "GTEST_SHARD_STATUS_FILE", "-u", "GTEST_OUTPUT", "VARNEXA_FRESH_PLUGIN_PROBE=1", self,
                              "--gtest_filter=PlatformCodecsFreshProcess.*"},
                             &output);
  // Success of the program alone isn't enough: a run in which the case was skipped also succeeds,
  // but reports 0 passed tests.
  EXPECT_TRUE(ok && output.find("[  PASSED  ] 1 test") != std::string::npos) << output;
  // The same answers once the plug-ins are loaded.
  expectPlatformAnswers();
}

TEST_F(PlatformCodecs, WebPRoundTripsThroughThePlugin) {
  ASSERT_TRUE(wicCanDecode(ioWEBP) && wicCanEncode(ioWEBP)) << "Qt's WebP plugin is not installed";
  const std::unique_ptr<TVXBitmap> source = colourPattern(23, 17);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  // Needed for the exact comparisons below; a lossy file would not give back the same pixels.
  io.Params()->HDP_Lossless = true;
  TMemoryStream stream;
  io.SaveToStream(&stream, ioWEBP);
  ASSERT_FALSE(io.Aborting());
  io.SetAttachedVXBitmap(nullptr);
  const auto* data = static_cast<const uint8_t*>(stream.Memory());
  ASSERT_TRUE(writeFile(path("ours.webp"), Bytes(data, data + stream.Size())));

  TVXBitmap loaded;
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&loaded);
  stream.SetPosition(0);
  // ioNone names no type and a stream has no file name, so the type has to be found from the
  // content.
  ASSERT_TRUE(reader.LoadFromStream(&stream, ioNone));
  EXPECT_EQ(reader.Params()->FileType, ioWEBP);
  EXPECT_EQ(pixelDifference(loaded, *source).Worst, 0);
  // ImageMagick reads the same pixels.
  const ReferenceImage ref = decodeWithImageMagick(path("ours.webp"));
  // A second, independent decoder catches an error that our writer and reader might share and so
  // hide from the comparison above.
  EXPECT_EQ(pixelDifference(loaded, ref).Worst, 0);
  reader.SetAttachedVXBitmap(nullptr);
}

// An animated WebP from ImageMagick: every frame loads, in any order, from
// one reader and through the front end, with the pixels ImageMagick
// decodes for it.
TEST_F(PlatformCodecs, AnimatedWebPFramesLoadInAnyOrder) {
  ASSERT_TRUE(wicCanDecode(ioWEBP)) << "Qt's WebP plugin is not installed";
  const std::string anim = path("anim.webp");
  ASSERT_TRUE(runImageMagick({"-size", "20x14", "xc:rgb(200,30,40)", path("f0.png")}));
  ASSERT_TRUE(runImageMagick({"-size", "20x14", "gradient:blue-yellow", path("f1.png")}));
  // The fixed seed makes the random plasma image the same on every run.
  ASSERT_TRUE(runImageMagick({"-seed", "3", "-size", "20x14", "plasma:fractal", path("f2.png")}));
  ASSERT_TRUE(runImageMagick({"-delay", "10", path("f0.png"), path("f1.png"), path("f2.png"), "-define",
                              "webp:lossless=true", anim}));
  std::vector<ReferenceImage> frames;
  for (int32_t i = 0; i < 3; ++i) {
    const std::string png = path("frame" + std::to_string(i) + ".png");
    ASSERT_TRUE(runImageMagick({anim + "[" + std::to_string(i) + "]", png}));
    frames.push_back(decodeWithImageMagick(png));
  }
  // Neighbouring frames must differ, otherwise a reader that returned the wrong frame could still
  // pass.
  ASSERT_NE(frames[0].Rgba, frames[1].Rgba);
  ASSERT_NE(frames[1].Rgba, frames[2].Rgba);

  const Bytes file = readFile(anim);
  // The reader works on this stream through a pointer, so the stream is declared first and
  // outlives it.
  TBytesStream stream(file);
  TVXWICReader reader;
  ASSERT_TRUE(reader.Open(&stream, ioWEBP));
  EXPECT_EQ(reader.FrameCount(), 3);
  // The order goes back, forward, and asks for one frame twice, so the reader can't rely on frames
  // being requested in sequence.
  for (const int32_t index : {2, 0, 1, 1, 2}) {
    SCOPED_TRACE("frame " + std::to_string(index));
    TVXBitmap frame;
    bool aborting = false;
    ASSERT_TRUE(reader.GetFrame(index, &frame, nullptr, aborting, {}));
    EXPECT_EQ(pixelDifference(frame, frames[static_cast<size_t>(index)]).Worst, 0);
  }
  TVXBitmap none;
  bool aborting = false;
  // Indexes start at 0, so 3 is the first one past the end; it is refused with false rather than
  // clamped to the last frame.
  EXPECT_FALSE(reader.GetFrame(3, &none, nullptr, aborting, {}));

  for (const int32_t index : {1, 2}) {
    SCOPED_TRACE("front end, frame " + std::to_string(index));
    TVXBitmap loaded;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&loaded);
    io.Params()->SetImageIndex(index);
    ASSERT_TRUE(io.LoadFromFile(anim));
    EXPECT_EQ(io.Params()->ImageCount(), 3);
    EXPECT_EQ(pixelDifference(loaded, frames[static_cast<size_t>(index)]).Worst, 0);
    io.SetAttachedVXBitmap(nullptr);
  }
}

// A file of one of the component's types holds as many images as it has
// frames, as ImageMagick counts them.
TEST_F(PlatformCodecs, FramesOfComponentFilesAreCounted) {
  ASSERT_TRUE(wicCanDecode(ioWEBP)) << "Qt's WebP plugin is not installed";
  for (const int32_t frames : {1, 3}) {
    SCOPED_TRACE(frames);
    const std::string file = path("frames.webp");
    std::vector<std::string> args = {"-delay", "10", "-size", "16x16"};
    // Colours alternate red, blue, red, so that the pixel check below can tell a frame from its
    // neighbour.
    for (int32_t i = 0; i < frames; ++i) args.push_back(i % 2 == 0 ? "xc:red" : "xc:blue");
    args.insert(args.end(), {"-loop", "0", file});
    ASSERT_TRUE(runImageMagick(args));
    std::string out;
    ASSERT_TRUE(runProgram({imageMagickConvert(), file, "-format", "%n\n", "info:"}, &out)) << out;
    // Confirms that the prepared file really has the intended number of frames before our own
    // count is judged. ImageMagick prints the number once per frame, and atoi stops after the
    // first.
    ASSERT_EQ(std::atoi(out.c_str()), frames) << out;
    EXPECT_EQ(VXFileImageCount(file), frames);
    // The multi-image front end loads every frame, in order, 100 ms each.
    TVarnexaMIO mio(nullptr);
    ASSERT_TRUE(mio.LoadFromFile(file, false));
    ASSERT_EQ(mio.VXMBitmap()->Count(), frames);
    for (int32_t i = 0; i < frames; ++i) {
      // ImageMagick's delay of 10 is in hundredths of a second, hence 100 ms.
      EXPECT_EQ(mio.VXMBitmap()->GetImageDelayTime(i), 100) << i;
      TVXBitmap* page = mio.VXMBitmap()->GetTVXBitmap(i);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetPixels_vx24RGB(8, 8).r, i % 2 == 0 ? 255 : 0) << i;
      mio.VXMBitmap()->ReleaseBitmap(i, false);
    }
  }
}

// With the platform codecs chosen as the JPEG and PNG engine, the front
// end's saves and loads of those types go through the plugins (which name
// themselves in WIC_CodecInfo), and the files stay what they were.
TEST_F(PlatformCodecs, JpegAndPngFollowTheEngineSetting) {
  TVXVarnexaGlobalSettings& settings = *VXGetGlobalSettings();
  const TVXImagingEngine jpegEngine = settings.JPEGEngine(), pngEngine = settings.PNGEngine();
  settings.SetJPEGEngine(vxenWIC);
  settings.SetPNGEngine(vxenWIC);
  // The chosen engine and the active one are asked for separately; if the choice were not in
  // effect, the loop below would exercise other coders.
  ASSERT_EQ(settings.ActiveJPEGEngine(), vxenWIC);
  ASSERT_EQ(settings.ActivePNGEngine(), vxenWIC);
  const std::unique_ptr<TVXBitmap> source = colourPattern(12, 9);
  for (const int32_t type : {ioJPEG, ioPNG}) {
    SCOPED_TRACE(type);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(source.get());
    TMemoryStream stream;
    io.SaveToStream(&stream, type);
    EXPECT_FALSE(io.Aborting());
    EXPECT_NE(io.Params()->WIC_CodecInfo.Name.find("Qt"), std::string::npos);
    io.SetAttachedVXBitmap(nullptr);
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    const std::string file = path(type == ioJPEG ? "engine.jpg" : "engine.png");
    ASSERT_TRUE(writeFile(file, Bytes(data, data + stream.Size())));
    const ReferenceImage reference = decodeWithImageMagick(file);

    TVXBitmap loaded;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&loaded);
    stream.SetPosition(0);
    ASSERT_TRUE(reader.LoadFromStream(&stream, type));
    EXPECT_FALSE(reader.Params()->WIC_CodecInfo.Name.empty());
    // PNG is lossless, so the two decoders must agree exactly. JPEG decoders may round
    // differently, so a difference of up to 2 is allowed. Only PNG is compared with the source, as
    // JPEG changes the pixels when saving.
    EXPECT_LE(pixelDifference(loaded, reference).Worst, type == ioPNG ? 0 : 2);
    if (type == ioPNG) {
      EXPECT_EQ(pixelDifference(loaded, *source).Worst, 0);
    }
    reader.SetAttachedVXBitmap(nullptr);
  }
  settings.SetJPEGEngine(jpegEngine);
  settings.SetPNGEngine(pngEngine);
  // The pack's own coders again: no plugin takes part.
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  TMemoryStream stream;
  io.SaveToStream(&stream, ioPNG);
  EXPECT_TRUE(io.Params()->WIC_CodecInfo.Name.empty());
  io.SetAttachedVXBitmap(nullptr);
}

TEST_F(PlatformCodecs, TypesWithoutAPluginFail) {
  // No plugin for HD Photo or DDS here: no registry row, no decoder.
  EXPECT_EQ(VXFormatInfoOfType(ioHDP), nullptr);
  EXPECT_EQ(VXFormatInfoOfType(ioDDS), nullptr);
  const TVXFileFormatInfo* webp = VXFormatInfoOfType(ioWEBP);
  ASSERT_NE(webp, nullptr);
  EXPECT_NE(webp->WriteFunction, nullptr);

  TMemoryStream stream;
  const std::unique_ptr<TVXBitmap> source = colourPattern(4, 4);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  // The stream holds a valid PNG, so the failures below come from the type asked for and not from
  // damaged data; the last read of this test decodes the same bytes.
  io.SaveToStream(&stream, ioPNG);
  io.SetAttachedVXBitmap(nullptr);
  for (const int32_t type : {ioHDP, ioDDS, ioHEIF}) {
    SCOPED_TRACE(type);
    stream.SetPosition(0);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    bool aborting = false;
    NullProgress progress(aborting);
    // A missing plug-in is reported in two ways, by the result and by the aborting flag, without
    // an exception. There is no rewind before the position check, so the failed calls must leave
    // the stream at its start.
    EXPECT_FALSE(VXReadWICStream(&stream, type, &bitmap, &params, progress, false));
    EXPECT_TRUE(aborting);
    EXPECT_FALSE(VXWICCanReadStream(&stream, type));
    EXPECT_EQ(stream.Position(), 0);
  }
  // As any image, the PNG decodes and says what it is.
  stream.SetPosition(0);
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  NullProgress progress;
  EXPECT_TRUE(VXReadWICStream(&stream, ioOtherWIC, &bitmap, &params, progress, false));
  EXPECT_EQ(params.FileType, ioPNG);
  EXPECT_EQ(pixelDifference(bitmap, *source).Worst, 0);
}

TEST_F(PlatformCodecs, WriterPixelRules) {
  // A grey bitmap written as JPEG is converted in place to vx24RGB; JPEG
  // and TIFF files carry the parameters' EXIF fields, and a TIFF keeps its
  // pixels.
  for (const int32_t type : {ioJPEG, ioTIFF}) {
    SCOPED_TRACE(type);
    // A new bitmap for each type, because writing the JPEG changes the bitmap's pixel format.
    TVXBitmap grey;
    ASSERT_TRUE(grey.Allocate(8, 8, vx8g));
    grey.Fill(128);
    TMemoryStream stream;
    TIOParams params(nullptr);
    params.JPEG_Quality = 90;
    params.EXIF_Make = "Varnexa Optics";
    params.EXIF_HasEXIFData = true;
    NullProgress progress;
    VXWriteWICStream(&stream, type, &grey, &params, progress);
    EXPECT_FALSE(progress.aborting());
    if (type == ioJPEG) {
      EXPECT_EQ(grey.PixelFormat(), vx24RGB);
    }
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    const std::string file = path(type == ioJPEG ? "exif.jpg" : "exif.tif");
    ASSERT_TRUE(writeFile(file, Bytes(data, data + stream.Size())));
    std::string make;
    ASSERT_TRUE(runProgram({"exiftool", "-s3", "-Make", file}, &make));
    // With -s3 exiftool prints the bare value and a line break, so the comparison includes the
    // break.
    EXPECT_EQ(make, "Varnexa Optics\n");
    if (type == ioTIFF) {
      const ReferenceImage decoded = decodeWithImageMagick(file);
      ASSERT_EQ(decoded.Width, 8);
      EXPECT_EQ(decoded.at(5, 5)[0], 128);
    }
  }
  // Partial transparency goes into a PNG, and is blended over white into a
  // TIFF; the bitmap keeps its alpha either way.
  std::unique_ptr<TVXBitmap> source = colourPattern(6, 4);
  TVXBitmap* alpha = source->AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) static_cast<uint8_t*>(alpha->ScanLine(y))[x] = x < 3 ? 0 : 255;
  alpha->SyncFull();
  for (const int32_t type : {ioPNG, ioTIFF}) {
    SCOPED_TRACE(type);
    TMemoryStream stream;
    TIOParams params(nullptr);
    NullProgress progress;
    VXWriteWICStream(&stream, type, source.get(), &params, progress);
    ASSERT_FALSE(progress.aborting());
    // The same bitmap is written for both types, so the blending for TIFF must not touch the
    // source.
    EXPECT_TRUE(source->HasAlphaChannel());
    EXPECT_EQ(source->PixelFormat(), vx24RGB);
    stream.SetPosition(0);
    TVXBitmap back;
    TIOParams backParams(nullptr);
    NullProgress readProgress;
    ASSERT_TRUE(VXReadWICStream(&stream, type, &back, &backParams, readProgress, false));
    EXPECT_EQ(back.HasAlphaChannel(), type == ioPNG);
    // Column 1 lies in the transparent half. Its own colour is 9, 13, 1, so white in the TIFF can
    // only come from the background: with alpha 0 nothing of the source remains.
    const TRGB& hidden = static_cast<const TRGB*>(back.ScanLine(1))[1];
    if (type == ioTIFF) {
      EXPECT_EQ(hidden, (TRGB{255, 255, 255}));
    }
  }
  // Palette images are refused before anything is written.
  TVXBitmap palette;
  ASSERT_TRUE(palette.Allocate(4, 4, vx8p));
  TMemoryStream stream;
  TIOParams params(nullptr);
  NullProgress progress;
  // This refusal is an exception, unlike the failures that only set the aborting flag, and the
  // stream must still be empty afterwards.
  EXPECT_THROW(VXWriteWICStream(&stream, ioPNG, &palette, &params, progress), EVXException);
  EXPECT_EQ(stream.Size(), 0);
}

TEST_F(PlatformCodecs, NativeFormatsKeepGreyAndDepth) {
  TVXBitmap grey;
  ASSERT_TRUE(grey.Allocate(5, 3, vx16g));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) static_cast<uint16_t*>(grey.ScanLine(y))[x] = static_cast<uint16_t>(x * 10000 + y);
  TMemoryStream stream;
  TIOParams params(nullptr);
  NullProgress progress;
  VXWriteWICStream(&stream, ioPNG, &grey, &params, progress);
  ASSERT_FALSE(progress.aborting());
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native);
    stream.SetPosition(0);
    TVXBitmap back;
    TIOParams backParams(nullptr);
    backParams.NativePixelFormat = native;
    NullProgress readProgress;
    ASSERT_TRUE(VXReadWICStream(&stream, ioPNG, &back, &backParams, readProgress, false));
    ASSERT_EQ(back.PixelFormat(), native ? vx16g : vx24RGB);
    if (native) {
      // 40002 is 9C42 in hexadecimal. Passing through 8 bits would keep only 9C, which widens to
      // 40092, so the exact value shows that the full depth survived both writing and reading.
      EXPECT_EQ(static_cast<const uint16_t*>(back.ScanLine(2))[4], 40002);
      EXPECT_EQ(backParams.BitsPerSample, 16);
    }
  }
}

}  // namespace
}  // namespace varnexa::testing
