// The text layer's formatted form: the plain text of a rich text, rich text
// files, and drawing: bold text has more ink than plain, a coloured run has
// its colour, the alpha follows the glyphs, quarter turns, and the layer
// record keeping what is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"
#include "tests/support/fake_layer_viewer.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Renders small rich texts and judges them by their ink. A body goes through rtlLayer, which wraps
// it with rtlDocument and switches formatting on, then through rtlRender to an owned bitmap, and
// rtlInk reduces that to counts and extents. The drawing tests mostly compare such amounts between
// two renderings, so they hold whatever the exact glyph shapes are. The Word import is installed
// for the whole process, so the test that sets it also clears it.
std::string rtlDocument(const std::string& Body) {
  // \fs counts half points, so \fs48 is 24 point text. The empty first entry of the colour table
  // is colour 0, the automatic one, which makes \cf1 the red 220, 0, 0.
  return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}{\\colortbl;\\red220\\green0\\blue0;}\\f0\\fs48 " +
         Body + "\\par}";
}

// The extents start inverted so that the first inked pixel sets all four. A blank picture keeps
// them, and right - left is then negative.
struct RtlInk {
  int64_t dark = 0;
  int64_t red = 0;
  int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};

RtlInk rtlInk(TVXBitmap& B) {
  RtlInk ink;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels(x, y);
      // No pixel counts as both: dark needs red below 128, red needs it above 150. A pale smoothed
      // edge such as 200, 200, 200 counts as neither.
      const bool dark = c.r < 128 && c.g < 128 && c.b < 128;
      const bool red = c.r > 150 && c.g < 80 && c.b < 80;
      if (dark) ++ink.dark;
      if (red) ++ink.red;
      if (dark || red) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    }
  return ink;
}

// The layer creates the bitmap through the null pointer and the caller owns it. Drawing at the
// layer's own size keeps two renderings comparable.
std::unique_ptr<TVXBitmap> rtlRender(TVXTextLayer& Layer, bool Alpha = false) {
  TVXBitmap* bmp = nullptr;
  Layer.RenderToBitmap(bmp, Layer.Width(), Layer.Height(), false, Alpha, false, 0, false);
  return std::unique_ptr<TVXBitmap>(bmp);
}

std::unique_ptr<TVXTextLayer> rtlLayer(FakeLayerViewer& Viewer, const std::string& Body) {
  auto layer = std::make_unique<TVXTextLayer>(&Viewer);
  layer->SetBounds(0, 0, 260, 80);
  layer->SetRichText(rtlDocument(Body));
  layer->SetEnableFormatting(true);
  return layer;
}

TEST(RichTextLayer, RichTextGivesThePlainText) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetRichText(rtlDocument("One {\\b two}\\par three"));
  // The \par inside the body becomes a CR LF pair, while the closing \par added by rtlDocument
  // leaves no trailing line break.
  EXPECT_EQ(layer.Text(), "One two\r\nthree");
  // Text that is no rich text keeps the plain text.
  layer.SetRichText("not rich");
  EXPECT_EQ(layer.Text(), "One two\r\nthree");
  layer.SetText("plain");
  // Plain text discards the rich form, so the two cannot disagree.
  EXPECT_EQ(layer.RichText(), "");
}

TEST(RichTextLayer, LoadsRichTextFiles) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  testing::TempFolder folder("vxrichlayer");
  const std::string good = folder.write("note.RTF", rtlDocument("{\\i Loaded}"));
  layer.LoadTextFromFile(good);
  EXPECT_TRUE(layer.EnableFormatting());
  EXPECT_EQ(layer.Text(), "Loaded");
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(layer.RichText().rfind("{\\rtf", 0), 0u);
  const std::string bad = folder.write("bad.rtf", std::string("plain words"));
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(bad); },
                                            "Cannot load rich text document: " + bad));
  // The failed load left the earlier text in place.
  EXPECT_EQ(layer.Text(), "Loaded");
}

TEST(RichTextLayer, WordDocumentsGoThroughTheInstalledImport) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  testing::TempFolder folder("vxrichword");
  const std::string doc = folder.write("letter.Docx", std::string("PK"));
  installTextLayerWordImport([](const std::string& Name, std::string& Rtf) {
    // Returning false makes the load raise. The choice rests on the name, so the files' contents
    // need not be real Word documents.
    if (Name.find("letter") == std::string::npos) return false;
    Rtf = "{\\rtf1\\ansi {\\b Converted}}";
    return true;
  });
  layer.LoadTextFromFile(doc);
  EXPECT_TRUE(layer.EnableFormatting());
  EXPECT_EQ(layer.Text(), "Converted");
  const std::string other = folder.write("other.doc", std::string("x"));
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(other); },
                                            "Cannot load Word document: " + other));
  // Without an import even the file that was converted before is refused.
  installTextLayerWordImport(nullptr);
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(doc); },
                                            "Cannot load Word document: " + doc));
}

TEST(RichTextLayer, DrawsTheFormatting) {
  FakeLayerViewer viewer;
  auto plain = rtlLayer(viewer, "WWWW MMMM");
  auto bold = rtlLayer(viewer, "{\\b WWWW MMMM}");
  auto red = rtlLayer(viewer, "WWWW {\\cf1 MMMM}");
  // The temporary bitmap lives until the end of the full expression, long enough for rtlInk to
  // read it.
  const RtlInk plainInk = rtlInk(*rtlRender(*plain));
  const RtlInk boldInk = rtlInk(*rtlRender(*bold));
  const RtlInk redInk = rtlInk(*rtlRender(*red));
  EXPECT_GT(plainInk.dark, 200);
  EXPECT_EQ(plainInk.red, 0);
  // At least a quarter more ink: 400 dark pixels in plain text ask for more than 500 in bold.
  EXPECT_GT(boldInk.dark, plainInk.dark * 5 / 4);
  EXPECT_GT(redInk.red, 100);
  // The red run is the second word: right of the black one.
  EXPECT_GT(redInk.dark, 100);
  // With formatting off the plain text is drawn in the layer's font.
  bold->SetEnableFormatting(false);
  // 10 point against the document's 24, so losing the formatting must lower the dark count.
  bold->Font()->SetSize(10);
  EXPECT_LT(rtlInk(*rtlRender(*bold)).dark, boldInk.dark);
}

TEST(RichTextLayer, AlphaFollowsTheGlyphsAndFillStaysOpaque) {
  FakeLayerViewer viewer;
  auto layer = rtlLayer(viewer, "{\\cf1 Alpha}");
  auto bmp = rtlRender(*layer, true);
  ASSERT_TRUE(bmp->HasAlphaChannel());
  int64_t opaqueRed = 0, opaque = 0;
  for (int32_t y = 0; y < bmp->Height(); ++y)
    for (int32_t x = 0; x < bmp->Width(); ++x) {
      // Smoothed edges have partial alpha and mixed colour, so only nearly opaque pixels are
      // judged.
      if (bmp->GetAlpha(x, y) < 200) continue;
      ++opaque;
      const TRGB c = bmp->GetPixels(x, y);
      if (c.r > 150 && c.g < 80 && c.b < 80) ++opaqueRed;
    }
  // Two pixels in from the bottom right corner, well past the short word.
  EXPECT_EQ(bmp->GetAlpha(bmp->Width() - 2, bmp->Height() - 2), 0);
  EXPECT_GT(opaque, 50);
  EXPECT_GT(opaqueRed, opaque * 9 / 10);
  layer->SetFillColor(clYellow);
  bmp = rtlRender(*layer, true);
  EXPECT_EQ(bmp->GetAlpha(bmp->Width() - 2, bmp->Height() - 2), 255);
  const TRGB fill = bmp->GetPixels(bmp->Width() - 2, bmp->Height() - 2);
  EXPECT_EQ(fill.r, 255);
  EXPECT_EQ(fill.b, 0);
  EXPECT_GT(rtlInk(*bmp).red, 50);
}

TEST(RichTextLayer, TurnsInQuarterTurns) {
  FakeLayerViewer viewer;
  auto layer = rtlLayer(viewer, "WWWWWW");
  // A square box gives the turned line as much room as the upright one.
  layer->SetBounds(0, 0, 200, 200);
  const RtlInk upright = rtlInk(*rtlRender(*layer));
  EXPECT_GT(upright.right - upright.left, upright.bottom - upright.top);
  // 100 degrees lies nearest the quarter turn at 90, where the line stands taller than wide with
  // about the same ink.
  layer->SetRotate(100);
  const RtlInk turned = rtlInk(*rtlRender(*layer));
  EXPECT_LT(turned.right - turned.left, turned.bottom - turned.top);
  EXPECT_NEAR(double(turned.dark), double(upright.dark), upright.dark * 0.1);
}

TEST(RichTextLayer, RecordKeepsWhatIsDrawn) {
  FakeLayerViewer viewer;
  auto layer = rtlLayer(viewer, "Normal {\\b\\cf1 bold red}");
  const auto before = rtlRender(*layer);
  TMemoryStream stream;
  layer->SaveToStream(&stream, false, 0);
  // Saving leaves the position at the end, so loading needs it back at the start.
  stream.SetPosition(0);
  TVXTextLayer loaded(&viewer);
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(loaded.RichText(), layer->RichText());
  EXPECT_EQ(loaded.Text(), "Normal bold red");
  EXPECT_TRUE(loaded.EnableFormatting());
  const auto after = rtlRender(loaded);
  // The sizes must agree first, because the loop reads both pictures at the same coordinates.
  ASSERT_EQ(after->Width(), before->Width());
  ASSERT_EQ(after->Height(), before->Height());
  int64_t differing = 0;
  for (int32_t y = 0; y < after->Height(); ++y)
    for (int32_t x = 0; x < after->Width(); ++x) {
      const TRGB a = after->GetPixels(x, y), b = before->GetPixels(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(rtlInk(*after).red, 50);
}

TEST(RichTextLayer, SizesToTheFormattedText) {
  FakeLayerViewer viewer;
  auto layer = rtlLayer(viewer, "{\\fs96 Big}");
  // Too small for 48 point text, so the sizes below must come from SizeToText.
  layer->SetBounds(0, 0, 20, 20);
  layer->SizeToText(false);
  EXPECT_GT(layer->Width(), 60);
  EXPECT_GT(layer->Height(), 40);
}

}  // namespace
}  // namespace varnexa
