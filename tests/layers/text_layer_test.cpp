// The text layer: its setters' rules, sizing to the text, a ruler's area,
// loading text files, its record (now and before formatted text), its
// rendering and its PDF page.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/layers/kind_pictures.h"
#include "tests/layers/old_layer_records.h"
#include "tests/support/exceptions.h"
#include "tests/support/fake_layer_viewer.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// The factory hands back a base-class pointer that owns the layer. The dynamic_cast proves which
// kind was built and only borrows it, so made has to outlive layer.
TEST(TextLayer, DefaultsAndTheFactory) {
  FakeLayerViewer viewer;
  std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(&viewer, vxlkText);
  auto* layer = dynamic_cast<TVXTextLayer*>(made.get());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Width(), 100);
  EXPECT_EQ(layer->Height(), 100);
  EXPECT_EQ(layer->Text(), VXGetGlobalSettings()->DefaultLayerText);
  EXPECT_EQ(layer->Font()->Name(), "Arial");
  EXPECT_EQ(layer->Font()->Size(), 14);
  EXPECT_EQ(layer->BorderColor(), clNone);
  EXPECT_EQ(layer->FillColor(), clNone);
  EXPECT_EQ(layer->BorderShape(), vxsRectangle);
  EXPECT_TRUE(layer->WordWrap());
  EXPECT_EQ(layer->RulerUnits(), vxuPixels);
}

// Margins outside the accepted range are refused, not clamped to its end: after 0.25 is stored,
// 1.5 leaves 0.25 in place. The negative vertical margin leaves a fresh layer at 0.
TEST(TextLayer, SetterRules) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetRichText("{\\rtf1 x}");
  layer.SetText("plain");
  // Setting plain text drops the rich text, so the two cannot disagree about what the layer says.
  EXPECT_EQ(layer.RichText(), "");
  layer.SetHorzMargin(0.25);
  layer.SetHorzMargin(1.5);
  layer.SetVertMargin(-0.1);
  EXPECT_EQ(layer.HorzMargin(), 0.25);
  EXPECT_EQ(layer.VertMargin(), 0);
  layer.SetEnableFormatting(true);
  layer.SetIsRuler(true);
  // A ruler has no formatted text: turning the ruler on switches formatting off, although it was
  // enabled just before.
  EXPECT_FALSE(layer.EnableFormatting());
  // The text is already "plain", so setting it again must not count as a change. Resizing the font
  // must, even though it is done on the font object and not through a setter of the layer.
  const int before = viewer.pendingChanges;
  layer.SetText("plain");
  EXPECT_EQ(viewer.pendingChanges, before);
  layer.Font()->SetSize(30);
  EXPECT_GT(viewer.pendingChanges, before);
}

TEST(TextLayer, SizeToText) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetText("");
  layer.SizeToText(false);
  // Empty text still gets a box of at least 10 by 10, so the layer never shrinks to nothing.
  EXPECT_GE(layer.Width(), 10);
  EXPECT_GE(layer.Height(), 10);
  layer.SetText("A much longer line of text");
  layer.SetWordWrap(false);
  layer.SizeToText(false);
  const int32_t w = layer.Width();
  EXPECT_GT(w, 100);
  // With word wrap off the text has to stay on one line: the box grows past the default width of
  // 100 while its height stays small.
  EXPECT_LT(layer.Height(), 60);
  layer.SetBounds(0, 0, 400, 200);
  layer.SizeToText(true);  // enlarge only: stays
  EXPECT_EQ(layer.Width(), 400);
  layer.SizeToText(false);
  EXPECT_EQ(layer.Width(), w);
  // With AutoSize a longer text grows the box at once.
  layer.SetAutoSize(true);
  layer.SetText("A much longer line of text, longer still");
  EXPECT_GT(layer.Width(), w);
}

// The value is the area of the border shape, not of the bounds: 100 x 50 = 5000 for the rectangle,
// and pi / 4 x 100 x 50 = about 3927 for the ellipse inscribed in it. Each value is read after a
// rendering with that shape.
TEST(TextLayer, RulerShowsTheArea) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetBounds(0, 0, 100, 50);
  layer.SetIsRuler(true);
  layer.SetWordWrap(false);
  TVXBitmap* bmp = nullptr;
  layer.RenderToBitmap(bmp, 100, 50, false, false, false, 0, false);
  delete bmp;
  EXPECT_DOUBLE_EQ(layer.RulerValue(), 5000);
  const std::string svg = layer.GetAsSVG();
  EXPECT_NE(svg.find("5,000 pixels\u00B2"), std::string::npos) << svg;
  layer.SetBorderShape(vxsEllipse);
  // The first bitmap has been deleted, so the pointer must be null again; otherwise the second
  // rendering would be handed freed memory.
  bmp = nullptr;
  layer.RenderToBitmap(bmp, 100, 50, false, false, false, 0, false);
  delete bmp;
  EXPECT_NEAR(layer.RulerValue(), 3927, 0.5);
}

// A failed load raises an exception that names the full path, and an empty file fails just like a
// missing one. The upper-case extensions show that the choice between text and Word ignores case.
TEST(TextLayer, LoadTextFromFile) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  testing::TempFolder folder("vxtext");
  const std::string empty = folder.write("empty.txt", std::string());
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(empty); },
                                            "Cannot load text file: " + empty));
  const std::string lines = folder.write("lines.TXT", std::string("one\ntwo\n"));
  layer.LoadTextFromFile(lines);
  EXPECT_NE(layer.Text().find("one"), std::string::npos);
  EXPECT_NE(layer.Text().find("two"), std::string::npos);
  const std::string missing = folder.path("missing.txt");
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(missing); },
                                            "Cannot load text file: " + missing));
  // Two bytes are too few for a Word document, so the load fails, and the different message proves
  // that the Word branch was taken.
  const std::string word = folder.write("letter.DOCX", std::string("PK"));
  EXPECT_TRUE(testing::raises<EVXException>([&] { layer.LoadTextFromFile(word); },
                                            "Cannot load Word document: " + word));
}

TEST(TextLayer, RecordRoundTripAndOlderVersions) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetText("Zeile 1\nZeile 2 \u00E4");
  // This has to follow SetText, which would clear the rich text again.
  layer.SetRichText("{\\rtf1 r}");
  layer.SetEnableFormatting(true);
  layer.SetBorderShape(vxsEllipse);
  layer.SetAlignment(vxjCenter);
  layer.SetLayout(vxlBottom);
  layer.SetWordWrap(false);
  layer.SetHorzMargin(0.1);
  layer.SetVertMargin(0.2);
  layer.SetTextOverflow(vxoShrink);
  layer.SetBorderRotate(30);
  layer.SetTextOffsetX(0.05);
  layer.SetTextOffsetY(-0.05);
  layer.SetRulerUnits(vxuMillimeters);
  layer.Font()->SetName("Courier New");
  TMemoryStream stream;
  layer.SaveToStream(&stream, false, 0);
  stream.SetPosition(0);
  TVXTextLayer loaded(&viewer);
  loaded.LoadFromStream(&stream);
  // Ending exactly at the end of the stream shows that the loader reads as many bytes as the
  // writer wrote; a field missing on one side would show up here.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_FALSE(loaded.Modified());
  EXPECT_EQ(loaded.Text(), layer.Text());
  EXPECT_EQ(loaded.RichText(), "{\\rtf1 r}");
  EXPECT_TRUE(loaded.EnableFormatting());
  EXPECT_EQ(loaded.BorderShape(), vxsEllipse);
  EXPECT_EQ(loaded.Alignment(), vxjCenter);
  EXPECT_EQ(loaded.Layout(), vxlBottom);
  EXPECT_FALSE(loaded.WordWrap());
  EXPECT_DOUBLE_EQ(loaded.HorzMargin(), 0.1);
  EXPECT_DOUBLE_EQ(loaded.VertMargin(), 0.2);
  EXPECT_EQ(loaded.TextOverflow(), vxoShrink);
  EXPECT_DOUBLE_EQ(loaded.BorderRotate(), 30);
  EXPECT_DOUBLE_EQ(loaded.TextOffsetX(), 0.05);
  EXPECT_DOUBLE_EQ(loaded.TextOffsetY(), -0.05);
  EXPECT_EQ(loaded.RulerUnits(), vxuMillimeters);
  EXPECT_EQ(loaded.Font()->Name(), "Courier New");

  // Version 8005: no formatted text, the fields up to the ruler.
  TMemoryStream old;
  testing::writeOldCommonPart(old, {8005, vxlkText, 0, 0, 80, 40, 0, clNone, 1});
  VXWriteWideStringToStream(&old, "old text");
  old.WriteValue<uint8_t>(vxsRectangle);
  VXSaveFontToStream(&old, layer.Font());
  for (const int b : {0, 1, int(vxjRight), int(vxlCenter), 1}) old.WriteValue<uint8_t>(uint8_t(b));
  old.WriteValue<double>(0.5);
  old.WriteValue<double>(0);
  for (uint8_t b : {uint8_t(vxoHide), uint8_t(0), uint8_t(vxuInches)}) old.WriteValue<uint8_t>(b);
  old.WriteValue<double>(15);
  testing::finishOldRecord(old);
  TVXTextLayer fromOld(&viewer);
  // Switched on first, so that the check after loading proves the old record turns it off and not
  // merely that it was off by default.
  fromOld.SetEnableFormatting(true);
  fromOld.LoadFromStream(&old);
  EXPECT_EQ(old.Position(), old.Size());
  EXPECT_EQ(fromOld.Text(), "old text");
  EXPECT_FALSE(fromOld.EnableFormatting());
  EXPECT_TRUE(fromOld.ReadOnly());
  EXPECT_EQ(fromOld.Alignment(), vxjRight);
  EXPECT_DOUBLE_EQ(fromOld.HorzMargin(), 0.5);
  EXPECT_DOUBLE_EQ(fromOld.BorderRotate(), 15);
  // This record ends with the border rotation, so the text offset has no stored value and stays at
  // 0.
  EXPECT_EQ(fromOld.TextOffsetX(), 0);

  // Damaged: an alignment beyond its enumeration, and a cut record.
  const auto* bytes = static_cast<const uint8_t*>(old.Memory());
  // The first pass keeps the full length but spoils one byte; the second drops the last three
  // bytes, leaving five of the eight that the final double needs.
  for (const bool cut : {false, true}) {
    TMemoryStream bad;
    bad.WriteBuffer(bytes, cut ? old.Size() - 3 : old.Size());
    if (!cut) {
      // Counted back from the end: the rotation (8), three single bytes, two margins (8 + 8), one
      // byte, then layout and alignment (2), which puts the alignment 30 bytes before the end.
      bad.SetPosition(old.Size() - 8 - 3 - 8 - 8 - 1 - 2);  // the alignment
      bad.WriteValue<uint8_t>(9);
    }
    bad.SetPosition(0);
    TVXTextLayer damaged(&viewer);
    EXPECT_ANY_THROW(damaged.LoadFromStream(&bad)) << cut;
    // The text comes before both kinds of damage in the record, yet the layer still has its
    // default: a failed load must not leave part of the record behind.
    EXPECT_EQ(damaged.Text(), VXGetGlobalSettings()->DefaultLayerText);
  }
}

TEST(TextLayer, DrawsFrameFillAndText) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetBounds(0, 0, 120, 60);
  layer.SetText("Hello");
  layer.SetFillColor(clYellow);
  layer.SetBorderColor(clBlue);
  layer.SetBorderWidth(2);
  layer.SetAlignment(vxjCenter);
  layer.SetLayout(vxlCenter);
  TVXBitmap* bmp = nullptr;
  layer.RenderToBitmap(bmp, 120, 60, false, true, false, 0, false);
  std::unique_ptr<TVXBitmap> owned(bmp);
  // This point lies inside the two-pixel frame and away from the centred text, so it shows the
  // bare fill.
  const TRGB fill = owned->GetPixels(10, 10);
  EXPECT_EQ(fill.r, 255);
  EXPECT_EQ(fill.g, 255);
  EXPECT_EQ(fill.b, 0);
  const TRGB frame = owned->GetPixels(60, 0);
  EXPECT_EQ(frame.b, 255);
  EXPECT_EQ(frame.r, 0);
  int32_t dark = 0;
  // The window covers the middle of the box only. Yellow has full red and green and is not
  // counted, and the blue frame, which would be, lies outside the window.
  for (int32_t y = 15; y < 45; ++y)
    for (int32_t x = 30; x < 90; ++x) {
      const TRGB c = owned->GetPixels(x, y);
      if (c.r < 100 && c.g < 100) ++dark;
    }
  EXPECT_GT(dark, 20);
  // Without fill and frame everything but the glyphs is transparent.
  layer.SetFillColor(clNone);
  layer.SetBorderColor(clNone);
  layer.RenderToBitmap(bmp, 120, 60, false, true, false, 0, false);
  // The rendering was given the bitmap that owned still holds. Letting go of it first keeps reset
  // from deleting the very bitmap it is about to take over.
  owned.release();
  owned.reset(bmp);
  EXPECT_EQ(owned->GetAlpha(2, 2), 0);
}

TEST(TextLayer, PdfPageShowsFrameFillAndText) {
  FakeLayerViewer viewer;
  TVXTextLayer layer(&viewer);
  layer.SetBounds(40, 30, 120, 90);
  // With no text, the drawing and the page are compared on frame and fill alone.
  layer.SetText("");
  layer.SetWordWrap(false);
  layer.SetFillColor(clYellow);
  layer.SetBorderColor(clBlack);
  layer.SetBorderWidth(2);
  layer.SetAntiAlias(false);
  for (const TVXShape shape : {vxsRectangle, vxsEllipse}) {
    SCOPED_TRACE(int(shape));
    layer.SetBorderShape(shape);
    const testing::InkPicture drawn = testing::layerOnPaper(layer, 200, 160);
    const testing::InkPicture page = testing::layerAsPdfPage(layer, viewer, 200, 160);
    EXPECT_TRUE(testing::sameInk(drawn, page));
  }
  // The text goes into the box.
  layer.SetFillColor(clNone);
  layer.SetBorderColor(clNone);
  layer.SetText("MMMM");
  const testing::InkPicture page = testing::layerAsPdfPage(layer, viewer, 200, 160);
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < page.Height; ++y)
    for (int32_t x = 0; x < page.Width; ++x) {
      if (!page.ink(x, y)) continue;
      // The box starts at (40, 30) and measures 120 x 90, so its pixels run up to but not
      // including x = 160 and y = 120. With fill and frame off, any ink comes from the text.
      const bool in = x >= 40 && x < 160 && y >= 30 && y < 120;
      (in ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace varnexa
