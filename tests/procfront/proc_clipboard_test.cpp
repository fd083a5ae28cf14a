// The processing component's clipboard through the platform clipboard:
// copies, cuts and pastes of the image, the selection, a point and layers,
// in the raw, PNG and DIB formats, with their undo steps, and damaged data
// that must change nothing.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "fake_viewer.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "platform/gui/clipboard.h"
#include "procfront/proc_clipboard.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "procfront_fixture.h"
#include "tests/support/files.h"
#include "tests/support/metafile_writer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// The PNG block has no predefined format number, so its id is obtained by registering the name.
// The tests and the component must use the same name to meet on the same id.
uint32_t pngFormat() { return RegisterClipboardFormat("PNG"); }

// Colours distinct by position.
TRGB colourAt(int32_t x, int32_t y) { return rgb(uint8_t(10 + 20 * x), uint8_t(5 + 30 * y), uint8_t(x + 7 * y)); }

// The channels are cast to a byte, so they wrap in wide images: red is 10 at column 0 and again at
// column 64 (10 + 1280). Blue still differs by 64 there, which keeps the 100 x 50 picture of the
// stretching test free of repeated colours.
std::unique_ptr<TVXBitmap> pattern(int32_t Width, int32_t Height) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, colourAt(x, y));
  return b;
}

// Alpha 0 in column 0, 128 in column 1, 255 elsewhere.
void addColumnAlpha(TVXBitmap& Image) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) Image.SetAlpha(x, y, uint8_t(x == 0 ? 0 : x == 1 ? 128 : 255));
  // The alpha values were written pixel by pixel, so the channel's record of being fully opaque is
  // brought up to date once, after the loop.
  Image.AlphaChannel()->SyncFull();
}

// The vector gets its full size first, because the save is handed a bare pointer without a length.
// The null second argument takes the place of the stream.
std::vector<uint8_t> rawOf(TVXBitmap& Image) {
  std::vector<uint8_t> raw(static_cast<size_t>(Image.CalcRAWSize()));
  Image.SaveRAWToBufferOrStream(raw.data(), nullptr, false);
  return raw;
}

// The result is a packed DIB, header first and rows after it, with no BMP file header in front.
// The last two arguments give 96 DPI in both directions.
std::vector<uint8_t> dibOf(TVXBitmap& Image) { return _CopyBitmaptoDIBEx(Image, 0, 0, 0, 0, 96, 96); }

// Clearing and filling happen within one open and close, so the blocks replace the earlier
// contents as a group. Tests also use this to plant an image of a known width and later see
// whether an operation replaced it.
void putOnClipboard(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& Blocks) {
  TClipboard* c = Clipboard();
  c->Open();
  c->Clear();
  for (const auto& [format, data] : Blocks) c->SetData(format, data);
  c->Close();
}

// The conversion is checked with EXPECT, not ASSERT, since the function returns a value. After a
// failure the caller still gets a bitmap to dereference, and its own size checks then report the
// mismatch.
std::unique_ptr<TVXBitmap> clipboardDib() {
  auto b = makeImage(1, 1, vx24RGB);
  const std::vector<uint8_t> dib = Clipboard()->GetData(CF_DIB);
  EXPECT_TRUE(VXCopyDIBToBitmap(dib.data(), int64_t(dib.size()), *b, nullptr, 0));
  return b;
}

// Copying the bytes avoids a misaligned read, and takes the host to be little-endian like the DIB
// header. There is no bounds check: the caller must know that At + 4 bytes exist, hence the checks
// for 40 bytes before header fields are read.
int32_t le32(const std::vector<uint8_t>& Data, size_t At) {
  int32_t v = 0;
  std::memcpy(&v, Data.data() + At, 4);
  return v;
}

// Row by row, colours alone. Neither the alpha channel nor the image's shape is part of the
// result: a 2 x 3 and a 3 x 2 image both give six entries, so tests that care about size or
// transparency compare those separately.
std::vector<TRGB> coloursOf(TVXBitmap& Image) {
  std::vector<TRGB> v;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) v.push_back(Image.GetPixels(x, y));
  return v;
}

// A metafile importer standing for the input/output front end's: the
// "metafile" is two bytes, width and height, and the image is a grey ramp.
int32_t gImports = 0;
bool fakeImport(TVXBitmap& Bitmap, const std::vector<uint8_t>& Metafile, int32_t Width, int32_t Height,
                bool WithAlpha, TColor Background) {
  // Counted before the arguments are examined, so a refused call shows up in the count too.
  ++gImports;
  // This pins down what the paste must pass: no fixed size (-1 by -1), alpha wanted, white
  // background. Any other combination returns false, and the paste that the test asserts to
  // succeed would fail.
  if (Metafile.size() != 2 || Width != -1 || Height != -1 || !WithAlpha || Background != clWhite) return false;
  if (!Bitmap.Allocate(Metafile[0], Metafile[1], vx24RGB)) return false;
  for (int32_t y = 0; y < Metafile[1]; ++y)
    for (int32_t x = 0; x < Metafile[0]; ++x) Bitmap.SetPixels_vx24RGB(x, y, rgb(uint8_t(x), uint8_t(y), 9));
  return true;
}

class ProcClipboardTest : public ProcTest {
protected:
  // The copy formats and the default resolution are process-wide settings that tests here change,
  // so their values are kept for TearDown. The clipboard is shared as well and starts out empty
  // for each test.
  void SetUp() override {
    ProcTest::SetUp();
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    registerProcClipboardFormats();
    fFormats = VXGetGlobalSettings()->ClipboardCopyFormats;
    fDpiX = VXGetGlobalSettings()->DefaultDPIX;
    Clipboard()->Clear();
  }
  void TearDown() override {
    // Every operation closes what it opened.
    EXPECT_FALSE(Clipboard()->IsOpen());
    installMetafileImportHook(nullptr);
    // The component goes before the settings are restored, the formats are unregistered and the
    // base fixture is torn down, so none of that happens under a live component.
    proc.reset();
    Clipboard()->Clear();
    VXGetGlobalSettings()->ClipboardCopyFormats = fFormats;
    VXGetGlobalSettings()->DefaultDPIX = fDpiX;
    unregisterBuiltinFormats();
    ProcTest::TearDown();
  }
  // Replaces any component from an earlier call. The view stays the caller's property and is
  // passed on by address. Undo is switched on with up to ten steps held in memory, which the tests
  // inspect through newestUndo and UndoCount.
  void attach(FakeViewer& View) {
    proc = std::make_unique<TVarnexaProc>(nullptr);
    proc->SetAttachedVarnexa(&View);
    proc->SetAutoUndo(true);
    proc->SetUndoLimit(10);
    proc->SetUndoLocation(vxMemory);
  }
  // Names the formats wanted besides the DIB. An empty set still leaves a DIB on the clipboard, as
  // the "dib only" case shows. The change is global until TearDown puts the old value back.
  void setFormats(TVXClipboardCopyFormats Formats) { VXGetGlobalSettings()->ClipboardCopyFormats = Formats; }

  std::unique_ptr<TVarnexaProc> proc;

private:
  TVXClipboardCopyFormats fFormats;
  int32_t fDpiX = 0;
};

// ---- image copy and paste ---------------------------------------------------------------------

TEST_F(ProcClipboardTest, ImageRoundTripsInEachFormat) {
  // One component copies and a second one, on another bitmap, pastes, so the clipboard is the
  // single link between them. The raw and PNG flags also state which blocks must be absent.
  struct Case {
    const char* name;
    TVXClipboardCopyFormats formats;
    bool raw;
    bool png;
    bool alphaBack;  // the pasted image keeps the transparency
  };
  const Case cases[] = {
      {"raw", TVXClipboardCopyFormats{vxfVarnexa}, true, false, true},
      {"png", TVXClipboardCopyFormats{vxfPNG}, false, true, true},
      {"raw and png", TVXClipboardCopyFormats{vxfVarnexa, vxfPNG}, true, true, true},
      {"dib only", TVXClipboardCopyFormats{}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setFormats(c.formats);
    auto source = pattern(5, 4);
    addColumnAlpha(*source);
    auto copier = TVarnexaProc::CreateFromBitmap(source.get());
    ASSERT_TRUE(copier->CopyToClipboard(vxcpFullImage));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    EXPECT_EQ(Clipboard()->HasFormat(rawClipboardFormat()), c.raw);
    EXPECT_EQ(Clipboard()->HasFormat(pngFormat()), c.png);

    // The target starts at 2 x 2 so that the 5 x 4 size checked below can come from nothing but
    // the paste.
    auto target = pattern(2, 2);
    auto paster = undoingProc(*target);
    ASSERT_TRUE(paster->PasteFromClipboard(vxcpFullImage, false, false, false));
    ASSERT_EQ(target->Width(), 5);
    ASSERT_EQ(target->Height(), 4);
    EXPECT_EQ(coloursOf(*target), coloursOf(*source));
    EXPECT_EQ(target->HasAlphaChannel(), c.alphaBack);
    if (c.alphaBack) {
      // One row is enough: row 2 holds alpha 0, 128, 255, 255, 255, which covers the transparent,
      // half-transparent and opaque values.
      for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(target->GetAlpha(x, 2), source->GetAlpha(x, 2)) << x;
    }
    const UndoInfo step = newestUndo(*paster);
    EXPECT_EQ(step.op, 71);
    EXPECT_EQ(step.caption, VXGetMsgWord(VXMsg_Paste));
  }
}

TEST_F(ProcClipboardTest, PngNeedsTransparencyAndTheDibCarriesTheResolution) {
  setFormats(TVXClipboardCopyFormats{vxfVarnexa, vxfPNG});
  auto opaque = pattern(4, 3);
  (void)opaque->AlphaChannel();
  // The bitmap has an alpha channel by now, but every pixel in it is opaque. That must not count
  // as transparency, so no PNG block is expected although the format is enabled.
  auto proc1 = TVarnexaProc::CreateFromBitmap(opaque.get());
  VXGetGlobalSettings()->DefaultDPIX = 254;
  ASSERT_TRUE(proc1->CopyToClipboard(true));
  EXPECT_FALSE(Clipboard()->HasFormat(pngFormat()));
  const std::vector<uint8_t> dib = Clipboard()->GetData(CF_DIB);
  ASSERT_GE(dib.size(), 40u);
  // Bytes 24 and 28 of the DIB header hold the horizontal and vertical resolution in pixels per
  // metre.
  EXPECT_EQ(le32(dib, 24), 9999);  // 254 x 39.3700787, truncated

  // With a viewer the viewer's parameters give the resolution.
  FakeViewer view(pattern(4, 3));
  attach(view);
  ASSERT_TRUE(proc->CopyToClipboard(vxcpFullImage));
  const std::vector<uint8_t> viewerDib = Clipboard()->GetData(CF_DIB);
  // The default of 254 DPI is still set, so 7874 rather than 9999 shows that the viewer's value
  // wins: 200 x 39.3700787 = 7874.02, truncated. Unequal horizontal and vertical values would
  // expose swapped fields.
  EXPECT_EQ(le32(viewerDib, 24), 7874);  // 200 DPI
  EXPECT_EQ(le32(viewerDib, 28), 3937);  // 100 DPI
}

TEST_F(ProcClipboardTest, ImagesBelowTwoByTwoAreNotCopied) {
  putOnClipboard({{CF_DIB, dibOf(*pattern(3, 3))}});
  // One side below two is enough for a refusal, whichever side it is. The planted DIB is 3 wide, a
  // width none of these images has, so the check after the loop can tell that it survived.
  for (auto size : {std::pair{1, 1}, std::pair{1, 5}, std::pair{5, 1}}) {
    auto tiny = pattern(size.first, size.second);
    auto p = TVarnexaProc::CreateFromBitmap(tiny.get());
    EXPECT_FALSE(p->CanCopyToClipboard(vxcpFullImage));
    EXPECT_FALSE(p->CopyToClipboard(vxcpFullImage));
  }
  // What was there stays.
  EXPECT_EQ(clipboardDib()->Width(), 3);
}

TEST_F(ProcClipboardTest, RawIsReadBeforePngAndDib) {
  setFormats(TVXClipboardCopyFormats{vxfVarnexa, vxfPNG});
  auto first = pattern(3, 2);
  auto second = uniformRGB(4, 4, rgb(1, 2, 3));
  // The two blocks hold different pictures on purpose: six distinct colours in the raw one,
  // sixteen equal ones in the DIB. The comparison below therefore tells which block was read.
  putOnClipboard({{rawClipboardFormat(), rawOf(*first)}, {CF_DIB, dibOf(*second)}});
  auto target = pattern(2, 2);
  auto p = undoingProc(*target);
  ASSERT_TRUE(p->PasteFromClipboard(vxcpFullImage, false, false, false));
  EXPECT_EQ(coloursOf(*target), coloursOf(*first));
}

// ---- damaged data -------------------------------------------------------------------------------

TEST_F(ProcClipboardTest, DamagedBlocksChangeNothingAndFallThrough) {
  auto good = pattern(3, 2);
  std::vector<uint8_t> raw = rawOf(*good);
  std::vector<uint8_t> shortRaw(raw.begin(), raw.begin() + 80);
  std::vector<uint8_t> hugeRaw = raw;
  const int32_t hugeWidth = 0x40000000;
  // The width field of an otherwise valid record is overwritten. At three bytes a pixel, a row of
  // 0x40000000 pixels needs 3221225472 bytes, more than a signed 32-bit number holds, so a size
  // computed in 32 bits would wrap.
  std::memcpy(hugeRaw.data() + 20, &hugeWidth, 4);
  // The signature is valid and the first chunk announces 13 bytes, but just two follow. The data
  // is recognisable as PNG and fails during decoding.
  std::vector<uint8_t> badPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2};
  std::vector<uint8_t> dib = dibOf(*good);
  std::vector<uint8_t> badDib = dib;
  const int32_t absurd = 0x7FFFFFFF;
  std::memcpy(badDib.data() + 4, &absurd, 4);  // width beyond the data
  // Thirty bytes end inside the 40-byte header, so a reader must compare the length before it uses
  // the later header fields.
  std::vector<uint8_t> cutDib(dib.begin(), dib.begin() + 30);

  // The blocks are what the clipboard offers; pasted says whether an intact one is among them. The
  // mixed cases require a failed block to be passed over in favour of the next format instead of
  // ending the paste.
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
    bool pasted;
  };
  const Case cases[] = {
      {"short raw", {{rawClipboardFormat(), shortRaw}}, false},
      {"raw with absurd width", {{rawClipboardFormat(), hugeRaw}}, false},
      {"damaged png", {{pngFormat(), badPng}}, false},
      {"dib with absurd width", {{CF_DIB, badDib}}, false},
      {"dib cut inside its header", {{CF_DIB, cutDib}}, false},
      {"short raw, good dib", {{rawClipboardFormat(), shortRaw}, {CF_DIB, dib}}, true},
      {"damaged png, good dib", {{pngFormat(), badPng}, {CF_DIB, dib}}, true},
      {"short raw, damaged png, good dib", {{rawClipboardFormat(), shortRaw}, {pngFormat(), badPng}, {CF_DIB, dib}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putOnClipboard(c.blocks);
    for (TVXCopyPasteType dest : {vxcpFullImage, vxcpSelection}) {
      auto target = uniformRGB(6, 5, rgb(90, 91, 92));
      const auto before = coloursOf(*target);
      auto p = undoingProc(*target);
      // Without a viewer the component keeps its own rectangular selection, which gives the
      // vxcpSelection pass a destination.
      p->SetSelected(true);
      p->SetSelectedRect(TRect{1, 1, 4, 3});
      EXPECT_EQ(p->PasteFromClipboard(dest, false, false, false), c.pasted);
      if (c.pasted) {
        // One step even when one or two damaged blocks were tried first: a failed attempt must not
        // leave a step of its own behind.
        EXPECT_EQ(p->UndoCount(), 1);
        continue;
      }
      EXPECT_EQ(target->Width(), 6);
      EXPECT_EQ(coloursOf(*target), before);
      EXPECT_EQ(p->UndoCount(), 0);
    }
    auto target = uniformRGB(6, 5, rgb(90, 91, 92));
    auto p = undoingProc(*target);
    const bool pointPasted = p->PointPasteFromClip(1, 1, false);
    // The point paste reads raw and DIB only.
    EXPECT_EQ(pointPasted, c.pasted);
    EXPECT_EQ(p->UndoCount(), pointPasted ? 1 : 0);
  }
}

// ---- metafile -------------------------------------------------------------------------------------

TEST_F(ProcClipboardTest, MetafilesGoThroughTheInstalledImporter) {
  putOnClipboard({{CF_ENHMETAFILE, {4, 3}}});
  auto target = pattern(2, 2);
  auto p = undoingProc(*target);
  // Availability is answered from the formats present, so it is true here even though the paste
  // that follows finds no importer and fails without an undo step.
  EXPECT_TRUE(p->IsClipboardAvailable());
  // Without the importer there is nothing to paste.
  EXPECT_FALSE(p->PasteFromClipboard(vxcpFullImage, false, false, false));
  EXPECT_EQ(p->UndoCount(), 0);

  installMetafileImportHook(fakeImport);
  gImports = 0;
  ASSERT_TRUE(p->PasteFromClipboard(vxcpFullImage, false, false, false));
  const auto once = coloursOf(*target);
  EXPECT_EQ(target->Width(), 4);
  // The far corner of the 4 x 3 ramp: column 3 and row 2 appear as red and green, which confirms
  // both the size and the orientation.
  EXPECT_EQ(target->GetPixels(3, 2), rgb(3, 2, 9));
  // The clipboard keeps its metafile: a second paste gives the same image.
  target->Fill(0.0);
  // The image was blanked just before, so equality with the first result can come only from a new
  // import, and the count of 2 confirms it.
  ASSERT_TRUE(p->PasteFromClipboard(vxcpFullImage, false, false, false));
  EXPECT_EQ(coloursOf(*target), once);
  EXPECT_EQ(gImports, 2);
  // A selection and a point paste do not read metafiles.
  p->SetSelected(true);
  p->SetSelectedRect(TRect{0, 0, 2, 2});
  EXPECT_FALSE(p->PasteFromClipboard(vxcpSelection, false, false, false));
  EXPECT_FALSE(p->PointPasteFromClip(0, 0, false));
  // Still 2 with the importer installed: the selection and point pastes refused without calling
  // it.
  EXPECT_EQ(gImports, 2);
}

TEST_F(ProcClipboardTest, AnEnhancedMetafilePastesThroughTheFrontEnd) {
  // A 20 x 10 metafile filling (4, 2)-(16, 8) with blue and no pen; the
  // front end's importer is the one the formats module installs.
  testing::EmfWriter w(20, 10);
  // Metafile colours carry red in the lowest byte, so 0xFF0000 is blue, the rgb(0, 0, 255)
  // expected at (8, 5) inside the rectangle. With the null pen selected there is no outline to
  // colour its edges.
  w.ints(39, {1, 0, 0xFF0000, 0});  // CREATEBRUSHINDIRECT slot 1: solid blue
  w.ints(37, {1});                  // SELECTOBJECT
  w.ints(37, {int32_t(0x80000008)});  // SELECTOBJECT of the stock null pen
  w.ints(43, {4, 2, 16, 8});        // RECTANGLE
  putOnClipboard({{CF_ENHMETAFILE, w.finish()}});
  auto target = pattern(2, 2);
  auto p = undoingProc(*target);
  ASSERT_TRUE(p->PasteFromClipboard(vxcpFullImage, false, false, false));
  EXPECT_EQ(target->Width(), 20);
  EXPECT_EQ(target->Height(), 10);
  EXPECT_EQ(target->GetPixels(8, 5), rgb(0, 0, 255));
  EXPECT_NE(target->GetPixels(1, 1), rgb(0, 0, 255));
  EXPECT_EQ(p->UndoCount(), 1);
}

// ---- cut ----------------------------------------------------------------------------------------------

TEST_F(ProcClipboardTest, ImageCutRecordsItsStepAndEmptiesTheImage) {
  struct Case {
    bool deleteOnly;
    int32_t op;
    TMsgLanguageWords caption;
  };
  for (const Case& c : {Case{false, 111, VXMsg_Cut}, Case{true, 19, VXMSG_CLEAR}}) {
    SCOPED_TRACE(c.deleteOnly);
    // A 7 x 7 image is planted first. After a cut the clipboard image is 4 wide; after deleteOnly
    // it is still 7 wide, which shows that deleting leaves the clipboard alone.
    putOnClipboard({{CF_DIB, dibOf(*pattern(7, 7))}});
    auto image = pattern(4, 3);
    auto p = undoingProc(*image);
    ASSERT_TRUE(p->CutToClipboard(vxcpFullImage, false, c.deleteOnly));
    EXPECT_TRUE(image->IsEmpty());
    EXPECT_EQ(newestUndo(*p).op, c.op);
    EXPECT_EQ(newestUndo(*p).caption, VXGetMsgWord(c.caption));
    EXPECT_EQ(clipboardDib()->Width(), c.deleteOnly ? 7 : 4);
    // The image is empty at this point, so the undo step has to restore its size as well as its
    // pixels.
    p->Undo(false);
    EXPECT_EQ(coloursOf(*image), coloursOf(*pattern(4, 3)));
  }

  // With a viewer the viewer blanks its image.
  std::vector<std::string> log;
  FakeViewer view(pattern(4, 3));
  view.Log = &log;
  attach(view);
  ASSERT_TRUE(proc->CutToClipboard(vxcpFullImage, false, false));
  EXPECT_EQ(log.back(), "blanked");
}

// The same vxcpAuto request differs by operation. With neither selection nor layers a cut is
// refused and leaves the 7-wide clipboard image and the undo list as they were, while a copy takes
// the whole 4-wide image.
TEST_F(ProcClipboardTest, AutoCutNeedsASelectionOrLayersWhileAutoCopyFallsBackToTheImage) {
  FakeViewer view(pattern(4, 3));
  attach(view);
  putOnClipboard({{CF_DIB, dibOf(*pattern(7, 7))}});
  EXPECT_FALSE(proc->CanCutToClipboard(vxcpAuto));
  EXPECT_FALSE(proc->CutToClipboard(vxcpAuto, false, false));
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(clipboardDib()->Width(), 7);
  EXPECT_TRUE(proc->CanCopyToClipboard(vxcpAuto));
  ASSERT_TRUE(proc->CopyToClipboard(vxcpAuto));
  EXPECT_EQ(clipboardDib()->Width(), 4);
}

// ---- selection ----------------------------------------------------------------------------------------

// A 1-bit selection mask of the image's size (an 8-bit mask blends what
// it copies by its values).
void oneBitMask(FakeViewer& View) {
  // The mask gets the image's size so that both share coordinates, and is emptied before any shape
  // is drawn. Its bounding box is stored apart from the bits, so SyncRect follows each change to
  // them.
  View.Mask->AllocateBits(View.image().Width(), View.image().Height(), 1);
  View.Mask->Fill(0);
  View.Mask->SyncRect();
}

// A triangle selection (0,0)-(4,0)-(0,4).
void selectTriangle(FakeViewer& View) {
  // The vertices lie at 5 but the selected box is expected to end at 4, which makes it 5 x 5:
  // later tests rely on that width and on a box starting at (0, 0).
  oneBitMask(View);
  const TPoint tri[] = {{0, 0}, {5, 0}, {0, 5}};
  View.Mask->DrawPolygon(1, tri, 3);
  View.Mask->SyncRect();
}

TEST_F(ProcClipboardTest, SelectionCopyFillsUnselectedPixelsWithTheBackground) {
  setFormats(TVXClipboardCopyFormats{vxfVarnexa});
  FakeViewer view(pattern(8, 6));
  view.Back = 0x00332211;  // red 11, green 22, blue 33
  selectTriangle(view);
  attach(view);
  ASSERT_TRUE(proc->CanCopyToClipboard(vxcpSelection));
  // The copy is asked for with vxcpAuto, so this also checks that an existing selection is
  // preferred to the whole image.
  ASSERT_TRUE(proc->CopyToClipboard(vxcpAuto));
  TVXMask& mask = *view.Mask;
  auto dib = clipboardDib();
  // The mask's box includes both of its ends, hence the + 1: columns 0 to 4 are five pixels.
  ASSERT_EQ(dib->Width(), mask.X2() - mask.X1() + 1);
  ASSERT_EQ(dib->Height(), mask.Y2() - mask.Y1() + 1);
  for (int32_t y = 0; y < dib->Height(); ++y)
    for (int32_t x = 0; x < dib->Width(); ++x) {
      // The copied image starts at the corner of the selection's box, so its coordinates are
      // shifted by X1 and Y1 before the mask and the source colours are looked up.
      const bool selected = mask.GetPixel(x + mask.X1(), y + mask.Y1()) != 0;
      EXPECT_EQ(dib->GetPixels(x, y), selected ? colourAt(x + mask.X1(), y + mask.Y1()) : rgb(0x11, 0x22, 0x33))
          << x << "," << y;
    }
  // The raw record carries the same part.
  auto raw = makeImage(1, 1, vx24RGB);
  const std::vector<uint8_t> block = Clipboard()->GetData(rawClipboardFormat());
  ASSERT_TRUE(raw->LoadRAWFromBufferOrStream(block.data(), int64_t(block.size()), nullptr));
  EXPECT_EQ(raw->Width(), dib->Width());
  EXPECT_EQ(raw->GetPixels(0, 0), colourAt(mask.X1(), mask.Y1()));
}

TEST_F(ProcClipboardTest, SelectionCutClearsPixelsAndAlpha) {
  struct Case {
    bool deleteOnly;
    int32_t op;
    TMsgLanguageWords caption;
  };
  for (const Case& c : {Case{true, 131, VXMsg_DeleteSelection}, Case{false, 87, VXMsg_CutSelection}}) {
    SCOPED_TRACE(c.deleteOnly);
    putOnClipboard({{CF_DIB, dibOf(*pattern(7, 7))}});
    auto image = pattern(8, 6);
    addColumnAlpha(*image);
    FakeViewer view(std::move(image));
    // Platform colours keep red in the lowest byte, so this background is red and cut pixels are
    // expected as rgb(255, 0, 0).
    view.Back = 0x000000FF;
    selectTriangle(view);
    attach(view);
    ASSERT_TRUE(proc->CutToClipboard(vxcpSelection, true, c.deleteOnly));
    TVXBitmap& cut = view.image();
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const bool selected = view.Mask->GetPixel(x, y) != 0;
        EXPECT_EQ(cut.GetPixels(x, y), selected ? rgb(255, 0, 0) : colourAt(x, y)) << x << "," << y;
        // Selected pixels lose their alpha along with their colour. Elsewhere the column pattern
        // must survive, including the 0 in column 0 that was there before the cut.
        EXPECT_EQ(cut.GetAlpha(x, y), selected ? 0 : (x == 0 ? 0 : x == 1 ? 128 : 255)) << x << "," << y;
      }
    EXPECT_FALSE(cut.AlphaChannel()->Full());
    EXPECT_EQ(newestUndo(*proc).op, c.op);
    EXPECT_EQ(newestUndo(*proc).caption, VXGetMsgWord(c.caption));
    // The selection's box is five wide, so 5 means that the selection was copied, not the 8-wide
    // image, and 7 that the planted image is still there.
    EXPECT_EQ(clipboardDib()->Width(), c.deleteOnly ? 7 : 5);
    // The component is dropped while the view it is attached to still exists; the view goes out of
    // scope at the end of this pass.
    proc.reset();
  }
}

TEST_F(ProcClipboardTest, SelectionCopyWithAlphaEnabledGivesTheImageAnAlphaChannel) {
  FakeViewer view(pattern(8, 6));
  view.AlphaEnabled = true;
  selectTriangle(view);
  attach(view);
  // Establishes that the channel seen afterwards was added by the copy: with alpha enabled in the
  // viewer, copying a selection changes the source image too.
  ASSERT_FALSE(view.image().HasAlphaChannel());
  ASSERT_TRUE(proc->SelCopyToClip(true));
  EXPECT_TRUE(view.image().HasAlphaChannel());
}

TEST_F(ProcClipboardTest, SelectionPasteFitsOrStretchesIntoTheSelection) {
  struct Case {
    const char* name;
    bool maintain;
    bool stretch;
    int32_t boxWidth;
    int32_t boxHeight;
    int32_t op;
  };
  // The 100 x 50 source goes into a 40 x 40 selection. Keeping proportions, the smaller scale
  // counts: min(40/100, 40/50) = 0.4 gives 40 x 20. The second case has the same geometry, since
  // there is nothing to enlarge, but the stretch flag alone changes the recorded op from 88 to 89.
  const Case cases[] = {
      {"fitted", true, false, 40, 20, 88},
      {"fitted and enlarged", true, true, 40, 20, 89},
      {"stretched", false, true, 40, 40, 89},
  };
  auto source = pattern(100, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putOnClipboard({{rawClipboardFormat(), rawOf(*source)}});
    FakeViewer view(uniformRGB(60, 60, rgb(1, 1, 1)));
    oneBitMask(view);
    // Both corners are included, so 10 to 49 selects 40 columns and 40 rows.
    view.Mask->SetRectangle(10, 10, 49, 49, 1);
    view.Mask->SyncRect();
    attach(view);
    ASSERT_TRUE(proc->CanPasteFromClipboard(vxcpSelection, true));
    ASSERT_TRUE(proc->PasteFromClipboard(vxcpAuto, false, c.maintain, c.stretch));
    EXPECT_EQ(newestUndo(*proc).op, c.op);
    TVXBitmap& image = view.image();
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const bool inBox = x >= 10 && x < 10 + c.boxWidth && y >= 10 && y < 10 + c.boxHeight;
        if (!inBox) {
          ASSERT_EQ(image.GetPixels(x, y), rgb(1, 1, 1)) << x << "," << y;
          continue;
        }
        // Nearest-neighbour: the source pixel under the box pixel.
        const int32_t sx = (x - 10) * 100 / c.boxWidth;
        // For the fitted cases box pixel (12, 11) takes source column 2 * 100 / 40 = 5 and row 1 *
        // 50 / 20 = 2; stretched to 40 rows the same row gives 1 * 50 / 40 = 1. Integer division
        // rounds down.
        const int32_t sy = (y - 10) * 50 / c.boxHeight;
        ASSERT_EQ(image.GetPixels(x, y), colourAt(sx, sy)) << x << "," << y;
      }
    proc.reset();
  }
}

TEST_F(ProcClipboardTest, SelectionPasteWritesOnlyThroughTheMaskAndMergesAlpha) {
  auto source = pattern(4, 4);
  addColumnAlpha(*source);
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    putOnClipboard({{rawClipboardFormat(), rawOf(*source)}});
    FakeViewer view(uniformRGB(10, 10, rgb(1, 1, 1)));
    selectTriangle(view);  // box (0,0)-(4,4)
    attach(view);
    ASSERT_TRUE(proc->SelPasteFromClipStretch(merge));
    TVXMask& mask = *view.Mask;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const TRGB pixel = view.image().GetPixels(x, y);
        if (mask.GetPixel(x, y) == 0) {
          EXPECT_EQ(pixel, rgb(1, 1, 1)) << x << "," << y;
          continue;
        }
        // A 5 x 5 box from a 4 x 4 image: box columns 0 and 1 come from
        // source column 0, whose alpha 0 keeps them out of a merged mask;
        // column 2 (alpha 128) is blended, the others are copied.
        const int32_t sx = x * 4 / 5;
        // With merging, source column 1 falls through both branches, so the blended result is left
        // without an expectation. Box columns 0 to 4 map to source columns 0, 0, 1, 2, 3.
        if (merge && sx == 0) {
          EXPECT_EQ(pixel, rgb(1, 1, 1)) << x << "," << y;
        } else if (!merge || sx >= 2) {
          EXPECT_EQ(pixel, colourAt(sx, y * 4 / 5)) << x << "," << y;
        }
      }
    proc.reset();
  }
}

TEST_F(ProcClipboardTest, SelectionPasteNeedsASelection) {
  putOnClipboard({{CF_DIB, dibOf(*pattern(3, 3))}});
  FakeViewer view(uniformRGB(10, 10, rgb(1, 1, 1)));
  attach(view);
  EXPECT_FALSE(proc->CanPasteFromClipboard(vxcpSelection, true));
  EXPECT_FALSE(proc->PasteFromClipboard(vxcpSelection, false, false, false));
  // Without one SelPasteFromClip pastes the whole image.
  ASSERT_TRUE(proc->SelPasteFromClip(false, false, false));
  // The 10 x 10 image became 3 wide, so the clipboard image replaced it instead of being placed
  // inside it.
  EXPECT_EQ(view.image().Width(), 3);
}

// ---- point paste ------------------------------------------------------------------------------------

TEST_F(ProcClipboardTest, PointPastePlacesRawImagesThroughTheirAlpha) {
  auto source = pattern(3, 2);
  addColumnAlpha(*source);
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    // The DIB beside the raw record is a plain grey decoy of the same size. A paste that read it
    // would leave (7, 7, 7) in the target.
    putOnClipboard({{rawClipboardFormat(), rawOf(*source)}, {CF_DIB, dibOf(*uniformRGB(3, 2, rgb(7, 7, 7)))}});
    FakeViewer view(uniformRGB(6, 5, rgb(1, 1, 1)));
    view.SelBase = vxsbClientArea;
    // With the client area as base, the point passed in is shifted by this offset: (12, 22) minus
    // (10, 20) is bitmap point (2, 2).
    view.ClientOffset = TPoint{10, 20};
    attach(view);
    ASSERT_TRUE(proc->PointPasteFromClip(12, 22, merge));  // bitmap (2, 2)
    EXPECT_EQ(newestUndo(*proc).op, 73);
    EXPECT_EQ(newestUndo(*proc).caption, VXGetMsgWord(VXMsg_Paste));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 2 && y < 4;
        // Merging leaves out target column 2 alone, where the source alpha is 0. Source column 1
        // with alpha 128 is expected at its full colour, unlike in the stretched selection paste,
        // where it is blended. Without merging, alpha does not hold back any pixel.
        const bool placed = inside && !(merge && x == 2);
        EXPECT_EQ(view.image().GetPixels(x, y), placed ? colourAt(x - 2, y - 2) : rgb(1, 1, 1)) << x << "," << y;
      }
    proc.reset();
  }
}

TEST_F(ProcClipboardTest, PointPasteOfADibClipsAtTheImageEdge) {
  putOnClipboard({{CF_DIB, dibOf(*pattern(3, 3))}});
  auto image = uniformRGB(4, 4, rgb(1, 1, 1));
  auto p = undoingProc(*image);
  // With no viewer attached the point is taken as a bitmap position. Of the 3 x 3 picture only its
  // top row's first two pixels fit into the 4 x 4 image, at (2, 3) and (3, 3); the rest must be
  // clipped.
  ASSERT_TRUE(p->PointPasteFromClip(2, 3, false));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(image->GetPixels(x, y), x >= 2 && y >= 3 ? colourAt(x - 2, y - 3) : rgb(1, 1, 1)) << x << "," << y;
  // Pasting a DIB, which brings no transparency here, must not add an alpha channel to the target
  // as a side effect.
  EXPECT_FALSE(image->HasAlphaChannel());
}

TEST_F(ProcClipboardTest, NothingToPasteIsNotASuccess) {
  Clipboard()->Clear();
  auto image = pattern(4, 4);
  auto p = undoingProc(*image);
  EXPECT_FALSE(p->IsClipboardAvailable());
  EXPECT_FALSE(p->PasteFromClipboard(vxcpAuto, false, false, false));
  // Empty clipboard, same answer on each route: false, no undo step and an untouched image.
  EXPECT_FALSE(p->PointPasteFromClip(0, 0, false));
  EXPECT_EQ(p->UndoCount(), 0);
  EXPECT_EQ(coloursOf(*image), coloursOf(*pattern(4, 4)));
}

// ---- layers ---------------------------------------------------------------------------------------------

TEST_F(ProcClipboardTest, LayerCopyAndPasteGoThroughTheLayersStream) {
  // No optional format is enabled, so the raw record found after the layer copy is there because
  // layers were copied, not because of the settings.
  setFormats(TVXClipboardCopyFormats{});
  std::vector<std::string> log;
  FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
  view.Log = &log;
  view.Layers.push_back(FakeLayer{101, 255, pattern(3, 2)});
  view.Current = 1;
  attach(view);
  EXPECT_FALSE(proc->CanCopyToClipboard(vxcpLayer));
  view.SelectedLayers = {100};  // the background alone does not count
  EXPECT_FALSE(proc->CanCopyToClipboard(vxcpLayer));
  view.SelectedLayers = {101};
  ASSERT_TRUE(proc->CanCopyToClipboard(vxcpLayer));
  ASSERT_TRUE(proc->CopyToClipboard(vxcpAuto));
  EXPECT_EQ(log.back(), "layers saved -2 selected");
  EXPECT_TRUE(Clipboard()->HasFormat(layerClipboardFormat()));
  // The current layer goes as an image too, always with the raw record.
  EXPECT_TRUE(Clipboard()->HasFormat(rawClipboardFormat()));
  EXPECT_EQ(clipboardDib()->GetPixels(2, 1), colourAt(2, 1));

  // Makes the background current before the paste is queried. A current layer above it would
  // accept images as layers anyway, so the true answer here rests on the layers block.
  view.Current = 0;
  EXPECT_TRUE(proc->CanPasteFromClipboard(vxcpLayer, false));
  ASSERT_TRUE(proc->PasteFromClipboard(vxcpAuto, false, false, false));
  // The background, the layer that was copied and the pasted one. The paste appends the new layer
  // and makes it current, and must release every update lock it took on the viewer.
  ASSERT_EQ(view.LayersCount(), 3);
  EXPECT_EQ(view.Current, 2);
  EXPECT_EQ(view.Layers[2].Bitmap->GetPixels(2, 1), colourAt(2, 1));
  EXPECT_EQ(view.UpdateLocks, 0);
  TVXUndoSource source = vxuUnknown;
  int32_t op = 0;
  proc->GetUndoInfo(0, source, op);
  EXPECT_EQ(source, vxuObjectsAndLayers);
  EXPECT_EQ(op, 113);
  EXPECT_EQ(newestUndo(*proc).caption, VXGetMsgWord(VXMsg_Paste));
}

TEST_F(ProcClipboardTest, LayerCutRemovesTheSelectedLayers) {
  struct Case {
    bool deleteOnly;
    bool undoStep;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.deleteOnly);
    putOnClipboard({{CF_DIB, dibOf(*pattern(7, 7))}});
    FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
    view.Layers.push_back(FakeLayer{101, 255, pattern(3, 2)});
    view.Layers.push_back(FakeLayer{102, 255, pattern(2, 2)});
    view.SelectedLayers = {101};
    view.SwapBackground = true;
    attach(view);
    ASSERT_TRUE(proc->CutToClipboard(vxcpAuto, false, c.deleteOnly));
    ASSERT_EQ(view.LayersCount(), 2);
    EXPECT_EQ(view.Layers[1].UniqueID, 102);
    ASSERT_EQ(view.Removals.size(), 1u);
    // Exactly one side records the removal. A cut makes the component's own step, op 112, and
    // tells the viewer to make none; a plain delete leaves the step to the viewer, so the
    // component's undo count stays 0.
    EXPECT_EQ(view.Removals[0].first, c.deleteOnly);  // the viewer's own step when deleting
    EXPECT_TRUE(view.Removals[0].second);
    EXPECT_EQ(proc->UndoCount(), c.undoStep ? 1 : 0);
    if (c.undoStep) {
      EXPECT_EQ(newestUndo(*proc).op, 112);
    }
    EXPECT_EQ(Clipboard()->HasFormat(layerClipboardFormat()), !c.deleteOnly);
    if (c.deleteOnly) {
      EXPECT_EQ(clipboardDib()->Width(), 7);
    }
    proc.reset();
  }
}

TEST_F(ProcClipboardTest, LayerPasteOfAnImageAddsAnImageLayer) {
  auto picture = pattern(3, 2);
  const std::vector<uint8_t> dib = dibOf(*picture);
  // The second case: a damaged layers block beside the image.
  std::vector<uint8_t> damaged = {'F', 'K', 'L', 'Y', 1, 0, 0, 0, 99, 0, 0, 0};
  for (bool withDamagedLayers : {false, true}) {
    SCOPED_TRACE(withDamagedLayers);
    if (withDamagedLayers)
      putOnClipboard({{layerClipboardFormat(), damaged}, {CF_DIB, dib}});
    else
      putOnClipboard({{CF_DIB, dib}});
    FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
    attach(view);
    const int32_t index = proc->PasteFromClipboard_Layer();
    ASSERT_EQ(index, 1);
    ASSERT_EQ(view.LayersCount(), 2);
    EXPECT_EQ(coloursOf(*view.Layers[1].Bitmap), coloursOf(*picture));
    // Only the image paste's step remains.
    EXPECT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(newestUndo(*proc).op, 71);
    proc.reset();
  }
  // Nothing at all: -1, no layer.
  Clipboard()->Clear();
  FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
  attach(view);
  EXPECT_EQ(proc->PasteFromClipboard_Layer(), -1);
  EXPECT_FALSE(proc->PasteFromClipboard(vxcpLayer, false, false, false));
  EXPECT_EQ(view.LayersCount(), 1);
}

TEST_F(ProcClipboardTest, LayerPasteAnswersAboutImagesOnlyWhenAsked) {
  putOnClipboard({{CF_DIB, dibOf(*pattern(3, 3))}});
  FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
  attach(view);
  // The second argument decides whether a plain image counts as something to paste as a layer
  // while the background is current. The image on the clipboard is the same in both calls.
  EXPECT_FALSE(proc->CanPasteFromClipboard(vxcpLayer, false));
  EXPECT_TRUE(proc->CanPasteFromClipboard(vxcpLayer, true));
  // A current layer above the background takes images as layers.
  view.Layers.push_back(FakeLayer{101, 255, pattern(3, 2)});
  view.Current = 1;
  EXPECT_TRUE(proc->CanPasteFromClipboard(vxcpLayer, false));
  // Without a viewer there are no layers.
  auto image = pattern(3, 3);
  auto p = TVarnexaProc::CreateFromBitmap(image.get());
  EXPECT_FALSE(p->CanPasteFromClipboard(vxcpLayer, true));
  EXPECT_EQ(p->PasteFromClipboard_Layer(), -1);
}

// ImageMagick reads the clipboard's DIB of a selection (as a BMP file) with
// the selected pixels and the background around them.
TEST_F(ProcClipboardTest, ImageMagickReadsTheSelectionDib) {
  FakeViewer view(pattern(8, 6));
  view.Back = 0x00332211;
  selectTriangle(view);
  attach(view);
  ASSERT_TRUE(proc->CopyToClipboard(vxcpSelection));
  const std::vector<uint8_t> dib = Clipboard()->GetData(CF_DIB);
  ASSERT_GE(dib.size(), 40u);
  // A 24-bit DIB has no colour table: the rows follow the header.
  std::vector<uint8_t> bmp = {'B', 'M'};
  const uint32_t fileSize = uint32_t(14 + dib.size());
  // The rest of the 14-byte BMP file header: file size, a reserved zero, and the offset of the
  // pixel rows, 14 + 40 = 54. Each value is written lowest byte first.
  for (uint32_t v : {fileSize, 0u, 54u})
    for (int32_t i = 0; i < 4; ++i) bmp.push_back(uint8_t(v >> (8 * i)));
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  TempFolder folder;
  const std::string file = folder.write("selection.bmp", bmp);
  const std::string out = folder.path("selection.rgb");
  // The rgb output has no header and no row padding: three bytes a pixel from the top row down, so
  // 5 x 5 pixels must come to 75 bytes.
  ASSERT_TRUE(runImageMagick({file, "-depth", "8", "rgb:" + out}));
  const std::vector<uint8_t> rgbBytes = readFile(out);
  ASSERT_EQ(rgbBytes.size(), 5u * 5u * 3u);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const TRGB want = view.Mask->GetPixel(x, y) != 0 ? colourAt(x, y) : rgb(0x11, 0x22, 0x33);
      // For example pixel (3, 2) starts at byte 3 * (2 * 5 + 3) = 39. The selection's box begins
      // at (0, 0), so the same x and y serve for the mask and the source colours without an
      // offset.
      const size_t at = size_t(3 * (y * 5 + x));
      EXPECT_EQ(rgb(rgbBytes[at], rgbBytes[at + 1], rgbBytes[at + 2]), want) << x << "," << y;
    }
}

}  // namespace
}  // namespace varnexa::testing
