// The front end's load and save dispatch over the codecs: formats told by
// content whatever the name says, saves by extension, stream, buffer and
// text forms, DCX pages, the failure protocol, formats without a codec, the
// generic path of a plug-in format, and the bitmap's Read and Write.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "codec_fixture.h"
#include "codecs/bmp/bmp_descriptor.h"
#include "codecs/pcx/pcx_descriptor.h"
#include "codecs/pnm/pnm_descriptor.h"
#include "codecs/rawpixels/rawpixels_descriptor.h"
#include "codecs/targa/targa_descriptor.h"
#include "foundation/wide_file_stream.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// Drives TVarnexaIO and TVXBitmap both with files that ImageMagick wrote and with files they wrote
// themselves, then compares pixels, parameters and notifications. A typical test builds an image
// with seededPattern, attaches it to a front end while its own unique_ptr keeps ownership, saves
// it, and reads the result with a second front end or with ImageMagick. The codec and format
// registries are shared by the whole process, so the fixture registers the codecs again before
// each test and a test may remove one. A failure shows up either as a false result with Aborting
// set or as an exception, and the tests pin down which of the two applies.
constexpr int32_t kPatternWidth = 13;
// At three bytes a pixel a row of 13 takes 39 bytes, so a format that aligns rows to four bytes
// needs one padding byte, and at one bit a pixel the row ends inside its second byte. The "13x7"
// in convert repeats these sizes as text and must change with them.
constexpr int32_t kPatternHeight = 7;

// A 13 x 7 colour pattern; Seed gives another one.
std::unique_ptr<TVXBitmap> seededPattern(int32_t Seed) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(kPatternWidth, kPatternHeight, vx24RGB));
  for (int32_t y = 0; y < kPatternHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < kPatternWidth; ++x) {
      // The casts let values wrap at 256: with Seed 1 and x = 12, blue is 228 + 40 = 268, stored
      // as 12. Both sides of a comparison come from the same formula or the same bitmap, so the
      // wrap does no harm.
      row[x * 3 + 0] = static_cast<uint8_t>(x * 19 + Seed * 40);  // blue
      row[x * 3 + 1] = static_cast<uint8_t>(y * 36 + Seed * 10);  // green
      row[x * 3 + 2] = static_cast<uint8_t>((x + y) * 13 + Seed);  // red
    }
  }
  return b;
}

// The pattern as raw RGB bytes, the input ImageMagick converts from.
std::vector<uint8_t> rgbBytes(TVXBitmap& Image) {
  std::vector<uint8_t> bytes;
  // Rows go top to bottom without padding, so the pattern gives 13 * 7 * 3 = 273 bytes.
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      // Red goes first here, while the scan lines hold blue first; the order must suit both
      // ImageMagick's "rgb:" input and the coRGB raw save.
      bytes.insert(bytes.end(), {p.r, p.g, p.b});
    }
  return bytes;
}

::testing::AssertionResult sameBitmapPixels(TVXBitmap& Actual, TVXBitmap& Expected) {
  // The argument types pick the overload that compares two bitmaps; other calls pass a
  // ReferenceImage as the expected side.
  return samePixels(Actual, Expected);
}

// Counts the end-of-work notifications of a front end.
struct Events {
  int32_t FinishWork = 0;
  // Stays at -1 until a progress event arrives, so a test can tell no event from an event with 0.
  int32_t LastProgress = -1;

  // The handlers capture this object's address, so it must stay where it is for as long as IO can
  // raise events. Counts add up over several operations; tests compare totals.
  void attach(TVarnexaIO& IO) {
    IO.OnFinishWork = [this](TObject*) { ++FinishWork; };
    IO.OnProgress = [this](TObject*, int32_t per) { LastProgress = per; };
  }
};

// Gives each test a filled format registry and codecs for BMP, PNM, WBMP, Targa, PCX, DCX and raw
// pixels. PNG, GIF and JPEG get none here, which the test of formats without a codec relies on.
class DispatchTest : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    // Writers convert to one bit through the processing module.
    installProcessingServices();
    VXFillFormatRegistry();
    // The list holds function pointers of one type; each is called to get the descriptor that
    // registerCodec stores.
    for (const auto describe : {varnexa::detail::bmpCodec, varnexa::detail::pxmCodec, varnexa::detail::wbmpCodec, varnexa::detail::targaCodec,
                                varnexa::detail::pcxCodec, varnexa::detail::dcxCodec, varnexa::detail::rawPixelsCodec})
      varnexa::detail::registerCodec(describe());
  }

  void TearDown() override {
    // Restoring an empty set drops whatever the test left registered, before the base fixture is
    // taken down, in the reverse order of SetUp.
    varnexa::detail::restoreCodecs({});
    CodecTest::TearDown();
  }

  // ImageMagick's reading of File as a file named with Extension (it tells
  // some formats by the name only), turned as the file's origin says
  // (ImageMagick 6 keeps a Targa file's rows in stored order and only tags
  // the origin).
  ReferenceImage reference(const std::string& File, const std::string& Extension) {
    // Works on a copy, so the file under test keeps its misleading name: "bmp-named.tga" is read
    // as "bmp-named.tga.reference.bmp".
    const std::string named = File + ".reference" + Extension;
    std::filesystem::copy_file(File, named, std::filesystem::copy_options::overwrite_existing);
    const std::string oriented = named + ".png";
    // The "[0]" limits the conversion to the first image, so a file with several pages still gives
    // a single PNG under the expected name.
    EXPECT_TRUE(runImageMagick({named + "[0]", "-auto-orient", oriented}));
    return decodeWithImageMagick(oriented);
  }

  // ImageMagick writes Source as Format ("bmp:", "tga:" ...) into Name.
  std::string convert(TVXBitmap& Source, const std::string& Format, const std::string& Name) {
    const std::string raw = path(Name + ".rgb");
    writeFile(raw, rgbBytes(Source));
    const std::string out = path(Name);
    // Raw RGB input has no header, so size and depth must come on the command line before it. The
    // coder prefix in front of the output path overrides the extension, which is how a file gets a
    // name that contradicts its content.
    EXPECT_TRUE(runImageMagick({"-size", "13x7", "-depth", "8", "rgb:" + raw, Format + out}));
    return out;
  }
};

// ---- loading ----------------------------------------------------------------------------------

struct ContentCase {
  const char* Format;     // ImageMagick's coder
  const char* Name;       // a name that says another format
  const char* Extension;  // the format's own
  // What Params()->FileType must say after the load; the PPM, PGM and PBM cases all share ioPXM.
  int32_t FileType;
};

TEST_F(DispatchTest, DispatchLoadTellsTheFormatByContent) {
  const ContentCase cases[] = {
      {"bmp3:", "bmp-named.tga", ".bmp", ioBMP}, {"tga:", "tga-named.pcx", ".tga", ioTGA},
      {"pcx:", "pcx-named.bmp", ".pcx", ioPCX},  {"ppm:", "ppm-named.tga", ".ppm", ioPXM},
      {"pgm:", "pgm-named.bmp", ".pgm", ioPXM},  {"pbm:", "pbm-named.pcx", ".pbm", ioPXM},
      {"dcx:", "dcx-named.bmp", ".dcx", ioDCX},
  };
  std::unique_ptr<TVXBitmap> source = seededPattern(1);
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = convert(*source, c.Format, c.Name);
    TVarnexaIO io(nullptr);
    Events events;
    events.attach(io);
    ASSERT_TRUE(io.LoadFromFile(file));
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(io.Params()->FileType, c.FileType);
    EXPECT_EQ(io.Params()->FileName, file);
    // Compared with ImageMagick's reading of the same file and not with the source, because the
    // PGM and PBM files no longer hold the pattern's colours.
    EXPECT_TRUE(samePixels(*io.VXBitmap(), reference(file, c.Extension)));
    EXPECT_EQ(events.FinishWork, 1);
    // Progress has to end at 100 as well as work being reported finished exactly once.
    EXPECT_EQ(events.LastProgress, 100);
  }
}

TEST_F(DispatchTest, DispatchLoadByExtensionFallsBackToContent) {
  std::unique_ptr<TVXBitmap> source = seededPattern(2);
  // WBMP has no content test: only its extension tells it.
  const std::string wbmp = convert(*source, "wbmp:", "image.wbmp");
  // A Targa named .bmp: the BMP reader refuses it, the content decides.
  const std::string tga = convert(*source, "tga:", "targa.bmp");

  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.LoadFromFile(wbmp, true));
  EXPECT_EQ(io.Params()->FileType, ioWBMP);
  EXPECT_EQ(io.VXBitmap()->PixelFormat(), vx1g);
  EXPECT_TRUE(samePixels(*io.VXBitmap(), decodeWithImageMagick(wbmp)));

  // With false the extension alone decides: targa.bmp goes to the BMP reader and its refusal is
  // final. With true the same file is then tried by content and turns out to be Targa. The same
  // front end is used for both, so a failed load must not spoil the next one.
  EXPECT_FALSE(io.LoadFromFile(tga, false));
  EXPECT_TRUE(io.Aborting());
  ASSERT_TRUE(io.LoadFromFile(tga, true));
  EXPECT_EQ(io.Params()->FileType, ioTGA);
  EXPECT_TRUE(samePixels(*io.VXBitmap(), reference(tga, ".tga")));
}

// ---- saving --------------------------------------------------------------------------------------

struct SaveCase {
  const char* Name;
  int32_t FileType;
  bool Bilevel;  // written at one bit: compared with ImageMagick's own reading
};

TEST_F(DispatchTest, DispatchSaveChoosesTheFormatByExtension) {
  const SaveCase cases[] = {
      {"out.bmp", ioBMP, false}, {"out.tga", ioTGA, false},  {"out.pcx", ioPCX, false},
      {"out.ppm", ioPXM, false}, {"out.dcx", ioDCX, false},  {"out.wbmp", ioWBMP, true},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TVXBitmap> source = seededPattern(3);
    // A second copy of the pattern, so that the comparison does not depend on the save leaving the
    // attached bitmap untouched.
    std::unique_ptr<TVXBitmap> expected = seededPattern(3);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(source.get());
    Events events;
    events.attach(io);
    const std::string file = path(c.Name);
    io.SaveToFile(file);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(events.FinishWork, 1);
    EXPECT_EQ(io.Params()->FileType, c.FileType);
    EXPECT_EQ(io.Params()->FileName, file);
    // Read back through the front end (the extension first, as WBMP has no
    // content test) and by ImageMagick.
    TVarnexaIO reader(nullptr);
    ASSERT_TRUE(reader.LoadFromFile(file, true));
    EXPECT_EQ(reader.Params()->FileType, c.FileType);
    // One-bit output has lost the pattern's colours, so the two readers are compared with each
    // other. The other formats keep 24-bit colour, and both readers must return the original
    // pixels.
    if (c.Bilevel) {
      EXPECT_TRUE(samePixels(*reader.VXBitmap(), decodeWithImageMagick(file)));
    } else {
      EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *expected));
      EXPECT_TRUE(samePixels(*expected, decodeWithImageMagick(file)));
    }
    io.SetAttachedVXBitmap(nullptr);
  }
}

TEST_F(DispatchTest, DispatchSaveRawPixelsThroughTheGeneralSave) {
  std::unique_ptr<TVXBitmap> source = seededPattern(4);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  io.Params()->BMPRAW_ChannelOrder = coRGB;
  // The file must equal rgbBytes byte for byte, so this setting has to leave the 39-byte rows
  // unpadded; rows rounded up to 40 bytes would break the comparison.
  io.Params()->BMPRAW_RowAlign = 8;
  const std::string file = path("pixels.raw");
  // The type is given explicitly instead of being left to the extension. The reader below must be
  // told the same type, channel order and alignment, since the file is pixel data and nothing
  // else.
  io.SaveToFile(file, ioBMPRAW);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(readFile(file), rgbBytes(*source));

  // The reader takes size and format from the image it is given.
  TVXBitmap target(kPatternWidth, kPatternHeight, vx24RGB);
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&target);
  reader.Params()->BMPRAW_ChannelOrder = coRGB;
  reader.Params()->BMPRAW_RowAlign = 8;
  ASSERT_TRUE(reader.LoadFromFile(file, ioBMPRAW));
  EXPECT_TRUE(sameBitmapPixels(target, *source));

  // No name, no file.
  const auto files = [this] {
    return std::distance(std::filesystem::directory_iterator(fFolder), std::filesystem::directory_iterator());
  };
  // Counts the entries of the test folder, so a file created under any name would be noticed.
  const auto before = files();
  io.SaveToFileBMPRAW("");
  EXPECT_EQ(files(), before);
  io.SetAttachedVXBitmap(nullptr);
  reader.SetAttachedVXBitmap(nullptr);
}

// ---- streams, buffers, text -------------------------------------------------------------------------

TEST_F(DispatchTest, DispatchStreamAndBufferForms) {
  const int32_t types[] = {ioBMP, ioTGA, ioPCX, ioPXM, ioDCX};
  for (const int32_t type : types) {
    SCOPED_TRACE(type);
    std::unique_ptr<TVXBitmap> source = seededPattern(5);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(source.get());
    TMemoryStream stream;
    // Data before the image: streams are used from their position.
    stream.WriteBuffer("lead", 4);
    // The save starts at position 4, after "lead", and the load below has to start there too. DCX
    // is the exception: its stream save replaces the content, so its image begins at 0.
    io.SaveToStream(&stream, type);
    ASSERT_FALSE(io.Aborting());
    io.SetAttachedVXBitmap(nullptr);

    TVarnexaIO reader(nullptr);
    stream.SetPosition(type == ioDCX ? 0 : 4);
    // ioNone leaves the format to be told by content; DCX is named explicitly.
    ASSERT_TRUE(reader.LoadFromStream(&stream, type == ioDCX ? ioDCX : ioNone));
    EXPECT_EQ(reader.Params()->FileType, type);
    // A stream has no name, so FileName must come out empty.
    EXPECT_TRUE(reader.Params()->FileName.empty());
    EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *source));

    // The buffer form below skips the four lead bytes, which a DCX stream no longer has.
    if (type == ioDCX) continue;
    TVarnexaIO buffered(nullptr);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    ASSERT_TRUE(buffered.LoadFromBuffer(bytes + 4, static_cast<int32_t>(stream.Size() - 4), ioNone));
    EXPECT_TRUE(sameBitmapPixels(*buffered.VXBitmap(), *source));
  }
}

TEST_F(DispatchTest, DispatchStreamHeadersFramePCXImages) {
  std::unique_ptr<TVXBitmap> first = seededPattern(6);
  std::unique_ptr<TVXBitmap> second = seededPattern(7);
  TMemoryStream stream;
  TVarnexaIO io(nullptr);
  io.SetStreamHeaders(true);
  io.SetAttachedVXBitmap(first.get());
  io.SaveToStreamPCX(&stream);
  // Marks where the first frame stops and the second begins; both the stored size and the reader's
  // position are checked against it.
  const int64_t firstEnd = stream.Position();
  io.SetAttachedVXBitmap(second.get());
  io.SaveToStreamPCX(&stream);
  io.SetAttachedVXBitmap(nullptr);

  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  // A frame is 12 bytes of header and then the PCX data: "PCX2", four zero bytes and a 32-bit
  // size. memcmp is used because the zeros would end a string comparison early.
  EXPECT_EQ(std::memcmp(bytes, "PCX2\0\0\0\0", 8), 0);
  // The size is stored low byte first and counts only the data after the header, hence firstEnd -
  // 12.
  const int32_t size = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24;
  EXPECT_EQ(size, firstEnd - 12);

  TVarnexaIO reader(nullptr);
  reader.SetStreamHeaders(true);
  stream.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStreamPCX(&stream));
  // The reader must stop exactly at the end of its frame, or the next load would not find the
  // second header.
  EXPECT_EQ(stream.Position(), firstEnd);
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *first));
  ASSERT_TRUE(reader.LoadFromStreamPCX(&stream));
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *second));
  // Detection knows the framed form too.
  stream.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStream(&stream, ioNone));
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *first));

  // A frame that is not PCX.
  TBytesStream other(std::vector<uint8_t>(64, 'x'));
  EXPECT_FALSE(reader.LoadFromStreamPCX(&other));
  EXPECT_TRUE(reader.Aborting());
}

TEST_F(DispatchTest, DispatchTextForms) {
  std::unique_ptr<TVXBitmap> source = seededPattern(8);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  TMemoryStream text;
  io.SaveToText(&text, ioBMP, vxtfBase64);
  // Saving leaves the position at the end of the text, so it is set back before reading.
  text.SetPosition(0);
  TVarnexaIO reader(nullptr);
  reader.LoadFromText(&text, vxtfBase64);
  EXPECT_FALSE(reader.Aborting());
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *source));
  // Pascal text can be written but not loaded, and asking for it raises instead of just setting
  // Aborting.
  EXPECT_THROW(reader.LoadFromText(&text, vxtfPascal), EVXException);

  // The Pascal form takes its identifier from FileName, with the dot turned into an underscore:
  // "pic.bmp" gives pic_bmp.
  io.Params()->FileName = "pic.bmp";
  TMemoryStream pascal;
  io.SaveToText(&pascal, ioBMP, vxtfPascal);
  const std::string written(static_cast<const char*>(pascal.Memory()), static_cast<size_t>(pascal.Size()));
  // A BMP has 54 bytes of headers, and each 39-byte row is padded to 40: 54 + 7 * 40 = 334.
  const std::string size = std::to_string(54 + kPatternHeight * 40);
  // rfind with position 0 matches at the start or nowhere, so a result of 0 means that the text
  // begins with this declaration.
  EXPECT_EQ(written.rfind("const\r\n  pic_bmp_Size = " + size + ";\r\n  pic_bmp : array [0..pic_bmp_Size - 1]", 0),
            0u);
  // The last seven characters include the CR and LF. The final $00 is the padding byte of the last
  // BMP row.
  EXPECT_EQ(written.substr(written.size() - 7), "$00);\r\n");
  io.SetAttachedVXBitmap(nullptr);
}

// ---- DCX pages ----------------------------------------------------------------------------------------

TEST_F(DispatchTest, DispatchDCXPages) {
  std::unique_ptr<TVXBitmap> first = seededPattern(9);
  std::unique_ptr<TVXBitmap> second = seededPattern(10);
  const std::string file = path("pages.dcx");
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(first.get());
  io.SaveToFile(file);
  io.SetAttachedVXBitmap(second.get());
  // Index 1 puts the new page after the existing page 0.
  io.Params()->SetDCX_ImageIndex(1);
  io.Params()->FileName = "kept";
  io.InsertToFileDCX(file);
  EXPECT_FALSE(io.Aborting());
  // Unlike SaveToFile, inserting a page leaves the caller's FileName alone.
  EXPECT_EQ(io.Params()->FileName, "kept");
  io.SetAttachedVXBitmap(nullptr);
  // After the insertion the file's first page must still be the first image.
  EXPECT_TRUE(samePixels(*first, decodeWithImageMagick(file)));

  TVarnexaIO reader(nullptr);
  // The page is chosen before the load; index 1 selects the second image straight away.
  reader.Params()->SetImageIndex(1);
  ASSERT_TRUE(reader.LoadFromFile(file));
  EXPECT_EQ(reader.Params()->ImageCount(), 2);
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *second));
  // Seek loads the page into the attached bitmap and returns its index.
  EXPECT_EQ(reader.Seek(vxioSeekFirst), 0);
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *first));
  // The last image again: nothing to load, the index stays.
  EXPECT_EQ(reader.Seek(vxioSeekNext), 1);
  EXPECT_EQ(reader.Seek(vxioSeekNext), 1);
  EXPECT_TRUE(sameBitmapPixels(*reader.VXBitmap(), *second));

  // A stream save leaves one single-page DCX, whatever the stream held.
  TMemoryStream stream;
  // The stream starts out with the whole two-page file, so the ImageCount of 1 below shows that
  // the save replaced it and did not add a page.
  stream.LoadFromFile(file);
  reader.SaveToStreamDCX(&stream);
  EXPECT_FALSE(reader.Aborting());
  TVarnexaIO again(nullptr);
  stream.SetPosition(0);
  ASSERT_TRUE(again.LoadFromStreamDCX(&stream));
  EXPECT_EQ(again.Params()->ImageCount(), 1);
}

// ---- failure protocol ------------------------------------------------------------------------------------

TEST_F(DispatchTest, DispatchFailuresAreToldByAborting) {
  const std::string junk = path("junk.bmp");
  writeFile(junk, std::vector<uint8_t>(300, 0x5A));
  const std::string truncated = path("cut.bmp");
  {
    std::unique_ptr<TVXBitmap> source = seededPattern(11);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(source.get());
    io.SaveToFile(truncated);
    io.SetAttachedVXBitmap(nullptr);
    std::vector<uint8_t> bytes = readFile(truncated);
    // 30 bytes cut the file inside its headers, which take 54, so it still starts like a BMP but
    // cannot be read.
    bytes.resize(30);
    writeFile(truncated, bytes);
  }

  TVarnexaIO io(nullptr);
  Events events;
  events.attach(io);
  // Unknown content: OnFinishWork, False.
  EXPECT_FALSE(io.LoadFromFile(junk));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(events.FinishWork, 1);
  EXPECT_EQ(events.LastProgress, 100);
  // A reader that fails.
  EXPECT_FALSE(io.LoadFromFileBMP(truncated));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(events.FinishWork, 2);
  EXPECT_FALSE(io.LoadFromFileBMP(junk));
  EXPECT_EQ(events.FinishWork, 3);
  // A missing file raises the open error with Aborting set.
  EXPECT_THROW((void)io.LoadFromFileBMP(path("missing.bmp")), EFOpenError);  // raises: no result to test
  EXPECT_TRUE(io.Aborting());
  // Empty names and buffers.
  EXPECT_FALSE(io.LoadFromFile(std::string(), 0));
  // The missing file and the empty name together add one notification to the three before. The
  // empty save that follows adds none.
  EXPECT_EQ(events.FinishWork, 4);
  io.SaveToFile(std::string());
  EXPECT_EQ(events.FinishWork, 4);
  EXPECT_FALSE(io.LoadFromBuffer(nullptr, 10, ioBMP));
  EXPECT_FALSE(io.LoadFromStream(nullptr, ioBMP));
  // Streams of types without a descriptor.
  TBytesStream stream(std::vector<uint8_t>(20, 0));
  EXPECT_FALSE(io.LoadFromStream(&stream, ioAVI));
  EXPECT_TRUE(io.Aborting());
  // A success clears Aborting again.
  std::unique_ptr<TVXBitmap> good = seededPattern(12);
  io.SetAttachedVXBitmap(good.get());
  io.SaveToFile(path("good.tga"));
  EXPECT_FALSE(io.Aborting());
  // Without an image loads do nothing; saves raise.
  io.SetAttachedVXBitmap(nullptr);
  const int32_t before = events.FinishWork;
  EXPECT_FALSE(io.LoadFromFile(path("good.tga")));
  EXPECT_EQ(events.FinishWork, before);
  EXPECT_THROW(io.SaveToFile(path("none.bmp")), EVXException);
}

TEST_F(DispatchTest, DispatchFormatsWithoutCodecFailNamingThem) {
  std::unique_ptr<TVXBitmap> source = seededPattern(13);
  const std::string png = convert(*source, "png:", "picture.png");
  TVarnexaIO io(nullptr);
  Events events;
  events.attach(io);
  try {
    (void)io.LoadFromFile(png);
    FAIL() << "no exception";
  } catch (const EVXException& e) {
    // The message must name the format, so that a caller can tell which codec is lacking.
    EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(io.Aborting());
  // Work is reported finished even though the load ended in an exception.
  EXPECT_EQ(events.FinishWork, 1);

  io.SetAttachedVXBitmap(source.get());
  EXPECT_THROW(io.SaveToFile(path("out.gif")), EVXException);
  EXPECT_THROW(io.SaveToFile(path("out.jpg")), EVXException);
  EXPECT_TRUE(io.Aborting());

  // A codec library that did not register: its slot is empty.
  varnexa::detail::unregisterCodec(ioBMP);
  try {
    io.SaveToFile(path("out.bmp"));
    FAIL() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_NE(std::string(e.what()).find("BMP"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(io.Aborting());
  // The failed save must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(path("out.bmp")));
  io.SetAttachedVXBitmap(nullptr);
}

// ---- a plug-in format through the generic paths -----------------------------------------------------------

// A format of our own: "PLUG", width, height (one byte each), then grey
// samples.
void readPlug(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview) {
  // A short read and a wrong magic are handled alike: Aborting is set and the bitmap is left
  // untouched.
  uint8_t header[6] = {};
  if (Stream.Read(header, 6) != 6 || std::memcmp(header, "PLUG", 4) != 0) {
    *Progress.Aborting = true;
    return;
  }
  // The size is stored before the preview check, so a preview fills in the parameters without
  // allocating or reading pixels.
  IOParams.Width = header[4];
  IOParams.Height = header[5];
  if (Preview || !Bitmap.Allocate(header[4], header[5], vx24RGB)) return;
  for (int32_t y = 0; y < header[5]; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < header[4]; ++x) {
      uint8_t v = 0;
      // v starts at 0, so a sample missing from a short stream sets Aborting and leaves its pixel
      // black.
      if (Stream.Read(&v, 1) != 1) *Progress.Aborting = true;
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
    }
  }
}

void writePlug(TStream& Stream, TVXBitmap& Bitmap, TIOParams& /*IOParams*/, TProgressRec& /*Progress*/) {
  // One byte per dimension limits this format to 255 x 255. The 13 x 7 pattern becomes 6 + 91 = 97
  // bytes.
  const uint8_t header[6] = {'P', 'L', 'U', 'G', static_cast<uint8_t>(Bitmap.Width()),
                             static_cast<uint8_t>(Bitmap.Height())};
  Stream.WriteBuffer(header, 6);
  for (int32_t y = 0; y < Bitmap.Height(); ++y)
    for (int32_t x = 0; x < Bitmap.Width(); ++x) {
      // Green alone stands for the grey value, so red and blue are lost, and the test compares
      // only green after reading back.
      const uint8_t v = Bitmap.GetPixels(x, y).g;
      Stream.WriteBuffer(&v, 1);
    }
}

// Checks the magic by reading it, which moves the stream on; readPlug expects the magic again, so
// the position has to be set back between the two.
bool tryPlug(TStream& Stream, int32_t /*TryingFormat*/) {
  char magic[4] = {};
  return Stream.Read(magic, 4) == 4 && std::memcmp(magic, "PLUG", 4) == 0;
}

TEST_F(DispatchTest, DispatchPluginFormatThroughTheRegistry) {
  constexpr int32_t kPlug = 9001;
  VXRegisterFormatInfo(
      new TVXFileFormatInfo(kPlug, "Plug", "PLUG", false, TPreviewParams{}, readPlug, writePlug, tryPlug));
  std::unique_ptr<TVXBitmap> source = seededPattern(14);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  const std::string file = path("image.plug");
  // The format was registered as "Plug" and "PLUG" while the name ends in ".plug", so the lookup
  // must ignore case.
  io.SaveToFile(file);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params()->FileType, kPlug);
  io.SetAttachedVXBitmap(nullptr);

  TVarnexaIO reader(nullptr);
  ASSERT_TRUE(reader.LoadFromFile(file));
  EXPECT_EQ(reader.Params()->FileType, kPlug);
  EXPECT_EQ(reader.Params()->FileName, file);
  // The last pixel is right only if every sample before it was read in step. Its green is 6 * 36 +
  // 14 * 10 = 356, stored as 100.
  EXPECT_EQ(reader.VXBitmap()->GetPixels(12, 6).g, source->GetPixels(12, 6).g);
  TMemoryStream stream;
  stream.LoadFromFile(file);
  ASSERT_TRUE(reader.LoadFromStream(&stream, ioNone));
  EXPECT_EQ(reader.Params()->FileType, kPlug);
  // The registration is global, so it is taken back before other tests use the registry.
  VXUnregisterFormatType(kPlug);
}

// ---- the bitmap's Read and Write ------------------------------------------------------------------------

TEST_F(DispatchTest, DispatchBitmapReadsAndWritesThroughTheFrontEnd) {
  // The bitmap's Read and Write reach the front end through these hooks; once they are
  // uninstalled, the same Read raises, as the end of the test checks.
  installFrontEndBitmapIo();
  std::unique_ptr<TVXBitmap> source = seededPattern(15);
  const std::string file = path("through-hooks.pcx");
  ASSERT_TRUE(source->Write(file, nullptr));
  EXPECT_EQ(source->FileType(), ioPCX);

  TVXBitmap loaded;
  TIOParams params(nullptr);
  ASSERT_TRUE(loaded.Read(file, &params, false));
  EXPECT_EQ(params.FileType, ioPCX);
  EXPECT_EQ(params.Width, kPatternWidth);
  EXPECT_EQ(loaded.Filename(), file);
  EXPECT_TRUE(sameBitmapPixels(loaded, *source));

  TMemoryStream stream;
  ASSERT_TRUE(source->Write(&stream, ioTGA, nullptr));
  TVXBitmap fromStream;
  stream.SetPosition(0);
  // ioNone makes the front end recognise the Targa by content, while the buffer form below names
  // the type.
  ASSERT_TRUE(fromStream.Read(&stream, ioNone, nullptr));
  EXPECT_TRUE(sameBitmapPixels(fromStream, *source));
  TVXBitmap fromBuffer;
  EXPECT_TRUE(fromBuffer.Read(stream.Memory(), static_cast<int32_t>(stream.Size()), ioTGA, nullptr));
  EXPECT_TRUE(sameBitmapPixels(fromBuffer, *source));
  // The front end's open error reaches the bitmap's caller.
  EXPECT_THROW((void)fromBuffer.Read(path("missing.bmp"), nullptr, true), EFOpenError);

  uninstallFrontEndBitmapIo();
  EXPECT_THROW((void)loaded.Read(file, nullptr, false), EVXException);
}

}  // namespace
}  // namespace varnexa::testing
