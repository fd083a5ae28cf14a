// The records of Windows metafiles (16-bit). Parameters come in reverse
// order of the call's arguments; every one is read through the record's
// bounds-checked reader, and counts are weighed against the record's size
// before they size anything.

#include <QtCore/QStringDecoder>

#include "platform/gui/gdi_types.h"
#include "platform/gui/metafile_gdi_p.h"

namespace varnexa::detail {

namespace {

// Turns one record at a time into work for a GdiPlayer: playWmfRecord picks a case by function
// number, reads the fields at fixed byte offsets, and then changes the drawing state, draws, or
// fills and uses the object table. Its answer decides whether the playing loop counts the record
// as played or skipped. Colours, window, position and selected objects stay in the player between
// calls, so records have to be played in file order. Create records carry no slot number, which is
// why even a refused one has to go through placeholder and use up a slot.
enum : uint16_t {
  META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
  META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108, META_RESTOREDC = 0x0127, META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209, META_SETTEXTJUSTIFICATION = 0x020A, META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213,
  META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220, META_SETMAPPERFLAGS = 0x0231,
  META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ESCAPE = 0x0626, META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
};

// The fields start after the 32-bit record size and the 16-bit function number, so offsets below
// are written as P plus the parameter's byte position.
constexpr uint64_t P = 6;  // first parameter
constexpr uint16_t BS_DIBPATTERN_WMF = 5;

// Text in the metafile's 8-bit code page (taken as 1252) to UTF-16.
std::u16string ansiText(RecordReader& r, uint64_t at, uint64_t count) {
  // A string that runs past the record marks the reader bad and comes back empty; callers test
  // r.ok() afterwards to tell that from a string of length 0.
  const uint8_t* p = r.bytes(at, count);
  if (!p) return {};
  QStringDecoder decoder("windows-1252");
  // Both ways give one UTF-16 unit per byte, which META_EXTTEXTOUT relies on when it pairs
  // characters with advances. Latin-1 differs from 1252 only in bytes 0x80 to 0x9F.
  QString s = decoder.isValid() ? decoder.decode(QByteArrayView(p, qsizetype(count)))
                                : QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(count));
  return s.toStdU16String();
}

// A slot for every create record, played or not, so that later indices
// stay right.
bool store(GdiPlayer& g, const MetaObject& o) {
  // Records refer to objects by slot number, so the slot chosen here has to be the one the
  // recording assumed. With 0, 1 and 2 in use and 1 deleted, the next object goes into 1, not 3.
  const int32_t slot = g.freeSlot();
  if (slot < 0) return false;
  return g.storeObject(uint32_t(slot), o);
}

// Used as the return value of a create case that cannot be played. With slots 0 and 1 taken, a
// palette occupies slot 2 and the pen created next gets slot 3, as its later select record
// expects.
bool placeholder(GdiPlayer& g) {
  MetaObject o;
  o.kind = MetaObject::Kind::placeholder;
  store(g, o);
  return false;  // not drawn: counted as skipped
}

// Reads eight bytes without checking them, so the caller must test r.ok() before using the box.
// The corners are not put in order: a right edge left of the left edge gives a negative width.
QRectF boxAt(RecordReader& r, uint64_t at) {
  // bottom, right, top, left
  const double b = r.i16(at), rr = r.i16(at + 2), t = r.i16(at + 4), l = r.i16(at + 6);
  return QRectF(QPointF(l, t), QPointF(rr, b));
}

// The size test comes before reserve, so a count larger than the record can hold never allocates.
// Counts come from 16-bit fields, so count * 4 cannot overflow. Unlike most parameters, points are
// stored x first.
bool points(RecordReader& r, uint64_t at, uint64_t count, std::vector<QPointF>& out) {
  if (!r.has(at, count * 4)) return false;
  out.clear();
  out.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) out.push_back(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
  return r.ok();
}

// The three bitmap records: a DIB after the fixed fields.
bool playDib(GdiPlayer& g, RecordReader& r, uint16_t function) {
  // The raster operation takes four bytes in all three layouts. META_STRETCHDIB then has a usage
  // word, which moves each later field two bytes further than in META_DIBSTRETCHBLT: srcH is at P
  // + 6 instead of P + 4, and the DIB at P + 22 instead of P + 20.
  const uint32_t rop = r.u32(P);
  double srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst;
  uint64_t dibAt;
  uint32_t usage = DIB_RGB_COLORS;
  if (function == META_STRETCHDIB) {
    usage = r.u16(P + 4);
    srcH = r.i16(P + 6), srcW = r.i16(P + 8), ySrc = r.i16(P + 10), xSrc = r.i16(P + 12);
    dstH = r.i16(P + 14), dstW = r.i16(P + 16), yDst = r.i16(P + 18), xDst = r.i16(P + 20);
    dibAt = P + 22;
  } else if (function == META_DIBSTRETCHBLT) {
    srcH = r.i16(P + 4), srcW = r.i16(P + 6), ySrc = r.i16(P + 8), xSrc = r.i16(P + 10);
    dstH = r.i16(P + 12), dstW = r.i16(P + 14), yDst = r.i16(P + 16), xDst = r.i16(P + 18);
    dibAt = P + 20;
  } else {
    ySrc = r.i16(P + 4), xSrc = r.i16(P + 6);
    // This layout has one height and one width for both rectangles, so the pixels are not
    // stretched in logical units.
    dstH = srcH = r.i16(P + 8);
    dstW = srcW = r.i16(P + 10);
    yDst = r.i16(P + 12), xDst = r.i16(P + 14);
    dibAt = P + 16;
  }
  if (!r.ok()) return false;
  const QRectF dest(xDst, yDst, dstW, dstH);
  if (!r.has(dibAt, 4)) return g.patBlt(dest, rop);  // no bitmap: a pattern operation
  const uint32_t headerSize = r.u32(dibAt);
  // A 12-byte header is the old core form with 16-bit dimensions; from 40 bytes on, the info
  // header layout applies. The bit count sits at a different offset in each, and the core form has
  // no compression or colour count field.
  if (headerSize != 12 && headerSize < 40) return false;
  const uint32_t bitCount = headerSize == 12 ? r.u16(dibAt + 10) : r.u16(dibAt + 14);
  const uint32_t compression = headerSize == 12 ? 0 : r.u32(dibAt + 16);
  uint32_t colours = headerSize == 12 ? 0 : r.u32(dibAt + 32);
  // A colour count of 0 means a full palette for the depth: 4 bits per pixel gives 16 entries.
  if (bitCount <= 8 && colours == 0) colours = 1u << std::min<uint32_t>(bitCount, 8);
  if (bitCount > 8) colours = 0;
  // Core headers store three-byte colours and info headers four-byte ones, while DIB_PAL_COLORS
  // stores 16-bit palette indices instead. An 8-bit DIB with a 40-byte header and a full RGB
  // palette has its pixels at 40 + 256 * 4 = 1064 bytes from the header.
  const uint64_t entry = headerSize == 12 ? 3 : (usage == DIB_PAL_COLORS ? 2 : 4);
  uint64_t infoSize = headerSize + uint64_t(colours) * entry + (compression == BI_BITFIELDS ? 12 : 0);
  // This also guards the subtraction below: bitsAt cannot exceed r.size(), so the remaining size
  // cannot wrap round to a huge value.
  if (!r.ok() || !r.has(dibAt, infoSize)) return false;
  const uint64_t bitsAt = dibAt + infoSize;
  const QImage img = decodeDib(r, dibAt, infoSize, bitsAt, r.size() - bitsAt, usage);
  if (img.isNull()) return false;
  const bool bottomUp = headerSize != 12 && r.i32(dibAt + 8) > 0;
  // image() wants the source row counted from the top, while ySrc of a bottom-up DIB counts from
  // the bottom. With 100 rows, ySrc 10 and srcH 30, the top is 100 - 10 - 30 = 60.
  const double top = bottomUp ? img.height() - ySrc - srcH : ySrc;
  g.image(img, QRectF(xSrc, top, srcW, srcH), dest, rop);
  return true;
}

}  // namespace

// The drawing cases read all their fields first and test r.ok() once, so a truncated record draws
// nothing. The caller tests record.ok() again after the call; optional data is therefore probed
// with has(), which does not mark the reader bad.
bool playWmfRecord(GdiPlayer& g, RecordReader& r, uint16_t function) {
  switch (function) {
    // The mask keeps the red, green and blue bytes of the COLORREF and drops the top byte, which
    // can carry palette flags.
    case META_SETBKCOLOR: g.dc.bkColor = r.u32(P) & 0xFFFFFF; return r.ok();
    case META_SETTEXTCOLOR: g.dc.textColor = r.u32(P) & 0xFFFFFF; return r.ok();
    case META_SETBKMODE: g.dc.bkMode = r.u16(P); return r.ok();
    case META_SETMAPMODE: {
      // The window is laid onto the frame in every mode; the mode is kept.
      const uint16_t mode = r.u16(P);
      if (!r.ok() || mode < 1 || mode > 8) return false;
      g.dc.mapMode = mode;
      return true;
    }
    case META_SETROP2: g.dc.rop2 = r.u16(P); return r.ok();
    case META_SETPOLYFILLMODE: g.dc.polyFillMode = r.u16(P); return r.ok();
    case META_SETTEXTALIGN: g.dc.textAlign = r.u16(P); return r.ok();
    // These change nothing in the player but answer true, so they count as played.
    case META_SETSTRETCHBLTMODE: case META_SETRELABS: case META_SETMAPPERFLAGS: case META_SETTEXTCHAREXTRA:
    case META_SETTEXTJUSTIFICATION: case META_REALIZEPALETTE: case META_SELECTPALETTE:
      return true;
    case META_SETWINDOWORG: case META_SETWINDOWEXT: case META_OFFSETWINDOWORG: {
      // y is stored before x, so x comes from the higher offset; the other two-value cases below
      // do the same.
      const QPointF p(r.i16(P + 2), r.i16(P));
      if (!r.ok()) return false;
      if (function == META_SETWINDOWORG) g.dc.windowOrg = p;
      else if (function == META_SETWINDOWEXT) g.dc.windowExt = p;
      else g.dc.windowOrg += p;
      return true;
    }
    case META_SCALEWINDOWEXT: {
      const double yDen = r.i16(P), yNum = r.i16(P + 2), xDen = r.i16(P + 4), xNum = r.i16(P + 6);
      // A zero denominator would make the window extent infinite or NaN and spoil the page
      // transform for all later drawing, so the record is refused and the extent stays as it was.
      if (!r.ok() || xDen == 0 || yDen == 0) return false;
      // Worked in doubles, so repeated scaling loses no fractions: an extent of 5 scaled by 1/2
      // becomes 2.5.
      g.dc.windowExt = QPointF(g.dc.windowExt.x() * xNum / xDen, g.dc.windowExt.y() * yNum / yDen);
      return true;
    }
    case META_MOVETO: g.dc.position = QPointF(r.i16(P + 2), r.i16(P)); return r.ok();
    case META_LINETO: {
      const QPointF p(r.i16(P + 2), r.i16(P));
      if (!r.ok()) return false;
      g.lineTo(p);
      return true;
    }
    case META_SETPIXEL: {
      const uint32_t c = r.u32(P);
      const QPointF p(r.i16(P + 6), r.i16(P + 4));
      if (!r.ok()) return false;
      g.setPixel(p, c);
      return true;
    }
    case META_RECTANGLE: case META_ELLIPSE: {
      const QRectF box = boxAt(r, P);
      if (!r.ok()) return false;
      if (function == META_RECTANGLE) g.rectangle(box);
      else g.ellipse(box);
      return true;
    }
    case META_ROUNDRECT: {
      const double h = r.i16(P), w = r.i16(P + 2);
      const QRectF box = boxAt(r, P + 4);
      if (!r.ok()) return false;
      g.roundRect(box, w, h);
      return true;
    }
    case META_ARC: case META_PIE: case META_CHORD: {
      // The end point precedes the start point in the record. Swapping them would draw the
      // complementary part of the ellipse.
      const QPointF end(r.i16(P + 2), r.i16(P)), start(r.i16(P + 6), r.i16(P + 4));
      const QRectF box = boxAt(r, P + 8);
      if (!r.ok()) return false;
      g.arc(box, start, end, function == META_ARC ? 0 : function == META_CHORD ? 1 : 2);
      return true;
    }
    case META_POLYGON: case META_POLYLINE: {
      const uint64_t count = r.u16(P);
      std::vector<QPointF> pts;
      if (!r.ok() || !points(r, P + 2, count, pts)) return false;
      // The two flags are closed and fill: a polygon gets both, a polyline neither.
      g.polyline(pts, function == META_POLYGON, function == META_POLYGON);
      return true;
    }
    case META_POLYPOLYGON: {
      const uint64_t polys = r.u16(P);
      if (!r.ok() || !r.has(P + 2, polys * 2)) return false;
      // The table of point counts comes first and the points of all polygons follow without gaps.
      // For two polygons of 4 and 3 points, the first starts at 6 + 2 + 4 = 12 and the second at
      // 12 + 16 = 28.
      uint64_t at = P + 2 + polys * 2;
      QPainterPath path;
      path.setFillRule(g.fillRule());
      for (uint64_t i = 0; i < polys; ++i) {
        std::vector<QPointF> pts;
        const uint64_t n = r.u16(P + 2 + i * 2);
        if (!points(r, at, n, pts)) return false;
        at += n * 4;
        if (pts.empty()) continue;
        path.moveTo(pts[0]);
        for (size_t k = 1; k < pts.size(); ++k) path.lineTo(pts[k]);
        path.closeSubpath();
      }
      // All polygons are drawn as one path, so the fill rule works across them and an inner
      // polygon can cut a hole. Drawing waits until the last one is read, so a bad count leaves no
      // partial figure.
      g.strokeAndFill(path, true, true);
      return true;
    }
    case META_TEXTOUT: {
      const uint64_t count = r.u16(P);
      // The string is padded to a 16-bit boundary and the position follows it. Five characters
      // take 6 bytes, which puts y at P + 8 and x at P + 10.
      const uint64_t padded = (count + 1) & ~uint64_t(1);
      const std::u16string s = ansiText(r, P + 2, count);
      const QPointF at(r.i16(P + 2 + padded + 2), r.i16(P + 2 + padded));
      if (!r.ok()) return false;
      g.text(at, s, nullptr, nullptr, false, nullptr);
      return true;
    }
    case META_EXTTEXTOUT: {
      const QPointF at(r.i16(P + 2), r.i16(P));
      const uint64_t count = r.u16(P + 4);
      const uint16_t options = r.u16(P + 6);
      uint64_t textAt = P + 8;
      QRectF box;
      // Bit 2 asks for an opaque background and bit 4 for clipping. The rectangle is present only
      // if at least one is set, and it moves the text eight bytes on. It is stored left, top,
      // right, bottom, so boxAt does not fit here.
      const bool withRect = options & 6;
      if (withRect) {
        box = QRectF(QPointF(r.i16(P + 8), r.i16(P + 10)), QPointF(r.i16(P + 12), r.i16(P + 14)));
        textAt += 8;
      }
      const std::u16string s = ansiText(r, textAt, count);
      if (!r.ok() || (options & 0x10)) return false;  // glyph indices are no characters
      std::vector<double> dx;
      const uint64_t dxAt = textAt + ((count + 1) & ~uint64_t(1));
      // The advances are optional, so their absence is no error and text is then drawn with the
      // font's own spacing. For 3 characters and no rectangle, the text is at 14, the advances at
      // 18, and 6 bytes must remain. Comparing s.size() with count ensures one advance per
      // character.
      const bool withDx = r.has(dxAt, count * 2) && count > 0 && s.size() == count;
      if (withDx)
        for (uint64_t i = 0; i < count; ++i) dx.push_back(r.i16(dxAt + 2 * i));
      g.text(at, s, withDx ? &dx : nullptr, (options & 2) ? &box : nullptr, options & 4, &box);
      return true;
    }
    case META_PATBLT: {
      const uint32_t rop = r.u32(P);
      const double h = r.i16(P + 4), w = r.i16(P + 6), y = r.i16(P + 8), x = r.i16(P + 10);
      return r.ok() && g.patBlt(QRectF(x, y, w, h), rop);
    }
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: return playDib(g, r, function);
    case META_SAVEDC: return g.saveDc();
    case META_RESTOREDC: {
      // Read as signed because GDI uses negative values to count back from the latest saved state:
      // -1 must not arrive as 65535.
      const int32_t which = r.i16(P);
      return r.ok() && g.restoreDc(which);
    }
    case META_INTERSECTCLIPRECT: case META_EXCLUDECLIPRECT: {
      const QRectF box = boxAt(r, P);
      if (!r.ok()) return false;
      if (function == META_INTERSECTCLIPRECT) g.intersectClip(box);
      else g.excludeClip(box);
      return true;
    }
    case META_OFFSETCLIPRGN: {
      const double dy = r.i16(P), dx = r.i16(P + 2);
      if (!r.ok()) return false;
      g.offsetClip(dx, dy);
      return true;
    }
    case META_SELECTOBJECT: {
      const uint16_t index = r.u16(P);
      return r.ok() && g.selectObject(index);
    }
    case META_DELETEOBJECT: {
      const uint16_t index = r.u16(P);
      return r.ok() && g.deleteObject(index);
    }
    case META_CREATEPENINDIRECT: {
      MetaObject o;
      o.kind = MetaObject::Kind::pen;
      o.pen.style = r.u16(P);
      // The width is stored as a point of which only x matters; its y at P + 4 is passed over, so
      // the colour starts at P + 6.
      o.pen.width = r.i16(P + 2);
      o.pen.color = r.u32(P + 6) & 0xFFFFFF;
      if (!r.ok()) return placeholder(g);
      return store(g, o);
    }
    case META_CREATEBRUSHINDIRECT: {
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      o.brush.style = r.u16(P);
      o.brush.color = r.u32(P + 2) & 0xFFFFFF;
      o.brush.hatch = r.u16(P + 6);
      // Solid, null and hatched are the styles that this record can describe completely; higher
      // ones need pattern data it does not hold, so they only take a slot.
      if (!r.ok() || o.brush.style > BS_HATCHED) return placeholder(g);
      return store(g, o);
    }
    case META_CREATEFONTINDIRECT: {
      MetaObject o;
      o.kind = MetaObject::Kind::font;
      // The width at P + 2 and the orientation at P + 6 are not read, which explains the gaps
      // between the offsets.
      o.font.height = r.i16(P);
      o.font.escapement = r.i16(P + 4);
      o.font.weight = r.i16(P + 8);
      o.font.italic = r.u8(P + 10);
      o.font.underline = r.u8(P + 11);
      o.font.strikeOut = r.u8(P + 12);
      if (!r.ok()) return placeholder(g);
      // The face name: up to 32 bytes, NUL-terminated, as far as the record goes.
      const uint64_t faceAt = P + 18;
      // has() is tested before u8() so that a name cut off by the record's end stops the loop
      // without marking the reader bad.
      uint64_t n = 0;
      while (n < 32 && r.has(faceAt + n, 1) && r.u8(faceAt + n) != 0) ++n;
      const std::u16string face = ansiText(r, faceAt, n);
      o.font.face = QString::fromStdU16String(face).toStdString();
      return store(g, o);
    }
    case META_DIBCREATEPATTERNBRUSH: {
      const uint16_t style = r.u16(P), usage = r.u16(P + 2);
      const uint64_t dibAt = P + 4;
      const uint32_t headerSize = r.u32(dibAt);
      if (!r.ok() || style != BS_DIBPATTERN_WMF || (headerSize != 40 && headerSize != 12)) return placeholder(g);
      const uint32_t bitCount = headerSize == 12 ? r.u16(dibAt + 10) : r.u16(dibAt + 14);
      uint32_t colours = headerSize == 12 ? 0 : r.u32(dibAt + 32);
      if (bitCount <= 8 && colours == 0) colours = 1u << std::min<uint32_t>(bitCount, 8);
      if (bitCount > 8) colours = 0;
      const uint64_t infoSize = headerSize + uint64_t(colours) * (headerSize == 12 ? 3 : 4);
      // Passing this test keeps the size left for the pixels, computed below, from wrapping below
      // zero. A 1-bit pattern with a 40-byte header and a full palette has 40 + 2 * 4 = 48 bytes
      // before its pixels.
      if (!r.ok() || !r.has(dibAt, infoSize)) return placeholder(g);
      MetaObject o;
      o.kind = MetaObject::Kind::brush;
      // Stored as BS_PATTERN whatever the record called it, since the brush now holds a decoded
      // image rather than a DIB.
      o.brush.style = BS_PATTERN;
      o.brush.pattern = decodeDib(r, dibAt, infoSize, dibAt + infoSize, r.size() - dibAt - infoSize, usage);
      if (o.brush.pattern.isNull()) return placeholder(g);
      return store(g, o);
    }
    case META_CREATEPALETTE: case META_CREATEPATTERNBRUSH: case META_CREATEREGION: return placeholder(g);
    // The viewport records, META_ESCAPE, META_SELECTCLIPREGION and META_SETPALENTRIES end up here
    // too: they have no case above, so they are skipped without effect.
    default: return false;
  }
}

}  // namespace varnexa::detail
