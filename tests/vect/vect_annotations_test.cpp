// The annotations and the vector viewer: imaging marks into objects and
// back, the own annotation block's vector-object data (count, size limit,
// round trips, into a plain view's layers, layer data into objects, drawing),
// the attached viewer as the default target, wrong targets, and a TIFF page
// carrying the block.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "formats/builtin_formats.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/format_registry.h"
#include "io/varnexa_io.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/restorer.h"
#include "tests/vect/vect_test_support.h"
#include "vect/vect_module.h"
#include "viewer/viewer_module.h"

namespace varnexa {
namespace {

using testing::plainPicture;
using testing::ProbeVect;
using testing::VectOnForm;

// Turns the outcome of Call into a string so one EXPECT_EQ can check both that it raised and what
// it said. Only EVXException is caught; an exception of another type leaves the helper and fails
// the test. The text "no exception" stands for a normal return.
std::string annotFailure(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EVXException& e) {
    return e.what();
  }
  return "no exception";
}

// Marks hold colours as separate channels, while objects hold them as one number with red in the
// lowest byte. The quad (0x11, 0x22, 0x33) therefore matches the object colour 0x332211 in the
// tests below.
TRGBQuad annotQuad(uint8_t r, uint8_t g, uint8_t b) {
  TRGBQuad q;
  q.rgbRed = r;
  q.rgbGreen = g;
  q.rgbBlue = b;
  return q;
}

// A new mark of Kind over Bounds at the end of Annot (loaded from a block
// of one attribute record, then filled in).
TVXImagingObject& addMark(TVXImagingAnnot& Annot, int32_t Kind, const TRect& Bounds) {
  std::vector<uint8_t> block;
  // Appends Value lowest byte first, whatever the byte order of the machine. The cast to unsigned
  // comes before the shift so that a negative value is not shifted as a signed number.
  const auto le32 = [&block](int32_t Value) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i)));
  };
  le32(0);
  le32(1);
  le32(5);
  // 164 is the number of bytes that follow: 4 for Kind and the 160 zeros appended by the resize.
  // The two numbers have to change together. The whole block is 20 + 160 = 180 bytes.
  le32(164);
  le32(Kind);
  block.resize(block.size() + 160, 0);
  // Loading appends to the marks already in Annot, so the count has to grow by exactly one. The
  // new mark is then the last one, which is how it is fetched below.
  const int32_t before = Annot.ObjectsCount();
  Annot.LoadFromStandardBuffer(block.data(), static_cast<int32_t>(block.size()));
  EXPECT_EQ(before + 1, Annot.ObjectsCount());
  // The reference points into an object held by Annot, so it must not be used after Annot is gone
  // or its marks are replaced. The tests finish filling one mark before adding the next.
  TVXImagingObject& mark = *Annot.GetObject(Annot.ObjectsCount() - 1);
  mark.attrib.lrBounds = Bounds;
  return mark;
}

// Gives the mark its own copy of the points and sets the length to match; the two must stay in
// step, because the array itself carries no size. Points count from the top left corner of
// lrBounds, so {20, 5} in a mark at (20, 30) lies at (40, 35).
void setMarkPoints(TVXImagingObject& Mark, const std::vector<TPoint>& Points) {
  Mark.points.reset(new TPoint[Points.size()]);
  for (size_t i = 0; i < Points.size(); ++i) Mark.points[i] = Points[i];
  Mark.pointsLen = static_cast<int32_t>(Points.size());
}

void setMarkText(TVXImagingObject& Mark, const std::string& Text) {
  // The extra byte is for the terminating zero, which the copy takes from c_str(). The mark has no
  // separate text length here, so the zero marks the end. The bytes are stored as given; the
  // global setting decides on conversion whether they are UTF-8 or ANSI.
  Mark.text.reset(new char[Text.size() + 1]);
  std::memcpy(Mark.text.get(), Text.c_str(), Text.size() + 1);
}

void setMarkFont(TVXImagingObject& Mark, const char* Face, int32_t Height, int32_t Weight, bool Italic) {
  TLogFontA& font = Mark.attrib.lfFont;
  // Clearing the whole name first and copying one byte less than its size keeps the name
  // terminated, even when Face is too long and strncpy writes no zero itself.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::strncpy(font.lfFaceName, Face, sizeof font.lfFaceName - 1);
  // The height is in the mark's own unit, not the object's: 150 here becomes a font height of -20
  // in an object, and -20 is written back as 150.
  font.lfHeight = Height;
  font.lfWeight = Weight;
  font.lfItalic = Italic ? 1 : 0;
}

// The vector viewer (and a plain view) on forms, with the viewer and
// vector-object modules started.
class VectAnnotations : public ::testing::Test {
protected:
  void SetUp() override {
    // The modules start before the form and its viewers are created. TearDown goes the other way
    // round: the viewers are destroyed first, then the vector module and the viewer module are
    // shut down.
    viewerStartup();
    vectStartup();
    f = std::make_unique<VectOnForm>();
    v = f->vect;
    plain = new TVarnexaView(f->form.get());
    plain->SetParent(f->form.get());
    plain->SetBounds(0, 0, 100, 100);
  }
  void TearDown() override {
    // Destroys the form together with the viewers on it, so v and plain are dangling from here on.
    // This has to come before the shutdowns, or the viewers would outlive their modules.
    f.reset();
    vectShutdown();
    viewerShutdown();
  }
  std::unique_ptr<VectOnForm> f;
  // Borrowed from f; valid only as long as f is.
  ProbeVect* v = nullptr;
  TVarnexaView* plain = nullptr;  // owned by the form
};

// Every kind of mark with an object becomes one, appended to the objects
// the viewer has; image references, unknown kinds and lines without their
// points make none.
TEST_F(VectAnnotations, MarksBecomeObjects) {
  // An object that is there before the conversion. It must keep its handle and index 0, which
  // shows that marks are appended and do not replace anything.
  const int32_t kept = v->AddNewObject(vxkELLIPSE, TRect{1, 1, 5, 5}, clBlack);
  TVXImagingAnnot annot;
  TVXImagingObject& line = addMark(annot, 3, TRect{0, 0, 10, 10});
  // The points run from bottom right to top left, against the normal order of the bounds, so the
  // test can tell a line that follows its points from one built out of lrBounds.
  setMarkPoints(line, {{10, 10}, {0, 0}});
  line.attrib.rgbColor1 = annotQuad(0x11, 0x22, 0x33);
  line.attrib.uLineSize = 3;
  line.attrib.bHighlighting = 1;
  TVXImagingObject& freehand = addMark(annot, 4, TRect{20, 30, 40, 50});
  setMarkPoints(freehand, {{0, 0}, {20, 5}, {10, 20}});
  freehand.attrib.rgbColor1 = annotQuad(0, 0, 0xFF);
  freehand.attrib.uLineSize = 2;
  TVXImagingObject& hollow = addMark(annot, 5, TRect{5, 6, 25, 26});
  hollow.attrib.rgbColor1 = annotQuad(0xFF, 0, 0);
  hollow.attrib.uLineSize = 4;
  hollow.attrib.bHighlighting = 1;
  TVXImagingObject& filled = addMark(annot, 6, TRect{7, 8, 9, 10});
  filled.attrib.rgbColor1 = annotQuad(0, 0xFF, 0);
  TVXImagingObject& text = addMark(annot, 8, TRect{10, 10, 80, 30});
  text.attrib.rgbColor1 = annotQuad(0x80, 0, 0x80);
  setMarkFont(text, "Courier New", 150, 700, true);
  // The bytes C3 A9 are the UTF-8 form of U+00E9. The object's text has that single character, and
  // the carriage return and line feed pair is reduced to a line feed.
  setMarkText(text, "one\r\ntwo \xC3\xA9");
  TVXImagingObject& note = addMark(annot, 10, TRect{0, 40, 50, 60});
  note.attrib.rgbColor1 = annotQuad(0xFF, 0xFF, 0);
  note.attrib.rgbColor2 = annotQuad(0, 0, 0x80);
  TVXImagingObject& picture = addMark(annot, 1, TRect{2, 3, 12, 13});
  picture.image = plainPicture(4, 3, TRGB{0, 0, 255});
  addMark(annot, 2, TRect{0, 0, 5, 5});   // image reference
  addMark(annot, 11, TRect{0, 0, 5, 5});  // unknown kind
  setMarkPoints(addMark(annot, 3, TRect{0, 0, 5, 5}), {{1, 1}});  // one point only

  annot.CopyToTVarnexaVect(v);
  // Ten marks were added. The reference, the unknown kind and the line with one point drop out,
  // which leaves seven, and the ellipse from before makes eight.
  ASSERT_EQ(8, v->ObjectsCount());
  EXPECT_EQ(kept, v->GetObjFromIndex(0));
  // Index i counts the converted marks; the 1 skips the ellipse that was already there.
  const auto object = [&](int32_t i) { return v->GetObjFromIndex(i + 1); };
  const auto rect = [&](int32_t h) {
    TRect r{0, 0, 0, 0};
    v->GetObjRect(h, r);
    return r;
  };

  // The line keeps its direction.
  int32_t h = object(0);
  EXPECT_EQ(vxkLINE, v->GetObjKind(h));
  EXPECT_EQ((TRect{10, 10, 0, 0}), rect(h));
  EXPECT_EQ(0x332211, v->GetObjPenColor(h));
  EXPECT_EQ(3, v->GetObjPenWidth(h));
  EXPECT_EQ(psSolid, v->GetObjPenStyle(h));
  // Highlighting turns into a half-transparent object, 127 of 255. The freehand mark below has no
  // highlighting and stays at 255, fully opaque.
  EXPECT_EQ(127, v->GetObjTransparency(h));
  EXPECT_EQ(vxsNone, v->GetObjBeginShape(h));
  EXPECT_EQ(vxsNone, v->GetObjEndShape(h));

  h = object(1);
  EXPECT_EQ(vxkPOLYLINE, v->GetObjKind(h));
  ASSERT_EQ(3, v->GetObjPolylinePointsCount(h));
  // Mark points are moved by the corner of the bounds: (20, 30) + (20, 5) gives (40, 35), and (20,
  // 30) + (10, 20) gives (30, 50).
  EXPECT_EQ((TPoint{40, 35}), v->GetObjPolylinePoints(h, 1));
  EXPECT_EQ((TPoint{30, 50}), v->GetObjPolylinePoints(h, 2));
  EXPECT_EQ(0xFF0000, v->GetObjPenColor(h));
  EXPECT_EQ(2, v->GetObjPenWidth(h));
  EXPECT_EQ(255, v->GetObjTransparency(h));

  h = object(2);
  EXPECT_EQ(vxkBOX, v->GetObjKind(h));
  EXPECT_EQ((TRect{5, 6, 25, 26}), rect(h));
  EXPECT_EQ(0x0000FF, v->GetObjPenColor(h));
  EXPECT_EQ(4, v->GetObjPenWidth(h));
  // Kinds 5 and 6 both become boxes. The hollow one has a pen and a clear brush, the filled one a
  // solid brush and a clear pen, so a filled mark gets no outline.
  EXPECT_EQ(bsClear, v->GetObjBrushStyle(h));
  EXPECT_EQ(bsClear, v->GetObjMemoCharsBrushStyle(h));
  EXPECT_TRUE(v->GetObjBoxHighLight(h));

  h = object(3);
  EXPECT_EQ(vxkBOX, v->GetObjKind(h));
  EXPECT_EQ(0x00FF00, v->GetObjBrushColor(h));
  EXPECT_EQ(bsSolid, v->GetObjBrushStyle(h));
  EXPECT_EQ(psClear, v->GetObjPenStyle(h));
  EXPECT_FALSE(v->GetObjBoxHighLight(h));

  h = object(4);
  EXPECT_EQ(vxkMEMO, v->GetObjKind(h));
  EXPECT_EQ((TRect{10, 10, 80, 30}), rect(h));
  // For a text without background, the mark's first colour is the colour of the letters and goes
  // to the pen. For the note below, the first colour fills the background and the second colours
  // the letters.
  EXPECT_EQ(0x800080, v->GetObjPenColor(h));
  EXPECT_EQ(bsClear, v->GetObjBrushStyle(h));
  EXPECT_EQ(clWhite, v->GetObjBrushColor(h));
  EXPECT_EQ(psClear, v->GetObjMemoBorderStyle(h));
  EXPECT_EQ(-20, v->GetObjFontHeight(h));
  EXPECT_EQ("Courier New", v->GetObjFontName(h));
  // The weight of 700 arrives as the bold style, the italic flag as the italic one.
  EXPECT_TRUE(v->GetObjFontStyles(h).Contains(fsBold));
  EXPECT_TRUE(v->GetObjFontStyles(h).Contains(fsItalic));
  EXPECT_TRUE(v->GetObjFontLocked(h));
  EXPECT_EQ(vxjLeft, v->GetObjTextAlign(h));
  EXPECT_EQ(u"one\ntwo \u00E9", v->GetObjText(h));

  h = object(5);
  EXPECT_EQ(vxkMEMO, v->GetObjKind(h));
  EXPECT_EQ(0x800000, v->GetObjPenColor(h));
  EXPECT_EQ(0x00FFFF, v->GetObjBrushColor(h));
  EXPECT_EQ(bsSolid, v->GetObjBrushStyle(h));
  EXPECT_EQ(bsSolid, v->GetObjMemoCharsBrushStyle(h));

  h = object(6);
  EXPECT_EQ(vxkBITMAP, v->GetObjKind(h));
  EXPECT_EQ((TRect{2, 3, 12, 13}), rect(h));
  ASSERT_NE(nullptr, v->GetObjBitmap(h));
  EXPECT_EQ(4, v->GetObjBitmap(h)->Width());
  EXPECT_EQ((TRGB{0, 0, 255}), v->GetObjBitmap(h)->GetPixels_vx24RGB(3, 2));

  // Texts stored in the ANSI code page when the settings say so.
  testing::Restorer kept8;
  // The settings are global, so the flag is handed to the restorer before it is changed; otherwise
  // later tests would read their texts as ANSI.
  kept8.keep(VXGetGlobalSettings()->UTF8EncodeImagingAnnot);
  VXGetGlobalSettings()->UTF8EncodeImagingAnnot = false;
  TVXImagingAnnot ansi;
  // E9 on its own is not valid UTF-8, so the expected U+00E9 can only come from reading the byte
  // in the code page.
  setMarkText(addMark(ansi, 7, TRect{0, 0, 9, 9}), "caf\xE9");
  ansi.CopyToTVarnexaVect(v);
  EXPECT_EQ(u"caf\u00E9", v->GetObjText(v->GetObjFromIndex(v->ObjectsCount() - 1)));
}

// Marks of a damaged block at the ends of the number range make no object;
// absurd line widths and font heights are held at a limit (the same as for
// layers), so the objects stay cheap to draw.
TEST_F(VectAnnotations, DamagedMarksMakeCheapObjects) {
  TVXImagingAnnot annot;
  // Adding the bounds' corner to the first point goes far past the 32-bit range.
  setMarkPoints(addMark(annot, 4, TRect{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX}),
                {{INT32_MAX, INT32_MAX}, {1, 1}});
  // Here the sum with the corner (0, 0) still fits; the coordinate itself is at the end of the
  // range, and that alone is enough for the mark to be dropped.
  setMarkPoints(addMark(annot, 3, TRect{0, 0, 5, 5}), {{0, 0}, {INT32_MAX, 0}});
  // Each corner fits in 32 bits, but the width does not: 2000000000 - (-2000000000) is 4000000000,
  // above the largest int32_t of 2147483647.
  setMarkText(addMark(annot, 10, TRect{-2000000000, -2000000000, 2000000000, 2000000000}), "far");
  // The width is too large again, 5 - INT32_MIN, this time with a single bad corner.
  addMark(annot, 6, TRect{INT32_MIN, 0, 5, 5});
  TVXImagingObject& wide = addMark(annot, 3, TRect{0, 0, 50, 50});
  setMarkPoints(wide, {{0, 0}, {40, 40}});
  // The largest unsigned width, which would read as -1 if it were taken as a signed number. It has
  // to end at the upper limit of 1000, not at zero or a negative width.
  wide.attrib.uLineSize = 0xFFFFFFFF;
  addMark(annot, 5, TRect{0, 0, 50, 50}).attrib.uLineSize = 2000000000;
  TVXImagingObject& big = addMark(annot, 7, TRect{0, 0, 50, 30});
  // INT32_MIN has no positive counterpart in 32 bits, so changing its sign before limiting it
  // would overflow.
  setMarkFont(big, "Courier New", INT32_MIN, 400, false);
  setMarkText(big, "big");

  annot.CopyToTVarnexaVect(v);
  // Seven marks went in; the first four make nothing and the last three make one object each. The
  // absolute value below checks the size of the font height and leaves its sign open.
  ASSERT_EQ(3, v->ObjectsCount());
  EXPECT_EQ(1000, v->GetObjPenWidth(v->GetObjFromIndex(0)));
  EXPECT_EQ(1000, v->GetObjPenWidth(v->GetObjFromIndex(1)));
  EXPECT_EQ(4096, std::abs(v->GetObjFontHeight(v->GetObjFromIndex(2))));
}

// Objects become marks in drawing order, after the old marks are gone.
TEST_F(VectAnnotations, ObjectsBecomeMarks) {
  const int32_t line = v->AddNewObject(vxkLINE, TRect{10, 10, 0, 0}, 0x332211);
  v->SetObjPenWidth(line, 5);
  v->SetObjTransparency(line, 150);
  v->AddNewObject(vxkELLIPSE, TRect{0, 0, 5, 5}, clBlack);  // no mark
  // The corners are given in reverse on purpose. The mark's bounds must come out in order, {20,
  // 10, 30, 40}, while a line keeps its direction in its points.
  const int32_t hollow = v->AddNewObject(vxkBOX, TRect{30, 40, 20, 10}, 0x0000FF);
  v->SetObjBrushStyle(hollow, bsClear);
  v->SetObjPenWidth(hollow, 2);
  v->SetObjBoxHighLight(hollow, true);
  const int32_t filled = v->AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, clBlack);
  v->SetObjBrushStyle(filled, bsSolid);
  v->SetObjBrushColor(filled, 0x00FF00);
  const int32_t text = v->AddNewObject(vxkTEXT, TRect{5, 5, 50, 20}, 0x800080);
  v->SetObjBrushStyle(text, bsClear);
  v->SetObjText(text, u"one\ntwo");
  v->SetObjFontHeight(text, -20);
  v->SetObjFontName(text, "Courier New");
  v->SetObjFontStyles(text, TFontStyles{fsBold, fsUnderline});
  v->SetObjTextAutoSize(text, true);
  const int32_t note = v->AddNewObject(vxkMEMO, TRect{0, 40, 50, 60}, 0x000080);
  v->SetObjBrushStyle(note, bsSolid);
  v->SetObjBrushColor(note, 0x00FFFF);
  const int32_t picture = v->AddNewObject(vxkBITMAP, TRect{2, 3, 12, 13}, clBlack);
  auto red = plainPicture(5, 2, TRGB{0, 0, 255});
  v->SetObjBitmap(picture, red.get());
  const int32_t poly = v->AddNewObject(vxkPOLYLINE, TRect{0, 0, 0, 0}, 0xFF0000);
  v->SetObjPolylinePoints(poly, {{20, 30}, {40, 35}, {30, 50}});

  TVXImagingAnnot annot;
  // This old mark must be gone after the copy. Together with the ellipse, which makes no mark, the
  // eight objects leave exactly seven marks; eight marks would mean that the old one had stayed.
  addMark(annot, 6, TRect{0, 0, 1, 1});
  annot.CopyFromTVarnexaVect(v);
  ASSERT_EQ(7, annot.ObjectsCount());
  for (int32_t i = 0; i < annot.ObjectsCount(); ++i) {
    EXPECT_EQ(0xFF83Fu, annot.GetObject(i)->attrib.dwReserved4) << i;
    EXPECT_EQ(-1, annot.GetObject(i)->attrib.bVisible) << i;
  }

  const TVXImagingObject* m = annot.GetObject(0);
  EXPECT_EQ(3, m->attrib.uType);
  EXPECT_EQ((TRect{0, 0, 10, 10}), m->attrib.lrBounds);
  ASSERT_EQ(2, m->pointsLen);
  EXPECT_EQ((TPoint{10, 10}), m->points[0]);
  EXPECT_EQ((TPoint{0, 0}), m->points[1]);
  EXPECT_EQ(annotQuad(0x11, 0x22, 0x33), m->attrib.rgbColor1);
  EXPECT_EQ(5u, m->attrib.uLineSize);
  // Any transparency below opaque becomes highlighting, which is only on or off. The value 150 set
  // above is therefore not kept by the mark.
  EXPECT_NE(0, m->attrib.bHighlighting);

  m = annot.GetObject(1);
  EXPECT_EQ(5, m->attrib.uType);
  EXPECT_EQ((TRect{20, 10, 30, 40}), m->attrib.lrBounds);
  EXPECT_EQ(annotQuad(0xFF, 0, 0), m->attrib.rgbColor1);
  EXPECT_EQ(2u, m->attrib.uLineSize);
  EXPECT_NE(0, m->attrib.bHighlighting);

  m = annot.GetObject(2);
  EXPECT_EQ(6, m->attrib.uType);
  EXPECT_EQ(annotQuad(0, 0xFF, 0), m->attrib.rgbColor1);
  EXPECT_EQ(0, m->attrib.bHighlighting);

  // The text sized to its text reaches its font height further right; its
  // line feed becomes a carriage return and a line feed.
  m = annot.GetObject(3);
  EXPECT_EQ(7, m->attrib.uType);
  // The box ends at 50, and the font height of 20 is added, which gives 70. The other three edges
  // stay as they were.
  EXPECT_EQ((TRect{5, 5, 70, 20}), m->attrib.lrBounds);
  EXPECT_EQ(annotQuad(0x80, 0, 0x80), m->attrib.rgbColor1);
  ASSERT_NE(nullptr, m->text);
  EXPECT_STREQ("one\r\ntwo", m->text.get());
  EXPECT_EQ(150, m->attrib.lfFont.lfHeight);
  EXPECT_STREQ("Courier New", m->attrib.lfFont.lfFaceName);
  EXPECT_EQ(700, m->attrib.lfFont.lfWeight);
  EXPECT_EQ(0, m->attrib.lfFont.lfItalic);
  EXPECT_EQ(1, m->attrib.lfFont.lfUnderline);

  m = annot.GetObject(4);
  // The brush decides the kind: the text with a clear brush became kind 7, the memo with a solid
  // one becomes kind 10. Its fill is the first colour and its pen the second.
  EXPECT_EQ(10, m->attrib.uType);
  EXPECT_EQ(annotQuad(0xFF, 0xFF, 0), m->attrib.rgbColor1);
  EXPECT_EQ(annotQuad(0x80, 0, 0), m->attrib.rgbColor2);

  m = annot.GetObject(5);
  EXPECT_EQ(1, m->attrib.uType);
  ASSERT_NE(nullptr, m->image);
  EXPECT_EQ(5, m->image->Width());
  EXPECT_EQ((TRGB{0, 0, 255}), m->image->GetPixels_vx24RGB(4, 1));

  m = annot.GetObject(6);
  EXPECT_EQ(4, m->attrib.uType);
  // The polyline was created with an empty rectangle, so these bounds come from its points: x from
  // 20 to 40, y from 30 to 50. The points are then stored relative to (20, 30), which turns (40,
  // 35) into (20, 5).
  EXPECT_EQ((TRect{20, 30, 40, 50}), m->attrib.lrBounds);
  ASSERT_EQ(3, m->pointsLen);
  EXPECT_EQ((TPoint{0, 0}), m->points[0]);
  EXPECT_EQ((TPoint{20, 5}), m->points[1]);
  EXPECT_EQ((TPoint{10, 20}), m->points[2]);
  EXPECT_EQ(0, m->attrib.bHighlighting);

  // And back: the line mark makes the same line again.
  ProbeVect* other = new ProbeVect(f->form.get());
  annot.CopyToTVarnexaVect(other);
  ASSERT_EQ(7, other->ObjectsCount());
  TRect back{0, 0, 0, 0};
  other->GetObjRect(other->GetObjFromIndex(0), back);
  EXPECT_EQ((TRect{10, 10, 0, 0}), back);
}

// No target: the viewer attached to the front end that owns the parameters.
// Wrong targets raise before anything changes.
TEST_F(VectAnnotations, TargetsAndFailures) {
  TVXImagingAnnot* marks = v->IO()->Params()->ImagingAnnot();
  addMark(*marks, 6, TRect{1, 1, 9, 9});
  // With nullptr the mark goes to v, the viewer whose parameters hold these annotations. Copying
  // back then replaces the one mark with the one object, so the count stays at 1.
  marks->CopyToTVarnexaVect(nullptr);
  EXPECT_EQ(1, v->ObjectsCount());
  marks->CopyFromTVarnexaVect(nullptr);
  EXPECT_EQ(1, marks->ObjectsCount());
  TVXVarnexaAnnot* own = v->IO()->Params()->VarnexaAnnot();
  own->CopyFromTVarnexaVect(nullptr);
  // The block took one object from v and adds it to v again, hence two.
  own->CopyToTVarnexaVect(nullptr);
  EXPECT_EQ(2, v->ObjectsCount());

  TVXImagingAnnot* plainMarks = plain->IO()->Params()->ImagingAnnot();
  addMark(*plainMarks, 6, TRect{1, 1, 9, 9});
  TVXVarnexaAnnot* plainOwn = plain->IO()->Params()->VarnexaAnnot();
  TObject notAViewer;
  TVXImagingAnnot loose;
  addMark(loose, 5, TRect{1, 1, 9, 9});
  for (TObject* target : {static_cast<TObject*>(nullptr), static_cast<TObject*>(plain), &notAViewer}) {
    // nullptr is tried on the annotations of the plain view, because those of v would find a valid
    // target. The real but unsuitable targets are tried on annotations that have no trouble of
    // their own.
    TVXImagingAnnot* annot = target == nullptr ? plainMarks : &loose;
    EXPECT_EQ("Target not a TVarnexaVect", annotFailure([&] { annot->CopyToTVarnexaVect(target); }));
    EXPECT_EQ("Target not a TVarnexaVect", annotFailure([&] { annot->CopyFromTVarnexaVect(target); }));
    // A successful CopyFromTVarnexaVect drops the old marks first, so a mark that is still here
    // shows that the target was checked before anything was cleared.
    EXPECT_EQ(1, annot->ObjectsCount());
    TVXVarnexaAnnot* block = target == nullptr ? plainOwn : own;
    EXPECT_EQ("Target not a TVarnexaVect", annotFailure([&] { block->CopyToTVarnexaVect(target); }));
    EXPECT_EQ("Target not a TVarnexaVect", annotFailure([&] { block->CopyFromTVarnexaVect(target); }));
  }
  EXPECT_FALSE(own->IsEmpty());
  EXPECT_EQ(2, v->ObjectsCount());
  // Parameters without a front end have no viewer.
  TIOParams lone(nullptr);
  addMark(*lone.ImagingAnnot(), 6, TRect{1, 1, 9, 9});
  EXPECT_EQ("Target not a TVarnexaVect", annotFailure([&] { lone.ImagingAnnot()->CopyToTVarnexaVect(nullptr); }));

  // A damaged block changes nothing and counts no objects.
  void* buffer = nullptr;
  int32_t length = 0;
  own->SaveToBuffer(buffer, length);
  TVXVarnexaAnnot damaged(nullptr);
  // Cuts the last 7 bytes off the block. Loading accepts this; the damage is reported only when
  // the objects are to be used, while ObjectsCount gives 0 instead of raising.
  damaged.LoadFromBuffer(buffer, length - 7);
  // SaveToBuffer allocates the buffer and the caller frees it with freeMem. The loaded block is
  // used after this, so it must not depend on the buffer.
  freeMem(buffer);
  EXPECT_EQ(0, damaged.ObjectsCount());
  EXPECT_EQ("Damaged annotation objects", annotFailure([&] { damaged.CopyToTVarnexaVect(v); }));
  EXPECT_EQ("Damaged annotation objects", annotFailure([&] { damaged.CopyToTVarnexaView(plain); }));
  EXPECT_EQ(2, v->ObjectsCount());
  // The one layer is the background that a plain view has from the start.
  EXPECT_EQ(1, plain->LayersCount());

  // Without the vector-object module nothing is a vector viewer.
  vectShutdown();
  const std::string noModule = "Vector-object annotations need a TVarnexaVect";
  EXPECT_EQ(noModule, annotFailure([&] { marks->CopyToTVarnexaVect(v); }));
  EXPECT_EQ(noModule, annotFailure([&] { marks->CopyFromTVarnexaVect(v); }));
  EXPECT_EQ(noModule, annotFailure([&] { own->CopyToTVarnexaVect(v); }));
  EXPECT_EQ(noModule, annotFailure([&] { (void)own->ObjectsCount(); }));
  TVXBitmap target(4, 4, vx24RGB);
  EXPECT_EQ(noModule, annotFailure([&] { own->DrawToBitmap(&target, true); }));
  EXPECT_EQ(1, marks->ObjectsCount());
  EXPECT_EQ(2, v->ObjectsCount());
  // Started again so that TearDown can destroy the viewers and shut the module down in the usual
  // order.
  vectStartup();
}

// The block of a viewer's objects: counted, read back into another viewer
// (appended), into a plain view's layers, and refused over 65535 bytes.
TEST_F(VectAnnotations, ObjectBlocksTravelBetweenViewers) {
  v->AddNewObject(vxkBOX, TRect{10, 12, 30, 32}, clRed);
  v->AddNewObject(vxkLINE, TRect{40, 40, 5, 5}, clBlue);
  const int32_t memo = v->AddNewObject(vxkMEMO, TRect{0, 0, 40, 20}, clBlack);
  v->SetObjText(memo, u"note");
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaVect(v);
  EXPECT_TRUE(annot.HasVectorialObjects());
  EXPECT_EQ(3, annot.ObjectsCount());
  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToBuffer(buffer, length);
  ASSERT_NE(nullptr, buffer);
  // The length is given explicitly because the block is binary data without a terminating zero.
  // The letters VXV after VARNEXAANNOT go with vector objects.
  EXPECT_EQ("VARNEXAANNOTVXV", std::string(static_cast<const char*>(buffer), 15));
  TVXVarnexaAnnot loaded(nullptr);
  loaded.LoadFromBuffer(buffer, length);
  freeMem(buffer);

  // The parameter stream keeps the kind.
  TMemoryStream params;
  loaded.SaveToStream(&params);
  // Writing leaves the position at the end of the stream; without the rewind there would be
  // nothing to read.
  params.SetPosition(0);
  TVXVarnexaAnnot back(nullptr);
  back.LoadFromStream(&params);
  EXPECT_TRUE(back.HasVectorialObjects());
  EXPECT_EQ(3, back.ObjectsCount());

  ProbeVect* other = new ProbeVect(f->form.get());
  other->AddNewObject(vxkELLIPSE, TRect{0, 0, 3, 3}, clBlack);
  back.CopyToTVarnexaVect(other);
  back.CopyToTVarnexaView(other);  // a vector viewer takes objects here too
  // One ellipse from before, three objects from the first call and three from the second. The
  // kinds below repeat in the same order, so both calls append.
  ASSERT_EQ(7, other->ObjectsCount());
  const TVXVObjectKind kinds[] = {vxkELLIPSE, vxkBOX, vxkLINE, vxkMEMO, vxkBOX, vxkLINE, vxkMEMO};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(kinds[i], other->GetObjKind(other->GetObjFromIndex(i))) << i;
  TRect line{0, 0, 0, 0};
  other->GetObjRect(other->GetObjFromIndex(2), line);
  EXPECT_EQ((TRect{40, 40, 5, 5}), line);
  EXPECT_EQ(u"note", other->GetObjText(other->GetObjFromIndex(3)));

  // Into a plain view the objects come as layers.
  back.CopyToTVarnexaView(plain);
  // The background and one layer for each of the three objects, in drawing order; the memo arrives
  // as a text layer.
  ASSERT_EQ(4, plain->LayersCount());
  EXPECT_EQ(vxlkShape, plain->GetLayer(1)->Kind());
  EXPECT_EQ(vxlkLine, plain->GetLayer(2)->Kind());
  EXPECT_EQ(vxlkText, plain->GetLayer(3)->Kind());

  // The body's size limit: 65535 bytes are accepted, one more is refused
  // and leaves the block empty. The objects are stored compressed: a name of
  // bytes that do not compress sets the size.
  v->RemoveAllObjects();
  const int32_t named = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, clRed);
  std::string noise(70000, '\0');
  uint32_t seed = 12345;
  // A simple generator with a fixed seed, so each run gets the same bytes. The unsigned product
  // wraps around by design, and the top byte is taken because the low bits of such a generator
  // repeat quickly.
  for (char& c : noise) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  // Measures by really saving the object, and leaves its name at n bytes. The last call therefore
  // decides what a following CopyFromTVarnexaVect will store.
  const auto bodySize = [&](size_t n) {
    v->SetObjName(named, noise.substr(0, n));
    TMemoryStream s;
    v->SaveToStreamVXV(&s, -3);
    return s.Size();
  };
  // Starts about 100 bytes below the limit, to leave room for what compression adds, and goes up
  // one byte at a time to the longest name that still fits.
  size_t n = static_cast<size_t>(65535 - bodySize(0) - 100);
  while (bodySize(n + 1) <= 65535) ++n;
  // The loop ended after trying n + 1, so this call also sets the name back to n bytes before the
  // copy.
  ASSERT_EQ(65535, bodySize(n));
  annot.CopyFromTVarnexaVect(v);
  EXPECT_EQ(1, annot.ObjectsCount());
  annot.SaveToBuffer(buffer, length);
  freeMem(buffer);
  // The block is the body plus 12 bytes, the length of VARNEXAANNOT. The limit applies to the body
  // alone, so the complete block may be longer than 65535.
  EXPECT_EQ(65535 + 12, length);
  ASSERT_EQ(65536, bodySize(n + 1));
  EXPECT_EQ("Annotation block too large", annotFailure([&] { annot.CopyFromTVarnexaVect(v); }));
  EXPECT_TRUE(annot.IsEmpty());
  // Only the data is dropped; the block still counts as one for vector objects.
  EXPECT_TRUE(annot.HasVectorialObjects());
}

// Layer data becomes objects of a vector viewer, image layers included.
TEST_F(VectAnnotations, LayerBlocksBecomeObjects) {
  plain->LayersAdd(vxsRectangle, TRect(10, 12, 30, 32), clRed, 0, clRed);
  plain->LayersAdd(vxsEllipse, TRect(40, 5, 50, 15), clBlue, 0, clBlue);
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaView(plain);
  ASSERT_FALSE(annot.HasVectorialObjects());
  const int32_t before = v->ObjectsCount();
  v->AddNewObject(vxkLINE, TRect{0, 0, 3, 3}, clBlack);
  annot.CopyToTVarnexaVect(v);
  // The line added after the block was taken comes first, then the two layers in their order. The
  // plain view's background is not among them.
  ASSERT_EQ(before + 3, v->ObjectsCount());
  EXPECT_EQ(vxkLINE, v->GetObjKind(v->GetObjFromIndex(0)));
  EXPECT_EQ(vxkBOX, v->GetObjKind(v->GetObjFromIndex(1)));
  EXPECT_EQ(vxkELLIPSE, v->GetObjKind(v->GetObjFromIndex(2)));

  // A damaged layers stream adds nothing.
  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToBuffer(buffer, length);
  TVXVarnexaAnnot damaged(nullptr);
  damaged.LoadFromBuffer(buffer, length - 40);
  freeMem(buffer);
  // The text of the failure is left open here; what matters is that it raises and that no layer
  // read before the cut has been added.
  EXPECT_NE("no exception", annotFailure([&] { damaged.CopyToTVarnexaVect(v); }));
  EXPECT_EQ(before + 3, v->ObjectsCount());
}

// A TIFF page carries the block; read back, its objects go into a viewer.
TEST_F(VectAnnotations, ObjectBlocksTravelInTiffPages) {
  // Saving and loading by file name need the services and the format list, so both are set up
  // before the first TVarnexaIO is used.
  installIoServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  const std::string path = ::testing::TempDir() + "vect_annotations_test.tif";
  v->AddNewObject(vxkBOX, TRect{2, 2, 8, 6}, clRed);
  v->AddNewObject(vxkLINE, TRect{9, 9, 1, 1}, clBlue);
  auto image = plainPicture(12, 10, TRGB{255, 255, 255});
  auto io = TVarnexaIO::CreateFromBitmap(image.get());
  // The block belongs to the parameters, not to the image, and SaveToFile writes it into the page
  // from there.
  io->Params()->VarnexaAnnot()->CopyFromTVarnexaVect(v);
  io->SaveToFile(path);
  ASSERT_FALSE(io->Aborting());
  EXPECT_TRUE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(path, 0));

  // Loading puts the pixels into this bitmap and the block into the parameters of back, so nothing
  // is shared with the saving side except the file.
  TVXBitmap loaded;
  auto back = TVarnexaIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(back->LoadFromFile(path));
  TVXVarnexaAnnot* own = back->Params()->VarnexaAnnot();
  EXPECT_TRUE(own->HasVectorialObjects());
  EXPECT_EQ(2, own->ObjectsCount());
  ProbeVect* other = new ProbeVect(f->form.get());
  own->CopyToTVarnexaVect(other);
  ASSERT_EQ(2, other->ObjectsCount());
  TRect line{0, 0, 0, 0};
  other->GetObjRect(other->GetObjFromIndex(1), line);
  // The line was drawn from bottom right to top left, and that direction has to survive the file
  // too.
  EXPECT_EQ((TRect{9, 9, 1, 1}), line);
  EXPECT_EQ(clBlue, other->GetObjPenColor(other->GetObjFromIndex(1)));
  // The format list is shared by the whole process, so the formats are taken out again, and the
  // file is removed.
  unregisterBuiltinFormats();
  std::remove(path.c_str());
}

// Vector-object data draws where its objects lie, onto the bitmap and onto
// a printed page; a grey target becomes colour first.
TEST_F(VectAnnotations, ObjectBlocksDrawOntoBitmapsAndPages) {
  const int32_t box = v->AddNewObject(vxkBOX, TRect{10, 10, 40, 40}, clRed);
  v->SetObjBrushStyle(box, bsSolid);
  v->SetObjBrushColor(box, clRed);
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaVect(v);
  for (const TVXPixelFormat format : {vx24RGB, vx8g}) {
    TVXBitmap target;
    ASSERT_TRUE(target.Allocate(100, 50, format));
    if (format == vx8g)
      target.Fill(255.0);
    else
      target.Fill(TRGBA{255, 255, 255, 255});
    annot.DrawToBitmap(&target, true);
    // A red box cannot be shown in grey, so the vx8g target must have been converted, with its
    // size and its white background kept.
    ASSERT_EQ(vx24RGB, target.PixelFormat()) << int(format);
    EXPECT_EQ(100, target.Width());
    EXPECT_EQ(50, target.Height());
    // TRGB is listed as blue, green, red, so this is red. The point (25, 25) lies inside the box
    // from 10 to 40; the next two lie to its right and above it to the left.
    EXPECT_EQ((TRGB{0, 0, 255}), target.GetPixels_vx24RGB(25, 25)) << int(format);
    EXPECT_EQ((TRGB{255, 255, 255}), target.GetPixels_vx24RGB(70, 25)) << int(format);
    EXPECT_EQ((TRGB{255, 255, 255}), target.GetPixels_vx24RGB(5, 5)) << int(format);
  }

  // The page holds the image from (50, 50), one image pixel per page pixel.
  TPrinter printer;
  // Paper of 4 by 6 at 50 dots per inch makes 200 by 300 pixels, which fits into the 205 by 305
  // allowed for the preview. The margins of 1 are 50 pixels each.
  printer.SetPaperSize(4, 6);
  printer.SetResolution(50);
  auto image = plainPicture(100, 50, TRGB{255, 255, 255});
  auto io = TVarnexaIO::CreateFromBitmap(image.get());
  io->Params()->SetDpiX(50);
  io->Params()->SetDpiY(50);
  io->Params()->VarnexaAnnot()->Assign(&annot);
  // The same page without and with annotations: only the flag may make the box appear, although
  // the block is in the parameters both times.
  for (const bool annotations : {false, true}) {
    TBitmap preview;
    io->PreviewPrintImage(&preview, 205, 305, &printer, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0,
                          annotations, false, "", 5, 0, -1);
    ASSERT_EQ(200, preview.Width());
    // The page point (75, 75) is the image point (25, 25) moved by the margin of 50, inside the
    // box. The point (120, 75) is (70, 25) in the image, beside it.
    EXPECT_EQ(annotations ? clRed : clWhite, preview.Canvas()->Pixels(75, 75)) << annotations;
    EXPECT_EQ(clWhite, preview.Canvas()->Pixels(120, 75)) << annotations;
  }
  // The image itself is untouched.
  EXPECT_EQ((TRGB{255, 255, 255}), image->GetPixels_vx24RGB(25, 25));
}

}  // namespace
}  // namespace varnexa
