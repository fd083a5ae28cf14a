// The EMF+ records: objects in a table of 64 slots, drawing through the
// world and page transforms onto the reference device, clip, saved states
// and containers. Every record's data size is checked against what its
// fields need, and counts against the data, before anything is read or
// sized by them.

#include "platform/gui/emfplus_p.h"
#include "platform/gui/metafile_gdi_p.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QLinearGradient>

#include <cmath>
#include <cstring>

namespace varnexa::detail {

namespace {

// Replays EMF+ drawing records through a QPainter. playComment() walks the records in one comment
// and hands each to play() with a reader bounded to its own data; object records go to
// playObject(), which fills the slots that later records name by id. Drawing records build a path
// in world units and pass it to fill() or stroke(), or paint images and text themselves between
// begin() and end(). State, objects and the save stack are members, so they carry over from one
// comment to the next and comments must be played in file order. A record that answers false is
// counted as skipped and playing goes on.
enum : uint16_t {
  PlusHeader = 0x4001, PlusEndOfFile = 0x4002, PlusComment = 0x4003, PlusGetDC = 0x4004,
  PlusObjectRecord = 0x4008, PlusClear = 0x4009, PlusFillRects = 0x400A, PlusDrawRects = 0x400B,
  PlusFillPolygon = 0x400C, PlusDrawLines = 0x400D, PlusFillEllipse = 0x400E, PlusDrawEllipse = 0x400F,
  PlusFillPie = 0x4010, PlusDrawPie = 0x4011, PlusDrawArc = 0x4012, PlusFillRegion = 0x4013,
  PlusFillPath = 0x4014, PlusDrawPath = 0x4015, PlusDrawBeziers = 0x4019, PlusDrawImage = 0x401A,
  PlusDrawImagePoints = 0x401B, PlusDrawString = 0x401C, PlusSetRenderingOrigin = 0x401D,
  PlusSetAntiAliasMode = 0x401E, PlusSetTextRenderingHint = 0x401F, PlusSetTextContrast = 0x4020,
  PlusSetInterpolationMode = 0x4021, PlusSetPixelOffsetMode = 0x4022, PlusSetCompositingMode = 0x4023,
  PlusSetCompositingQuality = 0x4024, PlusSave = 0x4025, PlusRestore = 0x4026, PlusBeginContainer = 0x4027,
  PlusBeginContainerNoParams = 0x4028, PlusEndContainer = 0x4029, PlusSetWorldTransform = 0x402A,
  PlusResetWorldTransform = 0x402B, PlusMultiplyWorldTransform = 0x402C, PlusTranslateWorldTransform = 0x402D,
  PlusScaleWorldTransform = 0x402E, PlusRotateWorldTransform = 0x402F, PlusSetPageTransform = 0x4030,
  PlusResetClip = 0x4031, PlusSetClipRect = 0x4032, PlusSetClipPath = 0x4033, PlusSetClipRegion = 0x4034,
  PlusOffsetClip = 0x4035, PlusDrawDriverString = 0x4036,
};

constexpr uint16_t kFlagSolid = 0x8000;       // S: an inline colour instead of a brush id
constexpr uint16_t kFlagCompressed = 0x4000;  // C: 16-bit integer coordinates
constexpr uint16_t kFlagAppend = 0x2000;      // A: post-multiply transforms
constexpr uint16_t kFlagRelative = 0x0800;    // P: relative points (not played)
// Bounds the stack of saved states, since each entry copies a whole PlusState including its clip
// path.
constexpr size_t kMaxSaved = 4096;
// Bounds the recursion of regionNode(), whose nesting depth is dictated by the record's data.
constexpr int kMaxRegionDepth = 64;
// 2^28 pixels, for example 16384 by 16384. imageAt() tests it before any pixel memory is
// allocated.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// Tells whether a matrix can be given to the painter: finite entries, an inverse, and no axis
// stretched a million times or more. Matrices come straight from file floats, so NaN, infinity or
// a collapsed axis can turn up in them.
bool usable(const QTransform& t) {
  const double e[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double v : e)
    if (!std::isfinite(v) || std::abs(v) > 1e9) return false;
  // Each sum bounds how far one unit along x or y can be stretched; the 1e9 limit above is looser
  // because it also has to admit the translation.
  return t.isInvertible() && std::abs(t.m11()) + std::abs(t.m12()) < 1e6 &&
         std::abs(t.m21()) + std::abs(t.m22()) < 1e6;
}

// Six floats, 24 bytes, in the order m11, m12, m21, m22, dx, dy. Nothing is checked here: callers
// test r.ok() before they use the result.
QTransform matrixAt(RecordReader& r, uint64_t at) {
  return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
}

// Reads x, y, width and height, as four signed 16-bit integers (8 bytes) or four floats (16
// bytes). Width and height may come out negative; region and clip rectangles are normalized by
// their callers. Callers also test r.ok().
QRectF rectAt(RecordReader& r, uint64_t at, bool compressed) {
  if (compressed) return QRectF(r.i16(at), r.i16(at + 2), r.i16(at + 4), r.i16(at + 6));
  return QRectF(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12));
}

// Reads count points of 4 bytes (compressed) or 8 bytes each into out, replacing what it held. A
// count of zero gives an empty list, so a caller that needs a first point must test for that.
bool pointsAt(RecordReader& r, uint64_t at, uint64_t count, bool compressed, std::vector<QPointF>& out) {
  const uint64_t each = compressed ? 4 : 8;
  // This has to come before reserve(): count is taken from the record, and only this test ties it
  // to data that is really there. Callers pass 32-bit counts, so the 64-bit product cannot wrap.
  if (!r.has(at, count * each)) return false;
  out.clear();
  out.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t p = at + i * each;
    out.push_back(compressed ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.f32(p), r.f32(p + 4)));
  }
  return r.ok();
}

// The colour is packed as 0xAARRGGBB. fromRgba keeps the alpha byte, which the plain QColor
// constructor from a QRgb would ignore.
QColor argb(uint32_t c) { return QColor::fromRgba(c); }

// The six basic hatches have a Qt counterpart; any other style falls back to a half-dense dot
// pattern, so the area is still painted.
Qt::BrushStyle hatchOf(uint32_t style) {
  switch (style) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    case 5: return Qt::DiagCrossPattern;
    default: return Qt::Dense4Pattern;
  }
}

// A brush object at at; its size in used.
bool brushAt(RecordReader& r, uint64_t at, QBrush& out, uint64_t& used) {
  const uint32_t type = r.u32(at + 4);
  if (!r.ok()) return false;
  switch (type) {
    case 0:  // solid
      out = QBrush(argb(r.u32(at + 8)));
      used = 12;
      return r.ok();
    case 1:  // hatch: style, fore, back; the back colour is not painted
      out = QBrush(argb(r.u32(at + 12)), hatchOf(r.u32(at + 8)));
      used = 20;
      return r.ok();
    case 4: {  // linear gradient between two colours across the rectangle
      const uint32_t flags = r.u32(at + 8);
      const QRectF rect = rectAt(r, at + 16, false);
      const QColor c1 = argb(r.u32(at + 32)), c2 = argb(r.u32(at + 36));
      if (!r.ok() || (flags & ~uint32_t(0x02)) != 0) return false;  // blends and presets are not played
      // The gradient line runs from left to right at the rectangle's mid height. Any slant comes
      // from the brush's own matrix, read further down when flag 0x02 is set.
      QLinearGradient g(rect.left(), rect.center().y(), rect.right(), rect.center().y());
      g.setColorAt(0, c1);
      g.setColorAt(1, c2);
      g.setSpread(QGradient::RepeatSpread);
      out = QBrush(g);
      used = 48;
      if (flags & 0x02) {
        const QTransform t = matrixAt(r, at + 48);
        if (!r.ok() || !usable(t)) return false;
        out.setTransform(t);
        used += 24;
      }
      return true;
    }
    default: return false;
  }
}

// The pen's width is left to the drawing, which cuts it to what the
// destination can show.
bool penAt(RecordReader& r, uint64_t at, QPen& out, double& width) {
  const uint32_t flags = r.u32(at + 8);
  width = r.f32(at + 16);
  if (!r.ok()) return false;
  uint64_t p = at + 20;
  QPen pen;
  // The width stays 0 in the stored pen and is handed back separately for stroke() to set. A width
  // of zero or less makes the pen cosmetic, which is one device pixel at any scale.
  pen.setWidthF(0);
  pen.setCosmetic(width <= 0);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  const auto cap = [](uint32_t c) { return c == 1 ? Qt::SquareCap : c == 2 ? Qt::RoundCap : Qt::FlatCap; };
  if (flags & 0x01) p += 24;  // pen transform: not played
  // A QPen has one cap style for both ends, so the start cap decides and the end cap after it is
  // only stepped over.
  if (flags & 0x02) pen.setCapStyle(cap(r.u32(p))), p += 4;
  if (flags & 0x04) p += 4;
  if (flags & 0x08) {
    const uint32_t j = r.u32(p);
    pen.setJoinStyle(j == 1 ? Qt::BevelJoin : j == 2 ? Qt::RoundJoin : Qt::MiterJoin);
    p += 4;
  }
  if (flags & 0x10) pen.setMiterLimit(r.f32(p)), p += 4;
  if (flags & 0x20) {
    const uint32_t s = r.u32(p);
    pen.setStyle(s == 1 ? Qt::DashLine : s == 2 ? Qt::DotLine : s == 3 ? Qt::DashDotLine
                 : s == 4 ? Qt::DashDotDotLine : Qt::SolidLine);
    p += 4;
  }
  if (flags & 0x40) p += 4;
  if (flags & 0x80) p += 4;
  // A counted list of 4-byte values: with n = 3 it takes 4 + 12 = 16 bytes. The count is checked
  // against the data before p moves past it.
  if (flags & 0x100) {
    const uint64_t n = r.u32(p);
    if (!r.has(p + 4, n * 4)) return false;
    p += 4 + n * 4;
  }
  if (flags & 0x200) p += 4;
  if (flags & 0x400) {
    const uint64_t n = r.u32(p);
    if (!r.has(p + 4, n * 4)) return false;
    p += 4 + n * 4;
  }
  // These two fields start with their length in bytes, so they can be skipped without knowing
  // their content. A length that leads past the data shows up in the r.ok() test before the brush
  // is read.
  if (flags & 0x800) p += 4 + uint64_t(r.u32(p));
  if (flags & 0x1000) p += 4 + uint64_t(r.u32(p));
  QBrush brush;
  uint64_t used = 0;
  if (!r.ok() || !brushAt(r, p, brush, used)) return false;
  pen.setBrush(brush);
  out = pen;
  return true;
}

// Layout: point count at 4, flags at 8, points from 12, then one type byte per point. The low four
// bits of a type are 0 for a new figure and 3 for a Bezier point, with others drawn as a line; bit
// 0x80 closes the figure. out is left alone on failure.
bool pathAt(RecordReader& r, uint64_t at, QPainterPath& out, uint64_t* used = nullptr) {
  const uint64_t count = r.u32(at + 4);
  const uint32_t flags = r.u32(at + 8);
  if (!r.ok() || (flags & 0x1800)) return false;  // relative points and run-length types are not played
  const bool compressed = flags & kFlagCompressed;
  std::vector<QPointF> pts;
  if (!pointsAt(r, at + 12, count, compressed, pts)) return false;
  const uint64_t typesAt = at + 12 + count * (compressed ? 4 : 8);
  const uint8_t* types = r.bytes(typesAt, count);
  if (!types) return false;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t t = types[i] & 0x0F;
    // The first point becomes a move whatever its type says, because a figure needs a start.
    if (t == 0 || path.elementCount() == 0) {
      path.moveTo(pts[i]);
    } else if (t == 3) {
      // A curve uses three points, the last being its end. With types 0, 3, 3, 0x83 the second
      // point starts the curve, i moves on to the fourth, and the close bit is then read from that
      // end point.
      if (i + 2 >= count) return false;
      path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      i += 2;
    } else {
      path.lineTo(pts[i]);
    }
    if (types[i] & 0x80) path.closeSubpath();
  }
  out = path;
  if (used) *used = 12 + count * (compressed ? 4 : 8) + ((count + 3) & ~uint64_t(3));
  return true;
}

// A region node and its children: a path in world units. Infinite regions
// come out as a very large rectangle.
bool regionNode(RecordReader& r, uint64_t& at, int depth, QPainterPath& out) {
  if (depth > kMaxRegionDepth) return false;
  const uint32_t type = r.u32(at);
  if (!r.ok()) return false;
  at += 4;
  switch (type) {
    case 0x10000000: {
      const QRectF rect = rectAt(r, at, false);
      at += 16;
      out = QPainterPath();
      out.addRect(rect.normalized());
      return r.ok();
    }
    case 0x10000001: {
      const uint64_t size = r.u32(at);
      if (!r.ok() || !r.has(at + 4, size)) return false;
      const bool ok = pathAt(r, at + 4, out);
      // Moves by the declared size and not by what pathAt() consumed, so padding after the path
      // does not shift the next node.
      at += 4 + size;
      return ok;
    }
    case 0x10000002: out = QPainterPath(); return true;
    case 0x10000003:
      out = QPainterPath();
      out.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
      return true;
    case 1: case 2: case 3: case 4: case 5: {
      // Nodes 1 to 5 hold no data of their own, only two children: intersection, union, exclusive
      // or, left without right, and right without left.
      QPainterPath left, right;
      if (!regionNode(r, at, depth + 1, left) || !regionNode(r, at, depth + 1, right)) return false;
      switch (type) {
        case 1: out = left.intersected(right); break;
        case 2: out = left.united(right); break;
        case 3: out = left.united(right).subtracted(left.intersected(right)); break;
        case 4: out = left.subtracted(right); break;
        default: out = right.subtracted(left); break;
      }
      return true;
    }
    default: return false;
  }
}

// Reads a bitmap object into ARGB32. After a 28-byte header come either the bytes of an encoded
// image file (kind 1) or plain pixel rows (kind 0). For an encoded image the header's width,
// height and stride are not used, since the file carries its own.
bool imageAt(RecordReader& r, uint64_t at, uint64_t size, QImage& out) {
  const uint32_t type = r.u32(at + 4);
  if (!r.ok() || type != 1) return false;  // embedded metafiles are not played
  const int64_t width = r.i32(at + 8), height = r.i32(at + 12), stride = r.i32(at + 16);
  const uint32_t format = r.u32(at + 20), kind = r.u32(at + 24);
  if (!r.ok()) return false;
  const uint64_t dataAt = at + 28;
  // Without this test the unsigned subtraction below would wrap to a huge size.
  if (size < 28) return false;
  const uint64_t dataSize = size - 28;
  if (!r.has(dataAt, dataSize)) return false;
  if (kind == 1) {
    QByteArray bytes(reinterpret_cast<const char*>(r.data() + dataAt), qsizetype(dataSize));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The reader takes the size from the image's header, so an oversized picture is refused before
    // read() decodes it. An image whose size cannot be learned this way is refused too.
    const QSize s = reader.size();
    if (!s.isValid() || int64_t(s.width()) * s.height() > kMaxImagePixels) return false;
    QImage img = reader.read();
    if (img.isNull()) return false;
    out = img.convertToFormat(QImage::Format_ARGB32);
    return true;
  }
  if (kind != 0 || width <= 0 || height <= 0 || width * height > kMaxImagePixels) return false;
  int bytesPerPixel;
  QImage::Format qf;
  switch (format) {
    case 0x0026200A: bytesPerPixel = 4; qf = QImage::Format_ARGB32; break;
    case 0x000E200B: bytesPerPixel = 4; qf = QImage::Format_ARGB32_Premultiplied; break;
    case 0x00022009: bytesPerPixel = 4; qf = QImage::Format_RGB32; break;
    case 0x00021808: bytesPerPixel = 3; qf = QImage::Format_BGR888; break;
    default: return false;
  }
  // Ten pixels of 4 bytes need a stride of at least 40, and five such rows need 200 bytes of data.
  // The first comparison also rejects a negative stride, which must happen before the stride is
  // cast to unsigned in the second.
  if (stride < width * bytesPerPixel || uint64_t(stride) * uint64_t(height) > dataSize) return false;
  QImage img(int(width), int(height), qf);
  if (img.isNull()) return false;
  // Rows are copied one by one because the file's stride and QImage's own row length may differ;
  // only the pixel bytes are taken and padding is left behind.
  for (int64_t y = 0; y < height; ++y)
    std::memcpy(img.scanLine(int(y)), r.data() + dataAt + y * stride, size_t(width * bytesPerPixel));
  if (format == 0x00021808) img = img.rgbSwapped();  // stored blue, green, red
  out = img.convertToFormat(QImage::Format_ARGB32);
  return true;
}

}  // namespace

// The painter's transform at this moment is kept in fBase, and later drawing is placed on top of
// it, so the caller must have set it up before creating the player. Playing starts with the clip
// at the frame and with the metafile's resolution, which a header record may replace.
EmfPlusPlayer::EmfPlusPlayer(QPainter& painter, const MetafileInfo& info, const QTransform& fit,
                             MetafileStats& stats)
    : fPainter(painter), fInfo(info), fFit(fit), fBase(painter.transform()), fStats(stats), fDpiX(info.dpiX),
      fDpiY(info.dpiY) {
  fFrame.addRect(QRectF(info.frameLeft, info.frameTop, info.frameWidth, info.frameHeight));
  fState.clip = fFrame;
}

// Each record has a 12-byte header: type, flags, total size and data size. The total size leads to
// the next record and may include padding, while the data size bounds what the record may read. A
// remainder shorter than 12 bytes ends the walk quietly.
bool EmfPlusPlayer::playComment(RecordReader& comment, uint64_t offset, uint64_t end) {
  bool getDc = false;
  while (offset + 12 <= end) {
    const uint16_t type = comment.u16(offset), flags = comment.u16(offset + 2);
    const uint64_t size = comment.u32(offset + 4), dataSize = comment.u32(offset + 8);
    // The loop condition keeps end - offset at 12 or more, so it cannot wrap, and testing size <
    // 12 first does the same for size - 12. It also guarantees that the walk advances.
    if (!comment.ok() || size < 12 || size % 4 != 0 || size > end - offset || dataSize > size - 12) {
      ++fStats.skipped;  // the rest of the comment cannot be walked
      return false;
    }
    // The reader covers just this record's data, so play() counts its offsets from 0 and a bad
    // read cannot reach the next record or spoil the comment's reader.
    RecordReader data(comment.data() + offset + 12, size_t(dataSize));
    if (play(type, flags, data) && data.ok())
      ++fStats.played;
    else
      ++fStats.skipped;
    // Overwritten by each record, so only a GetDC in last place is reported.
    getDc = type == PlusGetDC;
    offset += size;
  }
  return getDc;
}

// Reference-device pixels per unit, from the horizontal resolution. At 96 dpi a point is 96 / 72 =
// 1.33 pixels and a millimetre 96 / 25.4 = 3.78.
double EmfPlusPlayer::unitFactor(int32_t unit) const {
  switch (unit) {
    case 3: return fDpiX / 72;     // point
    case 4: return fDpiX;          // inch
    case 5: return fDpiX / 300;    // document
    case 6: return fDpiX / 25.4;   // millimetre
    default: return 1;             // world, display, pixel
  }
}

QTransform EmfPlusPlayer::pageTransform() const {
  const double f = unitFactor(fState.pageUnit) * fState.pageScale;
  // Physical units need the vertical resolution on the y axis. With points at 96 by 120 dpi, x
  // scales by 1.33 and y by 1.67; pixel units scale alike on both axes.
  const double fy = fState.pageUnit >= 3 && fState.pageUnit <= 6 ? f * fDpiY / fDpiX : f;
  return QTransform::fromScale(f, fy);
}

// Qt applies the left factor first, so points go through the world transform and then the page
// transform.
QTransform EmfPlusPlayer::toReference() const { return fState.world * pageTransform(); }

// The id may be any 32-bit value from a record, hence the range check. Asking for the kind as well
// keeps a record from using, say, a font slot as a pen. The pointer refers to the slot itself,
// which a later object record can overwrite.
const PlusObject* EmfPlusPlayer::objectOf(uint32_t id, PlusObject::Kind kind) const {
  if (id >= fObjects.size() || fObjects[id].kind != kind) return nullptr;
  return &fObjects[id];
}

// With the S flag set, the id field holds the colour itself and no slot is looked up.
bool EmfPlusPlayer::brushOf(uint16_t flags, uint32_t id, QBrush& out) const {
  if (flags & kFlagSolid) {
    out = QBrush(argb(id));
    return true;
  }
  const PlusObject* o = objectOf(id, PlusObject::Kind::brush);
  if (!o) return false;
  out = o->brush;
  return true;
}

// Prepares the painter for one drawing in world units. On true the caller must call end() to undo
// the save; on false nothing was saved and end() must not be called.
bool EmfPlusPlayer::begin() {
  const QTransform full = toReference() * fFit;
  if (!usable(full)) return false;
  fPainter.save();
  fPainter.setRenderHint(QPainter::Antialiasing, fState.antialias);
  fPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (fState.sourceCopy) fPainter.setCompositionMode(QPainter::CompositionMode_Source);
  // The clip is kept in reference space, so it is set under the transform without the world and
  // page parts. Qt fixes a clip with the transform in force at that moment, so the switch to world
  // units afterwards does not move it.
  fPainter.setTransform(fFit * fBase);
  fPainter.setClipPath(fState.clip, Qt::IntersectClip);  // within the caller's own clip
  fPainter.setTransform(full * fBase);
  return true;
}

void EmfPlusPlayer::end() { fPainter.restore(); }

bool EmfPlusPlayer::fill(const QPainterPath& world, const QBrush& brush) {
  if (!begin()) return false;
  fPainter.fillPath(world, brush);
  end();
  return true;
}

bool EmfPlusPlayer::stroke(const QPainterPath& world, const PlusObject& penObject) {
  // Nothing lands outside the destination, so a pen wider than twice its
  // perimeter covers all it could; wider ones overflow the rasterizer.
  const QRectF dest = fFit.mapRect(fFrame.boundingRect());
  // A destination of 100 by 50 gives 2 * 150 + 16 = 316 pixels. The limit is then divided by the
  // scale to get world units: at scale 2 the pen is cut to 158.
  const double maxPixels = 2 * (dest.width() + dest.height()) + 16;
  // The square root of the determinant is the mean scale of the two axes, a single figure that
  // also serves for uneven or rotated transforms.
  const double scale = std::sqrt(std::abs((toReference() * fFit).determinant()));
  QPen pen = penObject.pen;
  if (penObject.penWidth > 0 && scale > 0) pen.setWidthF(std::min(penObject.penWidth, maxPixels / scale));
  if (!begin()) return false;
  fPainter.strokePath(world, pen);
  end();
  return true;
}

// Combines a path in reference space with the current clip. The modes are 0 replace, 1 intersect,
// 2 union, 3 exclusive or, 4 remove the new path, 5 keep only the new path outside the old clip;
// any other leaves the clip as it was.
bool EmfPlusPlayer::combineClip(const QPainterPath& ref, int32_t mode) {
  QPainterPath& c = fState.clip;
  switch (mode) {
    case 0: c = ref; break;
    case 1: c = c.intersected(ref); break;
    case 2: c = c.united(ref); break;
    case 3: c = c.united(ref).subtracted(c.intersected(ref)); break;
    case 4: c = c.subtracted(ref); break;
    case 5: c = ref.subtracted(c); break;
    default: return false;
  }
  // Replacing or uniting could reach beyond the frame, for instance with the huge rectangle of an
  // infinite region, so the result is cut back each time.
  c = c.intersected(fFrame);
  return true;
}

// The flags carry the slot in the low byte and the object type in the seven bits above it: 0x0203
// defines a pen (type 2) in slot 3.
bool EmfPlusPlayer::playObject(uint16_t flags, RecordReader& r) {
  const uint32_t id = flags & 0xFF;
  const uint32_t type = (flags >> 8) & 0x7F;
  if (flags & 0x8000) return false;  // objects continued over several records are not played
  if (id >= fObjects.size()) return false;
  // The object is built aside and moved into its slot only when it was read completely, so a
  // failed record leaves the slot's former object in place.
  PlusObject o;
  uint64_t used = 0;
  switch (type) {
    case 1:
      o.kind = PlusObject::Kind::brush;
      if (!brushAt(r, 0, o.brush, used)) return false;
      break;
    case 2:
      o.kind = PlusObject::Kind::pen;
      if (!penAt(r, 0, o.pen, o.penWidth)) return false;
      break;
    case 3:
      o.kind = PlusObject::Kind::path;
      if (!pathAt(r, 0, o.path)) return false;
      break;
    case 4: {
      o.kind = PlusObject::Kind::region;
      // The count serves only as a plausibility test, as a node takes at least 4 bytes. How much
      // is read follows from the tree itself.
      const uint64_t nodes = r.u32(4);
      uint64_t at = 8;
      if (!r.ok() || nodes > r.size()) return false;
      if (!regionNode(r, at, 0, o.path)) return false;
      break;
    }
    case 5:
      o.kind = PlusObject::Kind::image;
      if (!imageAt(r, 0, r.size(), o.image)) return false;
      break;
    case 6: {
      o.kind = PlusObject::Kind::font;
      o.emSize = r.f32(4);
      o.emUnit = r.i32(8);
      const uint32_t style = r.u32(12);
      const uint64_t length = r.u32(20);
      const std::u16string family = readUtf16(r, 24, length);
      if (!r.ok() || o.emSize <= 0) return false;
      if (!family.empty()) o.font = QFont(QString::fromStdU16String(family));
      o.font.setBold(style & 1);
      o.font.setItalic(style & 2);
      o.font.setUnderline(style & 4);
      o.font.setStrikeOut(style & 8);
      break;
    }
    case 7:
      o.kind = PlusObject::Kind::format;
      o.align = r.i32(12);
      o.lineAlign = r.i32(16);
      if (!r.ok()) return false;
      break;
    default: return false;
  }
  fObjects[id] = std::move(o);
  return true;
}

bool EmfPlusPlayer::play(uint16_t type, uint16_t flags, RecordReader& r) {
  const bool compressed = flags & kFlagCompressed;
  switch (type) {
    case PlusHeader: {
      const double dx = r.u32(8), dy = r.u32(12);
      if (!r.ok()) return false;
      // An implausible resolution keeps the one in use, since unit conversions divide by 72, 25.4
      // and the like and also by fDpiX itself.
      if (dx > 0 && dy > 0 && dx < 1e5 && dy < 1e5) fDpiX = dx, fDpiY = dy;
      return true;
    }
    // Accepted without effect on the drawing, and so counted as played. GetDC does its work in
    // playComment().
    case PlusEndOfFile: case PlusComment: case PlusGetDC: case PlusSetRenderingOrigin: case PlusSetTextRenderingHint:
    case PlusSetTextContrast: case PlusSetInterpolationMode: case PlusSetPixelOffsetMode:
    case PlusSetCompositingQuality:
      return true;
    case PlusSetAntiAliasMode: fState.antialias = flags & 1; return true;
    case PlusSetCompositingMode: fState.sourceCopy = (flags & 0xFF) == 1; return true;
    case PlusObjectRecord: return playObject(flags, r);
    case PlusClear: {
      const QColor c = argb(r.u32(0));
      if (!r.ok()) return false;
      // Set up here and not through begin(), because clearing covers the clipped frame whatever
      // the world transform is, even one that begin() would refuse. Source mode replaces the
      // pixels, so a transparent colour really clears them.
      fPainter.save();
      fPainter.setTransform(fFit * fBase);
      fPainter.setClipPath(fState.clip, Qt::IntersectClip);
      fPainter.setCompositionMode(QPainter::CompositionMode_Source);
      fPainter.fillPath(fFrame, c);
      fPainter.restore();
      return true;
    }
    case PlusFillRects: case PlusDrawRects: {
      const bool isFill = type == PlusFillRects;
      // A fill record starts with its brush id or colour, which pushes the count to byte 4. A draw
      // record names its pen in the flags and starts with the count.
      const uint64_t base = isFill ? 4 : 0;
      const uint64_t count = r.u32(base);
      const uint64_t each = compressed ? 8 : 16;
      if (!r.ok() || !r.has(base + 4, count * each)) return false;
      QPainterPath path;
      for (uint64_t i = 0; i < count; ++i) path.addRect(rectAt(r, base + 4 + i * each, compressed));
      if (!r.ok()) return false;
      if (isFill) {
        QBrush b;
        if (!brushOf(flags, r.u32(0), b)) return false;
        // Under the default odd-even rule, an area where two rectangles overlap would be left
        // unpainted.
        path.setFillRule(Qt::WindingFill);
        return fill(path, b);
      }
      const PlusObject* pen = objectOf(flags & 0xFF, PlusObject::Kind::pen);
      return pen && stroke(path, *pen);
    }
    case PlusFillPolygon: case PlusDrawLines: case PlusDrawBeziers: {
      if (flags & kFlagRelative) return false;
      const bool isFill = type == PlusFillPolygon;
      const uint64_t base = isFill ? 4 : 0;
      std::vector<QPointF> pts;
      if (!pointsAt(r, base + 4, r.u32(base), compressed, pts) || pts.empty()) return false;
      QPainterPath path;
      path.moveTo(pts[0]);
      if (type == PlusDrawBeziers) {
        // After the start point each curve takes three more: seven points make two curves. Points
        // left over at the end that do not complete a curve are dropped.
        for (size_t i = 1; i + 2 < pts.size(); i += 3) path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      } else {
        for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
      }
      // For lines, bit 0x2000 means a closed figure; the same bit is kFlagAppend in transform
      // records.
      if (isFill || (type == PlusDrawLines && (flags & 0x2000))) path.closeSubpath();
      if (isFill) {
        QBrush b;
        if (!brushOf(flags, r.u32(0), b)) return false;
        return fill(path, b);
      }
      const PlusObject* pen = objectOf(flags & 0xFF, PlusObject::Kind::pen);
      return pen && stroke(path, *pen);
    }
    case PlusFillEllipse: case PlusDrawEllipse: case PlusFillPie: case PlusDrawPie: case PlusDrawArc: {
      const bool isFill = type == PlusFillEllipse || type == PlusFillPie;
      const bool withAngles = type == PlusFillPie || type == PlusDrawPie || type == PlusDrawArc;
      uint64_t at = isFill ? 4 : 0;
      double start = 0, sweep = 360;
      if (withAngles) {
        start = r.f32(at);
        sweep = r.f32(at + 4);
        at += 8;
      }
      const QRectF rect = rectAt(r, at, compressed);
      if (!r.ok()) return false;
      QPainterPath path;
      if (!withAngles) {
        path.addEllipse(rect);
      } else {
        // Angles run clockwise on the screen; Qt's run counter-clockwise.
        if (type == PlusDrawArc) {
          // Moves straight to the start of the arc. arcTo() draws a line from the current point to
          // the arc's start, which a pie wants from its centre but an open arc must not have.
          path.arcMoveTo(rect, -start);
        } else {
          path.moveTo(rect.center());
        }
        // A start of 0 and a sweep of 90 become 0 and -90, which runs from three o'clock down to
        // six o'clock.
        path.arcTo(rect, -start, -sweep);
        if (type != PlusDrawArc) path.closeSubpath();
      }
      if (isFill) {
        QBrush b;
        if (!brushOf(flags, r.u32(0), b)) return false;
        return fill(path, b);
      }
      const PlusObject* pen = objectOf(flags & 0xFF, PlusObject::Kind::pen);
      return pen && stroke(path, *pen);
    }
    case PlusFillPath: case PlusDrawPath: {
      const PlusObject* path = objectOf(flags & 0xFF, PlusObject::Kind::path);
      if (!path) return false;
      if (type == PlusFillPath) {
        QBrush b;
        if (!brushOf(flags, r.u32(0), b) || !r.ok()) return false;
        return fill(path->path, b);
      }
      // The flags already name the path, so the pen's id comes from the data.
      const PlusObject* pen = objectOf(r.u32(0), PlusObject::Kind::pen);
      return r.ok() && pen && stroke(path->path, *pen);
    }
    case PlusFillRegion: {
      const PlusObject* region = objectOf(flags & 0xFF, PlusObject::Kind::region);
      QBrush b;
      if (!region || !brushOf(flags, r.u32(0), b) || !r.ok()) return false;
      return fill(region->path, b);
    }
    case PlusDrawImage: case PlusDrawImagePoints: {
      const PlusObject* image = objectOf(flags & 0xFF, PlusObject::Kind::image);
      const int32_t unit = r.i32(4);
      const QRectF source = rectAt(r, 8, false);
      if (!image || !r.ok() || unit != 2 || (flags & kFlagRelative)) return false;  // source in pixels only
      if (source.width() <= 0 || source.height() <= 0) return false;
      QTransform place;
      if (type == PlusDrawImage) {
        const QRectF dest = rectAt(r, 24, compressed);
        if (!r.ok()) return false;
        // Maps source pixels to world units. A source of 100 by 50 at the origin and a destination
        // of 200 by 100 at (10, 20) give a scale of 2, and the corner (100, 50) lands on (210,
        // 120).
        place = QTransform::fromTranslate(-source.left(), -source.top()) *
                QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
                QTransform::fromTranslate(dest.left(), dest.top());
      } else {
        std::vector<QPointF> pts;
        if (r.u32(24) != 3 || !pointsAt(r, 28, 3, compressed, pts)) return false;
        // The source's top-left, top-right and bottom-left corners land on
        // the three points.
        const QPointF ux = (pts[1] - pts[0]) / source.width(), uy = (pts[2] - pts[0]) / source.height();
        place = QTransform::fromTranslate(-source.left(), -source.top()) *
                QTransform(ux.x(), ux.y(), uy.x(), uy.y(), pts[0].x(), pts[0].y());
      }
      // begin() stands last so that a rejected placement returns before the painter's state is
      // saved.
      if (!usable(place) || !begin()) return false;
      // Replaces the transform begin() set, putting the image's placement in front of it. The clip
      // set by begin() stays where it is.
      fPainter.setTransform(place * toReference() * fFit * fBase);
      fPainter.drawImage(source.topLeft(), image->image, source);
      end();
      return true;
    }
    case PlusDrawString: {
      const PlusObject* font = objectOf(flags & 0xFF, PlusObject::Kind::font);
      const uint32_t brushId = r.u32(0), formatId = r.u32(4);
      const uint64_t length = r.u32(8);
      const QRectF layout = rectAt(r, 12, false);
      const std::u16string text = readUtf16(r, 28, length);
      QBrush b;
      if (!font || !r.ok() || !brushOf(flags, brushId, b)) return false;
      const PlusObject* format = objectOf(formatId, PlusObject::Kind::format);
      // The em size in world units, drawn from a 100-pixel font scaled down.
      double em = font->emSize;
      // Unit 0 is already in world units. Others are turned into pixels and then divided by the
      // page scale: 12 points at 96 dpi are 16 pixels, so 16 world units on a pixel page and 12 on
      // a page in points.
      if (font->emUnit != 0)
        em = font->emSize * unitFactor(font->emUnit) / (unitFactor(fState.pageUnit) * fState.pageScale);
      // Written as a negation so that NaN is refused along with zero and negative sizes.
      if (!(em > 0) || em > 1e5) return false;
      if (!begin()) return false;
      QFont f = font->font;
      // setPixelSize() takes whole pixels only. A fixed size of 100 with the remainder in the
      // painter's scale allows fractional and very small em sizes.
      f.setPixelSize(100);
      f.setStyleStrategy(fState.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
      const double k = em / 100;
      fPainter.scale(k, k);
      fPainter.setFont(f);
      fPainter.setPen(QPen(b, 0));
      const QString s = QString::fromStdU16String(text);
      int align = Qt::AlignLeft | Qt::AlignTop;
      if (format) {
        align = (format->align == 1 ? Qt::AlignHCenter : format->align == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                (format->lineAlign == 1 ? Qt::AlignVCenter : format->lineAlign == 2 ? Qt::AlignBottom : Qt::AlignTop);
      }
      // The painter is now scaled by k, so the box is divided by it: with an em of 16, k is 0.16
      // and a width of 80 becomes 500.
      const QRectF box(layout.left() / k, layout.top() / k, layout.width() / k, layout.height() / k);
      // An empty layout rectangle gives only a starting point. The text is then drawn from there
      // without wrapping, and the format's alignment is not applied.
      if (layout.width() <= 0 || layout.height() <= 0)
        fPainter.drawText(QRectF(box.topLeft(), QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop, s);
      else
        fPainter.drawText(box, align | Qt::TextWordWrap, s);
      end();
      return true;
    }
    case PlusDrawDriverString: {
      // Played when the glyphs are characters (looked up through the
      // font's character map) laid out horizontally; glyph indices of the
      // recording system's font are not.
      const PlusObject* font = objectOf(flags & 0xFF, PlusObject::Kind::font);
      const uint32_t brushId = r.u32(0), options = r.u32(4), withMatrix = r.u32(8);
      const uint64_t count = r.u32(12);
      QBrush b;
      if (!font || !r.ok() || !brushOf(flags, brushId, b)) return false;
      if (!(options & 1) || (options & 2) || withMatrix != 0) return false;
      const std::u16string glyphs = readUtf16(r, 16, count);
      std::vector<QPointF> positions;
      // The positions follow the glyphs directly.
      if (!r.ok() || !pointsAt(r, 16 + count * 2, count, false, positions)) return false;
      double em = font->emSize;
      if (font->emUnit != 0)
        em = font->emSize * unitFactor(font->emUnit) / (unitFactor(fState.pageUnit) * fState.pageScale);
      // The test for an empty string also protects positions[0] below.
      if (!(em > 0) || em > 1e5 || glyphs.empty()) return false;
      if (!begin()) return false;
      QFont f = font->font;
      f.setPixelSize(100);
      f.setStyleStrategy(fState.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
      const double k = em / 100;
      fPainter.setFont(f);
      fPainter.setPen(QPen(b, 0));
      const QString s = QString::fromStdU16String(glyphs);
      // Each position is a glyph's origin on the baseline; with realized
      // advances only the first counts and the font advances the rest.
      const QTransform placed = fPainter.transform();
      // setTransform() replaces the whole matrix, so each placement is built anew on the one
      // begin() left: scale the font, move to the position, then go from world to destination.
      if (options & 4) {
        fPainter.setTransform(QTransform::fromScale(k, k) * QTransform::fromTranslate(positions[0].x(), positions[0].y()) *
                              placed);
        fPainter.drawText(QPointF(0, 0), s);
      } else {
        for (size_t i = 0; i < glyphs.size(); ++i) {
          fPainter.setTransform(QTransform::fromScale(k, k) *
                                QTransform::fromTranslate(positions[i].x(), positions[i].y()) * placed);
          fPainter.drawText(QPointF(0, 0), QString(QChar(glyphs[i])));
        }
      }
      end();
      return true;
    }
    case PlusSave: case PlusBeginContainerNoParams: case PlusBeginContainer: {
      // A container record holds its destination and source rectangles first, 16 bytes each, so
      // its index follows at 32.
      const uint64_t indexAt = type == PlusBeginContainer ? 32 : 0;
      const uint32_t index = r.u32(indexAt);
      QTransform inner;
      if (type == PlusBeginContainer) {
        const QRectF dest = rectAt(r, 0, false), src = rectAt(r, 16, false);
        if (!r.ok() || src.width() == 0 || src.height() == 0) return false;
        const double f = unitFactor(flags & 0xFF);
        // Takes the source rectangle onto the destination, in pixels. A source of 100 by 100 at
        // the origin and a destination of 50 by 50 at (10, 10) take (100, 100) to (60, 60).
        inner = QTransform::fromTranslate(-src.left(), -src.top()) *
                QTransform::fromScale(dest.width() / src.width() * f, dest.height() / src.height() * f) *
                QTransform::fromTranslate(dest.left() * f, dest.top() * f);
      }
      if (!r.ok() || fSaved.size() >= kMaxSaved) return false;
      // The complete state is copied: transforms, page settings, clip and modes. The index is
      // chosen by the file and serves only to find the entry again.
      fSaved.emplace_back(index, fState);
      if (type != PlusSave) {
        fState.world = inner * fState.world;
        if (type == PlusBeginContainer) {
          fState.pageUnit = 2;
          fState.pageScale = 1;
        }
      }
      return true;
    }
    case PlusRestore: case PlusEndContainer: {
      const uint32_t index = r.u32(0);
      if (!r.ok()) return false;
      // Searched from the newest entry, so a reused index finds its latest save. The match and
      // everything saved after it are dropped: with 1, 2, 3 saved, restoring 2 leaves only 1. An
      // unknown index changes nothing.
      for (size_t i = fSaved.size(); i-- > 0;) {
        if (fSaved[i].first == index) {
          fState = fSaved[i].second;
          fSaved.resize(i);
          return true;
        }
      }
      return false;
    }
    case PlusSetWorldTransform: {
      const QTransform t = matrixAt(r, 0);
      if (!r.ok()) return false;
      // Stored without a usable() test; begin() makes that test, so drawing is refused until a
      // later record sets a workable matrix.
      fState.world = t;
      return true;
    }
    case PlusResetWorldTransform: fState.world = QTransform(); return true;
    case PlusMultiplyWorldTransform: case PlusTranslateWorldTransform: case PlusScaleWorldTransform:
    case PlusRotateWorldTransform: {
      QTransform t;
      if (type == PlusMultiplyWorldTransform) t = matrixAt(r, 0);
      else if (type == PlusTranslateWorldTransform) t = QTransform::fromTranslate(r.f32(0), r.f32(4));
      else if (type == PlusScaleWorldTransform) t = QTransform::fromScale(r.f32(0), r.f32(4));
      else t.rotate(r.f32(0));
      if (!r.ok()) return false;
      // With a world scale of 2 and a translation by 10, x = 3 becomes (3 + 10) * 2 = 26 by
      // default, and 3 * 2 + 10 = 16 when appended.
      fState.world = (flags & kFlagAppend) ? fState.world * t : t * fState.world;
      return true;
    }
    case PlusSetPageTransform: {
      const double scale = r.f32(0);
      const int32_t unit = flags & 0xFF;
      // Keeps pageScale above zero, which the em size calculation relies on when it divides by it.
      if (!r.ok() || !(scale > 0) || unit > 6 || unit == 0) return false;
      fState.pageUnit = unit;
      fState.pageScale = scale;
      return true;
    }
    case PlusResetClip: fState.clip = fFrame; return true;
    case PlusSetClipRect: case PlusSetClipPath: case PlusSetClipRegion: {
      // Bits 8 to 11 hold the combine mode and the low byte the object: 0x0105 intersects the clip
      // with slot 5.
      const int32_t mode = (flags >> 8) & 0xF;
      QPainterPath world;
      if (type == PlusSetClipRect) {
        world.addRect(rectAt(r, 0, false).normalized());
        if (!r.ok()) return false;
      } else {
        const PlusObject* o =
            objectOf(flags & 0xFF, type == PlusSetClipPath ? PlusObject::Kind::path : PlusObject::Kind::region);
        if (!o) return false;
        world = o->path;
      }
      if (!usable(toReference())) return false;
      // Mapped now, with the transforms in force at this record, so that later changes to the
      // world or page do not move the clip.
      return combineClip(toReference().map(world), mode);
    }
    case PlusOffsetClip: {
      const QPointF d(r.f32(0), r.f32(4));
      if (!r.ok()) return false;
      const QTransform t = toReference();
      // The offset is a distance, so the mapped origin is subtracted to remove the translation.
      // With x scaled by 2 and then moved by 100, an offset of 5 maps to 110, the origin to 100,
      // and the clip moves by 10.
      fState.clip.translate(t.map(d) - t.map(QPointF(0, 0)));
      // What is shifted out of the frame is cut off for good; an opposite offset does not bring it
      // back.
      fState.clip = fState.clip.intersected(fFrame);
      return true;
    }
    default: return false;
  }
}

}  // namespace varnexa::detail
