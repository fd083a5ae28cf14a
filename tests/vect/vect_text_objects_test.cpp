// Text and memo objects: placement of straight and turned texts, automatic
// sizes, generated curves and curved texts, memos drawn as the memo editor
// draws them, and in-place editing of both kinds.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/ui/vx_edit.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/streams.h"
#include "vect/text_control.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::VectOnForm;

// Draws text and memo objects on a white bitmap, reduces the result to the bounding box of its
// dark pixels and compares that box with positions worked out from the text's measured extent. The
// tests take their object from a VectOnForm, and most texts are set up by vtoAddText, which strips
// frame and background so that the glyphs alone leave ink. The extent has to be measured while a
// text is still unturned and uncurved, since it serves as the yardstick for the turned or curved
// drawing. The editing tests instead send Qt key events to the live editor widget and count the
// viewer's events in a VtoEvents.
constexpr TRGB kVtoWhite{255, 255, 255};

std::unique_ptr<TVXBitmap> vtoTarget(int32_t Width, int32_t Height) {
  return testing::plainPicture(Width, Height, kVtoWhite);
}

// The box of the pixels that are not white; Left > Right when there are none.
TRect vtoInk(TVXBitmap& Bmp) {
  // Starts inverted, at 1048576 and -1, so the first dark pixel sets all four sides. The sides are
  // inclusive pixel positions, so Right - Left is one less than the number of columns covered.
  TRect r{1 << 20, 1 << 20, -1, -1};
  for (int32_t y = 0; y < Bmp.Height(); ++y)
    for (int32_t x = 0; x < Bmp.Width(); ++x) {
      const TRGB p = Bmp.GetPixels_vx24RGB(x, y);
      // One channel below 160 is enough, so solid blue or yellow backgrounds count as ink as well
      // as black glyphs. The auto-size and memo tests depend on this.
      if (p.r < 160 || p.g < 160 || p.b < 160) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
    }
  return r;
}

// A black text without frame or background.
int32_t vtoAddText(testing::ProbeVect* V, const TRect& Box, const std::u16string& Text, int32_t Height = -20) {
  const int32_t h = V->AddNewObject(vxkTEXT, Box, clBlack);
  // With pen and brush both clear, the ink box measures glyphs and not the object's rectangle.
  V->SetObjPenStyle(h, psClear);
  V->SetObjBrushStyle(h, bsClear);
  V->SetObjFontHeight(h, Height);
  // Hard glyph edges keep the ink box from depending on how grey an edge pixel happens to be.
  V->SetObjFontQuality(h, vxfqNonAntialiased);
  V->SetObjText(h, Text);
  return h;
}

// The text's extent at 100 %, as StretchTextRect fits it.
TSize vtoExtent(testing::ProbeVect* V, int32_t hobj) {
  // StretchTextRect writes its result into the object's own rectangle, so the rectangle is saved
  // first, read back after the fit and then restored. The caller's object ends up where it was.
  TRect saved;
  V->GetObjRect(hobj, saved);
  V->StretchTextRect(hobj);
  TRect r;
  V->GetObjRect(hobj, r);
  V->SetObjRect(hobj, saved);
  return TSize{r.Right - r.Left, r.Bottom - r.Top};
}

// The ink of a black "HHxH" drawn in Box, and the text's extent.
TRect vtoDrawTurned(const TRect& Box, int32_t Escapement, TVXAlignment Align, bool Maintain, TSize& Extent) {
  VectOnForm f;
  const int32_t h = vtoAddText(f.vect, Box, u"HHxH");
  // Measured before the angle is set, so the extent is that of the unturned text whatever
  // Escapement is.
  Extent = vtoExtent(f.vect, h);
  // Escapement counts tenths of a degree: 900 becomes 90.0 degrees and 1799 becomes 179.9.
  f.vect->SetObjFontAngle(h, Escapement / 10.0);
  f.vect->SetObjTextAlign(h, Align);
  f.vect->SetObjTextMaintainAlignmentOnRotate(h, Maintain);
  // The bitmap reaches 40 pixels past the box on the right and at the bottom, so ink that strays
  // out there is still seen and not clipped away.
  auto target = vtoTarget(Box.Right + 40, Box.Bottom + 40);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  return vtoInk(*target);
}

TEST(VectTextObjects, StraightTextsSitByAlignmentAndAngle) {
  const TRect box{20, 20, 180, 180};
  // The unturned text gives the blank above and below its capitals within
  // its line, which a quarter turn puts left and right of them.
  TSize e;
  const TRect upright = vtoDrawTurned(box, 0, vxjLeft, false, e);
  const int32_t lineTop = box.Top + (box.Bottom - box.Top - e.cy) / 2;
  const double above = upright.Top - lineTop, below = lineTop + e.cy - upright.Bottom;
  struct Case {
    int32_t Escapement;
    TVXAlignment Align;
    bool Maintain;
    // Names the ink coordinate that Expected refers to: the left edge, the right edge or the
    // middle between them.
    enum { Left, Right, CentreX } Side;
    double Expected;
  };
  // The extent's width is the same for all cases, because it does not depend on angle or
  // alignment. At half a turn with the alignment kept, the expected right edge is therefore X2 -
  // w.
  const double X1 = box.Left, X2 = box.Right, w = e.cx;
  const Case cases[] = {
      {0, vxjLeft, false, Case::Left, X1},
      {0, vxjRight, false, Case::Right, X2},
      {0, vxjCenter, false, Case::CentreX, (X1 + X2) / 2},
      {900, vxjLeft, false, Case::Left, X1 + above},
      {900, vxjRight, false, Case::Right, X2 - below},
      // Half a turn: the text hangs left of its anchor, which sits w in...
      {1800, vxjLeft, false, Case::Left, X1},
      // ...mirrored when the alignment is kept on rotation, but not short of
      // exactly half a turn.
      {1800, vxjLeft, true, Case::Right, X2 - w},
      {1799, vxjLeft, true, Case::Left, X1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "escapement " << c.Escapement << " align " << int(c.Align) << " maintain "
                                      << c.Maintain);
    const TRect ink = vtoDrawTurned(box, c.Escapement, c.Align, c.Maintain, e);
    // An empty ink box has its sides reversed, and the comparisons below would then be made on
    // meaningless numbers.
    ASSERT_LE(ink.Left, ink.Right);
    const double got = c.Side == Case::Left    ? ink.Left
                       : c.Side == Case::Right ? ink.Right
                                               : (ink.Left + ink.Right) / 2.0;
    // Four pixels leave room for the side bearings, the blank columns a font puts beside its
    // letters.
    EXPECT_NEAR(got, c.Expected, 4.0);
    // The ink is centred vertically and spans about the text's width (less
    // the side bearings) along the text.
    const bool quarter = c.Escapement == 900;
    // Capitals do not fill their line evenly, so their middle may lie off the box's middle by up
    // to half a line height, plus one pixel for rounding.
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, (box.Top + box.Bottom) / 2.0, e.cy / 2.0 + 1);
    // After a quarter turn the text runs vertically, so its length is read from the ink's height
    // instead of its width.
    EXPECT_NEAR(quarter ? ink.Bottom - ink.Top : ink.Right - ink.Left, e.cx - 3, 4.0);
    // Everything stays inside the object's box.
    EXPECT_GE(ink.Left, box.Left);
    EXPECT_LE(ink.Right, box.Right);
  }
}

TEST(VectTextObjects, AutoSizeWidensTheDrawnBoxButNotTheStoredOne) {
  for (int32_t escapement : {0, 900}) {
    SCOPED_TRACE(escapement);
    VectOnForm f;
    // A box of 4 by 4 pixels is far too small for the text, so a drawing that kept to it would be
    // caught at once.
    const TRect box{10, 10, 14, 14};
    const int32_t h = vtoAddText(f.vect, box, u"Wide text");
    const TSize e = vtoExtent(f.vect, h);
    f.vect->SetObjRect(h, box);
    f.vect->SetObjFontAngle(h, escapement / 10.0);
    // The solid blue background counts as ink, so the ink box shows the widened background
    // rectangle and not just the letters.
    f.vect->SetObjBrushStyle(h, bsSolid);
    f.vect->SetObjBrushColor(h, clBlue);
    // Set in the record directly, so the stored rectangle is still the small box when the drawing
    // starts and can be compared with it afterwards.
    f.vect->GetObjRecord(h)->TextAutoSize = true;
    auto target = vtoTarget(200, 200);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);
    const TRect ink = vtoInk(*target);
    // A quarter turn swaps the sides: the drawn box is as wide as the line is high and as high as
    // the text is long.
    const int32_t w = escapement == 0 ? e.cx : e.cy, hh = escapement == 0 ? e.cy : e.cx;
    EXPECT_NEAR(ink.Right, box.Left + w, 1);
    EXPECT_NEAR(ink.Bottom, box.Top + hh, 1);
    TRect stored;
    f.vect->GetObjRect(h, stored);
    EXPECT_EQ(stored, box);

    // Setting the text fits the stored rectangle (at 100 %, unturned).
    f.vect->SetObjTextAutoSize(h, true);
    f.vect->SetObjText(h, u"Wide text");
    f.vect->GetObjRect(h, stored);
    EXPECT_EQ(stored, (TRect{10, 10, 10 + e.cx, 10 + e.cy}));
  }
}

TEST(VectTextObjects, AZeroHeightTakesTheBoxHeight) {
  VectOnForm f;
  // The box is 80 pixels high and the font height 0, so the size of the letter can come from the
  // box alone.
  const int32_t tall = vtoAddText(f.vect, TRect{10, 10, 190, 90}, u"H", 0);
  auto target = vtoTarget(200, 100);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  const TRect ink = vtoInk(*target);
  EXPECT_GT(ink.Bottom - ink.Top, 40);  // a capital of an 80-pixel font
  // A flat box gives the smallest font, not none and not a failure.
  f.vect->SetObjRect(tall, TRect{10, 10, 190, 10});
  EXPECT_NO_THROW(f.vect->DrawObjectsToBitmap(target.get(), false, true));
}

// Checks the number of points and the two end points of the generated curves. Points are fractions
// of the object's box, with Y growing downward, so {0.5, 1.0} is the middle of the bottom edge. An
// ellipse has 361 points, one per degree with the starting point repeated at the end; an arc has
// 181 for half a turn. A phase of 90 moves the ellipse's start from the bottom to the right-hand
// side, and Forward swaps the ends of an arc or a straight line.
TEST(VectTextObjects, CurveShapesAreGeneratedPointByPoint) {
  struct Case {
    TVXCurve Shape;
    int32_t Phase;
    bool Forward;
    int32_t Count;
    TDPoint First, Last;
  };
  // The cosine's X runs from 1/360 to 361/360, about 1.0028, so its last point lies slightly
  // beyond the box's right edge.
  const double third = 361.0 / 360;
  const Case cases[] = {
      {vxcNone, 0, false, 0, {}, {}},
      {vxcEllipse, 0, false, 361, {0.5, 1.0}, {0.5, 1.0}},
      {vxcEllipse, 90, true, 361, {1.0, 0.5}, {1.0, 0.5}},
      {vxcArc, 0, false, 181, {0.0, 0.5}, {1.0, 0.5}},
      {vxcArc, 0, true, 181, {1.0, 0.5}, {0.0, 0.5}},
      {vxcCosine, 0, false, 361, {1.0 / 360, 1.0}, {third, 1.0}},
      {vxcVertical, 0, false, 2, {0.5, 1.0}, {0.5, 0.0}},
      {vxcVertical, 0, true, 2, {0.5, 0.0}, {0.5, 1.0}},
      {vxcHorizontal, 0, false, 2, {1.0, 0.5}, {0.0, 0.5}},
      {vxcHorizontal, 0, true, 2, {0.0, 0.5}, {1.0, 0.5}},
  };
  VectOnForm f;
  const int32_t h = vtoAddText(f.vect, TRect{0, 0, 100, 100}, u"abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << int(c.Shape) << " phase " << c.Phase << " forward " << c.Forward);
    f.vect->SetObjTextCurve(h, 9, 9);  // replaced, not kept
    f.vect->SetObjTextCurveShape(h, c.Shape, c.Phase, c.Forward);
    const TVXVObject& o = *f.vect->GetObjRecord(h);
    ASSERT_EQ(o.CurvedLen, c.Count);
    // CurvedLen and the size of CurvedPos are separate values and have to agree.
    ASSERT_EQ(o.CurvedPos.size(), size_t(c.Count));
    // A straight text has no points, and front() or back() on an empty vector is undefined.
    if (c.Count == 0) continue;
    EXPECT_NEAR(o.CurvedPos.front().X, c.First.X, 1e-6);
    EXPECT_NEAR(o.CurvedPos.front().Y, c.First.Y, 1e-6);
    EXPECT_NEAR(o.CurvedPos.back().X, c.Last.X, 1e-4);
    EXPECT_NEAR(o.CurvedPos.back().Y, c.Last.Y, 1e-4);
  }
}

TEST(VectTextObjects, PolylinesGiveTheirShapeScaledToTheirBase) {
  VectOnForm f;
  const int32_t text = vtoAddText(f.vect, TRect{0, 0, 100, 100}, u"abc");
  const int32_t poly = f.vect->AddNewObject(vxkPOLYLINE, TRect{0, 0, 10, 10}, clBlack);
  TVXVObject& p = *f.vect->GetObjRecord(poly);
  // Each point is taken relative to the base and divided by its size. The base is 40 by 40 from
  // (10, 20), so (30, 20) gives (20/40, 0/40) = (0.5, 0.0) and (50, 60) gives (1.0, 1.0).
  p.PolyPoints = {TPoint{10, 20}, TPoint{30, 20}, TPoint{50, 60}};
  p.PolyPointsCount = p.PolyPointsAllocated = 3;
  p.PolyBaseX1 = 10;
  p.PolyBaseY1 = 20;
  p.PolyBaseX2 = 50;
  p.PolyBaseY2 = 60;
  f.vect->SetObjTextCurveFromPolyline(text, poly);
  const TVXVObject& o = *f.vect->GetObjRecord(text);
  ASSERT_EQ(o.CurvedLen, 3);
  EXPECT_EQ(o.CurvedPos[1], (TDPoint{0.5, 0.0}));
  EXPECT_EQ(o.CurvedPos[2], (TDPoint{1.0, 1.0}));
  // A flat base has no shape to scale: the text becomes straight.
  p.PolyBaseY2 = 20;
  f.vect->SetObjTextCurveFromPolyline(text, poly);
  EXPECT_EQ(f.vect->GetObjRecord(text)->CurvedLen, 0);
}

TEST(VectTextObjects, CurvedTextsFollowTheirCurveAndDropWhatDoesNotFit) {
  struct Case {
    TVXCurve Shape;
    bool Stretch;
    bool Tall;  // the ink is taller than wide
  };
  const Case cases[] = {{vxcHorizontal, true, false}, {vxcVertical, true, true}, {vxcHorizontal, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << int(c.Shape) << " stretch " << c.Stretch);
    VectOnForm f;
    const TRect box{20, 20, 180, 180};
    const int32_t h = vtoAddText(f.vect, box, u"ABCDEF");
    // This has to come before SetObjTextCurveShape, because the extent wanted here is that of the
    // straight text.
    const TSize e = vtoExtent(f.vect, h);  // while the text is straight
    f.vect->SetObjTextCurveStretch(h, c.Stretch);
    f.vect->SetObjTextCurveShape(h, c.Shape, 0, true);
    auto target = vtoTarget(200, 200);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);
    const TRect ink = vtoInk(*target);
    ASSERT_LE(ink.Left, ink.Right);
    // The sign of the comparison tells whether the letters ran along the vertical or the
    // horizontal line.
    EXPECT_EQ(ink.Bottom - ink.Top > ink.Right - ink.Left, c.Tall);
    const TVXVObject& o = *f.vect->GetObjRecord(h);
    // The drawing's extent holds every character drawn.
    EXPECT_LE(o.plim.Left, ink.Left + 1);
    EXPECT_GE(o.plim.Right, ink.Right - 1);
    // Stretching spreads the six letters over the curve's 160 pixels, so that case must pass 120.
    // Without stretching, the span stays near the extent's width.
    if (!c.Stretch) {
      // Characters are a character's width apart: six of them span about
      // the text's width, not the curve's 160 pixels.
      EXPECT_LT(ink.Right - ink.Left, e.cx + 10);
    } else if (!c.Tall) {
      EXPECT_GT(ink.Right - ink.Left, 120);
    }
  }
  // A curve shorter than the text drops the characters that do not fit.
  VectOnForm g;
  // The box is 40 pixels wide while sixteen letters of a 20-pixel font need several times that, so
  // most of them have to go.
  const int32_t h = vtoAddText(g.vect, TRect{20, 20, 60, 180}, u"ABCDEFGHIJKLMNOP");
  g.vect->SetObjTextCurveStretch(h, false);
  g.vect->SetObjTextCurveShape(h, vxcHorizontal, 0, true);
  auto target = vtoTarget(200, 200);
  g.vect->DrawObjectsToBitmap(target.get(), false, true);
  // The curve ends at X 60; the extra 20 allows for the last letter reaching past the end by up to
  // about its own size.
  EXPECT_LE(vtoInk(*target).Right, 60 + 20);
}

TEST(VectTextObjects, AMemoIsDrawnAsTheMemoEditorPaintsIt) {
  VectOnForm f;
  const TRect box{10, 12, 150, 90};
  // The pictures are compared pixel by pixel below, so smoothing that only one of them had would
  // show up as a difference.
  f.vect->SetObjAntialias(false);
  const int32_t h = f.vect->AddNewObject(vxkMEMO, box, clBlack);
  f.vect->SetObjFontHeight(h, -14);
  f.vect->SetObjBrushStyle(h, bsSolid);
  f.vect->SetObjBrushColor(h, clYellow);
  f.vect->SetObjMemoLineSpace(h, 3);
  f.vect->SetObjText(h, u"one two three four five six seven eight nine");
  auto drawn = vtoTarget(170, 110);
  f.vect->DrawObjectsToBitmap(drawn.get(), false, true);

  // The reference control repeats the object's settings by hand. A setting changed on the object
  // above has to be changed here as well, or the two pictures part.
  TVXTextControl control(nullptr);
  control.SetTextWideString(f.vect->GetObjText(h));
  // The memo was given no font name, so this has to match the one new objects start with.
  control.DefaultFont()->SetName("Arial");
  control.DefaultFont()->SetHeight(-14);
  control.DefaultFont()->SetColor(clBlack);
  control.DefaultFontBrush()->SetColor(clYellow);
  control.DefaultFontBrush()->SetStyle(bsSolid);
  control.Brush()->SetColor(clYellow);
  control.Brush()->SetStyle(bsSolid);
  // The border is read from the object and not written out, so the comparison holds whatever the
  // memo's default border is.
  control.BorderPen()->SetColor(f.vect->GetObjMemoBorderColor(h));
  control.BorderPen()->SetStyle(f.vect->GetObjMemoBorderStyle(h));
  control.BorderPen()->SetWidth(1);
  control.SetIsFontLocked(true);
  control.SetGlobalLineSpace(3);
  control.Init();
  auto reference = vtoTarget(170, 110);
  {
    // The canvas lives in a block of its own, so it is gone before the reference's pixels are
    // read.
    TVXCanvas canvas(reference->GetCanvas(), false, true);
    // The object's edges are inclusive, hence the + 1: 10 to 150 is 141 pixels wide and 12 to 90
    // is 79 high.
    control.PaintTo(&canvas, box.Left, box.Top, box.Right - box.Left + 1, box.Bottom - box.Top + 1, false);
  }
  int32_t differing = 0;
  for (int32_t y = 0; y < 110; ++y)
    for (int32_t x = 0; x < 170; ++x)
      if (!(drawn->GetPixels_vx24RGB(x, y) == reference->GetPixels_vx24RGB(x, y))) ++differing;
  EXPECT_EQ(differing, 0);
  // Two blank pictures would also agree. The value 1 << 20 is what vtoInk leaves in Left when it
  // found nothing.
  EXPECT_NE(vtoInk(*drawn).Left, 1 << 20);
  // The laid-out lines, and the object keeps its text and formats.
  const std::u16string lines = f.vect->GetMemoFormattedString(h);
  // The text was set without line breaks, so these come from wrapping at the box's width.
  EXPECT_GE(std::count(lines.begin(), lines.end(), u'\n'), 2);
  EXPECT_EQ(f.vect->GetObjText(h), u"one two three four five six seven eight nine");
  EXPECT_TRUE(f.vect->GetObjRecord(h)->TextFormat.has_value());
}

// ---- in-place editing ---------------------------------------------------------------

struct VtoEvents {
  int activated = 0, deactivated = 0, edits = 0, changes = 0;
  // Points at the control the viewer passed to OnTextEdit; it is borrowed and not to be deleted
  // here.
  TObject* editor = nullptr;
  int32_t edited = -1;
};

// The handlers keep a reference to E, so it has to stay alive for as long as V may raise one of
// these events.
void vtoListen(testing::ProbeVect* V, VtoEvents& E) {
  V->OnActivateTextEdit = [&E](TObject*) { ++E.activated; };
  V->OnDeactivateTextEdit = [&E](TObject*) { ++E.deactivated; };
  V->OnTextEdit = [&E](TObject*, int32_t hobj, TObject* Editor) {
    ++E.edits;
    E.edited = hobj;
    E.editor = Editor;
  };
  V->OnVectorialChanged = [&E](TObject*) { ++E.changes; };
}

// Searches all of the application's widgets and takes the first visible line edit. The form must
// have been shown before, since isVisible is false inside a hidden window, and no other line edit
// should be on screen.
QLineEdit* vtoVisibleLineEdit() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* e = qobject_cast<QLineEdit*>(w); e != nullptr && e->isVisible()) return e;
  return nullptr;
}

void vtoSendKey(QWidget* W, int Key, const QString& Text = QString()) {
  // sendEvent delivers at once and does not take ownership, so the events can live on the stack
  // and the key's effect can be checked right after the call.
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
  QCoreApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
  QCoreApplication::sendEvent(W, &release);
}

TEST(VectTextObjects, F2EditsATextInPlaceAndTheEndingKeyDecides) {
  struct Case {
    int Key;
    std::u16string Committed;
    int Changes;  // Enter reports the change from the end and from the key
  };
  // Enter keeps the typed text, Escape brings back the old one.
  const Case cases[] = {{Qt::Key_Return, u"Helloabc", 2}, {Qt::Key_Escape, u"Hello", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    VectOnForm f;
    f.form->Show();
    const int32_t h = vtoAddText(f.vect, TRect{10, 10, 60, 30}, u"Hello");
    // The zoom is set before editing starts, so the editor has to be placed and its font scaled
    // from the first moment: a height of -20 at 200 % becomes -40.
    f.vect->SetZoom(200);
    f.vect->AddSelObject(h);
    VtoEvents e;
    vtoListen(f.vect, e);
    // The virtual key codes of the function keys are consecutive, so this is F2.
    uint16_t key = VK_F1 + 1;
    f.vect->KeyDown(key, TShiftState{});
    ASSERT_EQ(f.vect->ObjTextEditMode(), h);
    EXPECT_EQ(e.activated, 1);
    EXPECT_EQ(e.edits, 1);
    EXPECT_EQ(e.edited, h);
    auto* editor = dynamic_cast<TVXEdit*>(e.editor);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Visible());
    EXPECT_EQ(editor->Text(), "Hello");
    // Over the object at the zoom.
    EXPECT_EQ(editor->Left(), f.vect->XBmp2Scr(10));
    EXPECT_EQ(editor->Top(), f.vect->YBmp2Scr(10));
    EXPECT_EQ(editor->Width(), f.vect->XBmp2Scr(60) - f.vect->XBmp2Scr(10));
    EXPECT_EQ(editor->Font()->Height(), -40);

    QLineEdit* line = vtoVisibleLineEdit();
    ASSERT_NE(line, nullptr);
    // Behind the five letters of "Hello", so the typed letters are appended.
    line->setCursorPosition(5);
    for (QChar ch : QString("abc")) vtoSendKey(line, ch.unicode(), QString(ch));
    EXPECT_EQ(editor->Text(), "Helloabc");
    // Cleared after typing, so the count below covers the ending key alone.
    e.changes = 0;
    vtoSendKey(line, c.Key);
    EXPECT_EQ(f.vect->ObjTextEditMode(), -1);
    // The editor is hidden and not destroyed, which is why the pointer from the event can still be
    // used.
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(f.vect->GetObjText(h), c.Committed);
    EXPECT_EQ(e.deactivated, 1);
    EXPECT_EQ(e.changes, c.Changes);
  }
}

TEST(VectTextObjects, AnAutoSizedTextGrowsWhileTypedAndFitsWhenDone) {
  VectOnForm f;
  f.form->Show();
  const int32_t h = vtoAddText(f.vect, TRect{10, 10, 30, 30}, u"ab");
  // Set in the record, so the rectangle still ends at 30 when typing starts and any growth comes
  // from the keys.
  f.vect->GetObjRecord(h)->TextAutoSize = true;
  f.vect->SetZoom(200);
  f.vect->SetObjTextEditMode(h);
  ASSERT_EQ(f.vect->ObjTextEditMode(), h);
  QLineEdit* line = vtoVisibleLineEdit();
  ASSERT_NE(line, nullptr);
  line->setCursorPosition(2);
  for (QChar ch : QString("WWWWWW")) vtoSendKey(line, ch.unicode(), QString(ch));
  TRect r;
  f.vect->GetObjRect(h, r);
  EXPECT_GT(r.Right, 30);  // grown in bitmap pixels by the text's width at the zoom
  // Kept before Enter is sent, because the final fit replaces the rectangle.
  const int32_t typingRight = r.Right;
  vtoSendKey(line, Qt::Key_Return);
  EXPECT_EQ(f.vect->GetObjText(h), u"abWWWWWW");
  f.vect->GetObjRect(h, r);
  EXPECT_LT(r.Right, typingRight);  // the end fits without the spare "M"
  EXPECT_GT(r.Right, 30);
}

TEST(VectTextObjects, ATextThatIsNotEditableDoesNotStart) {
  VectOnForm f;
  const int32_t h = vtoAddText(f.vect, TRect{10, 10, 60, 30}, u"Fixed");
  // The refusal has to come from SetObjTextEditMode itself: neither event may fire and the mode
  // stays at -1.
  f.vect->SetObjTextEditable(h, false);
  VtoEvents e;
  vtoListen(f.vect, e);
  f.vect->SetObjTextEditMode(h);
  EXPECT_EQ(f.vect->ObjTextEditMode(), -1);
  EXPECT_EQ(e.activated, 0);
  EXPECT_EQ(e.edits, 0);
}

TEST(VectTextObjects, EditingAMemoKeepsItsCharacterFormats) {
  VectOnForm f;
  f.form->Show();
  const int32_t h = f.vect->AddNewObject(vxkMEMO, TRect{10, 10, 120, 80}, clBlack);
  // With the font unlocked, characters can have formats of their own, which the bold letter below
  // needs.
  f.vect->SetObjFontLocked(h, false);
  f.vect->SetObjText(h, u"ab");
  VtoEvents e;
  vtoListen(f.vect, e);
  f.vect->SetObjTextEditMode(h);
  TVXTextControl* memo = f.vect->MemoEdit();
  ASSERT_EQ(f.vect->ObjTextEditMode(), h);
  EXPECT_EQ(e.editor, memo);
  EXPECT_TRUE(memo->Visible());
  EXPECT_EQ(memo->TextWideString().value_or(u""), u"ab");
  EXPECT_EQ(memo->Left(), f.vect->XBmp2Scr(10));
  // One pixel more than the difference of the edges, unlike the editor for plain texts.
  EXPECT_EQ(memo->Width(), f.vect->XBmp2Scr(120) - f.vect->XBmp2Scr(10) + 1);

  // Saved while being edited, the memo keeps its text.
  {
    TMemoryStream saved;
    f.vect->SaveToStreamVXV(&saved, -3);
    VectOnForm copy;
    // Saving leaves the position at the end, so the stream is rewound before the copy reads it.
    saved.SetPosition(0);
    ASSERT_TRUE(copy.vect->LoadFromStreamVXV(&saved, false));
    EXPECT_EQ(copy.vect->GetObjText(copy.vect->GetObjFromIndex(0)), u"ab");
    // While a memo is edited its text lives in the editor and the record's Text is empty, so
    // saving has to fetch it from there.
    EXPECT_FALSE(f.vect->GetObjRecord(h)->Text.has_value());  // still the editor's
  }

  TFont bold;
  bold.SetName("Arial");
  bold.SetHeight(-20);
  bold.SetStyle(TFontStyles{fsBold});
  // Set before the letter is typed, so the bold format goes to the new character and not to "ab".
  memo->SetXFont(&bold);
  memo->AddChar(u'c');  // at the caret, which editing starts at 0
  // Key code 27 is Escape. For a memo it ends editing and keeps what was typed, where the same key
  // on a plain text discards it.
  uint16_t key = 27;
  ASSERT_TRUE(memo->OnKeyDown);
  memo->OnKeyDown(memo, key, TShiftState{});
  // The handler clears the key to mark it as used up.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(f.vect->ObjTextEditMode(), -1);
  EXPECT_FALSE(memo->Visible());
  EXPECT_EQ(e.deactivated, 1);

  const TVXVObject& o = *f.vect->GetObjRecord(h);
  ASSERT_EQ(o.Text.value_or(u""), u"cab");
  ASSERT_TRUE(o.TextFormat && o.TextFormatRef);
  // One entry per character, an index into TextFormat. For "cab", refs[0] belongs to the bold "c",
  // while "a" and "b" still share a single format.
  const std::vector<int32_t>& refs = *o.TextFormatRef;
  ASSERT_GE(refs.size(), 3u);
  EXPECT_TRUE((*o.TextFormat)[size_t(refs[0])].style.Contains(fsBold));
  EXPECT_FALSE((*o.TextFormat)[size_t(refs[1])].style.Contains(fsBold));
  EXPECT_EQ(refs[1], refs[2]);
  // The text has moved back to the object, and the editor holds none.
  EXPECT_FALSE(memo->TextWideString().has_value());
}

}  // namespace
}  // namespace varnexa
