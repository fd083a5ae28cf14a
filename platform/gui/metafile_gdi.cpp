// The device-context state and drawing of the metafile players' GDI
// records. Drawing is aliased, as the GDI layer's is.

#include "platform/gui/metafile_gdi_p.h"

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "platform/gui/gdi_fonts_p.h"
#include "platform/gui/gdi_types.h"

namespace varnexa::detail {

namespace {

// More objects than any file needs; WMF and EMF count them in 16 bits.
constexpr uint32_t kMaxObjects = 65535;
// Every saved state is a whole copy of dc, clip path included, so a long run of save records is
// stopped here.
constexpr size_t kMaxSavedStates = 4096;
// Transforms that scale beyond this make coordinates the rasterizer cannot
// hold; such drawing is left out.
constexpr double kMaxScale = 1e6;

// Refuses NaN, infinite and huge entries as well as transforms that flatten the plane. The
// all-zero matrix pageTransform returns for an empty window is caught by the invertibility test.
bool metafileGdiUsable(const QTransform& t) {
  const double e[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double v : e)
    if (!std::isfinite(v) || std::abs(v) > 1e9) return false;
  if (!t.isInvertible()) return false;
  return std::abs(t.m11()) + std::abs(t.m12()) < kMaxScale && std::abs(t.m21()) + std::abs(t.m22()) < kMaxScale;
}

// Length of a logical unit along y in painter units: how big text and pens
// come out.
double unitScale(const QTransform& t) {
  // The result is the geometric mean of the two axis scales: 4 along x and 1 along y give 2.
  // Rotation does not change it, because each scale is the length of a matrix row.
  const double sx = std::hypot(t.m11(), t.m12());
  const double sy = std::hypot(t.m21(), t.m22());
  return std::sqrt(sx * sy);
}

// An unknown hatch number falls back to the diagonal cross instead of failing.
Qt::BrushStyle hatchStyle(uint32_t hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

// Gives degrees from the three o'clock direction, as QPainterPath's arcs expect. A point straight
// above the centre has a smaller y and yields 90.
double angleOf(QPointF centre, QPointF p) {
  // Counter-clockwise on the screen, y growing downwards.
  return std::atan2(centre.y() - p.y(), p.x() - centre.x()) * 180 / M_PI;
}

}  // namespace

// Coordinates pass through three stages: logical units to reference units by logicalToReference,
// those to the destination by fFit, and from there through fBase, the transform the painter had on
// entry. A frame 200 wide in a destination 400 wide makes fFit scale x by 2. The frame's sides are
// divisors here, so they must not be zero; the parsers refuse such frames.
GdiPlayer::GdiPlayer(QPainter& painter, const MetafileInfo& info, const QRectF& dest, MetafileStats& s)
    : stats(s), fPainter(painter), fInfo(info), fBase(painter.transform()) {
  const QRectF frame(info.frameLeft, info.frameTop, info.frameWidth, info.frameHeight);
  fFit = QTransform::fromTranslate(-frame.left(), -frame.top()) *
         QTransform::fromScale(dest.width() / frame.width(), dest.height() / frame.height()) *
         QTransform::fromTranslate(dest.left(), dest.top());
  // Nothing lands outside the destination.
  dc.clip.addRect(frame);
  // A pen this wide already exceeds the destination's diagonal, so a wider one would add nothing.
  // A destination of 100 by 50 gives 316.
  fMaxPenPixels = 2 * (std::abs(dest.width()) + std::abs(dest.height())) + 16;
  wmfPage = info.kind == MetafileKind::wmf || info.kind == MetafileKind::placeableWmf;
  // With the window equal to the frame, one logical unit is one reference unit until a record sets
  // another window.
  if (wmfPage) {
    dc.windowOrg = frame.topLeft();
    dc.windowExt = QPointF(frame.width(), frame.height());
  }
}

// ---- object table ------------------------------------------------------------

void GdiPlayer::resizeTable(uint32_t size) {
  // Every slot is replaced, so objects stored before the call are gone. What dc has selected is a
  // copy and stays.
  fTable.assign(std::min(size, kMaxObjects), MetaObject{});
  fFree.clear();
  for (uint32_t i = 0; i < fTable.size(); ++i) fFree.insert(fFree.end(), i);
}

MetaObject* GdiPlayer::object(uint32_t index) { return index < fTable.size() ? &fTable[index] : nullptr; }

// Gives the first entry of fFree without reserving it; the slot stays free until storeObject fills
// it. A full table gives -1.
int32_t GdiPlayer::freeSlot() const { return fFree.empty() ? -1 : int32_t(*fFree.begin()); }

// Keeps fFree in step with the slots: storing an object takes the index out, storing one of kind
// none puts it back. An occupied slot is overwritten, and an index outside the table gives false.
bool GdiPlayer::storeObject(uint32_t index, MetaObject o) {
  MetaObject* slot = object(index);
  if (!slot) return false;
  *slot = std::move(o);
  if (slot->kind == MetaObject::Kind::none)
    fFree.insert(index);
  else
    fFree.erase(index);
  return true;
}

// The pen, brush or font in dc is a copy, so deleting an object that is selected does not disturb
// later drawing.
bool GdiPlayer::deleteObject(uint32_t index) {
  MetaObject* slot = object(index);
  if (!slot || slot->kind == MetaObject::Kind::none) return false;
  *slot = MetaObject{};
  fFree.insert(index);
  return true;
}

// Copies the object into dc, so the selection is saved and restored with the rest of the state. An
// empty slot or a kind that cannot be selected returns false and leaves dc as it was.
bool GdiPlayer::selectObject(uint32_t index) {
  const MetaObject* o = object(index);
  if (!o) return false;
  switch (o->kind) {
    case MetaObject::Kind::pen: dc.pen = o->pen; return true;
    case MetaObject::Kind::brush: dc.brush = o->brush; return true;
    case MetaObject::Kind::font: dc.font = o->font; return true;
    default: return false;
  }
}

bool GdiPlayer::selectStock(uint32_t stock) {
  switch (stock) {
    case WHITE_BRUSH: dc.brush = MetaBrush{BS_SOLID, 0xFFFFFF, 0, {}}; return true;
    case LTGRAY_BRUSH: dc.brush = MetaBrush{BS_SOLID, 0xC0C0C0, 0, {}}; return true;
    case GRAY_BRUSH: dc.brush = MetaBrush{BS_SOLID, 0x808080, 0, {}}; return true;
    case DKGRAY_BRUSH: dc.brush = MetaBrush{BS_SOLID, 0x404040, 0, {}}; return true;
    case BLACK_BRUSH: dc.brush = MetaBrush{BS_SOLID, 0, 0, {}}; return true;
    case NULL_BRUSH: dc.brush = MetaBrush{BS_NULL, 0, 0, {}}; return true;
    case WHITE_PEN: dc.pen = MetaPen{PS_SOLID, 0, 0xFFFFFF}; return true;
    case BLACK_PEN: dc.pen = MetaPen{PS_SOLID, 0, 0}; return true;
    case NULL_PEN: dc.pen = MetaPen{PS_NULL, 0, 0}; return true;
    // All stock fonts come out as the default MetaFont. The default palette below is accepted
    // without changing anything.
    case 10: case 11: case 12: case SYSTEM_FONT: case 14: case 16: case DEFAULT_GUI_FONT:
      dc.font = MetaFont{};
      return true;
    case DEFAULT_PALETTE: return true;
    default: return false;
  }
}

// ---- state ---------------------------------------------------------------

bool GdiPlayer::saveDc() {
  if (fSaved.size() >= kMaxSavedStates) return false;
  fSaved.push_back(dc);
  return true;
}

bool GdiPlayer::restoreDc(int32_t which) {
  // Negative: that many levels back; positive: the state of that number.
  int64_t keep;
  // After three saves, -1 gives index 2, the latest state, and 1 gives index 0, the first. The
  // 64-bit sum also takes the most negative which without overflow.
  if (which < 0)
    keep = int64_t(fSaved.size()) + which;
  else
    keep = int64_t(which) - 1;
  if (which == 0 || keep < 0 || keep >= int64_t(fSaved.size())) return false;
  dc = fSaved[size_t(keep)];
  // The restored state and all saved after it are dropped, so the same number cannot be restored
  // twice without a new save.
  fSaved.resize(size_t(keep));
  return true;
}

// Maps page units to reference units. For a WMF, a frame 200 wide under a window extent of 1000
// scales x by 0.2; a negative extent gives a negative scale and so mirrors the picture.
QTransform GdiPlayer::pageTransform() const {
  if (wmfPage) {
    // The window is laid onto the frame, whatever the mapping mode.
    const QRectF frame(fInfo.frameLeft, fInfo.frameTop, fInfo.frameWidth, fInfo.frameHeight);
    // An empty window would divide by zero. The all-zero matrix returned instead cannot be
    // inverted, so begin declines to draw.
    if (dc.windowExt.x() == 0 || dc.windowExt.y() == 0) return QTransform(0, 0, 0, 0, 0, 0);
    return QTransform::fromTranslate(-dc.windowOrg.x(), -dc.windowOrg.y()) *
           QTransform::fromScale(frame.width() / dc.windowExt.x(), frame.height() / dc.windowExt.y()) *
           QTransform::fromTranslate(frame.left(), frame.top());
  }
  // Device pixels per logical unit.
  double sx = 1, sy = 1;
  // This has to stay below the WMF branch, because parseWmf fills in no device sizes.
  const double pxPerMmX = double(fInfo.deviceWidth) / fInfo.deviceMmWidth;
  const double pxPerMmY = double(fInfo.deviceHeight) / fInfo.deviceMmHeight;
  switch (dc.mapMode) {
    // The metric, English and twip modes have y growing upwards, hence the minus signs. At 4
    // pixels per mm a unit of 0.1 mm is 0.4 pixels.
    case 2: sx = pxPerMmX / 10; sy = -pxPerMmY / 10; break;        // MM_LOMETRIC
    case 3: sx = pxPerMmX / 100; sy = -pxPerMmY / 100; break;      // MM_HIMETRIC
    case 4: sx = pxPerMmX * 0.254; sy = -pxPerMmY * 0.254; break;  // MM_LOENGLISH
    case 5: sx = pxPerMmX * 0.0254; sy = -pxPerMmY * 0.0254; break;  // MM_HIENGLISH
    case 6: sx = pxPerMmX * 25.4 / 1440; sy = -pxPerMmY * 25.4 / 1440; break;  // MM_TWIPS
    case 7:  // MM_ISOTROPIC
    case 8:  // MM_ANISOTROPIC
      if (dc.windowExt.x() == 0 || dc.windowExt.y() == 0) return QTransform(0, 0, 0, 0, 0, 0);
      sx = dc.viewportExt.x() / dc.windowExt.x();
      sy = dc.viewportExt.y() / dc.windowExt.y();
      // Both axes take the smaller magnitude and keep their own signs: 2 and -3 become 2 and -2.
      if (dc.mapMode == 7) {
        const double s = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
      }
      break;
    default: break;  // MM_TEXT
  }
  // Applied left to right: window origin off, scale, viewport origin on. With origin 100, scale 2
  // and viewport origin 10, x = 150 lands at 110.
  return QTransform::fromTranslate(-dc.windowOrg.x(), -dc.windowOrg.y()) * QTransform::fromScale(sx, sy) *
         QTransform::fromTranslate(dc.viewportOrg.x(), dc.viewportOrg.y());
}

// The rectangle is mapped as a path, not as a rectangle, so that it keeps its shape under a
// rotating or shearing transform.
void GdiPlayer::intersectClip(const QRectF& logical) {
  QPainterPath p;
  p.addRect(logical.normalized());
  combineClip(logicalToReference().map(p), 1);
}

void GdiPlayer::excludeClip(const QRectF& logical) {
  QPainterPath p;
  p.addRect(logical.normalized());
  combineClip(logicalToReference().map(p), 4);
}

// Takes ref in reference units, the units dc.clip is kept in, so later changes of mapping do not
// move the clip. Intersecting and subtracting can only shrink it and return at once; the other
// modes can grow it and go on to be cut to the frame. An unknown mode returns false with the clip
// unchanged.
bool GdiPlayer::combineClip(const QPainterPath& ref, int32_t mode) {
  switch (mode) {
    case 1: dc.clip = dc.clip.intersected(ref); return true;  // RGN_AND
    case 2: dc.clip = dc.clip.united(ref); break;               // RGN_OR
    case 3: dc.clip = dc.clip.united(ref).subtracted(dc.clip.intersected(ref)); break;  // RGN_XOR
    case 4: dc.clip = dc.clip.subtracted(ref); return true;  // RGN_DIFF
    case 5: dc.clip = ref; break;                              // RGN_COPY
    default: return false;
  }
  // Whatever the records ask, nothing lands outside the frame.
  QPainterPath frame;
  frame.addRect(QRectF(fInfo.frameLeft, fInfo.frameTop, fInfo.frameWidth, fInfo.frameHeight));
  dc.clip = dc.clip.intersected(frame);
  return true;
}

// Clearing the clip means going back to the frame, not to an unlimited area.
void GdiPlayer::resetClip() {
  dc.clip = QPainterPath();
  dc.clip.addRect(QRectF(fInfo.frameLeft, fInfo.frameTop, fInfo.frameWidth, fInfo.frameHeight));
}

void GdiPlayer::offsetClip(double dx, double dy) {
  const QTransform t = logicalToReference();
  // Subtracting the mapped origin removes the translation and leaves a pure offset. With scale 2
  // and translation 5, an offset of 10 gives 25 - 5 = 20.
  const QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
  dc.clip.translate(d);
  QPainterPath frame;
  frame.addRect(QRectF(fInfo.frameLeft, fInfo.frameTop, fInfo.frameWidth, fInfo.frameHeight));
  dc.clip = dc.clip.intersected(frame);
}

Qt::FillRule GdiPlayer::fillRule() const {
  return dc.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
}

// ---- painter set-up ----------------------------------------------------------

QColor GdiPlayer::colorOf(uint32_t c) const {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The scale turns pen units into those the path is stroked in, and maxWidth must be given in those
// same units.
QPen GdiPlayer::qpen(double scale, double maxWidth) const {
  const uint32_t style = dc.pen.style & 0xF;
  if (style == PS_NULL) return QPen(Qt::NoPen);
  QPen pen(colorOf(dc.pen.color));
  const double w = std::min(dc.pen.width * scale, maxWidth);
  // The test uses the width as recorded, before scaling, so a pen of width 1 stays a hairline
  // however far the picture is enlarged.
  if (dc.pen.width <= 1) {
    pen.setWidth(0);  // one device pixel whatever the transform
    pen.setCosmetic(true);
  } else {
    pen.setWidthF(w);
    // Geometric pens: the end cap and join bits of the style.
    const uint32_t cap = dc.pen.style & 0xF00, join = dc.pen.style & 0xF000;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  }
  switch (style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return pen;
}

QBrush GdiPlayer::qbrush() const {
  switch (dc.brush.style) {
    case BS_SOLID: return QBrush(colorOf(dc.brush.color));
    case BS_HATCHED: return QBrush(colorOf(dc.brush.color), hatchStyle(dc.brush.hatch));
    case BS_PATTERN:
      // A pattern brush without an image paints nothing, as do the null brush and styles not
      // listed here.
      if (!dc.brush.pattern.isNull()) return QBrush(dc.brush.pattern);
      return QBrush(Qt::NoBrush);
    default: return QBrush(Qt::NoBrush);
  }
}

// Saves the painter and sets clip, transform and raster operation. When it returns false nothing
// has been saved, so end must be called only after true; an unmatched restore would upset the
// caller's painter stack.
bool GdiPlayer::begin(const QTransform& toReference) {
  const QTransform full = toReference * fFit;
  if (!metafileGdiUsable(full) || dc.rop2 == R2_NOP) return false;
  fPainter.save();
  fPainter.setRenderHint(QPainter::Antialiasing, false);
  // The clip is set under the reference transform because dc.clip is in reference units. The
  // painter keeps it in place when the drawing transform replaces this one.
  fPainter.setTransform(fFit * fBase);
  fPainter.setClipPath(dc.clip, Qt::IntersectClip);  // within the caller's own clip
  fPainter.setTransform(full * fBase);
  // Operations not listed keep the painter's current mode. Black and white are not handled here
  // but in strokeAndFill, which changes the colours instead.
  switch (dc.rop2) {
    case R2_XORPEN: fPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case R2_NOT: fPainter.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case R2_MASKPEN: fPainter.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case R2_MERGEPEN: fPainter.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case R2_NOTCOPYPEN: fPainter.setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: break;
  }
  return true;
}

void GdiPlayer::end() { fPainter.restore(); }

// ---- drawing -----------------------------------------------------------------

void GdiPlayer::strokeAndFill(const QPainterPath& logical, bool fill, bool stroke, const QRectF* box) {
  if (inPath) {
    path.addPath(logicalToReference().map(logical));
    return;
  }
  if (!begin(logicalToReference())) return;
  QPainterPath shape = logical;
  double penScale = 1;     // pen units per logical unit
  bool inDevice = false;   // whether shape is in destination pixels
  const QTransform toDest = logicalToReference() * fFit;
  if (box && toDest.m12() == 0 && toDest.m21() == 0) {
    // Drawn in destination pixels, the box pulled in by one pixel on the
    // right and bottom; the outline then runs along the box's last pixels.
    const QRectF d = toDest.mapRect(box->normalized());
    // A box from 10 to 110 is 100 pixels wide and is scaled by 0.99 about its left edge, so it
    // ends at 109. Boxes of one pixel or less keep their size.
    const double sx = d.width() > 1 ? (d.width() - 1) / d.width() : 1;
    const double sy = d.height() > 1 ? (d.height() - 1) / d.height() : 1;
    const QTransform pull = QTransform::fromTranslate(-d.left(), -d.top()) * QTransform::fromScale(sx, sy) *
                            QTransform::fromTranslate(d.left(), d.top());
    shape = (toDest * pull).map(logical);
    penScale = unitScale(toDest);
    inDevice = true;
    // The shape is already in destination pixels, so fFit must not be applied a second time.
    fPainter.setTransform(fBase);
  }
  QBrush brush = fill ? qbrush() : QBrush(Qt::NoBrush);
  if (dc.rop2 == R2_BLACK || dc.rop2 == R2_WHITE) {
    const QColor c = dc.rop2 == R2_BLACK ? Qt::black : Qt::white;
    // A null brush stays null: black and white change the colour of what is painted, not whether
    // it is painted.
    if (brush.style() != Qt::NoBrush) brush = QBrush(c);
  }
  if (fill && brush.style() != Qt::NoBrush) {
    // A hatch covers just its lines, so in opaque mode the gaps are filled with the background
    // colour first.
    if (dc.brush.style == BS_HATCHED && dc.bkMode == OPAQUE) fPainter.fillPath(shape, colorOf(dc.bkColor));
    fPainter.fillPath(shape, brush);
  }
  if (stroke) {
    // The pen limit is in destination pixels. When stroking in logical units it is divided by the
    // scale: a limit of 316 at scale 2 becomes 158.
    QPen pen = qpen(penScale, fMaxPenPixels / (inDevice ? 1 : unitScale(toDest)));
    if (pen.style() != Qt::NoPen && (dc.rop2 == R2_BLACK || dc.rop2 == R2_WHITE))
      pen.setColor(dc.rop2 == R2_BLACK ? Qt::black : Qt::white);
    if (pen.style() != Qt::NoPen) fPainter.strokePath(shape, pen);
  }
  end();
}

void GdiPlayer::polyline(const std::vector<QPointF>& points, bool closed, bool fill) {
  if (points.empty()) return;
  QPainterPath p;
  p.setFillRule(fillRule());
  p.moveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) p.lineTo(points[i]);
  if (closed) p.closeSubpath();
  strokeAndFill(p, fill, true);
}

void GdiPlayer::rectangle(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  strokeAndFill(p, true, true, &r);
}

void GdiPlayer::roundRect(const QRectF& r, double rw, double rh) {
  QPainterPath p;
  // The corner ellipse is given by its full width and height, while addRoundedRect takes radii,
  // hence the halving.
  p.addRoundedRect(r.normalized(), std::abs(rw) / 2, std::abs(rh) / 2);
  strokeAndFill(p, true, true, &r);
}

void GdiPlayer::ellipse(const QRectF& r) {
  QPainterPath p;
  p.addEllipse(r.normalized());
  strokeAndFill(p, true, true, &r);
}

// Kind 0 is an open arc, 1 closes it with a chord, and 2 makes a pie through the centre; only the
// open arc is not filled. The two points give directions from the centre and need not lie on the
// ellipse.
void GdiPlayer::arc(const QRectF& box, QPointF start, QPointF endPoint, int kind) {
  const QRectF r = box.normalized();
  const double a1 = angleOf(r.center(), start);
  const double a2 = angleOf(r.center(), endPoint);
  double sweep = a2 - a1;
  // The loops give the sweep the sign of the direction. Counter-clockwise from 170 to -170 starts
  // as -340 and becomes 20; equal angles become a full turn.
  if (dc.clockwiseArcs) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath p;
  if (kind == 2) {
    p.moveTo(r.center());
    p.arcTo(r, a1, sweep);
    p.closeSubpath();
  } else {
    // Moving to the arc's start first keeps arcTo from drawing a line from the path's origin.
    p.arcMoveTo(r, a1);
    p.arcTo(r, a1, sweep);
    if (kind == 1) p.closeSubpath();
  }
  strokeAndFill(p, kind != 0, true, &r);
}

void GdiPlayer::lineTo(QPointF to) {
  QPainterPath p;
  p.moveTo(dc.position);
  p.lineTo(to);
  // The position moves before the drawing, so the next line starts correctly even when begin
  // declines or the line goes into a path.
  dc.position = to;
  strokeAndFill(p, false, true);
}

void GdiPlayer::beziers(const std::vector<QPointF>& points, bool fromCurrent) {
  size_t i = 0;
  QPainterPath p;
  if (fromCurrent) {
    p.moveTo(dc.position);
  } else {
    if (points.empty()) return;
    p.moveTo(points[0]);
    i = 1;
  }
  // Each curve takes two control points and an end point. Seven points without the current
  // position are a start and two curves; one or two left over are ignored.
  for (; i + 3 <= points.size(); i += 3) p.cubicTo(points[i], points[i + 1], points[i + 2]);
  if (fromCurrent) dc.position = p.currentPosition();
  strokeAndFill(p, false, true);
}

void GdiPlayer::fillRect(const QRectF& logical, const QBrush& brush) {
  if (!begin(logicalToReference())) return;
  fPainter.fillRect(logical.normalized(), brush);
  end();
}

void GdiPlayer::setPixel(QPointF at, uint32_t color) {
  // The point is mapped by hand and drawn under fBase, so the mark is one destination unit square
  // whatever the scale of the picture.
  const QPointF d = (logicalToReference() * fFit).map(at);
  if (!begin(logicalToReference())) return;
  fPainter.setTransform(fBase);
  fPainter.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), colorOf(color));
  end();
}

// Draws text in destination units at a mapped anchor. If advances is given it must hold at least
// one entry per UTF-16 unit of s, since it is indexed without a check. The opaque rectangle and
// the clip rectangle are logical, so both are applied before the transform is switched to fBase.
void GdiPlayer::text(QPointF at, const std::u16string& s, const std::vector<double>* advances,
                     const QRectF* opaqueRect, bool clipped, const QRectF* clipRect) {
  const QTransform toDest = logicalToReference() * fFit;
  if (!begin(logicalToReference())) return;
  if (opaqueRect) fPainter.fillRect(opaqueRect->normalized(), colorOf(dc.bkColor));
  if (clipped && clipRect) fPainter.setClipRect(clipRect->normalized(), Qt::IntersectClip);
  // Bit 0 of the alignment makes the text start at the current position, ignore the given point,
  // and move the position on afterwards.
  const bool updateCp = dc.textAlign & 1;
  const QPointF origin = updateCp ? dc.position : at;
  // Glyphs are drawn upright in destination units, whatever the mapping
  // mode's y direction.
  const double scale = unitScale(toDest);
  LOGFONT lf;
  // A placeholder: the real size is set on the QFont further down, once the cell height has been
  // converted.
  lf.lfHeight = -1;
  lf.lfWeight = dc.font.weight;
  lf.lfItalic = dc.font.italic;
  lf.lfUnderline = dc.font.underline;
  lf.lfStrikeOut = dc.font.strikeOut;
  const size_t faceBytes = std::min<size_t>(dc.font.face.size(), LF_FACESIZE - 1);
  std::copy_n(dc.font.face.data(), faceBytes, lf.lfFaceName);
  QFont font = qfontOf(lf, false);
  double pixels = std::abs(double(dc.font.height)) * scale;
  if (dc.font.height > 0) {
    // A positive height is the cell: ascent plus descent.
    QFont probe = font;
    probe.setPixelSize(100);
    // The probe measures how much taller the cell is than the font size. If 100 pixels give a cell
    // of 125, a wanted cell of 50 needs a size of 40. Negative heights are the font size itself
    // and skip this.
    const QFontMetricsF m(probe);
    if (m.height() > 0) pixels = pixels * 100 / m.height();
  }
  if (dc.font.height == 0) pixels = 12 * scale;
  // QFont needs a size above zero, so tiny text becomes 1 pixel; 4096 bounds the other end.
  const int pixelSize = int(std::clamp(std::lround(pixels), 1L, 4096L));
  font.setPixelSize(pixelSize);
  const QFontMetricsF metrics(font);
  const QString qs = QString::fromUtf16(s.data(), qsizetype(s.size()));
  double width = 0;
  std::vector<double> offsets;  // destination units from the reference point
  if (advances) {
    double x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      offsets.push_back(x);
      // Advances are logical widths, so they take the scale along x, not the mean scale used for
      // the height.
      x += (*advances)[i] * std::hypot(toDest.m11(), toDest.m12());
    }
    width = x;
  } else {
    width = metrics.horizontalAdvance(qs);
  }
  const uint32_t horizontal = dc.textAlign & 6, vertical = dc.textAlign & 24;
  double dx = 0, dy = 0;
  if (horizontal == 6) dx = -width / 2;
  else if (horizontal == 2) dx = -width;
  // drawText places the baseline, so top alignment moves down by the ascent and bottom alignment
  // up by the descent. Baseline alignment, 24, needs no shift.
  if (vertical == 0) dy = metrics.ascent();        // TA_TOP
  else if (vertical == 8) dy = -metrics.descent();  // TA_BOTTOM
  const QPointF anchor = toDest.map(origin);
  fPainter.setTransform(fBase);
  fPainter.translate(anchor);
  // Escapement is in tenths of a degree counter-clockwise, while QPainter turns clockwise with y
  // down: 900 becomes -90.
  if (dc.font.escapement != 0) fPainter.rotate(-dc.font.escapement / 10.0);
  fPainter.setFont(font);
  if (dc.bkMode == OPAQUE && !opaqueRect)
    fPainter.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), colorOf(dc.bkColor));
  fPainter.setPen(colorOf(dc.textColor));
  if (advances) {
    // Units are drawn one at a time so that each lands on its recorded offset, not where the
    // substituted font would put it.
    for (size_t i = 0; i < s.size(); ++i)
      fPainter.drawText(QPointF(dx + offsets[i], dy), QString(QChar(s[i])));
  } else {
    fPainter.drawText(QPointF(dx, dy), qs);
  }
  end();
  if (updateCp) {
    // The width is in destination units and has to go back to logical ones. Subtracting the mapped
    // anchor cancels the translation; the inverse exists because begin has checked the transform.
    const QPointF advance = toDest.inverted().map(anchor + QPointF(width, 0)) - toDest.inverted().map(anchor);
    dc.position = origin + advance;
  }
}

// The raster operation given here replaces the mode begin chose from the pen's operation. The
// transform maps source size to dest size, so 10 source units over 40 scale by 4, and a negative
// dest width mirrors the image.
void GdiPlayer::image(const QImage& img, const QRectF& source, const QRectF& dest, uint32_t rop) {
  if (img.isNull() || source.width() == 0 || source.height() == 0) return;
  if (!begin(logicalToReference())) return;
  switch (rop) {
    case SRCAND: fPainter.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: fPainter.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case SRCINVERT: fPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case NOTSRCCOPY: fPainter.setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: fPainter.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
  fPainter.translate(dest.left(), dest.top());
  fPainter.scale(dest.width() / source.width(), dest.height() / source.height());
  fPainter.drawImage(QPointF(0, 0), img, source);
  end();
}

void GdiPlayer::blend(const QImage& img, const QRectF& source, const QRectF& dest, int constantAlpha) {
  if (img.isNull() || source.width() == 0 || source.height() == 0) return;
  if (!begin(logicalToReference())) return;
  // An alpha of 128 gives an opacity of about 0.5, multiplied with the image's own alpha.
  fPainter.setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
  fPainter.translate(dest.left(), dest.top());
  fPainter.scale(dest.width() / source.width(), dest.height() / source.height());
  fPainter.drawImage(QPointF(0, 0), img, source);
  end();
}

// False means the operation is not one handled here; true does not promise that anything was
// painted, since begin may decline.
bool GdiPlayer::patBlt(const QRectF& dest, uint32_t rop) {
  switch (rop) {
    case BLACKNESS: fillRect(dest, QBrush(Qt::black)); return true;
    case WHITENESS: fillRect(dest, QBrush(Qt::white)); return true;
    case PATCOPY: fillRect(dest, qbrush()); return true;
    case DSTINVERT:
      if (begin(logicalToReference())) {
        fPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
        // The brush colour does not matter, because this mode inverts the destination and ignores
        // the source.
        fPainter.fillRect(dest.normalized(), Qt::black);
        end();
      }
      return true;
    default: return false;
  }
}

// ---- paths ---------------------------------------------------------------------

void GdiPlayer::beginPath() {
  inPath = true;
  path = QPainterPath();
}

// Ends collecting but keeps the path, for fillPath or selectClipPath to use up.
void GdiPlayer::endPath() { inPath = false; }

void GdiPlayer::closeFigure() {
  if (inPath) path.closeSubpath();
}

// Uses up the collected path even when begin declines, so it cannot be painted twice.
void GdiPlayer::fillPath(bool fill, bool stroke) {
  inPath = false;
  QPainterPath p = path;
  path = QPainterPath();
  p.setFillRule(fillRule());
  // The path is already in reference units, so the transform to them is the identity here.
  if (!begin(QTransform())) return;
  if (fill) fPainter.fillPath(p, qbrush());
  if (stroke) {
    // The stroke runs in reference units: the pen width is brought there from logical units, the
    // pixel limit from destination units.
    const QPen pen = qpen(unitScale(logicalToReference()), fMaxPenPixels / unitScale(fFit));
    if (pen.style() != Qt::NoPen) fPainter.strokePath(p, pen);
  }
  end();
}

void GdiPlayer::abortPath() {
  inPath = false;
  path = QPainterPath();
}

// The path is consumed even if the mode is unknown and the clip stays as it was. It needs no
// mapping, being in reference units like dc.clip.
bool GdiPlayer::selectClipPath(int32_t mode) {
  QPainterPath p = path;
  p.setFillRule(fillRule());
  path = QPainterPath();
  inPath = false;
  return combineClip(p.simplified(), mode);
}

// ---- helpers -------------------------------------------------------------------

std::u16string readUtf16(RecordReader& record, uint64_t offset, uint64_t count) {
  if (!record.has(offset, count * 2)) {
    record.fail();
    return {};
  }
  std::u16string s;
  // The memory is reserved after the range check, so a false count cannot ask for more than the
  // record holds.
  s.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) s.push_back(char16_t(record.u16(offset + 2 * i)));
  return s;
}

}  // namespace varnexa::detail
