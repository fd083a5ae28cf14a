// The anti-aliased drawing layer over our device contexts.
//
// Each drawing call works on the part of the target it can touch: those
// pixels are copied into a premultiplied 32-bit scratch image (in bands, so a
// huge figure never needs a huge scratch), the figure is painted there with
// the graphics' transform, clip, smoothing and compositing, and only the
// pixels that changed are written back in the target's own format (nearest
// colour-table entry for palette bitmaps). Pixel centres lie at half
// coordinates, so figures at integer coordinates fill whole pixels.

#include "platform/gui/gdiplus.h"

#include "platform/gui/gdi_bands_p.h"
#include "platform/gui/gdi_fonts_p.h"
#include "platform/gui/metafile_p.h"

#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/streams.h"

namespace varnexa::gdiplus {

// A graphics holds two handles and the drawing state that paint applies to each figure. It owns
// neither handle: GdipDeleteGraphics frees this record alone.
struct GpGraphics {
  // targetOf looks the context up again for each figure, so no pointer to its bitmap is kept
  // between calls.
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;  // drawn into instead of the context's bitmap
  // Maps world to device coordinates. Points multiply from the left, so in a product a * b the
  // matrix a acts first.
  QTransform world;
  // Kept apart from the path because an empty clip is meaningful: intersecting two disjoint
  // rectangles leaves an empty path with this flag set, and nothing is painted. Only GdipResetClip
  // clears it.
  bool hasClip = false;
  QPainterPath clip;  // device coordinates
  int32_t smoothing = SmoothingModeDefault;
  int32_t interpolation = InterpolationModeDefault;
  // Decides text smoothing through qfontOf; the smoothing mode above governs figures and has no
  // say in GdipDrawString.
  int32_t textHint = TextRenderingHintSystemDefault;
  int32_t compositing = CompositingModeSourceOver;
  int32_t quality = CompositingQualityDefault;
};

// Plain settings. qpenOf builds a QPen from them inside each stroke, so a change affects later
// calls and nothing already drawn.
struct GpPen {
  ARGB color = 0;
  float width = 1;
  int32_t dash = DashStyleSolid;
  int32_t join = LineJoinMiter;
  GpLineCap startCap = 0;
  GpLineCap endCap = 0;
};

// One record serves the three kinds. color is the solid colour, the hatch lines or the gradient's
// start; back is the ground between hatch lines or the gradient's end, and a solid brush ignores
// it.
struct GpBrush {
  enum class Kind : uint8_t { solid, hatch, linear } kind = Kind::solid;
  ARGB color = 0;
  ARGB back = 0;
  int32_t hatch = 0;
  // World coordinates of the gradient's two ends, used by the linear kind. GdipCreateLineBrush
  // makes sure that they differ.
  QPointF from, to;
  int32_t wrap = WrapModeTile;
};

struct GpPath {
  QPainterPath path;
  // True while the next segment must be joined to the last point. QPainterPath has a current
  // position even after a figure is closed, so it cannot tell this by itself.
  bool figureOpen = false;
};

// The description is stored rather than a QFont, because the smoothing of the QFont depends also
// on the text hint of the graphics it is used with.
struct GpFont {
  LOGFONT logfont{};
};

struct GpStringFormat {
  bool typographic = false;
};

// Holds either pixels or a metafile, never both. Code that takes an image tests the metafile
// pointer first to tell which.
struct GpImage {
  QImage pixels;  // ARGB32, straight alpha
  // A metafile image: played into the target when drawn.
  std::shared_ptr<const detail::MetafileData> metafile;
};

namespace {

using detail::BitmapObject;
using detail::DeviceContext;

// ---- start-up --------------------------------------------------------------

std::mutex gStartLock;
// Tokens handed out and not yet shut down; gStartLock guards this set and the counter. After two
// start-ups the set is {1, 2}, and shutting down 1 still leaves the layer started.
std::set<ULONG_PTR> gTokens;
ULONG_PTR gNextToken = 1;

// ---- geometry --------------------------------------------------------------

constexpr int64_t kBandPixels = 1 << 22;
// Beyond this distance from the origin coordinates mean nothing on any
// bitmap; they are cut so that the rasterizer's fixed-point range holds.
constexpr double kCoordLimit = 1 << 24;

// fromRgba keeps the alpha byte; the QColor constructor taking a QRgb would drop it and make each
// colour opaque.
QColor qcolorOf(ARGB c) { return QColor::fromRgba(c); }

// Builds one 8 by 8 cell that Qt repeats as a texture. The band offset is part of the painter's
// transform in paint, so the cells meet without a seam where one band ends and the next begins.
QBrush hatchBrush(const GpBrush& b) {
  QImage tile(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (b.hatch) {
        case HatchStyleHorizontal: on = y == 0; break;
        case HatchStyleVertical: on = x == 0; break;
        case HatchStyleForwardDiagonal: on = x == y; break;
        // The mirrored diagonal: row 0 sets column 7, row 2 sets column 5, row 7 sets column 0, so
        // neighbouring cells continue the line.
        case HatchStyleBackwardDiagonal: on = x == 7 - y; break;
        case HatchStyleCross: on = x == 0 || y == 0; break;
        default: on = x == y || x == 7 - y; break;
      }
      tile.setPixel(x, y, on ? b.color : b.back);
    }
  return QBrush(tile);
}

// Makes the Qt brush afresh for each use. Gradient ends and hatch cells are in world units, so
// they turn and scale with the figure.
QBrush qbrushOf(const GpBrush& b) {
  switch (b.kind) {
    case GpBrush::Kind::solid: return QBrush(qcolorOf(b.color));
    case GpBrush::Kind::hatch: return hatchBrush(b);
    case GpBrush::Kind::linear: {
      QLinearGradient g(b.from, b.to);
      g.setColorAt(0, qcolorOf(b.color));
      g.setColorAt(1, qcolorOf(b.back));
      // Says what happens beyond the two end points: clamp extends the end colours, tile starts
      // the gradient again, and the remaining wrap modes run it back and forth.
      g.setSpread(b.wrap == WrapModeClamp ? QGradient::PadSpread
                  : b.wrap == WrapModeTile ? QGradient::RepeatSpread
                                           : QGradient::ReflectSpread);
      return QBrush(g);
    }
  }
  return QBrush();
}

// Qt has three cap shapes, so several values share one. Values not listed, 0 among them, give flat
// ends that stop exactly at the end points.
Qt::PenCapStyle capOf(GpLineCap cap) {
  switch (cap) {
    case 1: case 0x11: return Qt::SquareCap;
    case 2: case 0x12: case 0x13: case 3: case 0x14: return Qt::RoundCap;
    default: return Qt::FlatCap;
  }
}

QPen qpenOf(const GpPen& p) {
  // Width 0 is the thinnest line the device can show.
  QPen pen(qcolorOf(p.color), p.width <= 0 ? 1.0 : double(p.width));
  // Indexed by the dash value, so the order of entries must follow the DashStyle numbering. The
  // last entry draws a solid line, and the clamp below keeps the index inside the table.
  static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                            Qt::DashDotDotLine, Qt::SolidLine};
  pen.setStyle(styles[std::clamp(p.dash, 0, 5)]);
  pen.setJoinStyle(p.join == LineJoinBevel ? Qt::BevelJoin
                   : p.join == LineJoinRound ? Qt::RoundJoin
                                             : Qt::MiterJoin);
  // One cap serves both ends here; the end cap wins when they differ.
  pen.setCapStyle(capOf(p.endCap != 0 ? p.endCap : p.startCap));
  return pen;
}

// How far a pen's strokes reach past the figure, in world units.
double penReach(const GpPen* pen) {
  // Must use the same substitute for width 0 as qpenOf, or the area would not match the line
  // drawn. A width of 3 reaches 3 * 6 + 2 = 20 units, a width of 0 reaches 8.
  if (!pen) return 0;
  const double w = pen->width <= 0 ? 1.0 : double(pen->width);
  return w * 6 + 2;  // miter joins reach a few widths out
}

// ---- pixels ----------------------------------------------------------------

BitmapObject* targetOf(const GpGraphics& g, TRect& drawable) {
  // An explicit bitmap takes precedence and is drawable over its whole size; otherwise the context
  // supplies both the bitmap and the rectangle. drawable may be used only when the result is not
  // null.
  if (g.bitmap) {
    BitmapObject* b = detail::asBitmap(g.bitmap);
    if (b) drawable = TRect{0, 0, b->width(), b->height()};
    return b;
  }
  DeviceContext* d = detail::asDc(g.dc);
  if (!d) return nullptr;
  drawable = d->drawableRect();
  return d->target();
}

// Fills the whole image, which matters because a new QImage starts with undefined contents. Band
// row r.Top lands in image row 0, so the image must be at least as large as the band.
void loadBand(const BitmapObject& target, const TRect& r, QImage& image) {
  const bool withAlpha = target.bitCount() == 32;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const uint8_t* row = target.row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - r.Top));
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const uint32_t raw = target.rawAt(row, x);
      const detail::Rgb c = target.rgbFromRaw(raw);
      // Only 32-bit bitmaps carry alpha in the top byte; pixels of other depths count as opaque.
      const uint32_t a = withAlpha ? raw >> 24 : 255;
      // The scratch format wants colour scaled by alpha: raw 0x80FF0000 becomes 0x80800000.
      out[x - r.Left] = qPremultiply((a << 24) | c);
    }
  }
}

// Writes back the pixels in which the two images differ. before must be the image as loadBand left
// it, taken ahead of any painting, and both must cover the same band.
void storeBand(BitmapObject& target, const TRect& r, const QImage& before, const QImage& after) {
  const bool withAlpha = target.bitCount() == 32;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = target.row(y);
    const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y - r.Top));
    const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y - r.Top));
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const QRgb c = now[x - r.Left];
      // Skipping equal pixels also preserves what the scratch format cannot hold. Raw 0x00112233
      // loads as 0 because its alpha is 0; left untouched it stays 0x00112233, while writing it
      // back would store 0. Palette entries likewise keep their index.
      if (c == was[x - r.Left]) continue;
      if (withAlpha) {
        // The bitmap stores straight alpha, so the scaling done by loadBand is undone here:
        // 0x80800000 goes back as 0x80FF0000.
        const QRgb s = qUnpremultiply(c);
        target.setRaw(row, x, (uint32_t(qAlpha(s)) << 24) | (s & 0xFFFFFF));
      } else {
        // An opaque target keeps what was left over black, as a surface
        // without alpha would.
        target.setRaw(row, x, target.rawFromRgb(c & 0xFFFFFF));
      }
    }
  }
}

// The other smoothing modes, the default included, draw hard edges. GdipDrawRectangle asks this
// too, to decide on its half-pixel shift, so both must agree on what counts as smooth.
bool antialiased(const GpGraphics& g) {
  return g.smoothing == SmoothingModeAntiAlias || g.smoothing == SmoothingModeHighQuality;
}

// Paints draw() over the device area that worldBounds (world coordinates)
// may touch.
Status paint(GpGraphics* g, const QRectF& worldBounds, const std::function<void(QPainter&)>& draw) {
  // The one route from figures, text and images to the bitmap. Callers give bounds that enclose
  // the figure in world units; anything drawn outside them may be cut off. draw is called once per
  // band with the world transform already set, so it must paint the whole figure each time and
  // change nothing that the next band relies on.
  if (!g) return InvalidParameter;
  TRect drawable;
  BitmapObject* target = targetOf(*g, drawable);
  // A valid context without a bitmap has nowhere to draw, which counts as success; a handle that
  // is no context is an error.
  if (!target) return detail::asDc(g->dc) ? Ok : InvalidParameter;
  // A rotated rectangle maps to the box around its four corners. The two extra device pixels leave
  // room for edges that smoothing or rounding spreads past the exact outline.
  QRectF device = g->world.mapRect(worldBounds).adjusted(-2, -2, 2, 2);
  // The clip is in device coordinates already, so it can narrow the mapped area directly and spare
  // the copying of pixels that could not change.
  if (g->hasClip) device = device.intersected(g->clip.boundingRect());
  // Finite inputs can still overflow once the world transform is applied, and converting a NaN to
  // an integer is undefined, so this must come before the cut below.
  if (!std::isfinite(device.left()) || !std::isfinite(device.top()) || !std::isfinite(device.right()) ||
      !std::isfinite(device.bottom()))
    return InvalidParameter;
  // Clamping happens while the value is still a double, so that even a huge coordinate fits
  // int32_t when it is converted.
  const auto cut = [](double v, int32_t lo, int32_t hi) {
    return int32_t(std::clamp(std::floor(v), double(lo), double(hi)));
  };
  // Right and Bottom are exclusive, hence the added 1. World bounds from 10 to 20 under an
  // identity transform widen to 8 and 22, giving Left 8 and Right 23, cut to the drawable part.
  const TRect area{cut(device.left(), drawable.Left, drawable.Right), cut(device.top(), drawable.Top, drawable.Bottom),
                   cut(device.right() + 1, drawable.Left, drawable.Right),
                   cut(device.bottom() + 1, drawable.Top, drawable.Bottom)};
  if (area.IsEmpty()) return Ok;
  // For an area 1920 pixels wide this gives 4194304 / 1920 = 2184 rows per band. The lower bound
  // of 1 keeps the loop moving when a single row exceeds the budget.
  const int64_t rowsPerBand = std::max<int64_t>(1, kBandPixels / area.Width());
  // The counter is 64-bit, so adding the band height cannot overflow near the end of the int32_t
  // range.
  for (int64_t top = area.Top; top < area.Bottom; top += rowsPerBand) {
    const TRect r{area.Left, int32_t(top), area.Right, int32_t(std::min<int64_t>(area.Bottom, top + rowsPerBand))};
    QImage image(r.Width(), r.Height(), QImage::Format_ARGB32_Premultiplied);
    // Bands finished before this one have been stored already, so the figure may be partly drawn
    // when this status is returned.
    if (image.isNull()) return OutOfMemory;
    loadBand(*target, r, image);
    // Taken between loading and painting, as the reference that storeBand compares against.
    const QImage before = image.copy();
    {
      // The enclosing block ends the painter before storeBand reads the image, so that all
      // painting is complete by then.
      QPainter p(&image);
      const bool smooth = antialiased(*g);
      p.setRenderHint(QPainter::Antialiasing, smooth);
      // Qt has one smooth filter for scaled images, so all modes other than nearest neighbour
      // share it.
      p.setRenderHint(QPainter::SmoothPixmapTransform, g->interpolation != InterpolationModeNearestNeighbor);
      // Source replaces what the figure covers, alpha included, instead of blending. On a 24-bit
      // target, colour 0x80FFFFFF painted so leaves 0x80808080 in the scratch image, and storeBand
      // writes the grey 0x808080.
      p.setCompositionMode(g->compositing == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                        : QPainter::CompositionMode_SourceOver);
      // The order of these three steps matters. The clip is in device coordinates, so it is set
      // while only the band offset is in force; the world transform is then put in front of that
      // offset. With the band starting at 100 and a world shift of 10, x = 95 goes to 105 and
      // lands in column 5.
      p.translate(-r.Left, -r.Top);
      if (g->hasClip) p.setClipPath(g->clip);
      p.setWorldTransform(g->world, true);
      draw(p);
    }
    storeBand(*target, r, before, image);
  }
  return Ok;
}

// True when all values are finite and within the limit. Used for positions and sizes, and for arc
// angles too.
bool sane(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(),
                     [](double v) { return std::isfinite(v) && std::fabs(v) <= kCoordLimit; });
}

// Arcs run clockwise on the screen from startAngle, as Qt's run
// anticlockwise: the angles change sign.
QPainterPath arcPath(double x, double y, double w, double h, double start, double sweep, bool pie) {
  // With start 0 and sweep 90 the arc goes from the rightmost point of the box down to its lowest
  // point. A pie begins at the centre, so arcTo adds the first straight side and closing adds the
  // second; a plain arc moves to its start without drawing.
  QPainterPath path;
  const QRectF box(x, y, w, h);
  if (pie) {
    path.moveTo(box.center());
    path.arcTo(box, -start, -sweep);
    path.closeSubpath();
  } else {
    path.arcMoveTo(box, -start);
    path.arcTo(box, -start, -sweep);
  }
  return path;
}

// Callers must have checked count first: a negative one would turn into a huge size here. The
// coordinates are not tested at this point; the bounds check in strokePath and fillPath catches
// those out of range.
std::vector<QPointF> pointsOf(const GpPoint* points, int32_t count) {
  std::vector<QPointF> out;
  out.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) out.emplace_back(points[i].X, points[i].Y);
  return out;
}

bool saneRect(const QRectF& r) {
  return sane({r.left(), r.top(), r.right(), r.bottom()});
}

// ---- text ------------------------------------------------------------------

QFont qfontOf(const LOGFONT& lf, int32_t hint) {
  // The system default follows the font's own quality field, smooth unless that asks for no
  // anti-aliasing. The hints not named here give hard-edged text.
  return detail::qfontOf(lf, hint == TextRenderingHintAntiAlias || hint == TextRenderingHintAntiAliasGridFit ||
                                 hint == TextRenderingHintClearTypeGridFit ||
                                 (hint == TextRenderingHintSystemDefault && lf.lfQuality != NONANTIALIASED_QUALITY));
}

// Reduces the three line-end forms to one. The pair must be replaced first, or its two characters
// would become two line breaks.
QString qtextOf(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// Shared by measuring and drawing, so that text fills the very box that was reported for it.
struct TextLayout {
  QRectF box;  // where the text lies, the padding included
  QRectF inner;  // where the glyphs are placed
  int flags = 0;
};

// What GdipMeasureString reports and GdipDrawString fills.
TextLayout layoutText(const QString& s, const QFont& font, const GpRectF& layout, bool typographic) {
  // Works in world units and knows nothing of the graphics' transform. A layout width or height of
  // 0 or less means no limit in that direction.
  const QFontMetricsF m(font);
  // Padding goes on the left and right only. With a line height of 18 it is 3 on each side, so a
  // layout 100 wide wraps its text at 94.
  const double pad = typographic ? 0.0 : m.height() / 6.0;
  const bool boxed = layout.Width > 0 || layout.Height > 0;
  TextLayout t;
  t.flags = Qt::AlignLeft | Qt::AlignTop;
  const double unlimited = 1e6;
  double w = unlimited;
  if (boxed && layout.Width > 0) {
    w = std::max(0.0, double(layout.Width) - 2 * pad);
    // Words wrap only against a given width; without one, lines end just at the line breaks in the
    // text.
    t.flags |= Qt::TextWordWrap;
  }
  const QRectF used = m.boundingRect(QRectF(0, 0, w, unlimited), t.flags, s);
  double width = used.width() + 2 * pad;
  // Empty text takes no height, though its width still includes the padding.
  double height = s.isEmpty() ? 0.0 : used.height();
  // The reported box does not exceed the layout. Text that runs past the height is therefore cut
  // off by the clip in GdipDrawString.
  if (boxed && layout.Width > 0) width = std::min(width, double(layout.Width));
  if (boxed && layout.Height > 0) height = std::min(height, double(layout.Height));
  t.box = QRectF(layout.X, layout.Y, width, height);
  t.inner = QRectF(layout.X + pad, layout.Y, std::max(0.0, width - 2 * pad), height);
  if (!(boxed && layout.Width > 0)) t.inner.setWidth(used.width() + 1);
  return t;
}

// Hands a new object to the caller, who then owns it and must free it with the matching delete or
// dispose call.
template <typename T>
Status make(T** out, T* object) {
  *out = object;
  return Ok;
}

}  // namespace

// ---- start-up --------------------------------------------------------------

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
  if (!token || !input) return InvalidParameter;
  // On either failure the caller's token is left as it was, and nothing is registered.
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  std::lock_guard lock(gStartLock);
  *token = gNextToken++;
  gTokens.insert(*token);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard lock(gStartLock);
  // An unknown token is ignored. Objects already created are not freed; they remain the caller's
  // to delete.
  gTokens.erase(token);
}

bool GdiplusStarted() noexcept {
  std::lock_guard lock(gStartLock);
  // The calls that create objects ask this first; the ones that draw, change or delete existing
  // objects do not.
  return !gTokens.empty();
}

// ---- graphics --------------------------------------------------------------

Status GdipCreateFromHDC2(HDC dc, void* device, GpGraphics** graphics) {
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  // The result was set to null first, so a caller who ignores the status finds null rather than a
  // stray pointer. The other create calls keep the same order.
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  if (!detail::asDc(dc)) return InvalidParameter;
  HBITMAP bitmap = nullptr;
  if (device) {
    // The device argument may be null, but if given it must be a bitmap handle. Drawing then goes
    // into that bitmap, while the context must still be valid.
    if (!detail::asBitmap(device)) return InvalidParameter;
    bitmap = static_cast<HBITMAP>(device);
  }
  auto* g = new GpGraphics;
  g->dc = dc;
  g->bitmap = bitmap;
  return make(graphics, g);
}

Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics) { return GdipCreateFromHDC2(dc, nullptr, graphics); }

Status GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

// There is nothing to flush: paint has written its pixels to the bitmap before each drawing call
// returns.
Status GdipFlush(GpGraphics* graphics, GpFlushIntention) { return graphics ? Ok : InvalidParameter; }

Status GdipSetSmoothingMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return InvalidParameter;
  graphics->smoothing = mode;
  return Ok;
}

Status GdipGetSmoothingMode(GpGraphics* graphics, int32_t* mode) {
  if (!graphics || !mode) return InvalidParameter;
  *mode = graphics->smoothing;
  return Ok;
}

Status GdipSetInterpolationMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
    return InvalidParameter;
  graphics->interpolation = mode;
  return Ok;
}

Status GdipSetTextRenderingHint(GpGraphics* graphics, int32_t hint) {
  if (!graphics || hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
    return InvalidParameter;
  graphics->textHint = hint;
  return Ok;
}

Status GdipSetCompositingMode(GpGraphics* graphics, int32_t mode) {
  if (!graphics || (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)) return InvalidParameter;
  graphics->compositing = mode;
  return Ok;
}

Status GdipGetCompositingMode(GpGraphics* graphics, int32_t* mode) {
  if (!graphics || !mode) return InvalidParameter;
  *mode = graphics->compositing;
  return Ok;
}

Status GdipSetCompositingQuality(GpGraphics* graphics, int32_t quality) {
  if (!graphics || quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear)
    return InvalidParameter;
  graphics->quality = quality;
  return Ok;
}

Status GdipSetClipRect(GpGraphics* graphics, float x, float y, float width, float height, GpCombineMode mode) {
  if (!graphics || !sane({x, y, width, height})) return InvalidParameter;
  QPainterPath r;
  // Negative sizes are turned around: x = 10 with width -4 covers 6 to 10.
  r.addRect(QRectF(x, y, width, height).normalized());
  // The rectangle is mapped now, with the transform of this moment, so later transform changes do
  // not move the clip. Under a rotation it becomes a tilted quadrilateral, which is why the clip
  // is kept as a path.
  QPainterPath device = graphics->world.map(r);
  // Without an earlier clip there is nothing to intersect with, and the rectangle becomes the clip
  // as it is.
  if (mode == CombineModeIntersect && graphics->hasClip) device = graphics->clip.intersected(device);
  graphics->clip = device;
  graphics->hasClip = true;
  return Ok;
}

Status GdipResetClip(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->hasClip = false;
  graphics->clip = QPainterPath();
  return Ok;
}

namespace {
// Common end of the rotate, translate and scale calls. With a world that shifts x by 10 and a new
// scale of 2, prepending takes x = 3 to 6 and then 16; appending takes it to 13 and then 26.
Status combine(GpGraphics* graphics, const QTransform& t, GpMatrixOrder order) {
  if (!graphics) return InvalidParameter;
  // Prepend: the new operation acts first on world coordinates.
  graphics->world = order == MatrixOrderPrepend ? t * graphics->world : graphics->world * t;
  return Ok;
}
}  // namespace

Status GdipRotateWorldTransform(GpGraphics* graphics, float angle, GpMatrixOrder order) {
  if (!std::isfinite(angle)) return InvalidParameter;
  QTransform t;
  // Degrees; with y running downwards a positive angle turns clockwise on the screen.
  t.rotate(angle);
  return combine(graphics, t, order);
}

Status GdipTranslateWorldTransform(GpGraphics* graphics, float dx, float dy, GpMatrixOrder order) {
  if (!sane({dx, dy})) return InvalidParameter;
  return combine(graphics, QTransform::fromTranslate(dx, dy), order);
}

Status GdipScaleWorldTransform(GpGraphics* graphics, float sx, float sy, GpMatrixOrder order) {
  // A zero factor would flatten the world onto a line and leave a transform that cannot be
  // inverted.
  if (!sane({sx, sy}) || sx == 0 || sy == 0) return InvalidParameter;
  return combine(graphics, QTransform::fromScale(sx, sy), order);
}

Status GdipResetWorldTransform(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->world.reset();
  return Ok;
}

Status GdipGetWorldTransform(GpGraphics* graphics, float* e) {
  if (!graphics || !e) return InvalidParameter;
  const QTransform& w = graphics->world;
  // The caller's array must have room for six floats: the two matrix rows first, then the shift.
  const double v[6] = {w.m11(), w.m12(), w.m21(), w.m22(), w.dx(), w.dy()};
  for (int i = 0; i < 6; ++i) e[i] = float(v[i]);
  return Ok;
}

// ---- pens and brushes ------------------------------------------------------

Status GdipCreatePen1(ARGB color, float width, GpUnit, GpPen** pen) {
  if (!pen) return InvalidParameter;
  *pen = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  // Zero is allowed, and qpenOf draws it as a line one unit wide.
  if (!std::isfinite(width) || width < 0 || width > kCoordLimit) return InvalidParameter;
  auto* p = new GpPen;
  p->color = color;
  p->width = width;
  return make(pen, p);
}

Status GdipDeletePen(GpPen* pen) {
  if (!pen) return InvalidParameter;
  delete pen;
  return Ok;
}

Status GdipSetPenWidth(GpPen* pen, float width) {
  if (!pen || !std::isfinite(width) || width < 0 || width > kCoordLimit) return InvalidParameter;
  pen->width = width;
  return Ok;
}

Status GdipSetPenColor(GpPen* pen, ARGB color) {
  if (!pen) return InvalidParameter;
  pen->color = color;
  return Ok;
}

Status GdipSetPenDashStyle(GpPen* pen, int32_t style) {
  if (!pen || style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  pen->dash = style;
  return Ok;
}

Status GdipSetPenLineJoin(GpPen* pen, int32_t join) {
  if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped) return InvalidParameter;
  pen->join = join;
  return Ok;
}

Status GdipSetPenStartCap(GpPen* pen, GpLineCap cap) {
  if (!pen) return InvalidParameter;
  pen->startCap = cap;
  return Ok;
}

Status GdipSetPenEndCap(GpPen* pen, GpLineCap cap) {
  if (!pen) return InvalidParameter;
  pen->endCap = cap;
  return Ok;
}

Status GdipCreateSolidFill(ARGB color, GpBrush** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  auto* b = new GpBrush;
  b->color = color;
  return make(brush, b);
}

Status GdipCreateHatchBrush(int32_t hatch, ARGB foreColor, ARGB backColor, GpBrush** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  if (hatch < HatchStyleHorizontal || hatch > HatchStyleDiagonalCross) return InvalidParameter;
  auto* b = new GpBrush;
  b->kind = GpBrush::Kind::hatch;
  b->hatch = hatch;
  b->color = foreColor;
  b->back = backColor;
  return make(brush, b);
}

Status GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                           GpWrapMode wrapMode, GpBrush** brush) {
  if (!brush) return InvalidParameter;
  *brush = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  // Two equal points are refused because a gradient between them would have no direction.
  if (!point1 || !point2 || !sane({point1->X, point1->Y, point2->X, point2->Y}) ||
      (point1->X == point2->X && point1->Y == point2->Y))
    return InvalidParameter;
  auto* b = new GpBrush;
  b->kind = GpBrush::Kind::linear;
  b->from = QPointF(point1->X, point1->Y);
  b->to = QPointF(point2->X, point2->Y);
  b->color = color1;
  b->back = color2;
  b->wrap = wrapMode;
  return make(brush, b);
}

Status GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return InvalidParameter;
  delete brush;
  return Ok;
}

// ---- figures ---------------------------------------------------------------

namespace {
// Outlines end up here, and the null checks for graphics and pen are made here on behalf of the
// drawing calls. Bounds are widened in world units, before paint maps them, so the margin scales
// with the line.
Status strokePath(GpGraphics* g, const GpPen* pen, const QPainterPath& path) {
  if (!g || !pen) return InvalidParameter;
  const QRectF b = path.boundingRect();
  // Values that pass one by one can still add up to too much: x and width of 2^24 each are
  // accepted, but the right edge lies at 2^25 and is refused here.
  if (!saneRect(b)) return InvalidParameter;
  const double reach = penReach(pen);
  // Capturing by reference is sound because paint calls the function before it returns and does
  // not keep it.
  return paint(g, b.adjusted(-reach, -reach, reach, reach), [&](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(qpenOf(*pen));
    p.drawPath(path);
  });
}

// The counterpart of strokePath for areas. No pen reach is needed, since the margin that paint
// adds covers the softened edge.
Status fillPath(GpGraphics* g, const GpBrush* brush, const QPainterPath& path) {
  if (!g || !brush) return InvalidParameter;
  const QRectF b = path.boundingRect();
  if (!saneRect(b)) return InvalidParameter;
  return paint(g, b, [&](QPainter& p) { p.fillPath(path, qbrushOf(*brush)); });
}
}  // namespace

Status GdipDrawLine(GpGraphics* graphics, GpPen* pen, float x1, float y1, float x2, float y2) {
  if (!sane({x1, y1, x2, y2})) return InvalidParameter;
  QPainterPath path(QPointF(x1, y1));
  path.lineTo(x2, y2);
  return strokePath(graphics, pen, path);
}

Status GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int32_t count) {
  // Two points are the least that make a line, and the check also guarantees that pts[0] below
  // exists.
  if (!points || count < 2) return InvalidParameter;
  const std::vector<QPointF> pts = pointsOf(points, count);
  QPainterPath path(pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
  return strokePath(graphics, pen, path);
}

Status GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height) {
  if (!sane({x, y, width, height}) || width < 0 || height < 0) return InvalidParameter;
  QPainterPath path;
  path.addRect(QRectF(x, y, width, height));
  // Aliased one-pixel outlines sit on the pixels right of and below the
  // edges, as the half-pixel offset of the stroke would otherwise split them.
  if (graphics && pen && !antialiased(*graphics)) path.translate(0.5, 0.5);
  return strokePath(graphics, pen, path);
}

Status GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height) {
  if (!sane({x, y, width, height}) || width < 0 || height < 0) return InvalidParameter;
  QPainterPath path;
  path.addRect(QRectF(x, y, width, height));
  return fillPath(graphics, brush, path);
}

Status GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height) {
  if (!sane({x, y, width, height})) return InvalidParameter;
  QPainterPath path;
  path.addEllipse(QRectF(x, y, width, height));
  return strokePath(graphics, pen, path);
}

Status GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height) {
  if (!sane({x, y, width, height})) return InvalidParameter;
  QPainterPath path;
  path.addEllipse(QRectF(x, y, width, height));
  return fillPath(graphics, brush, path);
}

Status GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int32_t count) {
  if (!points || count < 2) return InvalidParameter;
  const std::vector<QPointF> pts = pointsOf(points, count);
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
  // addPolygon leaves the outline open. Closing it draws the last side and gives the first corner
  // a proper join instead of two caps.
  path.closeSubpath();
  return strokePath(graphics, pen, path);
}

Status GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, int32_t count,
                        GpFillMode fillMode) {
  if (!points || count < 3) return InvalidParameter;
  const std::vector<QPointF> pts = pointsOf(points, count);
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
  path.closeSubpath();
  // The rule shows where the outline crosses itself: the middle of a five-pointed star drawn in
  // one stroke stays empty with odd-even and is filled with winding.
  path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  return fillPath(graphics, brush, path);
}

Status GdipDrawPie(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height,
                   float startAngle, float sweepAngle) {
  if (!sane({x, y, width, height, startAngle, sweepAngle})) return InvalidParameter;
  return strokePath(graphics, pen, arcPath(x, y, width, height, startAngle, sweepAngle, true));
}

Status GdipFillPie(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height,
                   float startAngle, float sweepAngle) {
  if (!sane({x, y, width, height, startAngle, sweepAngle})) return InvalidParameter;
  return fillPath(graphics, brush, arcPath(x, y, width, height, startAngle, sweepAngle, true));
}

Status GdipDrawArc(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height,
                   float startAngle, float sweepAngle) {
  if (!sane({x, y, width, height, startAngle, sweepAngle})) return InvalidParameter;
  // The last argument leaves the arc open, so no sides to the centre are drawn.
  return strokePath(graphics, pen, arcPath(x, y, width, height, startAngle, sweepAngle, false));
}

// ---- paths -----------------------------------------------------------------

Status GdipCreatePath(GpFillMode fillMode, GpPath** path) {
  if (!path) return InvalidParameter;
  *path = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  auto* p = new GpPath;
  // The fill rule is stored inside the Qt path and so reaches GdipFillPath without a field of its
  // own.
  p->path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  return make(path, p);
}

Status GdipDeletePath(GpPath* path) {
  if (!path) return InvalidParameter;
  delete path;
  return Ok;
}

Status GdipAddPathLine(GpPath* path, float x1, float y1, float x2, float y2) {
  if (!path || !sane({x1, y1, x2, y2})) return InvalidParameter;
  // Segments of one figure join up: a new start point draws a line to it.
  if (path->figureOpen)
    path->path.lineTo(x1, y1);
  else
    path->path.moveTo(x1, y1);
  path->path.lineTo(x2, y2);
  path->figureOpen = true;
  return Ok;
}

Status GdipAddPathArc(GpPath* path, float x, float y, float width, float height, float startAngle,
                      float sweepAngle) {
  if (!path || !sane({x, y, width, height, startAngle, sweepAngle})) return InvalidParameter;
  const QRectF box(x, y, width, height);
  if (path->figureOpen) {
    // The probe path serves to find where the arc begins, so that a line can lead there from the
    // open figure. For a box of 10 by 10 at the origin and start angle 0 that point is (10, 5).
    QPainterPath probe;
    probe.arcMoveTo(box, -startAngle);
    path->path.lineTo(probe.currentPosition());
  } else {
    path->path.arcMoveTo(box, -startAngle);
  }
  path->path.arcTo(box, -startAngle, -sweepAngle);
  path->figureOpen = true;
  return Ok;
}

Status GdipClosePathFigure(GpPath* path) {
  if (!path) return InvalidParameter;
  path->path.closeSubpath();
  // The next line or arc then starts a new figure with a move instead of a connecting line.
  path->figureOpen = false;
  return Ok;
}

Status GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  if (!path) return InvalidParameter;
  // An empty path is a success with nothing to draw, and returns before graphics and pen are
  // looked at.
  if (path->path.isEmpty()) return Ok;
  return strokePath(graphics, pen, path->path);
}

Status GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  if (!path) return InvalidParameter;
  if (path->path.isEmpty()) return Ok;
  return fillPath(graphics, brush, path->path);
}

// ---- text ------------------------------------------------------------------

Status GdipCreateFontFromLogfont(HDC dc, const LOGFONT* logfont, GpFont** font) {
  if (!font) return InvalidParameter;
  *font = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  // The context is only checked for validity; the font depends on the description alone, which is
  // copied.
  if (!detail::asDc(dc) || !logfont) return InvalidParameter;
  auto* f = new GpFont;
  f->logfont = *logfont;
  return make(font, f);
}

Status GdipCreateFontFromDC(HDC dc, GpFont** font) {
  DeviceContext* d = detail::asDc(dc);
  if (!d) {
    // This return skips GdipCreateFontFromLogfont, which would otherwise have set the result to
    // null.
    if (font) *font = nullptr;
    return InvalidParameter;
  }
  detail::FontObject* selected = detail::asFont(d->state.font);
  // A context without a usable font falls back to the stock one, so the description below exists.
  // It is copied, and selecting another font later does not alter this object.
  if (!selected) selected = detail::stockFont();
  return GdipCreateFontFromLogfont(dc, &selected->data, font);
}

Status GdipDeleteFont(GpFont* font) {
  if (!font) return InvalidParameter;
  delete font;
  return Ok;
}

Status GdipCreateStringFormat(int32_t, uint16_t, GpStringFormat** format) {
  if (!format) return InvalidParameter;
  *format = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  return make(format, new GpStringFormat);
}

Status GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
  const Status s = GdipCreateStringFormat(0, 0, format);
  // The pointer is followed only after success, which covers a null format argument as well.
  if (s == Ok) (*format)->typographic = true;
  return s;
}

Status GdipDeleteStringFormat(GpStringFormat* format) {
  if (!format) return InvalidParameter;
  delete format;
  return Ok;
}

Status GdipMeasureString(GpGraphics* graphics, std::string_view text, const GpFont* font,
                         const GpRectF* layoutRect, const GpStringFormat* format, GpRectF* boundingBox) {
  if (!graphics || !font || !layoutRect || !boundingBox) return InvalidParameter;
  if (!sane({layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height})) return InvalidParameter;
  // Uses the same text conversion, font and layout as GdipDrawString, so a change to the arguments
  // of one must be made in the other. The result is in world units, before any transform.
  const TextLayout t = layoutText(qtextOf(text), qfontOf(font->logfont, graphics->textHint), *layoutRect,
                                  format && format->typographic);
  *boundingBox = GpRectF{float(t.box.x()), float(t.box.y()), float(t.box.width()), float(t.box.height())};
  return Ok;
}

Status GdipDrawString(GpGraphics* graphics, std::string_view text, const GpFont* font,
                      const GpRectF* layoutRect, const GpStringFormat* format, const GpBrush* brush) {
  if (!graphics || !font || !layoutRect || !brush) return InvalidParameter;
  if (!sane({layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height})) return InvalidParameter;
  // Tested after the arguments, so wrong arguments are reported even for empty text.
  if (text.empty()) return Ok;
  const QString s = qtextOf(text);
  const QFont qfont = qfontOf(font->logfont, graphics->textHint);
  const TextLayout t = layoutText(s, qfont, *layoutRect, format && format->typographic);
  const double reach = QFontMetricsF(qfont).height();
  return paint(graphics, t.box.adjusted(-reach, -reach, reach, reach), [&](QPainter& p) {
    // Replaces the hint that paint set from the smoothing mode: text follows the strategy that
    // qfontOf gave the font.
    const bool smooth = qfont.styleStrategy() & QFont::PreferAntialias;
    p.setRenderHint(QPainter::TextAntialiasing, smooth);
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setFont(qfont);
    // Qt paints glyphs with the pen's brush, so hatches and gradients work for text too.
    p.setPen(QPen(qbrushOf(*brush), 1));
    // Intersecting keeps the graphics' own clip, which paint has already set; replacing it would
    // let text show outside. The box is in world units, like the text.
    p.setClipRect(t.box, Qt::IntersectClip);
    p.drawText(t.inner, t.flags, s);
  });
}

// ---- images ----------------------------------------------------------------

Status GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, const void* scan0,
                                 GpImage** image) {
  if (!image) return InvalidParameter;
  *image = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  // The products are taken in 64 bits: 40000 by 40000 pixels need 6400000000 bytes, more than 32
  // bits can hold. The stride must be positive and cover a full row.
  if (width <= 0 || height <= 0 || !scan0 || int64_t(stride) < int64_t(width) * 4 ||
      int64_t(width) * height * 4 > detail::kMaxBitmapBytes)
    return InvalidParameter;
  auto* img = new GpImage;
  img->pixels = QImage(width, height, QImage::Format_ARGB32);
  if (img->pixels.isNull()) {
    delete img;
    return OutOfMemory;
  }
  // Rows are copied singly because the source may pad them: at width 3 and stride 16, 12 bytes are
  // taken and 4 skipped. The caller may free its buffer afterwards.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(img->pixels.scanLine(y), static_cast<const uint8_t*>(scan0) + int64_t(y) * stride,
                size_t(width) * 4);
  return make(image, img);
}

namespace {

// Both metafile calls finish here with the bytes in memory. Data that the parser refuses yields a
// status and no image, so the caller's pointer stays null.
Status metafileFromBytes(const std::vector<uint8_t>& bytes, GpImage** metafile) {
  std::string why;
  std::shared_ptr<const detail::MetafileData> data = detail::parseMetafile(bytes.data(), bytes.size(), why);
  if (!data) return UnknownImageFormat;
  auto* img = new GpImage;
  img->metafile = std::move(data);
  return make(metafile, img);
}

// The rest of the stream; false when it cannot be read.
bool readRest(TStream& stream, std::vector<uint8_t>& bytes) {
  // Counts from the current position, not from the start, so a metafile embedded in a larger
  // stream can be read once the stream stands at its beginning.
  const int64_t left = stream.Size() - stream.Position();
  // The limit is tested before the buffer is sized, so an oversized stream cannot cause a huge
  // allocation.
  if (left < 0 || left > detail::kMaxBitmapBytes) return false;
  bytes.resize(size_t(left));
  return left == 0 || stream.Read(bytes.data(), left) == left;
}

}  // namespace

Status GdipCreateMetafileFromFile(std::string_view filename, GpImage** metafile) {
  if (!metafile) return InvalidParameter;
  *metafile = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  if (filename.empty()) return InvalidParameter;
  std::vector<uint8_t> bytes;
  // The stream classes report failure by exceptions, which must not leave this status-based
  // interface; here they become FileNotFound. A file that opens but is too large or reads short
  // gives UnknownImageFormat.
  try {
    TFileStream file{std::string(filename), fmOpenRead | fmShareDenyWrite};
    if (!readRest(file, bytes)) return UnknownImageFormat;
  } catch (const std::exception&) {
    return FileNotFound;
  }
  return metafileFromBytes(bytes, metafile);
}

// The stream is read once, whole; the image keeps its own copy.
Status GdipCreateMetafileFromStream(TStream* stream, GpImage** metafile) {
  if (!metafile) return InvalidParameter;
  *metafile = nullptr;
  if (!GdiplusStarted()) return GdiplusNotInitialized;
  if (!stream) return InvalidParameter;
  std::vector<uint8_t> bytes;
  try {
    if (!readRest(*stream, bytes)) return UnknownImageFormat;
  } catch (const std::exception&) {
    return UnknownImageFormat;
  }
  return metafileFromBytes(bytes, metafile);
}

Status GdipGetMetafileHeaderFromMetafile(GpImage* metafile, MetafileHeader* header) {
  if (!metafile || !header) return InvalidParameter;
  *header = MetafileHeader{};
  // The header was cleared beforehand, so the caller sees default values rather than old ones.
  if (!metafile->metafile) return InvalidParameter;  // a pixel image
  const detail::MetafileInfo& info = metafile->metafile->info;
  switch (info.kind) {
    case detail::MetafileKind::wmf: header->Type = 1; break;
    case detail::MetafileKind::placeableWmf: header->Type = 2; break;
    case detail::MetafileKind::emf: header->Type = 3; break;
    case detail::MetafileKind::emfPlusOnly: header->Type = 4; break;
    case detail::MetafileKind::emfPlusDual: header->Type = 5; break;
  }
  header->Size = uint32_t(info.size);
  header->DpiX = float(info.dpiX);
  header->DpiY = float(info.dpiY);
  // The frame in the metafile's own device units.
  header->X = int32_t(std::lround(info.frameLeft));
  header->Y = int32_t(std::lround(info.frameTop));
  // At least 1, so that a caller can divide by the size: a frame 0.3 units wide rounds to 0 and is
  // reported as 1.
  header->Width = std::max(1, int32_t(std::lround(info.frameWidth)));
  header->Height = std::max(1, int32_t(std::lround(info.frameHeight)));
  return Ok;
}

Status GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width, float height) {
  if (!graphics || !image || !sane({x, y, width, height})) return InvalidParameter;
  // Kept with its sign for the drawing itself, while the bounds given to paint are normalized,
  // since they must enclose the area.
  const QRectF target = QRectF(x, y, width, height);
  if (image->metafile)
    return paint(graphics, target.normalized(),
                 [&](QPainter& p) { detail::playMetafile(*image->metafile, p, target); });
  return paint(graphics, target.normalized(), [&](QPainter& p) { p.drawImage(target, image->pixels); });
}

Status GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  delete image;
  return Ok;
}

}  // namespace varnexa::gdiplus

namespace varnexa::detail {

// Gives the rest of the drawing layer the band routines, which sit in an unnamed namespace above.
// The order to keep is load, copy the image, paint, then store with the same band; the image must
// be premultiplied 32-bit.
void loadPixelBand(const BitmapObject& Target, const TRect& Band, QImage& Image) {
  gdiplus::loadBand(Target, Band, Image);
}

void storePixelBand(BitmapObject& Target, const TRect& Band, const QImage& Before, const QImage& After) {
  gdiplus::storeBand(Target, Band, Before, After);
}

}  // namespace varnexa::detail
