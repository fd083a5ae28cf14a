// Shapes and text on a context's bitmap.
//
// Whatever the bitmap's format, a drawing call paints into a transparent
// 32-bit scratch image covering only the touched area (in bands, so a huge
// shape never needs a huge scratch), then merges every painted pixel into
// the bitmap: converted to the bitmap's pixel value (nearest colour-table
// entry for palette formats) and combined with the mix mode. Untouched
// pixels are never rewritten, so palette indices and the fourth byte of
// 32-bit pixels survive drawing next to them. Painted 32-bit pixels get 0 in
// the fourth byte, as the usual drawing calls leave it.
//
// One-pixel lines are our own rasterizer (pixel-exact, end point excluded,
// dash patterns with the background colour in the gaps when opaque); wider
// pens, ellipses, polygon interiors, patterns and text are Qt's, aliased.

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gui/gdi_fonts_p.h"
#include "platform/gui/gdi_objects_p.h"
#include "platform/gui/gdi_text.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa::detail {

namespace {

// At 4 bytes a pixel a band's scratch stays near 16 MiB. An area 1920 pixels wide is painted in
// bands of 4194304 / 1920 = 2184 rows.
constexpr int64_t kBandPixels = 1 << 22;

// One horizontal slice of the area being painted. The image is borrowed from runPaint and lives
// for one pass of its loop, so a job must not keep a Band or its pointer.
struct Band {
  TRect rect;    // target coordinates
  QImage* image; // covers rect, ARGB32 premultiplied
  // Points outside the band are dropped here, so callers may pass loose ranges. The coordinates
  // are 64-bit so that they can be compared before anything is narrowed. The alpha of 255 marks
  // the pixel as painted for mergeBand, and color must have an empty top byte.
  void plot(int64_t x, int64_t y, Rgb color) const {
    if (x < rect.Left || x >= rect.Right || y < rect.Top || y >= rect.Bottom) return;
    auto* line = reinterpret_cast<QRgb*>(image->scanLine(int(y - rect.Top)));
    line[x - rect.Left] = 0xFF000000u | color;
  }
};

// What one drawing call paints. runPaint calls both parts once for each band, so they must paint
// the same picture every time and keep no state between calls. They may capture the caller's
// locals by reference, because runPaint finishes before it returns.
struct PaintJob {
  std::function<void(QPainter&)> qtPart;      // in target coordinates
  std::function<void(const Band&)> pixelPart;  // after the Qt part
  // Off for text and for FillRect, whose colours replace the pixels whatever mix mode the context
  // has.
  bool useMixMode = true;
};

// Halving the 32-bit limits keeps the extents representable: from -1073741824 to 1073741823 is
// exactly 2147483647, the largest int32_t.
TRect clampedRect(int64_t l, int64_t t, int64_t r, int64_t b) noexcept {
  auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return {c(l), c(t), c(r), c(b)};
}

// Moves the painted pixels of a band into the bitmap. The mix mode is applied here and not while
// painting, so a pixel that a shape crosses twice is still combined with the bitmap only once per
// call; with an XOR mode a second combination would undo the first. The band must lie inside the
// bitmap, as runPaint ensures.
void mergeBand(BitmapObject& target, const Band& band, int32_t rop2, bool useMixMode) {
  const uint32_t mask = target.rawMask();
  // No 24-bit colour equals this value, so the first opaque pixel is always converted. After that,
  // runs of one colour reuse lastRaw and skip rawFromRgb, which for palette formats means a
  // nearest-colour search.
  Rgb lastColor = 0xFFFFFFFF;
  uint32_t lastRaw = 0;
  for (int32_t y = band.rect.Top; y < band.rect.Bottom; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(band.image->constScanLine(y - band.rect.Top));
    uint8_t* out = target.row(y);
    for (int32_t x = band.rect.Left; x < band.rect.Right; ++x) {
      const QRgb c = in[x - band.rect.Left];
      const int a = qAlpha(c);
      if (a == 0) continue;
      if (a == 255) {
        const Rgb color = c & 0xFFFFFF;
        if (color != lastColor) {
          lastColor = color;
          lastRaw = target.rawFromRgb(color);
        }
        uint32_t v = lastRaw;
        // A mix mode that inverts can also set bits that carry no colour, and the mask clears them
        // again.
        if (useMixMode && rop2 != R2_COPYPEN)
          v = applyRop2(rop2, lastRaw, target.rawAt(out, x)) & mask;
        target.setRaw(out, x, v);
      } else {
        // Antialiased edges (fonts that ask for them) blend over the pixel.
        const Rgb under = target.rgbFromRaw(target.rawAt(out, x));
        // The painted channel is already multiplied by its alpha, so only the old pixel is scaled;
        // adding 127 rounds. With a = 128, a premultiplied 128 over an old 100 gives 128 + (100 *
        // 127 + 127) / 255 = 178.
        auto mix = [&](int premultiplied, int dst) {
          return uint8_t(std::min(255, premultiplied + (dst * (255 - a) + 127) / 255));
        };
        const Rgb blended = rgbOf(mix(qRed(c), redOf(under)), mix(qGreen(c), greenOf(under)),
                                  mix(qBlue(c), blueOf(under)));
        target.setRaw(out, x, target.rawFromRgb(blended));
      }
    }
  }
}

// Runs a paint job over the part of bounds that the context may draw on.
bool runPaint(DeviceContext& dc, const TRect& bounds, const PaintJob& job) {
  BitmapObject* target = dc.target();
  // A screen context has no bitmap to paint on, yet its drawing calls report success; any other
  // context without a live bitmap reports failure.
  if (!target) return dc.kind == DcKind::screen;
  // mergeBand addresses rows and pixels without bounds tests, so this cut to the drawable area is
  // what keeps its writes inside the bitmap.
  const TRect area = intersectRect(bounds, dc.drawableRect());
  if (area.IsEmpty()) return true;
  // The area is not empty here, so the division is by at least 1. An area wider than kBandPixels
  // still gets one row per band.
  const int64_t rowsPerBand = std::max<int64_t>(1, kBandPixels / area.Width());
  for (int64_t top = area.Top; top < area.Bottom; top += rowsPerBand) {
    const TRect r{area.Left, int32_t(top), area.Right,
                  int32_t(std::min<int64_t>(area.Bottom, top + rowsPerBand))};
    QImage image(r.Width(), r.Height(), QImage::Format_ARGB32_Premultiplied);
    // Bands merged before a failed allocation stay in the bitmap; false can therefore mean a
    // partly drawn shape.
    if (image.isNull()) return false;
    // A new QImage has undefined contents. Alpha 0 is what mergeBand reads as "not painted", so
    // the fill must come before both parts.
    image.fill(Qt::transparent);
    // The painter lives only in this block, so it has finished with the image before pixelPart
    // writes to the scan lines directly.
    if (job.qtPart) {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      // Lets every job draw in target coordinates, whichever band it is painting.
      p.translate(-r.Left, -r.Top);
      job.qtPart(p);
    }
    Band band{r, &image};
    // Running second, the pixel part overwrites the Qt part, which puts a thin outline on top of
    // the interior.
    if (job.pixelPart) job.pixelPart(band);
    mergeBand(*target, band, dc.state.rop2, job.useMixMode);
  }
  return true;
}

// The colour a context colour takes in the target, as the painter draws it.
Rgb resolved(const BitmapObject& target, COLORREF color) {
  // Going to a pixel value and back settles palette-index colours, which have no RGB of their own,
  // and reduces the others to a colour the format can hold before the painter uses them.
  return target.rgbFromRaw(target.rawFromColorRef(color));
}

QColor qcolor(Rgb c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// ---- pens ------------------------------------------------------------------

struct PenInfo {
  // False for a null pen and for a handle that no longer names a live pen. The other fields then
  // keep their defaults, and callers still use the width of 1 as a margin.
  bool visible = true;
  int32_t width = 1;
  bool insideFrame = false;
  std::vector<int> dashes;  // on, off, on, off... in pixels; empty: solid
  Rgb color = 0;
  bool opaqueGaps = false;
  Rgb gapColor = 0;
};

PenInfo penOf(DeviceContext& dc, const BitmapObject& target) {
  PenInfo info;
  PenObject* pen = asPen(dc.state.pen);
  if (!pen || pen->data.lopnStyle == PS_NULL) {
    info.visible = false;
    return info;
  }
  // A width of 0 or less means the thinnest pen, one pixel.
  info.width = std::max(1, pen->data.lopnWidth);
  info.insideFrame = pen->data.lopnStyle == PS_INSIDEFRAME;
  info.color = resolved(target, pen->data.lopnColor);
  // Dash styles exist for thin pens only; wider ones draw solid.
  if (info.width == 1) {
    // On and off lengths by turns. PS_DASHDOT repeats every 9 + 6 + 3 + 6 = 24 pixels.
    switch (pen->data.lopnStyle) {
      case PS_DASH: info.dashes = {18, 6}; break;
      case PS_DOT: info.dashes = {3, 3}; break;
      case PS_DASHDOT: info.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: info.dashes = {9, 3, 3, 3, 3, 3}; break;
      default: break;
    }
  }
  info.opaqueGaps = dc.state.bkMode == OPAQUE;
  info.gapColor = resolved(target, dc.state.bkColor);
  return info;
}

QPen qpenOf(const PenInfo& pen) {
  if (!pen.visible) return QPen(Qt::NoPen);
  QPen p(qcolor(pen.color));
  if (pen.width <= 1) {
    p.setWidth(0);  // cosmetic, one pixel
  } else {
    p.setWidth(pen.width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  if (!pen.dashes.empty()) {
    // Qt counts dash lengths in pen widths. Dashes are only set for pens one pixel wide, so the
    // numbers can be passed on as pixels.
    QList<qreal> pattern;
    for (int d : pen.dashes) pattern.push_back(d);
    p.setDashPattern(pattern);
  }
  return p;
}

__extension__ typedef __int128 Wide;  // products of two 33-bit spans

// Floor division for a positive divisor.
int64_t floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  // C++ division cuts toward zero, so a negative quotient with a remainder is one too high: -7 / 2
  // gives -3 and is corrected to -4.
  if ((a % b) != 0 && a < 0) --q;
  return int64_t(q);
}

// Thin lines through the points, each segment without its end point; the
// dash pattern runs on across segments. The minor coordinate of step n is
// computed directly (rounded), so only the steps that can land in the band
// are walked, however long the line.
void plotThinPolyline(const Band& band, const std::vector<TPoint>& points, const PenInfo& pen) {
  int64_t period = 0;
  for (int d : pen.dashes) period += d;
  // Pixels of the pattern used up by the earlier segments.
  int64_t phase = 0;
  // Whether step n of the current segment falls on a dash. With 9, 6, 3, 6 and position 16, taking
  // off 9 and 6 leaves 1, which is inside the third entry; even indexes are dashes, so the pixel
  // is on.
  auto isOn = [&](int64_t n) {
    if (period == 0) return true;
    int64_t pos = (phase + n) % period;
    for (size_t i = 0; i < pen.dashes.size(); ++i) {
      if (pos < pen.dashes[i]) return i % 2 == 0;
      pos -= pen.dashes[i];
    }
    return true;
  };
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const int64_t x0 = points[i].X, y0 = points[i].Y;
    const int64_t dx = int64_t(points[i + 1].X) - x0, dy = int64_t(points[i + 1].Y) - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // The longer axis advances one pixel per step, so this is also the number of pixels in the
    // segment. From (0,0) to (10,4) there are 10, at x = 0 to 9.
    const int64_t steps = std::max(adx, ady);
    // Repeated points draw nothing, and the divisions by steps below rely on it not being 0.
    if (steps == 0) continue;
    const bool xMajor = adx >= ady;
    const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;  // major, minor start
    const int64_t sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t aMinor = xMajor ? ady : adx;
    const int64_t majorLo = xMajor ? band.rect.Left : band.rect.Top;
    const int64_t majorHi = xMajor ? band.rect.Right : band.rect.Bottom;
    const int64_t minorLo = xMajor ? band.rect.Top : band.rect.Left;
    const int64_t minorHi = xMajor ? band.rect.Bottom : band.rect.Right;
    int64_t lo = 0, hi = steps;
    // lo and hi bound the steps as a half-open range whose major coordinate is in the band. For a
    // line running left from 150 in a band of 0 to 100, lo = 51 gives pixel 99 and hi = 151 stops
    // after pixel 0.
    if (sMajor > 0) {
      lo = std::max(lo, majorLo - m0);
      hi = std::min(hi, majorHi - m0);
    } else {
      lo = std::max(lo, m0 - majorHi + 1);
      hi = std::min(hi, m0 - majorLo + 1);
    }
    // A line parallel to the major axis has one minor coordinate, so it is wholly in or out;
    // handling it here also avoids dividing by zero below.
    if (aMinor == 0) {
      if (n0 < minorLo || n0 >= minorHi) lo = hi;
    } else {
      // Steps whose minor coordinate can lie in the band, with a pixel of slack.
      const int64_t a = sMinor > 0 ? minorLo - 1 - n0 : n0 - (minorHi + 1);
      const int64_t b = sMinor > 0 ? minorHi + 1 - n0 : n0 - (minorLo - 1);
      // The minor coordinate moves by n * aMinor / steps, so the limits are solved for n. The
      // range may come out a little wide, which costs a few steps but no wrong pixels, since plot
      // tests each point again.
      lo = std::max(lo, floorDiv(Wide(a) * steps, aMinor));
      hi = std::min(hi, floorDiv(Wide(b) * steps, aMinor) + 2);
    }
    for (int64_t n = std::max<int64_t>(lo, 0); n < hi; ++n) {
      const int64_t major = m0 + sMajor * n;
      // Rounds n * aMinor / steps to the nearest pixel, halves upward. For (0,0) to (10,4), step 1
      // gives (8 + 10) / 20 = 0 and step 2 gives (16 + 10) / 20 = 1. Since each step depends on n
      // alone, a line split over bands or cut by a clip keeps exactly the same pixels. The doubled
      // product can pass 64 bits, hence Wide.
      const int64_t minor = n0 + sMinor * floorDiv(Wide(2) * n * aMinor + steps, Wide(2) * steps);
      const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
      if (isOn(n))
        band.plot(x, y, pen.color);
      else if (pen.opaqueGaps)
        band.plot(x, y, pen.gapColor);
    }
    // Counts the whole segment, not only the steps walked, so that clipping does not shift the
    // dashes of the next one.
    phase = period ? (phase + steps) % period : 0;
  }
}

// The added 1 is there because Right and Bottom are exclusive. The points (2,3) and (5,3) with a
// margin of 1 give left 1, top 2, right 7, bottom 5.
TRect boundsOf(const std::vector<TPoint>& points, int64_t margin) {
  int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
  for (const TPoint& p : points) {
    l = std::min<int64_t>(l, p.X);
    t = std::min<int64_t>(t, p.Y);
    r = std::max<int64_t>(r, p.X);
    b = std::max<int64_t>(b, p.Y);
  }
  return clampedRect(l - margin, t - margin, r + margin + 1, b + margin + 1);
}

void drawLines(DeviceContext& dc, const std::vector<TPoint>& points) {
  BitmapObject* target = dc.target();
  if (!target || points.size() < 2) return;
  const PenInfo pen = penOf(dc, *target);
  if (!pen.visible) return;
  PaintJob job;
  if (pen.width <= 1) {
    job.pixelPart = [&](const Band& band) { plotThinPolyline(band, points, pen); };
  } else {
    job.qtPart = [&](QPainter& p) {
      p.setPen(qpenOf(pen));
      QPolygon poly;
      for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
      p.drawPolyline(poly);
    };
  }
  // A full pen width on each side is more than the half width that a wide line and its round caps
  // reach past the points.
  runPaint(dc, boundsOf(points, pen.width), job);
}

// ---- brushes ---------------------------------------------------------------

// 8 x 8 hatch tiles: which pixels carry the hatch colour.
bool hatchBit(uint32_t hatch, int x, int y) {
  // x and y run from 0 to 7 within the tile. An unknown hatch has no ink, so the tile shows paper
  // only.
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
  }
}

// The brush as the painter fills with it; Qt::NoBrush for a null brush.
QBrush qbrushOf(DeviceContext& dc, const BitmapObject& target, const BrushObject* brush) {
  // asBrush gives nullptr for a stale handle, so a shape with such a brush is left unfilled
  // instead of failing.
  if (!brush) return QBrush(Qt::NoBrush);
  QImage tile;
  switch (brush->data.lbStyle) {
    case BS_SOLID:
      return QBrush(qcolor(resolved(target, brush->data.lbColor)));
    case BS_HATCHED: {
      tile = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
      const QRgb ink = 0xFF000000u | resolved(target, brush->data.lbColor);
      // In transparent mode the gaps get alpha 0, so mergeBand leaves the pixels under them alone.
      const QRgb paper = dc.state.bkMode == OPAQUE ? 0xFF000000u | resolved(target, dc.state.bkColor)
                                                   : 0u;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tile.setPixel(x, y, hatchBit(uint32_t(brush->data.lbHatch), x, y) ? ink : paper);
      break;
    }
    case BS_PATTERN: {
      // pattern must hold patternWidth * patternHeight colours, row after row. They are painted as
      // opaque and fitted to the target's format only when the band is merged.
      tile = QImage(brush->patternWidth, brush->patternHeight, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < brush->patternHeight; ++y)
        for (int x = 0; x < brush->patternWidth; ++x)
          tile.setPixel(x, y, 0xFF000000u | brush->pattern[size_t(y) * size_t(brush->patternWidth) + size_t(x)]);
      break;
    }
    default:
      return QBrush(Qt::NoBrush);
  }
  QBrush b(tile);
  // Tiles line up with the bitmap's origin moved by the brush origin.
  b.setTransform(QTransform::fromTranslate(dc.state.brushOrigin.X, dc.state.brushOrigin.Y));
  return b;
}

// ---- fonts -----------------------------------------------------------------

QFont qfontOf(const LOGFONT& lf) {
  // The qualifier is needed: without it, lookup would stop at this one-argument overload and not
  // reach the one in the enclosing namespace.
  return detail::qfontOf(lf, lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY ||
                         lf.lfQuality == CLEARTYPE_NATURAL_QUALITY);
}

// Replaces a missing or stale font by the stock font, so the text calls use the result without
// testing it.
FontObject* fontOf(DeviceContext& dc) {
  FontObject* f = asFont(dc.state.font);
  return f ? f : stockFont();
}

// A negative count means that text ends at its NUL. The view borrows the caller's characters, and
// a count of 0 or more must not exceed them.
std::string_view textOf(const char* text, int32_t count) {
  if (!text) return {};
  if (count < 0) return std::string_view(text);
  return std::string_view(text, size_t(count));
}

}  // namespace

QFont qfontOf(const LOGFONT& lf, bool Smooth) {
  // Qt needs its application object before fonts can be used, and a caller may ask for text
  // measurements before anything else has created one.
  ensureGuiApplication();
  // The name may fill the whole array with no closing NUL, so its length is bounded by
  // LF_FACESIZE.
  QFont f(QString::fromUtf8(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE))));
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH) f.setStyleHint(QFont::Monospace);
  // A weight of 0 asks for the default. The clamp matches the range of 1 to 1000 that QFont
  // accepts.
  f.setWeight(QFont::Weight(std::clamp(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 1, 1000)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setStyleStrategy(Smooth ? QFont::PreferAntialias : QFont::NoAntialias);
  // Sizes beyond any sensible text are cut to keep the rasterizer sane.
  const int32_t h = std::clamp(lf.lfHeight, -4096, 4096);
  // A negative height is the character height itself, so -12 becomes 12 pixels. The clamp above
  // also makes the negation free of overflow.
  if (h < 0) {
    f.setPixelSize(-h);
  } else if (h == 0) {
    f.setPixelSize(11);
  } else {
    // A positive height is the cell (ascent + descent): scale the character
    // height so that the cell comes out at h.
    f.setPixelSize(h);
    const QFontMetrics m(f);
    const int cell = m.ascent() + m.descent();
    // Measures the font at h, then scales it down or up. If size 20 has a cell of 24, the new size
    // is 20 * 20 / 24, rounded to 17. Rounding to whole pixels means that the cell can miss h
    // slightly.
    if (cell > 0) f.setPixelSize(std::max(1, int(std::lround(double(h) * h / cell))));
  }
  return f;
}

}  // namespace varnexa::detail

namespace varnexa {

using namespace detail;

bool LineTo(HDC dc, int32_t x, int32_t y) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  // The end point is left out, and the next LineTo starts on it, so a chain of calls draws each
  // joint once. The position moves only after drawing, because the line starts from the old one.
  drawLines(*d, {d->state.position, TPoint{x, y}});
  d->state.position = {x, y};
  return true;
}

// Neither uses nor moves the context's current position, unlike LineTo.
bool Polyline(HDC dc, const TPoint* points, int32_t count) {
  DeviceContext* d = asDc(dc);
  if (!d || !points || count < 2) return false;
  drawLines(*d, std::vector<TPoint>(points, points + count));
  return true;
}

bool Polygon(HDC dc, const TPoint* points, int32_t count) {
  DeviceContext* d = asDc(dc);
  if (!d || !points || count < 2) return false;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen;
  std::vector<TPoint> closed(points, points + count);
  // Repeating the first point adds the closing edge for the thin outline. Each edge omits its end
  // point, so a corner is drawn by the edge that starts there.
  closed.push_back(points[0]);
  const QBrush brush = qbrushOf(*d, *target, asBrush(d->state.brush));
  const PenInfo pen = penOf(*d, *target);
  PaintJob job;
  job.qtPart = [&](QPainter& p) {
    QPolygon poly;
    for (int32_t i = 0; i < count; ++i) poly << QPoint(points[i].X, points[i].Y);
    // The interior is filled without a pen first, and a wide outline follows in its own pass. A
    // thin outline is left to pixelPart.
    if (brush.style() != Qt::NoBrush) {
      p.setPen(Qt::NoPen);
      p.setBrush(brush);
      p.drawPolygon(poly, Qt::OddEvenFill);
    }
    if (pen.visible && pen.width > 1) {
      p.setPen(qpenOf(pen));
      p.setBrush(Qt::NoBrush);
      p.drawPolygon(poly, Qt::OddEvenFill);
    }
  };
  if (pen.visible && pen.width <= 1)
    job.pixelPart = [&](const Band& band) { plotThinPolyline(band, closed, pen); };
  return runPaint(*d, boundsOf(closed, pen.width), job);
}

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen;
  // Corners may come in any order. A rectangle without area counts as success and draws nothing.
  const TRect r = normalizedRect(left, top, right, bottom);
  if (r.Width() < 1 || r.Height() < 1) return true;
  const QBrush brush = qbrushOf(*d, *target, asBrush(d->state.brush));
  const PenInfo pen = penOf(*d, *target);
  PaintJob job;
  job.qtPart = [&](QPainter& p) {
    if (!pen.visible) {
      // Without a pen the fill stops one pixel short on the right and bottom.
      p.fillRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), brush);
      return;
    }
    if (pen.width <= 1) {
      // The thin outline takes the outer ring of pixels, so only the inside is filled here; a
      // rectangle up to 2 pixels wide or high has no inside.
      if (r.Width() > 2 && r.Height() > 2)
        p.fillRect(QRect(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2), brush);
      return;
    }
    // A wide pen is centred on the outline, or kept inside it for an
    // inside-frame pen.
    const double inset = pen.insideFrame ? pen.width / 2.0 : 0.5;
    // For a box from 0 to 10 and an inside-frame pen of width 4, the inset is 2, and the stroke
    // along 2 to 8 covers 0 to 10. The other inset of 0.5 puts the line through the centres of the
    // border pixels.
    const QRectF outline(r.Left + inset, r.Top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset);
    p.fillRect(outline, brush);
    QPen qp = qpenOf(pen);
    // Replaces the round joins from qpenOf, so that the corners come out square.
    qp.setJoinStyle(Qt::MiterJoin);
    p.setPen(qp);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
  };
  if (pen.visible && pen.width <= 1) {
    // Right and Bottom are exclusive, hence the - 1. A 4 x 3 rectangle walks 3 + 2 + 3 + 2 = 10
    // pixels, its whole border with each corner drawn once.
    const std::vector<TPoint> outline{{r.Left, r.Top},
                                      {r.Right - 1, r.Top},
                                      {r.Right - 1, r.Bottom - 1},
                                      {r.Left, r.Bottom - 1},
                                      {r.Left, r.Top}};
    // outline is copied into the job because it goes out of scope before runPaint is called,
    // whereas pen lives until the function returns.
    job.pixelPart = [outline, &pen](const Band& band) {
      // Every edge then has zero length, and plotThinPolyline would draw nothing.
      if (outline[0] == outline[2]) {
        band.plot(outline[0].X, outline[0].Y, pen.color);  // a 1 x 1 rectangle
        return;
      }
      plotThinPolyline(band, outline, pen);
    };
  }
  // Widened to 64 bits before the margin is added, as coordinates near the int32_t limits would
  // overflow.
  return runPaint(*d, clampedRect(int64_t(r.Left) - pen.width, int64_t(r.Top) - pen.width,
                                  int64_t(r.Right) + pen.width, int64_t(r.Bottom) + pen.width),
                  job);
}

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen;
  const TRect r = normalizedRect(left, top, right, bottom);
  if (r.Width() < 1 || r.Height() < 1) return true;
  const QBrush brush = qbrushOf(*d, *target, asBrush(d->state.brush));
  const PenInfo pen = penOf(*d, *target);
  PaintJob job;
  job.qtPart = [&](QPainter& p) {
    const double inset = pen.visible && pen.width > 1 && pen.insideFrame ? pen.width / 2.0 : 0.0;
    // Right and Bottom are exclusive, so the outline runs to the last pixel inside: for 0 to 10
    // the box is 9 wide. Only a wide inside-frame pen shrinks it further.
    const QRectF box(r.Left + inset, r.Top + inset, r.Width() - 1 - 2 * inset,
                     r.Height() - 1 - 2 * inset);
    p.setPen(qpenOf(pen));
    p.setBrush(brush);
    p.drawEllipse(box);
  };
  return runPaint(*d, clampedRect(int64_t(r.Left) - pen.width, int64_t(r.Top) - pen.width,
                                  int64_t(r.Right) + pen.width, int64_t(r.Bottom) + pen.width),
                  job);
}

// Fills with the brush passed in, not with the one selected in the context.
int32_t FillRect(HDC dc, const TRect* rect, HBRUSH brush) {
  DeviceContext* d = asDc(dc);
  BrushObject* b = asBrush(brush);
  if (!d || !rect || !b) return 0;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen ? 1 : 0;
  // fillSolid expects a rectangle already cut to the bitmap and tests nothing itself.
  const TRect r = intersectRect(*rect, d->drawableRect());
  if (r.IsEmpty() || b->data.lbStyle == BS_NULL) return 1;
  if (b->data.lbStyle == BS_SOLID) {
    // Solid fills skip the scratch image. The colour becomes a pixel value directly, so a
    // palette-index colour keeps its index instead of passing through a nearest-colour search.
    fillSolid(*target, r, target->rawFromColorRef(b->data.lbColor));
    return 1;
  }
  const QBrush qb = qbrushOf(*d, *target, b);
  PaintJob job;
  job.useMixMode = false;
  job.qtPart = [&](QPainter& p) { p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), qb); };
  return runPaint(*d, r, job) ? 1 : 0;
}

int32_t FrameRect(HDC dc, const TRect* rect, HBRUSH brush) {
  if (!asDc(dc) || !rect || !asBrush(brush)) return 0;
  const TRect r = *rect;
  if (r.IsEmpty()) return 1;
  // Four strips one pixel thick, all inside the rectangle. They overlap at the corners, which does
  // no harm because FillRect overwrites and does not mix.
  const TRect sides[4] = {{r.Left, r.Top, r.Right, r.Top + 1},
                          {r.Left, r.Bottom - 1, r.Right, r.Bottom},
                          {r.Left, r.Top, r.Left + 1, r.Bottom},
                          {r.Right - 1, r.Top, r.Right, r.Bottom}};
  for (const TRect& s : sides) FillRect(dc, &s, brush);
  return 1;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
  DeviceContext* d = asDc(dc);
  if (!d) return CLR_INVALID;
  BitmapObject* target = d->target();
  const TRect area = d->drawableRect();
  // The row and pixel access below relies on this test. Points outside the clip are refused as
  // well as those outside the bitmap.
  if (!target || x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom)
    return CLR_INVALID;
  const uint32_t raw = target->rawFromColorRef(color);
  target->setRaw(target->row(y), x, raw);
  // Reports the colour actually stored, which can differ from the one asked for when the format
  // cannot hold it.
  return colorRefFromRgb(target->rgbFromRaw(raw));
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  DeviceContext* d = asDc(dc);
  if (!d) return CLR_INVALID;
  BitmapObject* target = d->target();
  const TRect area = d->drawableRect();
  // The clip applies to reading too: a pixel that exists in the bitmap but lies outside the clip
  // gives CLR_INVALID.
  if (!target || x < area.Left || x >= area.Right || y < area.Top || y >= area.Bottom)
    return CLR_INVALID;
  return colorRefFromRgb(target->rgbFromRaw(target->rawAt(target->row(y), x)));
}

bool TextOut(HDC dc, int32_t x, int32_t y, std::string_view text) {
  DeviceContext* d = asDc(dc);
  if (!d) return false;
  BitmapObject* target = d->target();
  if (!target) return d->kind == DcKind::screen;
  if (text.empty()) return true;
  const LOGFONT& lf = fontOf(*d)->data;
  const QFont font = qfontOf(lf);
  const QFontMetrics metrics(font);
  const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  const int64_t width = metrics.horizontalAdvance(s);
  const int64_t height = metrics.ascent() + metrics.descent();
  // lfEscapement is in tenths of a degree, counterclockwise, while Qt turns clockwise for positive
  // angles. A value of 900 becomes -90.
  const double angle = -lf.lfEscapement / 10.0;
  const bool opaque = d->state.bkMode == OPAQUE;
  const Rgb ink = resolved(*target, d->state.textColor);
  const Rgb paper = resolved(*target, d->state.bkColor);
  // The reference point on the text, in the text's own (turned) frame.
  const uint32_t align = d->state.textAlign;
  double ox = 0, oy = 0;
  // TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the masked value
  // is compared as a whole; testing single bits would take centred text for right-aligned text.
  if ((align & TA_CENTER) == TA_CENTER)
    ox = -double(width) / 2;
  else if ((align & TA_CENTER) == TA_RIGHT)
    ox = -double(width);
  if ((align & TA_BASELINE) == TA_BASELINE)
    oy = -double(metrics.ascent());
  else if ((align & TA_BASELINE) == TA_BOTTOM)
    oy = -double(height);
  PaintJob job;
  job.useMixMode = false;
  job.qtPart = [&](QPainter& p) {
    // The order matters: move to the reference point, turn around it, then shift by the alignment
    // along the turned text. Shifting first would turn the text around the wrong point.
    p.translate(x, y);
    if (angle != 0) p.rotate(angle);
    p.translate(ox, oy);
    if (opaque) p.fillRect(QRectF(0, 0, double(width), double(height)), qcolor(paper));
    p.setFont(font);
    p.setPen(qcolor(ink));
    // drawText places the baseline, so the ascent puts the top of the cell at 0, level with the
    // paper rectangle.
    p.drawText(QPointF(0, metrics.ascent()), s);
  };
  // Italic overhang and rotation reach past the advance box.
  const int64_t reach = (angle != 0 ? width + height : 0) + (align != 0 ? width + height : 0);
  // The bounds only have to be large enough, since unpainted pixels are skipped; bounds too small
  // would cut glyphs. Upright text 100 wide and 20 high with default alignment gets 20 / 2 + 2 =
  // 12 extra pixels on each side.
  const int64_t overhang = height / 2 + 2;
  return runPaint(*d, clampedRect(int64_t(x) - reach - overhang, int64_t(y) - reach - overhang,
                                  int64_t(x) + width + reach + overhang,
                                  int64_t(y) + height + reach + overhang),
                  job);
}

bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count) {
  return TextOut(dc, x, y, textOf(text, count));
}

// Measures the upright text whatever the escapement, with the same advance and cell height that
// TextOut uses for its background. It needs a context but no bitmap.
bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize* size) {
  DeviceContext* d = asDc(dc);
  if (!d || !size) return false;
  const QFont font = qfontOf(fontOf(*d)->data);
  const QFontMetrics metrics(font);
  size->cx = metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
  size->cy = metrics.ascent() + metrics.descent();
  return true;
}

bool GetTextExtentPoint32(HDC dc, const char* text, int32_t count, TSize* size) {
  return GetTextExtentPoint32(dc, textOf(text, count), size);
}

uint32_t GetGlyphOutline(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* gm, uint32_t bufferSize, void* buffer,
                         const MAT2* matrix) {
  (void)bufferSize;
  (void)buffer;
  (void)matrix;
  DeviceContext* d = asDc(dc);
  // Only the metrics request is answered, which is why the buffer and matrix are ignored. ch is
  // taken as a Unicode code point, and 0x10FFFF is the last one.
  if (!d || !gm || format != GGO_METRICS || ch > 0x10FFFF) return GDI_ERROR;
  // The black box of the glyph as the selected font draws it: turned by
  // the font's escapement.
  const LOGFONT& lf = fontOf(*d)->data;
  const QFontMetrics m(qfontOf(lf));
  const char32_t code = ch;
  // Built from UCS-4 because a code point above 0xFFFF takes two QChars.
  const QString s = QString::fromUcs4(&code, 1);
  QTransform turn;
  turn.rotate(-lf.lfEscapement / 10.0);
  // mapRect gives the upright box around the turned glyph, so at 90 degrees width and height
  // change places.
  const QRect box = turn.mapRect(m.tightBoundingRect(s));
  *gm = GLYPHMETRICS{};
  // A glyph without ink, such as a space, still reports a box of 1 x 1.
  gm->gmBlackBoxX = uint32_t(std::max(box.width(), 1));
  gm->gmBlackBoxY = uint32_t(std::max(box.height(), 1));
  // Qt's y runs downward from the baseline and the glyph origin's runs upward: a top of -9 becomes
  // 9.
  gm->gmptGlyphOrigin = TPoint{box.left(), -box.top()};
  // The advance along the text line, not turned by the escapement, and limited to what the 16-bit
  // field can hold.
  gm->gmCellIncX = int16_t(std::clamp(m.horizontalAdvance(s), -32768, 32767));
  return 0;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  DeviceContext* d = asDc(dc);
  if (!d || !tm) return false;
  const LOGFONT& lf = fontOf(*d)->data;
  const QFont font = qfontOf(lf);
  const QFontMetrics m(font);
  *tm = TEXTMETRIC{};
  tm->tmAscent = m.ascent();
  tm->tmDescent = m.descent();
  tm->tmHeight = m.ascent() + m.descent();
  // The part of the cell beyond the character height: a cell of 20 with a 17-pixel font gives 3.
  // pixelSize is usable because qfontOf always sets the size in pixels; for a font sized in points
  // Qt would return -1.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
  tm->tmExternalLeading = std::max(0, m.leading());
  tm->tmAveCharWidth = m.averageCharWidth();
  tm->tmMaxCharWidth = m.maxWidth();
  // Reports the same default for 0 that qfontOf applies. This and the fields below repeat what the
  // LOGFONT asked for, not what the font chosen by Qt has.
  tm->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm->tmItalic = lf.lfItalic;
  tm->tmUnderlined = lf.lfUnderline;
  tm->tmStruckOut = lf.lfStrikeOut;
  tm->tmPitchAndFamily = lf.lfPitchAndFamily;
  tm->tmCharSet = lf.lfCharSet;
  return true;
}

}  // namespace varnexa
