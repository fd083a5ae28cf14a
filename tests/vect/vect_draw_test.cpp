// The drawing of the vector objects: each kind against a reference drawn by
// Qt, arrow heads, transparency and blend operations through the work
// bitmap, soft shadows, highlight boxes, antialiasing (the canvas's and the
// supersampled one), objects anchored to layers, rulers, angles and line
// labels, and the canvas confined to the measured box.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/processing_services.h"
#include "tests/support/restorer.h"
#include "vect/extended_object.h"
#include "vect/varnexa_vect.h"

namespace varnexa {
namespace {

constexpr TRGB kVdWhite{255, 255, 255};
constexpr TRGB kVdBlack{0, 0, 0};
constexpr TRGB kVdRed{0, 0, 255};  // blue, green, red

// A vector viewer with the drawing pass opened up.
class VdProbe : public TVarnexaVect {
public:
  using TVarnexaVect::TVarnexaVect;
  using TVarnexaVect::DrawObjects;
  using TVarnexaVect::GetObjRecord;
};

struct VdForm {
  VdForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 200, 200);
    vect = new VdProbe(form.get());
    vect->SetParent(form.get());
    vect->SetBounds(0, 0, 160, 160);
    vect->SetObjAntialias(false);
  }
  // An object of Kind in Rect: pen black 1 pixel, brush red.
  int32_t add(TVXVObjectKind Kind, const TRect& Rect) {
    const int32_t h = vect->AddNewObject(Kind, Rect, clBlack);
    vect->SetObjPenColor(h, clBlack);
    vect->SetObjPenWidth(h, 1);
    vect->SetObjBrushColor(h, clRed);
    vect->SetObjBrushStyle(h, bsSolid);
    return h;
  }
  std::unique_ptr<TForm> form;
  VdProbe* vect = nullptr;  // owned by the form
};

std::unique_ptr<TVXBitmap> vdTarget(int32_t W, int32_t H, TRGB Colour = kVdWhite) {
  auto bmp = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(bmp->Allocate(W, H, vx24RGB));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) bmp->SetPixels_vx24RGB(x, y, Colour);
  EXPECT_FALSE(bmp->HasAlphaChannel());
  return bmp;
}

bool vdMarked(TVXBitmap& B, int32_t x, int32_t y) { return !(B.GetPixels_vx24RGB(x, y) == kVdWhite); }
bool vdMarked(const QImage& Q, int32_t x, int32_t y) { return Q.pixel(x, y) != qRgb(255, 255, 255); }

// The share of the marked pixels of A that have a marked pixel of B within
// one pixel: rasterizers may place an edge one pixel apart.
template <class ImgA, class ImgB>
double vdCovered(ImgA& A, ImgB& B, int32_t W, int32_t H) {
  int32_t marked = 0, near = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      if (!vdMarked(A, x, y)) continue;
      ++marked;
      bool found = false;
      for (int32_t dy = -1; dy <= 1 && !found; ++dy)
        for (int32_t dx = -1; dx <= 1 && !found; ++dx) {
          const int32_t u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < W && v < H && vdMarked(B, u, v);
        }
      if (found) ++near;
    }
  return marked == 0 ? 0.0 : double(near) / marked;
}

int vdDistinctColours(TVXBitmap& B) {
  std::vector<uint32_t> seen;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB p = B.GetPixels_vx24RGB(x, y);
      const uint32_t v = p.r | (p.g << 8) | (p.b << 16);
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    }
  return static_cast<int>(seen.size());
}

TEST(VectObjectDrawing, EachKindMatchesAReferenceDrawnByQt) {
  struct Case {
    const char* name;
    TVXVObjectKind kind;
    TRect rect;
    std::function<void(VdForm&, int32_t)> setup;
    std::function<void(QPainter&)> reference;
    TPoint inside;  // a pixel of the brush, or (-1, -1)
    double cover = 0.95;  // the share of each drawing the other must cover
  };
  const std::vector<Case> cases = {
      {"line", vxkLINE, TRect{10, 12, 50, 40}, nullptr,
       [](QPainter& p) { p.drawLine(QPointF(10.5, 12.5), QPointF(50.5, 40.5)); }, TPoint{-1, -1}},
      {"ellipse", vxkELLIPSE, TRect{10, 10, 50, 40}, nullptr,
       [](QPainter& p) { p.drawEllipse(QRectF(10.5, 10.5, 40, 30)); }, TPoint{30, 25}},
      {"arc", vxkARC, TRect{10, 10, 50, 40},
       [](VdForm& f, int32_t h) {
         f.vect->SetObjArcStartingAngle(h, 0);
         f.vect->SetObjArcEndingAngle(h, std::numbers::pi);
       },
       [](QPainter& p) { p.drawArc(QRectF(10.5, 10.5, 40, 30), 0, 180 * 16); }, TPoint{-1, -1}},
      {"three-quarter arc", vxkARC, TRect{10, 10, 50, 40},
       [](VdForm& f, int32_t h) {
         f.vect->SetObjArcStartingAngle(h, 0);
         f.vect->SetObjArcEndingAngle(h, std::numbers::pi / 2);  // downwards: y grows down
       },
       [](QPainter& p) { p.drawArc(QRectF(10.5, 10.5, 40, 30), 0, 270 * 16); }, TPoint{-1, -1}},
      {"full-turn arc", vxkARC, TRect{10, 10, 50, 40}, nullptr,  // the default angles, 0 to 2 pi
       // Drawn as two half turns through radial points, which land a pixel
       // off Qt's ellipse in places; without the whole-turn rule it is a dot.
       [](QPainter& p) { p.drawArc(QRectF(10.5, 10.5, 40, 30), 0, 360 * 16); }, TPoint{-1, -1}, 0.85},
      {"closed polyline", vxkPOLYLINE, TRect{10, 10, 50, 40},
       [](VdForm& f, int32_t h) {
         f.vect->SetObjPolylinePoints(h, {TPoint{10, 40}, TPoint{30, 10}, TPoint{50, 40}});
         f.vect->SetObjPolylineClosed(h, true);
       },
       [](QPainter& p) {
         p.drawPolygon(QPolygonF({QPointF(10.5, 40.5), QPointF(30.5, 10.5), QPointF(50.5, 40.5)}));
       },
       TPoint{30, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VdForm f;
    const int32_t h = f.add(c.kind, c.rect);
    if (c.setup) c.setup(f, h);
    auto target = vdTarget(64, 56);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);

    QImage ref(64, 56, QImage::Format_RGB32);
    ref.fill(Qt::white);
    {
      QPainter p(&ref);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(c.kind == vxkLINE || c.kind == vxkARC ? QBrush(Qt::NoBrush) : QBrush(Qt::red));
      c.reference(p);
    }
    EXPECT_GE(vdCovered(*target, ref, 64, 56), c.cover);
    EXPECT_GE(vdCovered(ref, *target, 64, 56), c.cover);
    if (c.inside.X >= 0) {
      EXPECT_EQ(target->GetPixels_vx24RGB(c.inside.X, c.inside.Y), kVdRed);
    }
  }
}

TEST(VectObjectDrawing, BoxesArePixelExactAndPlimHoldsTheirCorners) {
  VdForm f;
  const int32_t h = f.add(vxkBOX, TRect{5, 6, 20, 18});
  auto target = vdTarget(30, 30);
  f.vect->DrawOneObjectToBitmap(h, target.get(), false, true);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const bool in = x >= 5 && x <= 20 && y >= 6 && y <= 18;
      const bool edge = in && (x == 5 || x == 20 || y == 6 || y == 18);
      const TRGB want = edge ? kVdBlack : in ? kVdRed : kVdWhite;
      ASSERT_EQ(target->GetPixels_vx24RGB(x, y), want) << x << "," << y;
    }
  const TVXVObject* o = f.vect->GetObjRecord(h);
  EXPECT_EQ(o->plim, (TRect{5, 6, 20, 18}));
  EXPECT_EQ(o->pwidth, 1);
}

TEST(VectObjectDrawing, ArrowHeadsPointAlongTheLineWhateverItsSlant) {
  // An outward head at the end: the base across the line 10 pixels before
  // it, 10 pixels wide, the tip at the end point.
  struct Case {
    TRect line;
    TRect plim;
  };
  const std::vector<Case> cases = {
      {TRect{10, 30, 50, 30}, TRect{10, 25, 50, 35}},  // horizontal
      {TRect{10, 30, 50, 31}, TRect{10, 27, 50, 35}},  // tilted: the half width truncated to 4
      {TRect{30, 10, 30, 50}, TRect{25, 10, 35, 50}},  // vertical
      {TRect{50, 30, 10, 30}, TRect{10, 25, 50, 35}},  // right to left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line.Left << "," << c.line.Top << "-" << c.line.Right << ","
                                      << c.line.Bottom);
    VdForm f;
    const int32_t h = f.vect->AddNewObject(vxkLINE, TRect{0, 0, 1, 1}, clBlack);
    TVXVObject* o = f.vect->GetObjRecord(h);
    o->x1 = c.line.Left, o->y1 = c.line.Top, o->x2 = c.line.Right, o->y2 = c.line.Bottom;
    o->PenColor = o->BrushColor = clBlack;
    o->BrushStyle = bsSolid;
    o->PenWidth = 1;
    o->BeginShape = vxsNone;
    o->EndShape = vxsOutArrow;
    o->ShapeWidth = 10;
    o->ShapeHeight = 10;
    auto target = vdTarget(60, 60);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);
    EXPECT_EQ(o->plim, c.plim);
    // The head is filled: a pixel inside it, 6 pixels back from the tip and
    // 2 beside the line, is drawn.
    const double len = std::hypot(double(c.line.Left) - c.line.Right, double(c.line.Top) - c.line.Bottom);
    const double dx = (c.line.Left - c.line.Right) / len, dy = (c.line.Top - c.line.Bottom) / len;
    const int32_t px = int32_t(std::lround(c.line.Right + 6 * dx - 2 * dy));
    const int32_t py = int32_t(std::lround(c.line.Bottom + 6 * dy + 2 * dx));
    EXPECT_EQ(target->GetPixels_vx24RGB(px, py), kVdBlack) << px << "," << py;
  }
}

TEST(VectObjectDrawing, TransparencyAndBlendOperations) {
  VdForm f;
  // A half-transparent red box over white: straight through the canvas.
  const int32_t box = f.add(vxkBOX, TRect{4, 4, 20, 20});
  f.vect->SetObjPenColor(box, clRed);
  f.vect->SetObjTransparency(box, 128);
  auto target = vdTarget(30, 30);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  const TRGB half = target->GetPixels_vx24RGB(12, 12);
  EXPECT_EQ(half.r, 255);
  EXPECT_NEAR(half.g, 127, 3);
  EXPECT_NEAR(half.b, 127, 3);

  // A multiplying grey box over grey darkens it; the normal one covers it.
  f.vect->SetObjTransparency(box, 255);
  f.vect->SetObjBrushColor(box, TColor(0x808080));
  f.vect->SetObjPenColor(box, TColor(0x808080));
  for (TVXRenderOperation op : {vxlNormal, vxlMul}) {
    f.vect->SetObjBlendOperation(box, op);
    auto grey = vdTarget(30, 30, TRGB{128, 128, 128});
    f.vect->DrawObjectsToBitmap(grey.get(), false, true);
    const TRGB p = grey->GetPixels_vx24RGB(12, 12);
    EXPECT_NEAR(p.g, op == vxlNormal ? 128 : 64, 2) << int(op);
    EXPECT_EQ(grey->GetPixels_vx24RGB(26, 26), (TRGB{128, 128, 128}));
  }

  // A text at transparency 128 is blended at half strength through the work
  // bitmap and its coverage; an opaque one is drawn straight.
  const int32_t text = f.vect->AddNewObject(vxkTEXT, TRect{2, 2, 60, 30}, clBlack);
  f.vect->SetObjBrushStyle(text, bsClear);
  f.vect->SetObjPenColor(text, clBlack);
  f.vect->SetObjFontHeight(text, -20);
  f.vect->SetObjText(text, u"MWMW");
  // Both with the canvas confined to the object and over the whole target.
  for (bool objectCanvas : {true, false}) {
    SCOPED_TRACE(objectCanvas);
    int darkest[2] = {255, 255};
    for (int i = 0; i < 2; ++i) {
      f.vect->SetObjTransparency(text, i == 0 ? 255 : 128);
      auto t = vdTarget(64, 34);
      f.vect->DrawObjects(true, t.get(), false, text, -1, objectCanvas);
      for (int32_t y = 0; y < 34; ++y)
        for (int32_t x = 0; x < 64; ++x) darkest[i] = std::min<int>(darkest[i], t->GetPixels_vx24RGB(x, y).g);
    }
    EXPECT_LE(darkest[0], 10);
    EXPECT_NEAR(darkest[1], 127, 12);
  }
}

TEST(VectObjectDrawing, SoftShadowFallsBesideTheObject) {
  VdForm f;
  const int32_t box = f.add(vxkBOX, TRect{10, 10, 25, 25});
  TVXVSoftShadow* shadow = f.vect->GetObjSoftShadow(box);
  ASSERT_NE(shadow, nullptr);
  shadow->Enabled = true;
  shadow->Radius = 2;
  shadow->OffsetX = 4;
  shadow->OffsetY = 4;
  shadow->Intensity = 100;
  shadow->ShadowColor = TRGB{0, 0, 0};
  auto target = vdTarget(50, 50);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  EXPECT_EQ(target->GetPixels_vx24RGB(17, 17), kVdRed);
  const TRGB beside = target->GetPixels_vx24RGB(27, 27);
  EXPECT_LT(beside.g, 200);  // the shadow darkens the white below right
  EXPECT_EQ(target->GetPixels_vx24RGB(5, 5), kVdWhite);  // none above left
  EXPECT_EQ(target->GetPixels_vx24RGB(45, 45), kVdWhite);
}

TEST(VectObjectDrawing, HighlightBoxesMarkLightPartsAndKeepDarkOnes) {
  VdForm f;
  const int32_t box = f.add(vxkBOX, TRect{0, 0, 39, 9});
  f.vect->SetObjBoxHighLight(box, true);
  f.vect->SetObjBrushColor(box, clYellow);
  auto target = vdTarget(40, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 20; x < 40; ++x) target->SetPixels_vx24RGB(x, y, kVdBlack);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  EXPECT_EQ(target->GetPixels_vx24RGB(5, 5), (TRGB{0, 255, 255}));  // yellow
  EXPECT_EQ(target->GetPixels_vx24RGB(30, 5), kVdBlack);
  EXPECT_EQ(f.vect->GetObjRecord(box)->PenWidth, 1);
}

TEST(VectObjectDrawing, AntialiasingSoftensEdges) {
  // Through the canvas (ObjAntialias), and supersampled through the work
  // bitmap when the drawing layer is off and Antialias is asked for.
  // The supersampled drawing is reduced through the processing module's
  // resampling.
  testing::ProcessingServicesScope services;
  testing::Restorer restore;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  restore.keep([settings] { return settings->UseGDIPlus(); }, [settings](bool v) { settings->SetUseGDIPlus(v); });
  struct Case {
    const char* name;
    bool objAntialias;
    bool useGdiPlus;
    bool antialias;
    bool smooth;
  };
  const std::vector<Case> cases = {
      {"plain", false, true, false, false},
      {"canvas", true, true, false, true},
      {"supersampled", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->SetUseGDIPlus(c.useGdiPlus);
    VdForm f;
    f.vect->SetObjAntialias(c.objAntialias);
    const int32_t e = f.add(vxkELLIPSE, TRect{5, 5, 40, 30});
    f.vect->SetObjPenColor(e, clRed);
    auto target = vdTarget(48, 40);
    f.vect->DrawObjectsToBitmap(target.get(), c.antialias, true);
    EXPECT_EQ(target->GetPixels_vx24RGB(22, 17), kVdRed);
    EXPECT_EQ(target->GetPixels_vx24RGB(1, 1), kVdWhite);
    if (c.smooth)
      EXPECT_GT(vdDistinctColours(*target), 2);
    else
      EXPECT_EQ(vdDistinctColours(*target), 2);
  }
}

TEST(VectObjectDrawing, ObjectsAnchoredToLayersGoIntoTheirOwnLayer) {
  VdForm f;
  VdProbe* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(30, 30, vx24RGB));
  v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
  for (int i = 0; i < 2; ++i) {
    const int32_t index = v->LayersAdd(vxlkImage, 0, 0, 30, 30);
    ASSERT_GE(index, 0);
    TVXBitmap* bmp = v->Layer(index)->GetBitmap();
    ASSERT_TRUE(bmp->Allocate(30, 30, vx24RGB));
    bmp->Fill(TRGBA{255, 255, 255, 255});
  }
  ASSERT_EQ(v->LayersCount(), 3);
  v->SetObjAnchorToLayers(true);
  const int32_t a = f.add(vxkBOX, TRect{2, 2, 8, 8});
  const int32_t b = f.add(vxkBOX, TRect{20, 20, 26, 26});
  v->SetObjLayer(a, 1);
  v->SetObjLayer(b, 2);
  v->CopyObjectsToBack(false, true);
  const auto at = [&](int32_t layer, int32_t x, int32_t y) {
    return v->Layer(layer)->GetBitmap()->GetPixels_vx24RGB(x, y);
  };
  EXPECT_EQ(at(0, 5, 5), kVdWhite);
  EXPECT_EQ(at(0, 23, 23), kVdWhite);
  EXPECT_EQ(at(1, 5, 5), kVdRed);
  EXPECT_EQ(at(1, 23, 23), kVdWhite);
  EXPECT_EQ(at(2, 5, 5), kVdWhite);
  EXPECT_EQ(at(2, 23, 23), kVdRed);
  EXPECT_EQ(v->ObjectsCount(), 2);
}

TEST(VectObjectDrawing, ThePaintingDrawsAnchoredObjectsOverTheirLayerAtTheZoom) {
  VdForm f;
  f.form->Show();  // the view's extent is its client area
  VdProbe* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(40, 40, vx24RGB));
  v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
  v->Update();
  v->SetZoom(200);
  const int32_t box = f.add(vxkBOX, TRect{5, 5, 15, 15});
  const auto redPixels = [&] {
    TVXBitmap back(160, 160, vx24RGB);
    v->PaintToEx(&back, nullptr, true, false);
    int32_t count = 0;
    for (int32_t y = 0; y < back.Height(); ++y)
      for (int32_t x = 0; x < back.Width(); ++x) count += back.GetPixels_vx24RGB(x, y) == kVdRed ? 1 : 0;
    return count;
  };
  v->SetObjAnchorToLayers(true);
  // The box at twice the size: its 9 x 9 inside at least, 18 x 18 pixels.
  EXPECT_GE(redPixels(), 18 * 18);
  EXPECT_LE(redPixels(), 22 * 22);
  EXPECT_GE(v->ObjDrawed(), 1);
  (void)box;
}

TEST(VectObjectDrawing, GraduatedRulerTicksAndMeasuredBox) {
  VdForm f;
  // 10 pixels per unit: a tick every pixel, medium every 5, long every 10.
  f.vect->SetScaleFactor(0.1);
  const int32_t r = f.add(vxkRULER, TRect{10, 40, 110, 40});
  f.vect->SetObjRulerType(r, vxrtRuler);
  f.vect->SetObjRulerUnit(r, vxuPixels);
  auto target = vdTarget(130, 80);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  // Ticks run across the line, upwards and downwards by their length (the
  // far end pixel may be left out by the rasterizer); the canvas reaches
  // them although they lie outside the ruler's corners.
  const auto reach = [&](int32_t x) {
    int32_t up = 0;
    while (up < 20 && vdMarked(*target, x, 40 - up - 1)) ++up;
    return up;
  };
  const auto tick = [&](int32_t x, int32_t length) { return reach(x) == length || reach(x) == length - 1; };
  for (int32_t x : {10, 20, 60, 110}) EXPECT_TRUE(tick(x, 12)) << x << ": " << reach(x);
  for (int32_t x : {15, 25, 105}) EXPECT_TRUE(tick(x, 8)) << x << ": " << reach(x);
  for (int32_t x : {21, 24, 109}) EXPECT_TRUE(tick(x, 6)) << x << ": " << reach(x);
  const TVXVObject* o = f.vect->GetObjRecord(r);
  EXPECT_LE(o->plim.Top, 28);
  EXPECT_GE(o->plim.Bottom, 52);

  // A ruler of zero length draws nothing.
  f.vect->SetObjRect(r, TRect{30, 30, 30, 30});
  auto blank = vdTarget(60, 60);
  f.vect->DrawObjectsToBitmap(blank.get(), false, true);
  EXPECT_EQ(vdDistinctColours(*blank), 1);
}

TEST(VectObjectDrawing, LineLabelCaptionSitsAtTheChosenEnd) {
  // A caption of blanks: its box is all brush. It lies beyond the line's
  // corners, where only the measured box lets the confined canvas reach.
  for (TVXLabelPos pos : {vxlBegin, vxlEnd}) {
    SCOPED_TRACE(int(pos));
    VdForm f;
    const int32_t h = f.add(vxkLINELABEL, TRect{40, 30, 80, 30});
    f.vect->SetObjText(h, u"      ");
    f.vect->SetObjLabelPos(h, pos);
    f.vect->SetObjLabelBorder(h, vxlNone);
    f.vect->SetObjLabelBrushColor(h, clLime);
    f.vect->SetObjLabelBrushStyle(h, bsSolid);
    f.vect->SetObjBeginShape(h, vxsNone);
    f.vect->SetObjEndShape(h, vxsNone);
    auto target = vdTarget(120, 60);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);
    const TRGB lime{0, 255, 0};
    if (pos == vxlBegin) {
      EXPECT_EQ(target->GetPixels_vx24RGB(37, 30), lime);
      EXPECT_EQ(target->GetPixels_vx24RGB(83, 30), kVdWhite);
    } else {
      EXPECT_EQ(target->GetPixels_vx24RGB(83, 30), lime);
      EXPECT_EQ(target->GetPixels_vx24RGB(37, 30), kVdWhite);
    }
    const TVXVObject* o = f.vect->GetObjRecord(h);
    EXPECT_EQ(pos == vxlBegin ? o->DrawnLabelBox.Right : o->DrawnLabelBox.Left, pos == vxlBegin ? 40 : 80);
  }
}

TEST(VectObjectDrawing, AnglesMarkTheirArcOnTheShownSide) {
  // Legs from the vertex (30, 30) to the right and downwards: 270 degrees
  // from the first leg to the second, 90 with ObjAngleShowSmall; the arc
  // (radius 7) marks the angle shown.
  for (bool small : {false, true}) {
    SCOPED_TRACE(small);
    VdForm f;
    f.vect->SetObjAngleShowSmall(small);
    const int32_t a = f.add(vxkANGLE, TRect{0, 0, 1, 1});
    f.vect->SetObjAnglePoints(a, {TPoint{60, 30}, TPoint{30, 30}, TPoint{30, 60}});
    auto target = vdTarget(70, 70);
    f.vect->DrawObjectsToBitmap(target.get(), false, true);
    bool topLeft = false;
    for (int32_t y = 23; y <= 26; ++y)
      for (int32_t x = 23; x <= 26; ++x) topLeft = topLeft || vdMarked(*target, x, y);
    EXPECT_EQ(topLeft, !small);
    EXPECT_TRUE(vdMarked(*target, 45, 30));  // the legs
    EXPECT_TRUE(vdMarked(*target, 30, 45));
  }
}

TEST(VectObjectDrawing, AngleLegsAndPolylinePoints) {
  VdForm f;
  const int32_t a = f.add(vxkANGLE, TRect{0, 0, 1, 1});
  f.vect->SetObjAnglePoints(a, {TPoint{10, 50}, TPoint{10, 10}, TPoint{50, 10}});
  auto target = vdTarget(60, 60);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  EXPECT_TRUE(vdMarked(*target, 10, 30));  // first leg
  EXPECT_TRUE(vdMarked(*target, 30, 10));  // second leg
  EXPECT_FALSE(vdMarked(*target, 45, 45));

  const int32_t p = f.add(vxkPOLYLINE, TRect{0, 0, 1, 1});
  f.vect->SetObjPolylinePoints(p, {TPoint{5, 5}, TPoint{20, 5}, TPoint{20, 20}});
  auto t2 = vdTarget(30, 30);
  f.vect->DrawOneObjectToBitmap(p, t2.get(), false, true);
  const TVXVObject* o = f.vect->GetObjRecord(p);
  ASSERT_EQ(o->DrawnPointsCount, 3);
  EXPECT_EQ(o->DrawnPoints[2], (TPoint{20, 20}));
  EXPECT_GE(o->DrawnPointsAllocated, 3);
}

TEST(VectObjectDrawing, PicturesFillTheirBoxInsideTheirBorder) {
  VdForm f;
  const int32_t h = f.add(vxkBITMAP, TRect{10, 10, 29, 29});
  auto blue = vdTarget(4, 4, TRGB{255, 0, 0});
  f.vect->SetObjBitmap(h, blue.get());
  f.vect->SetObjBitmapBorder(h, true);
  f.vect->SetObjPenWidth(h, 2);
  f.vect->SetObjPenColor(h, clRed);
  auto target = vdTarget(40, 40);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  for (int32_t x = 0; x < 40; ++x) {
    const bool ring = x == 10 || x == 11 || x == 28 || x == 29;
    const bool inside = x >= 12 && x <= 27;
    const TRGB want = ring ? kVdRed : inside ? TRGB{255, 0, 0} : kVdWhite;
    EXPECT_EQ(target->GetPixels_vx24RGB(x, 20), want) << x;
  }
  EXPECT_EQ(target->GetPixels_vx24RGB(20, 10), kVdRed);

  // Half transparent onto a target with an alpha channel: through the work
  // bitmap, still blended at half strength.
  f.vect->SetObjBitmapBorder(h, false);
  f.vect->SetObjTransparency(h, 128);
  auto withAlpha = vdTarget(40, 40);
  withAlpha->GetAlphaChannel()->Fill(255.0);
  f.vect->DrawObjectsToBitmap(withAlpha.get(), false, false);
  const TRGB p = withAlpha->GetPixels_vx24RGB(20, 20);
  EXPECT_EQ(p.b, 255);
  EXPECT_NEAR(p.r, 127, 4);
  EXPECT_EQ(withAlpha->GetPixels_vx24RGB(5, 5), kVdWhite);
}

// A user-defined shape that fills its box with green and notes its call.
class VdGreenShape : public TVXExtendedObject {
public:
  void Draw(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool isAlpha, double ZoomX,
            double ZoomY) override {
    calls.push_back(TRect{x1, y1, x2, y2});
    zoom = ZoomX * ZoomY;
    for (int32_t y = std::max(y1, 0); y <= std::min(y2, Bitmap->Height() - 1); ++y)
      for (int32_t x = std::max(x1, 0); x <= std::min(x2, Bitmap->Width() - 1); ++x)
        if (!isAlpha) Bitmap->SetPixels_vx24RGB(x, y, TRGB{0, 255, 0});
  }
  std::vector<TRect> calls;
  double zoom = 0;
};

TEST(VectObjectDrawing, UserDefinedObjectsDrawThemselves) {
  VdForm f;
  const int32_t h = f.add(vxkBOX, TRect{6, 8, 16, 18});
  TVXVObject* o = f.vect->GetObjRecord(h);
  o->Kind = vxkEXTENDED;
  auto* shape = new VdGreenShape;
  o->extendedObject.reset(shape);
  auto target = vdTarget(30, 30);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  // The confined canvas hands the shape its region with the corners moved
  // into it; what it draws lands on the target at the object's place.
  ASSERT_EQ(shape->calls.size(), 1u);
  EXPECT_EQ(shape->calls[0].Right - shape->calls[0].Left, 10);
  EXPECT_EQ(shape->zoom, 1.0);
  EXPECT_EQ(target->GetPixels_vx24RGB(6, 8), (TRGB{0, 255, 0}));
  EXPECT_EQ(target->GetPixels_vx24RGB(16, 18), (TRGB{0, 255, 0}));
  EXPECT_EQ(target->GetPixels_vx24RGB(5, 8), kVdWhite);
  EXPECT_EQ(target->GetPixels_vx24RGB(17, 18), kVdWhite);
}

TEST(VectObjectDrawing, TextsStayInTheirBoxAndMemosWrap) {
  VdForm f;
  const int32_t text = f.add(vxkTEXT, TRect{10, 10, 70, 30});
  f.vect->SetObjBrushStyle(text, bsClear);
  f.vect->SetObjFontHeight(text, -14);
  f.vect->SetObjText(text, u"WWWWWWWWWWWWWWWWWWWW");
  auto target = vdTarget(120, 60);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (vdMarked(*target, x, y)) (x >= 10 && x <= 70 && y >= 10 && y <= 30 ? inside : outside)++;
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);

  VdForm g;
  const int32_t memo = g.add(vxkMEMO, TRect{5, 5, 60, 70});
  g.vect->SetObjBrushColor(memo, clYellow);
  g.vect->SetObjFontHeight(memo, -12);
  g.vect->SetObjText(memo, u"one two three four five six seven eight");
  auto page = vdTarget(80, 80);
  g.vect->DrawObjectsToBitmap(page.get(), false, true);
  EXPECT_EQ(page->GetPixels_vx24RGB(58, 68), (TRGB{0, 255, 255}));  // the brush
  EXPECT_EQ(page->GetPixels_vx24RGB(70, 40), kVdWhite);
  // The words wrap onto several lines: dark pixels in separate bands.
  int32_t bands = 0;
  bool previous = false;
  for (int32_t y = 5; y <= 70; ++y) {
    bool dark = false;
    for (int32_t x = 5; x <= 60 && !dark; ++x) dark = page->GetPixels_vx24RGB(x, y).g < 128;
    if (dark && !previous) ++bands;
    previous = dark;
  }
  EXPECT_GE(bands, 3);
}

TEST(VectObjectDrawing, DimensionRulersPresentTheirLength) {
  VdForm f;
  const int32_t r = f.add(vxkRULER, TRect{10, 40, 40, 80});  // 50 pixels long
  f.vect->SetObjRulerType(r, vxrtQuoteCenter);
  f.vect->SetObjRulerUnit(r, vxuPixels);
  std::vector<std::pair<std::string, double>> heard;
  f.vect->OnPresentMeasure = [&](TObject*, std::string& Text, double Value, TVXVValType Type) {
    heard.emplace_back(Text, Value);
    EXPECT_EQ(Type, vxvtLength);
  };
  auto target = vdTarget(100, 100);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  ASSERT_FALSE(heard.empty());
  EXPECT_DOUBLE_EQ(heard.back().second, 50.0);
  EXPECT_EQ(heard.back().first, "50.00 " + VXGetGlobalSettings()->MeasureUnits[vxuPixels]);
  // The line and the end marks across it are drawn.
  EXPECT_TRUE(vdMarked(*target, 25, 60));
  EXPECT_TRUE(vdMarked(*target, 10, 40) || vdMarked(*target, 11, 40));
}

TEST(VectObjectDrawing, AbsurdCoordinatesDrawWhatFallsOnTheTarget) {
  VdForm f;
  const TRect huge{-1000000000, -1000000000, 1000000000, 1000000000};
  auto picture = vdTarget(2, 2, TRGB{255, 0, 0});
  for (TVXVObjectKind kind : {vxkLINE, vxkBOX, vxkELLIPSE, vxkARC, vxkBITMAP, vxkTEXT, vxkRULER, vxkPOLYLINE,
                              vxkANGLE, vxkMEMO, vxkLINELABEL}) {
    const int32_t h = f.add(kind, TRect{0, 0, 1, 1});
    TVXVObject* o = f.vect->GetObjRecord(h);
    o->x1 = huge.Left, o->y1 = huge.Top, o->x2 = huge.Right, o->y2 = huge.Bottom;
    if (kind == vxkRULER) o->RulerType = vxrtRuler;
    if (kind == vxkBITMAP) f.vect->SetObjBitmap(h, picture.get());
    if (kind == vxkPOLYLINE) f.vect->SetObjPolylinePoints(h, {TPoint{huge.Left, 0}, TPoint{huge.Right, 5}});
    if (kind == vxkANGLE)
      f.vect->SetObjAnglePoints(h, {TPoint{huge.Left, huge.Top}, TPoint{0, 0}, TPoint{huge.Right, huge.Top}});
    if (kind == vxkLINELABEL || kind == vxkTEXT || kind == vxkMEMO) f.vect->SetObjText(h, u"label");
  }
  auto target = vdTarget(40, 40);
  EXPECT_NO_THROW(f.vect->DrawObjectsToBitmap(target.get(), false, true));
  EXPECT_NO_THROW(f.vect->DrawObjectsToBitmap(target.get(), true, true));
  // And through the view's mapping, zoomed.
  f.form->Show();
  ASSERT_TRUE(f.vect->OwnBitmap()->Allocate(40, 40, vx24RGB));
  f.vect->Update();
  f.vect->SetZoom(300);
  TVXBitmap back(160, 160, vx24RGB);
  EXPECT_NO_THROW(f.vect->PaintToEx(&back, nullptr, true, false));
}

TEST(VectObjectDrawing, EventsCanTakeOverTheDrawing) {
  VdForm f;
  const int32_t box = f.add(vxkBOX, TRect{4, 4, 20, 20});
  int after = 0;
  f.vect->OnBeforeDrawObject = [](TObject*, int32_t, TVXBitmap*, TVXCanvas*, TRect, bool, bool& handled) {
    handled = true;
  };
  f.vect->OnAfterDrawObject = [&](TObject*, int32_t hobj, TVXBitmap* dest, TVXCanvas*, TRect r, bool, bool& handled) {
    ++after;
    EXPECT_EQ(hobj, box);
    EXPECT_NE(dest, nullptr);
    EXPECT_EQ(r, (TRect{4, 4, 20, 20}));
    EXPECT_TRUE(handled);
  };
  auto target = vdTarget(30, 30);
  f.vect->DrawObjectsToBitmap(target.get(), false, true);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(target->GetPixels_vx24RGB(12, 12), kVdWhite);
  EXPECT_THROW(f.vect->DrawOneObjectToBitmap(box + 50, target.get(), false, true), EVXException);
}

TEST(VectObjectDrawing, AHandlerThatFreesTheViewerEndsTheDrawing) {
  // In the colour pass and in the coverage pass of the work bitmap, on a
  // bitmap and on the viewer's own image.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    VdForm f;
    ASSERT_TRUE(f.vect->OwnBitmap()->Allocate(30, 30, vx24RGB));
    const int32_t box = f.add(vxkBOX, TRect{4, 4, 20, 20});
    (void)f.add(vxkBOX, TRect{6, 6, 10, 10});
    if (variant == 1) f.vect->SetObjBlendOperation(box, vxlMul);
    int calls = 0;
    VdProbe* doomed = f.vect;
    f.vect->OnAfterDrawObject = [&](TObject*, int32_t, TVXBitmap*, TVXCanvas*, TRect, bool alpha, bool&) {
      ++calls;
      if (variant != 1 || alpha) {
        // The handler goes with the viewer: nothing of it is used after.
        VdProbe* victim = doomed;
        doomed = nullptr;
        delete victim;
      }
    };
    auto target = vdTarget(30, 30);
    if (variant == 2)
      f.vect->CopyObjectsToBack(false, true);
    else
      f.vect->DrawObjectsToBitmap(target.get(), false, true);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(calls, variant == 1 ? 2 : 1);
  }
}

}  // namespace
}  // namespace varnexa
