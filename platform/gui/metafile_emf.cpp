// The GDI records of enhanced metafiles. Each record's fields are read
// through the record's bounds-checked reader, counts are weighed against the
// bytes the record holds before anything is sized by them, and a record
// whose fields do not fit is not played.

#include <QtGui/QRegion>

#include "platform/gui/gdi_types.h"
#include "platform/gui/metafile_gdi_p.h"

namespace varnexa::detail {

namespace {

// Record type numbers as stored in the file. playPoly relies on 85 to 89 having the same order as
// 2 to 6, so those two runs must stay in step.
enum : uint32_t {
  EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13, EMR_EOF = 14,
  EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45,
  EMR_CHORD = 46, EMR_PIE = 47, EMR_SELECTPALETTE = 48, EMR_LINETO = 54, EMR_ARCTO = 55,
  EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_SETICMMODE = 98, EMR_SETLAYOUT = 115,
  EMR_FILLRGN = 71, EMR_PAINTRGN = 74, EMR_SETDIBITSTODEVICE = 80, EMR_EXTTEXTOUTA = 83, EMR_ALPHABLEND = 114,
};

// Set in an object index that names a stock object and not a slot of the metafile's own table. It
// is masked off before the lookup: 0x80000005 selects stock object 5.
constexpr uint32_t kStockFlag = 0x80000000;
// Clip regions of more rectangles than this are not played: combining them
// costs more than any picture needs.
constexpr uint64_t kMaxRegionRects = 4096;

// Reads left, top, right and bottom as two corners. Reversed corners give a negative width or
// height, since nothing is normalized here. Callers check r.ok() afterwards.
QRectF metafileEmfRectAt(RecordReader& r, uint64_t at) {
  const double l = r.i32(at), t = r.i32(at + 4), rr = r.i32(at + 8), b = r.i32(at + 12);
  return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF pointAt(RecordReader& r, uint64_t at, bool small) {
  if (small) return QPointF(r.i16(at), r.i16(at + 2));
  return QPointF(r.i32(at), r.i32(at + 4));
}

// count points from at, the count first weighed against the record.
bool metafileEmfPointsAt(RecordReader& r, uint64_t at, uint64_t count, bool small, std::vector<QPointF>& out) {
  // A point takes two 16-bit or two 32-bit values. The count comes from a 32-bit field but is
  // multiplied in 64 bits, so a huge count cannot wrap round to a small size and pass the check.
  const uint64_t each = small ? 4 : 8;
  if (!r.has(at, count * each)) return false;
  out.clear();
  out.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) out.push_back(pointAt(r, at + i * each, small));
  return r.ok();
}

// Plays the records that hold a single run of points. The count is at offset 24, after the
// record's type, size and bounding rectangle, and the points start at 28. All points are read
// before the first drawing call, so a record that does not fit leaves no partial figure.
bool playPoly(GdiPlayer& g, RecordReader& r, uint32_t type) {
  const bool small = type >= EMR_POLYBEZIER16;
  // Maps a 16-bit type to its 32-bit twin so that one switch serves both: EMR_POLYLINE16 gives 87
  // - 85 + 2 = 4, which is EMR_POLYLINE.
  const uint32_t base = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
  const uint64_t count = r.u32(24);
  std::vector<QPointF> pts;
  if (!r.ok() || !metafileEmfPointsAt(r, 28, count, small, pts)) return false;
  switch (base) {
    case EMR_POLYBEZIER: g.beziers(pts, false); return true;
    case EMR_POLYBEZIERTO: g.beziers(pts, true); return true;
    case EMR_POLYGON: g.polyline(pts, true, true); return true;
    case EMR_POLYLINE: g.polyline(pts, false, false); return true;
    case EMR_POLYLINETO:
      // Goes through lineTo point by point, as EMR_LINETO does, while EMR_POLYLINE hands over its
      // points as a figure of their own.
      for (const QPointF& p : pts) g.lineTo(p);
      return true;
    default: return false;
  }
}

// Plays several polylines or polygons from one record: the number of figures at 24, the total of
// points at 28, one point count per figure from 32, then the points of all figures in a row. Two
// figures of 3 and 4 points have their counts at 32 and 36 and their points from 40, and used goes
// from 0 to 3 to 7.
bool playPolyPoly(GdiPlayer& g, RecordReader& r, uint32_t type) {
  const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
  const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
  const uint64_t polys = r.u32(24), total = r.u32(28);
  if (!r.ok() || !r.has(32, polys * 4)) return false;
  std::vector<QPointF> pts;
  if (!metafileEmfPointsAt(r, 32 + polys * 4, total, small, pts)) return false;
  QPainterPath path;
  // All figures go into one path, so the fill rule decides how overlapping polygons combine, for
  // instance whether an inner one leaves a hole.
  path.setFillRule(g.fillRule());
  uint64_t used = 0;
  for (uint64_t i = 0; i < polys; ++i) {
    const uint64_t n = r.u32(32 + i * 4);
    // The figures may not claim more points than were read. used never exceeds total, so the
    // subtraction cannot wrap, and the index into pts stays in range.
    if (n > total - used) return false;
    for (uint64_t k = 0; k < n; ++k) {
      if (k == 0) path.moveTo(pts[size_t(used + k)]);
      else path.lineTo(pts[size_t(used + k)]);
    }
    if (polygon && n > 0) path.closeSubpath();
    used += n;
  }
  g.strokeAndFill(path, polygon, true);
  return true;
}

// A region's rectangles (RGNDATA) in reference space.
bool regionAt(RecordReader& r, uint64_t at, uint64_t size, QPainterPath& out) {
  // The rectangles follow a 32-byte header. A smaller size must be refused first, because size -
  // 32 below is unsigned and would wrap to a huge value.
  if (size < 32 || !r.has(at, size)) return false;
  const uint64_t count = r.u32(at + 8);
  // The count has to fit both the record and the size the region claims: a size of 64 leaves room
  // for two rectangles of 16 bytes.
  if (count > kMaxRegionRects || !r.has(at + 32, count * 16) || count * 16 > size - 32) return false;
  QRegion region;
  for (uint64_t i = 0; i < count; ++i) {
    // Corners given in reverse are put in order, since a rectangle of negative extent would add
    // nothing to the region.
    const QRectF rf = metafileEmfRectAt(r, at + 32 + i * 16).normalized();
    region += rf.toAlignedRect();
  }
  out = QPainterPath();
  out.addRegion(region);
  return r.ok();
}

// Plays the three block transfers that share a layout up to offset 100. The path depends on the
// record: an alpha blend needs a bitmap and goes to blend, a transfer without a bitmap goes to
// patBlt, and the others decode their bitmap and go to image with the raster operation.
bool playBlt(GdiPlayer& g, RecordReader& r, uint32_t type) {
  // BitBlt and StretchBlt share their first fields; StretchBlt adds the
  // source extent.
  const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
  const uint32_t rop = r.u32(40);
  const double xSrc = r.i32(44), ySrc = r.i32(48);
  const uint32_t usage = r.u32(80), offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92), cbBits = r.u32(96);
  // BitBlt does not scale, so its source extent is that of the destination.
  double cxSrc = dest.width(), cySrc = dest.height();
  if (type == EMR_STRETCHBLT || type == EMR_ALPHABLEND) {
    cxSrc = r.i32(100);
    cySrc = r.i32(104);
  }
  if (!r.ok()) return false;
  if (type == EMR_ALPHABLEND) {
    // The raster operation field holds the blend: operation, flags,
    // constant alpha, whether the source has its own alpha.
    const int constantAlpha = int((rop >> 16) & 0xFF);
    const bool sourceAlpha = (rop >> 24) & 1;
    if ((rop & 0xFFFF) != 0) return false;  // AC_SRC_OVER is the only blend
    const QImage img = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage, sourceAlpha);
    if (img.isNull()) return false;
    g.blend(img, QRectF(xSrc, ySrc, cxSrc, cySrc), dest, constantAlpha);
    return true;
  }
  // A record without a bitmap is legal when the raster operation needs no source, so this is tried
  // before decodeDib, which would refuse the empty header.
  if (cbBmi == 0) return g.patBlt(dest, rop);
  const QImage img = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage);
  if (img.isNull()) return false;
  g.image(img, QRectF(xSrc, ySrc, cxSrc, cySrc), dest, rop);
  return true;
}

// SetDIBitsToDevice: the DIB one to one; only records carrying all its
// scan lines are played.
bool playDibitsToDevice(GdiPlayer& g, RecordReader& r) {
  const double xDest = r.i32(24), yDest = r.i32(28), xSrc = r.i32(32), ySrc = r.i32(36);
  const double cxSrc = r.i32(40), cySrc = r.i32(44);
  const uint32_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
  const uint32_t usage = r.u32(64), startScan = r.u32(68), scans = r.u32(72);
  if (!r.ok() || cbBmi < 12) return false;
  const QImage img = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage);
  // The scan count must equal the image height and start at zero, so that the source rectangle can
  // be taken from the whole decoded image.
  if (img.isNull() || startScan != 0 || scans != uint32_t(img.height())) return false;
  // These two reads stay inside the record: decodeDib has already succeeded, so the header range
  // was checked and is at least 12 bytes long.
  const bool bottomUp = r.i32(offBmi + 8) > 0 && r.u32(offBmi) != 12;
  // decodeDib delivers the top row first, so a source y counted from the bottom has to be turned
  // round. With a height of 100, ySrc 10 and cySrc 30, the rectangle starts at row 60.
  const double top = bottomUp ? img.height() - ySrc - cySrc : ySrc;
  g.image(img, QRectF(xSrc, top, cxSrc, cySrc), QRectF(xDest, yDest, cxSrc, cySrc), 0x00CC0020);
  return true;
}

// Unlike playDibitsToDevice, this record carries its own raster operation and a destination
// extent, at 72 and 76, so the picture can be scaled.
bool playStretchDibits(GdiPlayer& g, RecordReader& r) {
  const double xDest = r.i32(24), yDest = r.i32(28), xSrc = r.i32(32), ySrc = r.i32(36);
  const double cxSrc = r.i32(40), cySrc = r.i32(44);
  const uint32_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
  const uint32_t usage = r.u32(64), rop = r.u32(68);
  const double cxDest = r.i32(72), cyDest = r.i32(76);
  if (!r.ok()) return false;
  const QImage img = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage);
  if (img.isNull()) return false;
  // The source's y counts from the last row of a bottom-up DIB.
  const bool bottomUp = r.i32(offBmi + 8) > 0 && r.u32(offBmi) != 12;
  const double top = bottomUp ? img.height() - ySrc - cySrc : ySrc;
  g.image(img, QRectF(xSrc, top, cxSrc, cySrc), QRectF(xDest, yDest, cxDest, cyDest), rop);
  return true;
}

// Plays a text record in 16-bit or 8-bit characters. The string and the advances are found through
// offsets counted from the start of the record. Every check comes before the single call to
// g.text, so refused text leaves nothing drawn.
bool playText(GdiPlayer& g, RecordReader& r, bool wide) {
  const QPointF ref(r.i32(36), r.i32(40));
  const uint64_t chars = r.u32(44), offString = r.u32(48), options = r.u32(52);
  const QRectF box = metafileEmfRectAt(r, 56);
  const uint64_t offDx = r.u32(72);
  if (!r.ok() || !r.has(offString, chars * (wide ? 2 : 1))) return false;
  std::u16string s;
  if (wide) {
    s = readUtf16(r, offString, chars);
  } else {
    // Eight-bit text is taken as code page 1252, as everywhere in the pack.
    const uint8_t* p = r.bytes(offString, chars);
    const QString q = QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(chars));
    s = q.toStdU16String();
  }
  // Glyph indices name glyphs of the recording system's font, not
  // characters: they are not played.
  if (options & 0x10) return false;
  // With ETO_PDY the advances come in x, y pairs; vertical steps are not
  // played.
  const uint64_t step = (options & 0x2000) ? 8 : 4;
  std::vector<double> dx;
  // Advances that are absent or do not fit the record do not stop the text: it is drawn with a
  // null advance list instead.
  const bool withDx = offDx != 0 && r.has(offDx, chars * step);
  if (withDx) {
    for (uint64_t i = 0; i < chars; ++i) {
      dx.push_back(r.i32(offDx + i * step));
      // With pairs, the second value is the vertical step. One that is not zero refuses the whole
      // text.
      if (step == 8 && r.i32(offDx + i * step + 4) != 0) return false;
    }
  }
  if (!r.ok()) return false;
  const bool opaque = options & 2, clipped = options & 4;
  // The rectangle has two uses, as the background to fill and as the clip, and the two option bits
  // switch them independently.
  g.text(ref, s, withDx ? &dx : nullptr, opaque ? &box : nullptr, clipped, &box);
  return true;
}

// Reads the LOGFONTW that starts at the given offset. Its width and orientation, at 4 and 12, are
// passed over. Failed reads are not reported here, so the caller must check r.ok() before it
// stores the font.
MetaFont fontAt(RecordReader& r, uint64_t at) {
  MetaFont f;
  f.height = r.i32(at);
  f.escapement = r.i32(at + 8);
  f.weight = r.i32(at + 16);
  f.italic = r.u8(at + 20);
  f.underline = r.u8(at + 21);
  f.strikeOut = r.u8(at + 22);
  const std::u16string face = readUtf16(r, at + 28, 32);
  const QString q = QString::fromUtf16(face.data(), qsizetype(face.size()));
  // The face name is a fixed field of 32 units. It ends at the first zero, or uses the whole field
  // when there is none; without the cut, the padding would become part of the name.
  const qsizetype nul = q.indexOf(QChar(0));
  f.face = (nul >= 0 ? q.left(nul) : q).toStdString();
  return f;
}

}  // namespace

// Plays one record and returns whether it was drawn or applied. Offsets count from the record's
// start, where type and size take the first 8 bytes, so a record's own fields begin at 8, or at 24
// when a bounding rectangle comes first. Cases that draw or create objects read their fields into
// locals and check r.ok() before they touch the player; keep that order in new cases, or a short
// record could leave half a change behind.
bool playEmfRecord(GdiPlayer& g, RecordReader& r, uint32_t type) {
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return playPoly(g, r, type);
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
      return playPolyPoly(g, r, type);
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX: {
      const QPointF p(r.i32(8), r.i32(12));
      if (!r.ok()) return false;
      if (type == EMR_SETWINDOWEXTEX) g.dc.windowExt = p;
      else if (type == EMR_SETWINDOWORGEX) g.dc.windowOrg = p;
      else if (type == EMR_SETVIEWPORTEXTEX) g.dc.viewportExt = p;
      else g.dc.viewportOrg = p;
      return true;
    }
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: {
      const double xNum = r.i32(8), xDen = r.i32(12), yNum = r.i32(16), yDen = r.i32(20);
      // Both denominators are checked before either axis is changed, so a bad record leaves the
      // extent as it was.
      if (!r.ok() || xDen == 0 || yDen == 0) return false;
      QPointF& ext = type == EMR_SCALEWINDOWEXTEX ? g.dc.windowExt : g.dc.viewportExt;
      // Worked out in floating point, so fractions survive repeated scaling: an extent of 5 scaled
      // by 1/2 becomes 2.5.
      ext = QPointF(ext.x() * xNum / xDen, ext.y() * yNum / yDen);
      return true;
    }
    case EMR_SETMAPMODE: {
      const uint32_t mode = r.u32(8);
      // GDI numbers its mapping modes from 1 to 8. Any other value keeps the current mode.
      if (!r.ok() || mode < 1 || mode > 8) return false;
      g.dc.mapMode = int32_t(mode);
      return true;
    }
    case EMR_SETBKMODE: g.dc.bkMode = r.i32(8); return r.ok();
    case EMR_SETPOLYFILLMODE: g.dc.polyFillMode = r.i32(8); return r.ok();
    case EMR_SETROP2: g.dc.rop2 = r.i32(8); return r.ok();
    case EMR_SETTEXTALIGN: g.dc.textAlign = r.u32(8); return r.ok();
    // The low 24 bits hold the colour; the top byte of the field is dropped.
    case EMR_SETTEXTCOLOR: g.dc.textColor = r.u32(8) & 0xFFFFFF; return r.ok();
    case EMR_SETBKCOLOR: g.dc.bkColor = r.u32(8) & 0xFFFFFF; return r.ok();
    case EMR_SETARCDIRECTION: g.dc.clockwiseArcs = r.u32(8) == 2; return r.ok();
    // State that changes nothing this player draws.
    case EMR_SETBRUSHORGEX: case EMR_SETMAPPERFLAGS: case EMR_SETSTRETCHBLTMODE: case EMR_SETMITERLIMIT:
    case EMR_SETICMMODE: case EMR_SETLAYOUT: case EMR_SELECTPALETTE:
      // These are accepted without effect, provided the record holds its type, its size and at
      // least one 32-bit field.
      return r.has(0, 12);
    case EMR_MOVETOEX: g.dc.position = QPointF(r.i32(8), r.i32(12)); return r.ok();
    case EMR_LINETO: {
      const QPointF p(r.i32(8), r.i32(12));
      if (!r.ok()) return false;
      g.lineTo(p);
      return true;
    }
    case EMR_SETPIXELV: {
      const QPointF p(r.i32(8), r.i32(12));
      const uint32_t c = r.u32(16);
      if (!r.ok()) return false;
      g.setPixel(p, c);
      return true;
    }
    case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT: {
      const QRectF rc = metafileEmfRectAt(r, 8);
      if (!r.ok()) return false;
      if (type == EMR_INTERSECTCLIPRECT) g.intersectClip(rc);
      else g.excludeClip(rc);
      return true;
    }
    case EMR_OFFSETCLIPRGN: {
      const double dx = r.i32(8), dy = r.i32(12);
      if (!r.ok()) return false;
      g.offsetClip(dx, dy);
      return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
      const uint32_t size = r.u32(8), mode = r.u32(12);
      if (!r.ok()) return false;
      if (size == 0) {
        // An empty region is accepted with the copy mode alone, where it means that the clip is
        // removed. The other modes need a region to combine with.
        if (mode != 5) return false;
        g.resetClip();
        return true;
      }
      QPainterPath region;
      if (!regionAt(r, 16, size, region)) return false;
      return g.combineClip(region, int32_t(mode));
    }
    case EMR_SAVEDC: return g.saveDc();
    case EMR_RESTOREDC: {
      const int32_t which = r.i32(8);
      return r.ok() && g.restoreDc(which);
    }
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
      // The six floats are stored in the order QTransform takes them: the 2 by 2 matrix row by
      // row, then the two offsets.
      const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
      if (type == EMR_SETWORLDTRANSFORM) {
        if (!r.ok()) return false;
        g.dc.world = x;
        return true;
      }
      const uint32_t mode = r.u32(32);
      if (!r.ok()) return false;
      switch (mode) {
        case 1: g.dc.world = QTransform(); return true;         // MWT_IDENTITY
        // Qt multiplies points from the left, so the left factor acts first. With a world that
        // doubles and a record that moves by 10, this case maps p to 2p + 20, while the right
        // multiplication below gives 2p + 10.
        case 2: g.dc.world = x * g.dc.world; return true;       // MWT_LEFTMULTIPLY
        case 3: g.dc.world = g.dc.world * x; return true;       // MWT_RIGHTMULTIPLY
        case 4: g.dc.world = x; return true;                    // MWT_SET
        default: return false;
      }
    }
    case EMR_SELECTOBJECT: {
      const uint32_t index = r.u32(8);
      if (!r.ok()) return false;
      return (index & kStockFlag) ? g.selectStock(index & ~kStockFlag) : g.selectObject(index);
    }
    case EMR_DELETEOBJECT: {
      const uint32_t index = r.u32(8);
      return r.ok() && g.deleteObject(index);
    }
    case EMR_CREATEPEN: {
      MetaObject o;
      o.kind = MetaObject::Kind::pen;
      const uint32_t index = r.u32(8);
      o.pen.style = r.u32(12);
      o.pen.width = r.i32(16);
      o.pen.color = r.u32(24) & 0xFFFFFF;
      // The width is stored as a point, of which x is used. The reader is checked first, so a
      // short record does not fill a slot.
      return r.ok() && g.storeObject(index, o);
    }
    case EMR_EXTCREATEPEN: {
      // The LOGPENEX after the bitmap fields; patterned pens draw solid.
      MetaObject o;
      o.kind = MetaObject::Kind::pen;
      const uint32_t index = r.u32(8);
      o.pen.style = r.u32(28);
      o.pen.width = r.u32(32);
      o.pen.color = r.u32(40) & 0xFFFFFF;
      // The type bits of the style are zero for a cosmetic pen, and the recorded width is then
      // dropped: style 2 with width 5 is stored with width 0.
      if ((o.pen.style & 0x000F0000) == 0) o.pen.width = 0;  // cosmetic
      return r.ok() && g.storeObject(index, o);
    }
    case EMR_CREATEBRUSHINDIRECT: {
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      const uint32_t index = r.u32(8);
      o.brush.style = r.u32(12);
      o.brush.color = r.u32(16) & 0xFFFFFF;
      o.brush.hatch = r.u32(20);
      // Solid, null and hatched are the styles up to BS_HATCHED. Pattern brushes carry a bitmap
      // and come in a record of their own.
      if (!r.ok() || o.brush.style > BS_HATCHED) return false;
      return g.storeObject(index, o);
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      const uint32_t index = r.u32(8), usage = r.u32(12);
      const uint32_t offBmi = r.u32(16), cbBmi = r.u32(20), offBits = r.u32(24), cbBits = r.u32(28);
      if (!r.ok()) return false;
      o.brush.style = BS_PATTERN;
      o.brush.pattern = decodeDib(r, offBmi, cbBmi, offBits, cbBits, usage);
      if (o.brush.pattern.isNull()) {
        // The slot is taken all the same, so later selections find it.
        o.brush.style = BS_SOLID;
        o.brush.color = 0x808080;
        g.storeObject(index, o);
        return false;
      }
      return g.storeObject(index, o);
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      MetaObject o;
      o.kind = MetaObject::Kind::font;
      const uint32_t index = r.u32(8);
      o.font = fontAt(r, 12);
      return r.ok() && g.storeObject(index, o);
    }
    case EMR_RECTANGLE: case EMR_ELLIPSE: {
      const QRectF rc = metafileEmfRectAt(r, 8);
      if (!r.ok()) return false;
      if (type == EMR_RECTANGLE) g.rectangle(rc);
      else g.ellipse(rc);
      return true;
    }
    case EMR_ROUNDRECT: {
      const QRectF rc = metafileEmfRectAt(r, 8);
      const double w = r.i32(24), h = r.i32(28);
      if (!r.ok()) return false;
      g.roundRect(rc, w, h);
      return true;
    }
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
      const QRectF rc = metafileEmfRectAt(r, 8);
      // The two points after the box mark where the arc starts and ends.
      const QPointF a(r.i32(24), r.i32(28)), b(r.i32(32), r.i32(36));
      if (!r.ok()) return false;
      if (type == EMR_ARCTO) return false;
      // The last argument tells the shapes apart: 0 for an open arc, 1 for a chord, 2 for a pie.
      g.arc(rc, a, b, type == EMR_ARC ? 0 : type == EMR_CHORD ? 1 : 2);
      return true;
    }
    // The path records from here to EMR_STROKEANDFILLPATH have no fields that are read, so there
    // is no reader state to check.
    case EMR_BEGINPATH: g.beginPath(); return true;
    case EMR_ENDPATH: g.endPath(); return true;
    case EMR_CLOSEFIGURE: g.closeFigure(); return true;
    case EMR_ABORTPATH: g.abortPath(); return true;
    // The first flag asks for the fill and the second for the stroke, as the three cases together
    // show.
    case EMR_FILLPATH: g.fillPath(true, false); return true;
    case EMR_STROKEPATH: g.fillPath(false, true); return true;
    case EMR_STROKEANDFILLPATH: g.fillPath(true, true); return true;
    case EMR_SELECTCLIPPATH: {
      const int32_t mode = r.i32(8);
      return r.ok() && g.selectClipPath(mode);
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: return playBlt(g, r, type);
    case EMR_STRETCHDIBITS: return playStretchDibits(g, r);
    case EMR_EXTTEXTOUTW: return playText(g, r, true);
    case EMR_EXTTEXTOUTA: return playText(g, r, false);
    case EMR_ALPHABLEND: return playBlt(g, r, type);
    case EMR_SETDIBITSTODEVICE: return playDibitsToDevice(g, r);
    case EMR_FILLRGN: case EMR_PAINTRGN: {
      // The region is given in logical units; FillRgn names its brush.
      const bool named = type == EMR_FILLRGN;
      const uint32_t size = r.u32(24);
      const uint32_t brush = named ? r.u32(28) : 0;
      QPainterPath region;
      // FillRgn has its brush index at 28, which pushes the region data to 32; PaintRgn has no
      // index, so its data starts at 28.
      if (!r.ok() || !regionAt(r, named ? 32 : 28, size, region)) return false;
      // Selecting the named brush replaces the current one, but it applies to this record alone,
      // so the old brush is put back after the fill.
      const MetaBrush saved = g.dc.brush;
      if (named && !((brush & kStockFlag) ? g.selectStock(brush & ~kStockFlag) : g.selectObject(brush))) return false;
      // Filled without an outline, so the current pen plays no part.
      g.strokeAndFill(region, true, false);
      g.dc.brush = saved;
      return true;
    }
    // Types without a case end here, including listed ones such as EMR_EOF and EMR_GDICOMMENT.
    default: return false;
  }
}

}  // namespace varnexa::detail
