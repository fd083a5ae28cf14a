// Metafiles made into images by the front end: the platform metafile and
// the canvas metafile forms, files and streams, the generic loaders, and
// merging over a part of an image.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"

namespace varnexa {
namespace {

using testing::appendLE16;
using testing::appendLE32;
using testing::Bytes;

// Both fixtures are 48 x 24 pixels with a null pen and a solid brush of
// Colour filling the rectangle (12, 6)-(36, 18); the rest is not painted.
constexpr int32_t kWidth = 48, kHeight = 24;
// TColor keeps red in its low byte and blue in bits 16 to 23, so 0x0000FF is pure red.
constexpr TColor kRed = 0x0000FF;

// The size counts 16-bit words, not bytes, and includes its own two words and the function word:
// RECTANGLE with four parameters gives 3 + 4 = 7. Parameters go in last argument first, as WMF
// stores them.
void wmfRecord(Bytes& Out, uint16_t Function, std::initializer_list<uint16_t> Words) {
  appendLE32(Out, uint32_t(3 + Words.size()));
  appendLE16(Out, Function);
  for (uint16_t w : Words) appendLE16(Out, w);
}

// Builds 126 bytes: a 22-byte placeable header, the 18-byte standard header and 43 words of
// records. Sizes and the checksum are worked out from what has been written, so a field added in
// between moves the fixed offsets used below.
Bytes wmfFixture(TColor Colour) {
  Bytes out;
  appendLE32(out, 0x9AC6CDD7);
  appendLE16(out, 0);
  for (int32_t v : {0, 0, kWidth, kHeight}) appendLE16(out, uint16_t(v));
  // Units per inch: at 96 pixels per inch one unit is one pixel, which makes the bounds 48 x 24
  // pixels.
  appendLE16(out, 96);
  appendLE32(out, 0);
  // The checksum is the XOR of the ten 16-bit words before it, so it can only be taken once those
  // 20 bytes are complete.
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= testing::readLE16(out, i);
  appendLE16(out, sum);
  // The length in words leaves out the placeable header, so the start of the standard header is
  // kept for the patch at the end.
  const size_t header = out.size();
  appendLE16(out, 1);
  appendLE16(out, 9);
  appendLE16(out, 0x0300);
  appendLE32(out, 0);  // size in words, below
  appendLE16(out, 2);  // objects
  // Counted in words: the pen record is the longest, 3 + 5 = 8. It has to grow if a longer record
  // is added.
  appendLE32(out, 8);  // largest record
  appendLE16(out, 0);
  wmfRecord(out, 0x020B, {0, 0});                         // SETWINDOWORG y, x
  wmfRecord(out, 0x020C, {uint16_t(kHeight), uint16_t(kWidth)});  // SETWINDOWEXT y, x
  // Objects take the lowest free slot in order of creation: the pen becomes 0 and the brush 1,
  // which are the numbers the two SELECTOBJECT records use.
  wmfRecord(out, 0x02FA, {5, 0, 0, 0, 0});                // CREATEPENINDIRECT null pen
  wmfRecord(out, 0x012D, {0});                            // SELECTOBJECT
  // The colour is split low word first: kRed gives 0x00FF and then 0.
  wmfRecord(out, 0x02FC, {0, uint16_t(Colour & 0xFFFF), uint16_t(Colour >> 16), 0});  // CREATEBRUSHINDIRECT
  wmfRecord(out, 0x012D, {1});
  wmfRecord(out, 0x041B, {18, 36, 6, 12});  // RECTANGLE bottom, right, top, left
  wmfRecord(out, 0x0000, {});               // EOF
  // The size field lies 6 bytes into the standard header, after three words. Here it becomes (126
  // - 22) / 2 = 52.
  testing::putLE32(out, header + 6, uint32_t((out.size() - header) / 2));
  return out;
}

// Unlike in a WMF, the size is in bytes and includes the 8 bytes of type and size. Whole 32-bit
// fields keep it a multiple of 4, as EMF requires.
void emfRecord(Bytes& Out, uint32_t Type, std::initializer_list<uint32_t> Fields) {
  appendLE32(Out, Type);
  appendLE32(Out, uint32_t(8 + 4 * Fields.size()));
  for (uint32_t v : Fields) appendLE32(Out, v);
}

// At 96 pixels per inch on a reference device of 960 x 960 pixels over
// 254 x 254 mm: 48 pixels are 1270 hundredths of a millimetre.
Bytes emfFixture(TColor Colour) {
  Bytes out;
  // The bounds are inclusive pixels, hence the - 1, while the frame is in hundredths of a
  // millimetre: 12.7 mm x 960 / 254 = 48 pixels. With 20 fields the record takes 88 bytes, an
  // offset that the hostile-input test relies on.
  emfRecord(out, 1, {0, 0, kWidth - 1, kHeight - 1, 0, 0, 1270, 635, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 960,
                     960, 254, 254});
  // Handle 1 is the first one free, as index 0 stands for the metafile itself.
  emfRecord(out, 39, {1, 0, uint32_t(Colour), 0});  // CREATEBRUSHINDIRECT
  emfRecord(out, 37, {1});                          // SELECTOBJECT
  // The high bit selects a stock object, so no create record is needed for the pen.
  emfRecord(out, 37, {0x80000008});                 // SELECTOBJECT stock null pen
  emfRecord(out, 43, {12, 6, 36, 18});              // RECTANGLE
  // The last field repeats the record's own size, 8 + 12 = 20, so that a reader can find this
  // record from the end of the file.
  emfRecord(out, 14, {0, 16, 20});                  // EOF
  // The byte and record counts sit at offsets 48 and 52 of the header and are known only now: 180
  // bytes in 6 records.
  testing::putLE32(out, 48, uint32_t(out.size()));
  testing::putLE32(out, 52, 6);
  return out;
}

// An EMF+ only file of the same size: one FillRects record of the
// rectangle (12, 6) 24 x 12 in the solid colour Argb, in pixels.
Bytes emfPlusFixture(uint32_t Argb) {
  Bytes plus;
  // Both sizes are in bytes: the first includes the 12-byte head, the second is the data alone.
  // The fill record has 24 bytes of data and so the sizes 36 and 24.
  const auto plusRecord = [&plus](uint16_t Type, uint16_t Flags, const Bytes& Data) {
    appendLE16(plus, Type);
    appendLE16(plus, Flags);
    appendLE32(plus, uint32_t(12 + Data.size()));
    appendLE32(plus, uint32_t(Data.size()));
    plus.insert(plus.end(), Data.begin(), Data.end());
  };
  Bytes header;
  for (uint32_t v : {0xDBC01002u, 0u, 96u, 96u}) appendLE32(header, v);
  plusRecord(0x4001, 0, header);  // header, not dual
  Bytes fill;
  appendLE32(fill, Argb);
  appendLE32(fill, 1);
  for (float v : {12.0f, 6.0f, 24.0f, 12.0f}) {
    // The rectangle is stored as 32-bit floats; copying the bytes gives their bit pattern without
    // reading a float through an integer pointer.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    appendLE32(fill, bits);
  }
  plusRecord(0x400A, 0x8000, fill);  // FillRects with a colour
  plusRecord(0x4002, 0, {});         // end of file
  Bytes out;
  // Same bounds and frame as the plain EMF, but a handle count of 1, since no record here creates
  // an object.
  emfRecord(out, 1, {0, 0, kWidth - 1, kHeight - 1, 0, 0, 1270, 635, 0x464D4520, 0x10000, 0, 0, 1, 0, 0, 0, 960,
                     960, 254, 254});
  appendLE32(out, 70);  // COMMENT
  // The record size covers type, size, data size, the identifier and the EMF+ records; the data
  // size leaves out the first three fields. The 76 bytes of EMF+ records give 92 and 80.
  appendLE32(out, uint32_t(12 + 4 + plus.size()));
  appendLE32(out, uint32_t(4 + plus.size()));
  appendLE32(out, 0x2B464D45);  // "EMF+"
  out.insert(out.end(), plus.begin(), plus.end());
  emfRecord(out, 14, {0, 16, 20});
  testing::putLE32(out, 48, uint32_t(out.size()));
  // Header, comment and end: the EMF+ records inside the comment are not counted.
  testing::putLE32(out, 52, 3);
  return out;
}

// TRGB lists blue first, so the bytes of a TColor are taken from the top down: kRed becomes {0, 0,
// 255}, and 0x010203 becomes {1, 2, 3}.
TRGB rgbOf(TColor Colour) { return TRGB{uint8_t(Colour >> 16), uint8_t(Colour >> 8), uint8_t(Colour)}; }

// Each test gets a new fIO, but the settings are global. Every setting a test changes is therefore
// handed to fKept in SetUp before its value is touched; a test that changes another one has to add
// it there.
class MetafileImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    // Tests set the counter to 0 before a call and expect exactly 1 after it, for failed imports
    // too.
    fIO.OnFinishWork = [this](TObject*) { ++fFinished; };
    VXFillFormatRegistry();
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    fKept.keep(settings->DefEMFBackgroundColor);
    fKept.keep(settings->MaxImageEMFSize);
    fKept.keep(settings->MaxImageEMFMatrixSize);
    fKept.keep(settings->DefaultDPIX);
    fKept.keep(settings->DefaultDPIY);
    // Two values that differ from each other and from the fixtures' 96, so that expectParams
    // notices swapped axes or a resolution taken from the metafile.
    settings->DefaultDPIX = 123;
    settings->DefaultDPIY = 124;
    // The last fallback in BackgroundFillRule; no other colour in these tests is plain green.
    fIO.SetBackground(0x00FF00);
  }

  // A recognisable image that a failed import must leave alone.
  void markImage() {
    // No import here gives 7 x 5, so the size alone shows a replaced image. A failed ASSERT leaves
    // only this helper, not the test that called it.
    ASSERT_TRUE(fIO.VXBitmap()->Allocate(7, 5, vx24RGB));
    fIO.VXBitmap()->Fill(double(0x808080));
  }
  // Compares the size and one pixel; a change elsewhere in the image would go unnoticed.
  bool stillMarked() {
    TVXBitmap* image = fIO.VXBitmap();
    return image->Width() == 7 && image->Height() == 5 && image->GetPixels(3, 3) == (TRGB{128, 128, 128});
  }

  // The original size must equal the imported size, not the metafile's own: a 48 x 24 metafile
  // imported 96 wide reports 96 x 48 in both pairs.
  void expectParams(int32_t FileType, int32_t Width, int32_t Height) {
    const TIOParams* params = fIO.Params();
    EXPECT_EQ(params->FileType, FileType);
    EXPECT_EQ(params->BitsPerSample, 8);
    EXPECT_EQ(params->SamplesPerPixel, 3);
    EXPECT_EQ(params->Width, Width);
    EXPECT_EQ(params->Height, Height);
    EXPECT_EQ(params->OriginalWidth, Width);
    EXPECT_EQ(params->OriginalHeight, Height);
    EXPECT_EQ(params->ImageCount(), 1);
    EXPECT_EQ(params->DpiX(), 123);
    EXPECT_EQ(params->DpiY(), 124);
    EXPECT_EQ(params->ColorMap(), nullptr);
  }

  // The painted rectangle and the background, away from the edges the
  // antialiased canvas softens, at an image scaled by (sx, sy).
  void expectPicture(const TRGB& Inside, const TRGB& Outside, double sx = 1, double sy = 1) {
    // The points are the centre of the rectangle and two spots near opposite corners. At half size
    // they become (12, 6), (1, 1) and (22, 10), around a rectangle of (6, 3)-(18, 9).
    TVXBitmap* image = fIO.VXBitmap();
    EXPECT_TRUE(image->GetPixels(int32_t(24 * sx), int32_t(12 * sy)) == Inside) << "inside";
    EXPECT_TRUE(image->GetPixels(int32_t(3 * sx), int32_t(3 * sy)) == Outside) << "outside";
    EXPECT_TRUE(image->GetPixels(int32_t(44 * sx), int32_t(21 * sy)) == Outside) << "outside";
  }

  testing::TempFolder fScratch{"vxiometa"};
  testing::Restorer fKept;
  TVarnexaIO fIO{nullptr};
  // End-of-work notifications since the last reset.
  int fFinished = 0;
};

// ---- the platform metafile ------------------------------------------------------------------------

TEST_F(MetafileImportTest, PlatformMetafileSizesParamsAndPixels) {
  // A side of -1 follows the metafile's ratio: 96 wide gives 96 x 24 / 48 = 48 high, and 12 high
  // gives 12 x 48 / 24 = 24 wide.
  struct Case {
    const char* what;
    bool enhanced;
    int32_t width, height;
    int32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"WMF, own size", false, -1, -1, 48, 24},
      {"EMF, own size", true, -1, -1, 48, 24},
      {"WMF, twice as wide, height follows", false, 96, -1, 96, 48},
      {"EMF, height given, width follows", true, -1, 12, 24, 12},
      {"EMF, both given", true, 60, 60, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBytesStream stream(c.enhanced ? emfFixture(kRed) : wmfFixture(kRed));
    // A new metafile for each case, because the import resizes the caller's object and the next
    // case would otherwise start from that size.
    TMetafile meta;
    meta.LoadFromStream(&stream);
    ASSERT_EQ(meta.Width(), kWidth);
    ASSERT_TRUE(fIO.ImportMetafile(&meta, c.width, c.height, false, clWhite));
    EXPECT_FALSE(fIO.Aborting());
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_EQ(image->Width(), c.expectedWidth);
    ASSERT_EQ(image->Height(), c.expectedHeight);
    EXPECT_EQ(image->PixelFormat(), vx24RGB);
    EXPECT_FALSE(image->HasAlphaChannel());
    EXPECT_EQ(meta.Width(), c.expectedWidth) << "the caller's metafile takes the size";
    EXPECT_EQ(meta.Height(), c.expectedHeight);
    expectParams(c.enhanced ? ioEMF : ioWMF, c.expectedWidth, c.expectedHeight);
    // The scales are separate for each axis: 60 x 60 gives 1.25 and 2.5, so the centre is read at
    // (30, 30).
    expectPicture(rgbOf(kRed), TRGB{255, 255, 255}, c.expectedWidth / 48.0, c.expectedHeight / 24.0);
    EXPECT_FALSE(image->Modified());
  }
}

// This form finds its alpha by comparing colours. The key is 0x010203 and not the fill colour: a
// red brush gives 255, a brush of the key gives 0, and unpainted pixels still end up in the fill
// colour, blue.
TEST_F(MetafileImportTest, PlatformMetafileAlphaFromTheKeyColour) {
  // A rectangle painted in exactly the key colour counts as unpainted.
  struct Case {
    TColor brush;
    uint8_t insideAlpha;
  };
  for (const Case& c : {Case{kRed, 255}, Case{0x010203, 0}}) {
    SCOPED_TRACE(c.brush);
    TBytesStream stream(wmfFixture(c.brush));
    TMetafile meta;
    meta.LoadFromStream(&stream);
    ASSERT_TRUE(fIO.ImportMetafile(&meta, -1, -1, true, clBlue));
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->GetAlpha(24, 12), c.insideAlpha);
    EXPECT_EQ(image->GetAlpha(3, 3), 0);
    EXPECT_TRUE(image->GetPixels(3, 3) == rgbOf(clBlue));
    EXPECT_FALSE(image->AlphaChannel()->Full());
  }
}

// The order matters: Aborting is checked as clear before the empty metafile sets it, and the one
// import that succeeds comes last because it replaces the marked image.
TEST_F(MetafileImportTest, ZeroAndEmptyRequests) {
  TBytesStream stream(wmfFixture(kRed));
  TMetafile meta;
  meta.LoadFromStream(&stream);
  markImage();
  // The platform form refuses a zero side before touching anything.
  EXPECT_FALSE(fIO.ImportMetafile(&meta, 0, 100, false, clWhite));
  EXPECT_FALSE(fIO.Aborting());
  EXPECT_TRUE(stillMarked());
  // An empty metafile sets Aborting.
  TMetafile empty;
  EXPECT_FALSE(fIO.ImportMetafile(&empty, -1, -1, false, clWhite));
  EXPECT_TRUE(fIO.Aborting());
  EXPECT_TRUE(stillMarked());
  // The cast picks the overload, as a bare nullptr would fit several of them.
  EXPECT_FALSE(fIO.ImportMetafile(static_cast<TMetafile*>(nullptr), -1, -1, false, clWhite));
  EXPECT_TRUE(stillMarked());

  // The canvas form imports at its own size unless both sides are 0.
  TBytesStream again(wmfFixture(kRed));
  TVXMetafile vxMeta(&again);
  ASSERT_EQ(vxMeta.Width(), kWidth);
  EXPECT_FALSE(fIO.ImportMetafile(&vxMeta, 0, 0, false, clWhite));
  EXPECT_TRUE(stillMarked());
  // One zero side drops the whole request, so the 100 is ignored and the result stays 48 x 24, as
  // in the zero rows of the import size table.
  ASSERT_TRUE(fIO.ImportMetafile(&vxMeta, 0, 100, false, clWhite));
  EXPECT_EQ(fIO.VXBitmap()->Width(), kWidth);
  EXPECT_EQ(fIO.VXBitmap()->Height(), kHeight);
}

// ---- the canvas metafile: files and streams -----------------------------------------------------

TEST_F(MetafileImportTest, FilesAndStreamsThroughTheCanvas) {
  struct Case {
    const char* what;
    bool enhanced;
    bool fromFile;
  };
  const Case cases[] = {
      {"WMF file", false, true}, {"EMF file", true, true}, {"WMF stream", false, false}, {"EMF stream", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.enhanced ? emfFixture(kRed) : wmfFixture(kRed);
    const std::string file = fScratch.write(c.enhanced ? "picture.emf" : "picture.wmf", bytes);
    fFinished = 0;
    if (c.fromFile) {
      ASSERT_TRUE(fIO.ImportMetafile(file, -1, -1, false, clWhite));
      EXPECT_EQ(fIO.Params()->FileName, file);
    } else {
      // From the stream's position.
      Bytes padded{1, 2, 3};
      // Three stray bytes come first, so an import that went back to the start of the stream would
      // not find a metafile.
      padded.insert(padded.end(), bytes.begin(), bytes.end());
      TBytesStream stream(padded);
      stream.SetPosition(3);
      ASSERT_TRUE(fIO.ImportMetafile(&stream, -1, -1, false, clWhite));
      // The file cases ran before on the same fIO, so an empty name also shows that a stream
      // import clears the old one.
      EXPECT_EQ(fIO.Params()->FileName, "");
    }
    EXPECT_EQ(fFinished, 1);
    EXPECT_FALSE(fIO.VXBitmap()->HasAlphaChannel());
    ASSERT_EQ(fIO.VXBitmap()->Width(), kWidth);
    expectParams(c.enhanced ? ioEMF : ioWMF, kWidth, kHeight);
    expectPicture(rgbOf(kRed), TRGB{255, 255, 255});
  }
}

TEST_F(MetafileImportTest, BackgroundFillRule) {
  // Three sources are tried in turn: the argument, DefEMFBackgroundColor, then the component's
  // background from SetUp. The first row also sets a settings colour, to show that the argument
  // wins.
  struct Case {
    const char* what;
    TColor fill;
    TColor settingsColour;
    TColor expected;
  };
  const Case cases[] = {
      {"given colour", clBlue, 0x00FFFF, clBlue},
      {"none: the settings' colour", clNone, 0x00FFFF, 0x00FFFF},
      {"none twice: the component's background", clNone, clNone, 0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXGetGlobalSettings()->DefEMFBackgroundColor = c.settingsColour;
    TBytesStream stream(emfFixture(kRed));
    ASSERT_TRUE(fIO.ImportMetafile(&stream, -1, -1, false, c.fill));
    expectPicture(rgbOf(kRed), rgbOf(c.expected));
  }
}

// Fully transparent pixels still carry the fill colour: (3, 3) has alpha 0 and is blue, so the
// picture looks the same where alpha is ignored.
TEST_F(MetafileImportTest, CanvasAlphaLeavesUnpaintedAreasTransparent) {
  for (const bool enhanced : {false, true}) {
    SCOPED_TRACE(enhanced);
    TBytesStream stream(enhanced ? emfFixture(kRed) : wmfFixture(kRed));
    ASSERT_TRUE(fIO.ImportMetafile(&stream, -1, -1, true, clBlue));
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->PixelFormat(), vx24RGB);
    EXPECT_EQ(image->GetAlpha(24, 12), 255);
    EXPECT_EQ(image->GetAlpha(3, 3), 0);
    expectPicture(rgbOf(kRed), rgbOf(clBlue));
  }
}

// Comparing with a key colour could only give 0 or 255. A brush of alpha 0x80 must come out as
// 128, give or take 1 for rounding.
TEST_F(MetafileImportTest, EmfPlusKeepsTheAlphaItDrawsWith) {
  struct Case {
    uint32_t argb;
    int insideAlpha;
  };
  for (const Case& c : {Case{0xFFFF0000u, 255}, Case{0x80FF0000u, 128}}) {
    SCOPED_TRACE(c.insideAlpha);
    TBytesStream stream(emfPlusFixture(c.argb));
    TVXMetafile meta(&stream);
    // Guards the fixture: its only drawing is inside the comment record, so read as a plain EMF it
    // would paint nothing.
    ASSERT_TRUE(meta.IsEmfPlus());
    ASSERT_TRUE(fIO.ImportMetafile(&meta, -1, -1, true, clBlue));
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(fIO.Params()->FileType, ioEMF);
    EXPECT_NEAR(image->GetAlpha(24, 12), c.insideAlpha, 1);
    EXPECT_EQ(image->GetAlpha(3, 3), 0);
    EXPECT_TRUE(image->GetPixels(3, 3) == rgbOf(clBlue));
  }
}

TEST_F(MetafileImportTest, SizeLimitsOfTheSettings) {
  // The longer side comes down from 48 to 24 and the other follows, 24 to 12.
  VXGetGlobalSettings()->MaxImageEMFSize = 24;
  TBytesStream stream(wmfFixture(kRed));
  ASSERT_TRUE(fIO.ImportMetafile(&stream, -1, -1, false, clWhite));
  EXPECT_EQ(fIO.VXBitmap()->Width(), 24);
  EXPECT_EQ(fIO.VXBitmap()->Height(), 12);
  // Lifts the side limit again so that only the pixel limit acts: 1152 / 288 = 4, and its square
  // root 2 divides both sides.
  VXGetGlobalSettings()->MaxImageEMFSize = 8000;
  VXGetGlobalSettings()->MaxImageEMFMatrixSize = 288;  // a quarter of 48 x 24
  // An import reads from the current position, which the first one has moved.
  stream.SetPosition(0);
  ASSERT_TRUE(fIO.ImportMetafile(&stream, -1, -1, false, clWhite));
  EXPECT_EQ(fIO.VXBitmap()->Width(), 24);
  EXPECT_EQ(fIO.VXBitmap()->Height(), 12);
}

// ---- hostile input ----------------------------------------------------------------------------------

TEST_F(MetafileImportTest, HostileMetafilesLeaveTheImage) {
  const Bytes wmf = wmfFixture(kRed);
  const Bytes emf = emfFixture(kRed);
  Bytes hugeFrame = emf;
  // Offset 32 is 8 bytes of record head, 16 of bounds, then the frame's left and top.
  testing::putLE32(hugeFrame, 32, 0x7FFFFFFF);  // frame right
  Bytes badRecord = emf;
  // The first record after the 88-byte header. The size is a multiple of 4, and added to 88 in 32
  // bits it would wrap round to 72, so a simple end check could miss it.
  testing::putLE32(badRecord, 88 + 4, 0xFFFFFFF0);  // first record's size
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The WMF is cut at 40 bytes, just after its two headers and before any record; the EMF at 60
  // bytes, inside its 88-byte header.
  const Case cases[] = {
      {"garbage", testing::bytesOf("not a metafile at all, just text")},
      {"WMF cut short", Bytes(wmf.begin(), wmf.begin() + 40)},
      {"EMF header only", Bytes(emf.begin(), emf.begin() + 60)},
      {"EMF frame past any size", hugeFrame},
      {"EMF record larger than the file", badRecord},
      {"nothing", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Marked anew each time, so that damage done in one case is not reported again in the next.
    markImage();
    TBytesStream stream(c.bytes);
    fFinished = 0;
    EXPECT_FALSE(fIO.ImportMetafile(&stream, -1, -1, true, clWhite));
    EXPECT_TRUE(fIO.Aborting());
    EXPECT_EQ(fFinished, 1);
    EXPECT_TRUE(stillMarked());
    // The generic loader of a file with a metafile's name.
    const std::string file = fScratch.write("hostile.wmf", c.bytes);
    EXPECT_FALSE(fIO.LoadFromFile(file, ioWMF));
    EXPECT_TRUE(fIO.Aborting());
    EXPECT_TRUE(stillMarked());
  }
  // A file that cannot be opened raises an exception, whereas unreadable content only returns
  // false and sets Aborting.
  EXPECT_THROW((void)fIO.ImportMetafile(fScratch.path("missing.wmf"), -1, -1, false, clWhite), Exception);
}

// ---- the generic loaders --------------------------------------------------------------------------

TEST_F(MetafileImportTest, GenericLoadersImportMetafiles) {
  struct Case {
    const char* name;
    bool enhanced;
    TColor settingsColour;
  };
  const Case cases[] = {
      {"drawing.wmf", false, clNone}, {"drawing.emf", true, clNone}, {"drawing.emf", true, 0xFFFF00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXGetGlobalSettings()->DefEMFBackgroundColor = c.settingsColour;
    // These loaders take neither a colour nor an alpha argument, so the setting decides: clNone
    // gives an alpha channel, a colour gives an opaque image on that colour.
    const bool alpha = c.settingsColour == clNone;
    const Bytes bytes = c.enhanced ? emfFixture(kRed) : wmfFixture(kRed);
    const std::string file = fScratch.write(c.name, bytes);
    for (const int form : {0, 1, 2}) {
      SCOPED_TRACE(form);
      // Without the mark, a load that did nothing could pass on the image left by the form before.
      markImage();
      bool ok = false;
      TBytesStream stream(bytes);
      if (form == 0) ok = fIO.LoadFromFile(file);       // detected from the content
      if (form == 1) ok = fIO.LoadFromFile(file, true);  // from the extension
      if (form == 2) ok = fIO.LoadFromStream(&stream);
      ASSERT_TRUE(ok);
      TVXBitmap* image = fIO.VXBitmap();
      ASSERT_EQ(image->Width(), kWidth);
      EXPECT_EQ(fIO.Params()->FileType, c.enhanced ? ioEMF : ioWMF);
      EXPECT_EQ(fIO.Params()->FileName, form == 2 ? std::string() : file);
      EXPECT_EQ(image->HasAlphaChannel(), alpha);
      if (alpha) {
        EXPECT_EQ(image->GetAlpha(3, 3), 0);
        EXPECT_EQ(image->GetAlpha(24, 12), 255);
      } else {
        expectPicture(rgbOf(kRed), rgbOf(c.settingsColour));
      }
    }
  }
}

// ---- merging ----------------------------------------------------------------------------------------

TEST_F(MetafileImportTest, MergeDrawsOverPartOfTheImage) {
  const std::string file = fScratch.write("stamp.wmf", wmfFixture(kRed));
  // The pixels follow from the fixture's rectangle moved to (x, y). At (10, 8) it covers (22,
  // 14)-(46, 26) with its centre at (34, 20); at half size from (20, 4) it covers (26, 7)-(38,
  // 13).
  struct Case {
    const char* what;
    int32_t x, y, width, height;
    TPoint red;      // a pixel the rectangle covers
    TPoint unchanged;  // inside the drawn area, outside the rectangle
  };
  const Case cases[] = {
      {"own size at (10, 8)", 10, 8, -1, -1, Point(34, 20), Point(12, 10)},
      {"half size, width follows", 20, 4, -1, 12, Point(32, 10), Point(21, 5)},
      {"partly left of and above the image", -20, -10, -1, -1, Point(2, 2), Point(25, 2)},
      {"partly past the right and bottom edges", 30, 20, -1, -1, Point(59, 35), Point(31, 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fIO.VXBitmap()->Allocate(60, 40, vx24RGB));
    fIO.VXBitmap()->Fill(double(clBlue));
    // A merge must keep the image's own parameters, so the type is set to one that a metafile
    // import would not write.
    fIO.Params()->FileType = ioPNG;
    fFinished = 0;
    fIO.MergeMetafile(file, c.x, c.y, c.width, c.height);
    EXPECT_EQ(fFinished, 1);
    EXPECT_FALSE(fIO.Aborting());
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_EQ(image->Width(), 60);
    EXPECT_TRUE(image->GetPixels(c.red.X, c.red.Y) == rgbOf(kRed));
    EXPECT_TRUE(image->GetPixels(c.unchanged.X, c.unchanged.Y) == rgbOf(clBlue)) << "the metafile is transparent";
    EXPECT_TRUE(image->GetPixels(0, 39) == rgbOf(clBlue)) << "outside the drawn area";
    EXPECT_EQ(fIO.Params()->FileType, ioPNG);
  }
  // Nothing to draw: a zero side ends at once; an area wholly outside the
  // image changes nothing.
  ASSERT_TRUE(fIO.VXBitmap()->Allocate(60, 40, vx24RGB));
  fIO.VXBitmap()->Fill(double(clBlue));
  fIO.MergeMetafile(file, 0, 0, 0, 10);
  fIO.MergeMetafile(file, 100, 100, -1, -1);
  // The 48-pixel width ends at -52, still left of the image.
  fIO.MergeMetafile(file, -100, 0, -1, -1);
  for (const TPoint p : {Point(0, 0), Point(30, 20), Point(59, 39)})
    EXPECT_TRUE(fIO.VXBitmap()->GetPixels(p.X, p.Y) == rgbOf(clBlue));
  // A file that is no metafile raises the loader's error, after DoFinishWork.
  fFinished = 0;
  // Unlike the stream import, which returns false for such content, the merge throws, and the
  // count shows that the end-of-work notice is still sent.
  EXPECT_THROW(fIO.MergeMetafile(fScratch.write("bad.wmf", "garbage"), 0, 0, -1, -1), Exception);
  EXPECT_EQ(fFinished, 1);
}

}  // namespace
}  // namespace varnexa
