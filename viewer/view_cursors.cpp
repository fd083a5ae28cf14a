#include "viewer/view_cursors.h"

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/cursors.h"

namespace varnexa {

namespace {

constexpr int32_t kSize = 32;
// Pixels left in this colour become transparent.
constexpr TColor kKey = 0xFF00FF;

// Drawing on one cursor image: every stroke is drawn twice, wide in white and
// then narrow in black, so the cursor shows on dark and light images alike.
class CursorPainter {
public:
  explicit CursorPainter(TCanvas* Canvas) : fCanvas(Canvas) {}

  void line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width = 1) {
    for (int pass = 0; pass < 2; ++pass) {
      setPen(pass, Width);
      fCanvas->MoveTo(X1, Y1);
      // LineTo leaves out its end point: go one pixel further.
      fCanvas->LineTo(X2 + sign(X2 - X1), Y2 + sign(Y2 - Y1));
    }
  }
  void polyline(const std::vector<TPoint>& Points, int32_t Width = 1) {
    for (int pass = 0; pass < 2; ++pass) {
      setPen(pass, Width);
      fCanvas->Polyline(Points);
    }
  }
  // A black line without the white border, for signs drawn on a white
  // ground.
  void ink(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    setPen(1, 1);
    fCanvas->MoveTo(X1, Y1);
    fCanvas->LineTo(X2 + sign(X2 - X1), Y2 + sign(Y2 - Y1));
  }
  // A closed figure filled with Fill.
  void polygon(const std::vector<TPoint>& Points, TColor Fill = clWhite) {
    setPen(0, 1);
    fCanvas->Brush()->SetStyle(bsClear);
    fCanvas->Polygon(Points);
    setPen(1, 1);
    fCanvas->Brush()->SetColor(Fill);
    fCanvas->Polygon(Points);
  }
  void ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width, bool Filled) {
    for (int pass = 0; pass < 2; ++pass) {
      setPen(pass, Width);
      if (Filled && pass == 1) {
        fCanvas->Brush()->SetColor(clWhite);
      } else {
        fCanvas->Brush()->SetStyle(bsClear);
      }
      fCanvas->Ellipse(X1, Y1, X2, Y2);
    }
  }
  // A filled rectangle with a black frame.
  void box(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Fill = clWhite) {
    fCanvas->Pen()->SetColor(clBlack);
    fCanvas->Pen()->SetWidth(1);
    fCanvas->Brush()->SetColor(Fill);
    fCanvas->Rectangle(X1, Y1, X2, Y2);
  }
  // A two-headed arrow from (X1, Y1) to (X2, Y2).
  void doubleArrow(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    line(X1, Y1, X2, Y2);
    arrowHead(X2, Y2, X1, Y1);
    arrowHead(X1, Y1, X2, Y2);
  }
  // An arrow head at (X, Y) pointing away from (FromX, FromY).
  void arrowHead(int32_t X, int32_t Y, int32_t FromX, int32_t FromY) {
    const double a = std::atan2(double(Y - FromY), double(X - FromX));
    const double spread = std::numbers::pi / 6, length = 6;
    auto at = [&](double angle) {
      return TPoint{int32_t(std::lround(X - length * std::cos(angle))),
                    int32_t(std::lround(Y - length * std::sin(angle)))};
    };
    polygon({{X, Y}, at(a - spread), at(a + spread)}, clBlack);
  }

private:
  static int32_t sign(int32_t v) noexcept { return (v > 0) - (v < 0); }

  void setPen(int Pass, int32_t Width) {
    TPen* pen = fCanvas->Pen();
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
    pen->SetColor(Pass == 0 ? clWhite : clBlack);
    pen->SetWidth(Pass == 0 ? Width + 2 : Width);
  }

  TCanvas* fCanvas;
};

using Drawer = void (*)(CursorPainter& p);

void magnifier(CursorPainter& p, bool Plus) {
  p.line(18, 18, 28, 28, 3);
  p.ellipse(3, 3, 22, 22, 2, true);
  p.ink(8, 12, 16, 12);
  if (Plus) p.ink(12, 8, 12, 16);
}

void cross(CursorPainter& p) {
  p.line(15, 2, 15, 28);
  p.line(2, 15, 28, 15);
}
// A cross with a gap around its centre.
void openCross(CursorPainter& p) {
  p.line(15, 2, 15, 12);
  p.line(15, 18, 15, 28);
  p.line(2, 15, 12, 15);
  p.line(18, 15, 28, 15);
}
// A cross with a ring around its centre.
void ringCross(CursorPainter& p) {
  openCross(p);
  p.ellipse(11, 11, 21, 21, 1, false);
}
// A cross with a small square at its centre.
void boxedCross(CursorPainter& p) {
  openCross(p);
  p.box(13, 13, 18, 18, kKey);
}
// The sign in the cursor's lower right corner.
void badge(CursorPainter& p, bool Plus) {
  p.box(20, 20, 31, 31);
  p.ink(22, 25, 28, 25);
  if (Plus) p.ink(25, 22, 25, 28);
}

void eraser(CursorPainter& p) {
  p.polygon({{2, 22}, {16, 8}, {26, 18}, {12, 30}});
  p.polygon({{2, 22}, {7, 17}, {17, 27}, {12, 30}}, clBlack);
}
void hand(CursorPainter& p) {
  for (int32_t f = 0; f < 4; ++f) p.box(8 + f * 4, 4 + (f == 0 || f == 3 ? 3 : 0), 12 + f * 4, 18);
  p.box(4, 13, 9, 20);
  p.box(8, 16, 24, 28);
}
void pen(CursorPainter& p) {
  p.polygon({{0, 31}, {3, 24}, {24, 3}, {28, 7}, {7, 28}});
  p.line(3, 24, 7, 28);
}
void moveBoth(CursorPainter& p) {
  p.doubleArrow(15, 2, 15, 28);
  p.doubleArrow(2, 15, 28, 15);
}
void moveVertical(CursorPainter& p) { p.doubleArrow(15, 2, 15, 28); }
void moveHorizontal(CursorPainter& p) { p.doubleArrow(2, 15, 28, 15); }
void moveDiagonal(CursorPainter& p) { p.doubleArrow(4, 4, 26, 26); }
void moveBox(CursorPainter& p) {
  p.box(10, 10, 21, 21);
  moveBoth(p);
}

// The numbered tool cursors: a small cross at the hot spot and a figure of
// their own beside it.
void numbered(CursorPainter& p, int Figure) {
  p.line(6, 0, 6, 12);
  p.line(0, 6, 12, 6);
  switch (Figure) {
    case 0: p.box(16, 16, 30, 30); break;
    case 1: p.ellipse(16, 16, 30, 30, 1, true); break;
    case 2: p.polygon({{23, 14}, {31, 30}, {15, 30}}); break;
    case 3: p.polygon({{23, 14}, {31, 22}, {23, 30}, {15, 22}}); break;
    case 4: p.box(16, 16, 30, 30, clBlack); break;
    case 5: p.ellipse(16, 16, 30, 30, 1, false); p.ellipse(20, 20, 26, 26, 1, true); break;
    case 6: p.line(16, 30, 30, 16, 2); break;
    case 7: p.polygon({{15, 16}, {31, 16}, {23, 30}}, clBlack); break;
    case 8: p.box(14, 18, 31, 28); p.line(22, 18, 22, 28); break;
    case 9: p.polyline({{16, 30}, {20, 18}, {24, 26}, {30, 14}}, 2); break;
    case 10: p.ellipse(14, 18, 31, 29, 1, true); break;
    case 11: p.box(16, 16, 23, 23); p.box(23, 23, 30, 30, clBlack); break;
    case 12: p.line(23, 15, 23, 31, 2); p.line(15, 23, 31, 23, 2); break;
    default: break;
  }
}

// A quarter arc with an arrow head at each end, bending around Corner
// (0 top left, 1 top right, 2 bottom right, 3 bottom left).
void rotation(CursorPainter& p, int Corner) {
  const double cx = Corner == 1 || Corner == 2 ? 4 : 27, cy = Corner >= 2 ? 4 : 27;
  const double start = (Corner == 0 ? 180 : Corner == 1 ? 270 : Corner == 2 ? 0 : 90) * std::numbers::pi / 180;
  std::vector<TPoint> arc;
  for (int i = 0; i <= 12; ++i) {
    const double a = start + i * (std::numbers::pi / 2) / 12;
    arc.push_back(TPoint{int32_t(std::lround(cx + 20 * std::cos(a))), int32_t(std::lround(cy + 20 * std::sin(a)))});
  }
  p.polyline(arc, 2);
  p.arrowHead(arc.front().X, arc.front().Y, arc[2].X, arc[2].Y);
  p.arrowHead(arc.back().X, arc.back().Y, arc[10].X, arc[10].Y);
}

struct CursorImage {
  std::string_view name;
  Drawer draw;
  int32_t hotX, hotY;
};

// In the order of the ids from kVXFirstViewerCursor on; a name listed twice
// is one image registered under both ids.
constexpr std::array<CursorImage, 37> kCursors{{
    {"ZOOMMENO", [](CursorPainter& p) { magnifier(p, false); }, 12, 12},
    {"ZOOMPIU", [](CursorPainter& p) { magnifier(p, true); }, 12, 12},
    {"CROCE", cross, 15, 15},
    {"GOMMA", eraser, 4, 24},
    {"MANO", hand, 16, 16},
    {"PENNA", pen, 0, 31},
    {"CROCE1", openCross, 15, 15},
    {"CROCE3", boxedCross, 15, 15},
    {"MOVE2", moveBoth, 15, 15},
    {"MOVEY", moveVertical, 15, 15},
    {"MOVE1", moveDiagonal, 15, 15},
    {"MOVEX", moveHorizontal, 15, 15},
    {"MOVE", moveBox, 15, 15},
    {"CROCE3+", [](CursorPainter& p) { boxedCross(p); badge(p, true); }, 15, 15},
    {"CROCE3-", [](CursorPainter& p) { boxedCross(p); badge(p, false); }, 15, 15},
    {"CROCE2", ringCross, 15, 15},
    {"CROCE2+", [](CursorPainter& p) { ringCross(p); badge(p, true); }, 15, 15},
    {"CROCE2-", [](CursorPainter& p) { ringCross(p); badge(p, false); }, 15, 15},
    {"CROCE2-", [](CursorPainter& p) { ringCross(p); badge(p, false); }, 15, 15},
    {"1795", [](CursorPainter& p) { numbered(p, 0); }, 6, 6},
    {"1796", [](CursorPainter& p) { numbered(p, 1); }, 6, 6},
    {"1797", [](CursorPainter& p) { numbered(p, 2); }, 6, 6},
    {"1798", [](CursorPainter& p) { numbered(p, 3); }, 6, 6},
    {"1799", [](CursorPainter& p) { numbered(p, 4); }, 6, 6},
    {"1800", [](CursorPainter& p) { numbered(p, 5); }, 6, 6},
    {"1801", [](CursorPainter& p) { numbered(p, 6); }, 6, 6},
    {"1802", [](CursorPainter& p) { numbered(p, 7); }, 6, 6},
    {"1803", [](CursorPainter& p) { numbered(p, 8); }, 6, 6},
    {"1803", [](CursorPainter& p) { numbered(p, 8); }, 6, 6},
    {"1805", [](CursorPainter& p) { numbered(p, 9); }, 6, 6},
    {"1806", [](CursorPainter& p) { numbered(p, 10); }, 6, 6},
    {"1807", [](CursorPainter& p) { numbered(p, 11); }, 6, 6},
    {"1808", [](CursorPainter& p) { numbered(p, 12); }, 6, 6},
    {"ROT1", [](CursorPainter& p) { rotation(p, 0); }, 15, 15},
    {"ROT2", [](CursorPainter& p) { rotation(p, 1); }, 15, 15},
    {"ROT3", [](CursorPainter& p) { rotation(p, 2); }, 15, 15},
    {"ROT4", [](CursorPainter& p) { rotation(p, 3); }, 15, 15},
}};
static_assert(kCursors.size() == kVXLastViewerCursor - kVXFirstViewerCursor + 1);

// The image of one cursor: drawn on the key colour, which then becomes
// transparent while everything drawn becomes opaque.
std::unique_ptr<TBitmap> drawCursor(const CursorImage& Cursor) {
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf32bit);
  image->SetSize(kSize, kSize);
  TCanvas* canvas = image->Canvas();
  canvas->Brush()->SetColor(kKey);
  canvas->FillRect(TRect{0, 0, kSize, kSize});
  CursorPainter painter(canvas);
  Cursor.draw(painter);
  for (int32_t y = 0; y < kSize; ++y) {
    auto* row = static_cast<uint32_t*>(image->ScanLine(y));
    for (int32_t x = 0; x < kSize; ++x) {
      const uint32_t rgb = row[x] & 0xFFFFFF;
      // Words are 0xAARRGGBB; the key colour's red and blue are both 0xFF.
      row[x] = rgb == 0xFF00FF ? 0 : (rgb | 0xFF000000u);
    }
  }
  return image;
}

}  // namespace

void loadViewerCursors() {
  static bool loaded = false;
  if (loaded) return;
  // Each image is drawn the first time its cursor is shown.
  for (std::size_t i = 0; i < kCursors.size(); ++i) {
    const CursorImage& cursor = kCursors[i];
    RegisterCursor(
        TCursor(kVXFirstViewerCursor + int32_t(i)), [&cursor] { return drawCursor(cursor); }, cursor.hotX,
        cursor.hotY);
  }
  loaded = true;
}

}  // namespace varnexa
