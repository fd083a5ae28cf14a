#pragma once
// Private to platform/gui (names Qt types): the device-context state a
// metafile's GDI records work on, and the drawing they do, shared by the WMF
// and EMF record players.
//
// Coordinates: records give logical units. The world transform (EMF) and
// the page transform (mapping mode, window and viewport) take them to the
// picture's reference space (EMF: reference-device pixels; WMF: the units
// of the placeable box or the first window); the fit transform takes the
// picture's frame there onto the destination rectangle. Paths and clip
// regions are kept in reference space, as the device keeps them.

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <set>
#include <string>
#include <vector>

#include "platform/gui/metafile_p.h"
#include "platform/gui/metafile_records_p.h"

namespace varnexa::detail {

struct MetaPen {
  uint32_t style = 0;  // PS_ values, plus the end cap and join bits of EMF pens
  double width = 0;    // logical units; 0 is one device pixel
  uint32_t color = 0;  // COLORREF
};

struct MetaBrush {
  uint32_t style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
  uint32_t color = 0xFFFFFF;
  uint32_t hatch = 0;
  QImage pattern;
};

struct MetaFont {
  int32_t height = -12;
  int32_t escapement = 0;
  int32_t weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  std::string face;  // UTF-8
};

struct MetaObject {
  enum class Kind : uint8_t { none, pen, brush, font, placeholder } kind = Kind::none;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
};

struct MetaDcState {
  int32_t mapMode = 1;  // MM_TEXT
  QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
  QTransform world;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
  uint32_t textColor = 0;
  uint32_t bkColor = 0xFFFFFF;
  int32_t bkMode = 2;  // OPAQUE
  int32_t rop2 = 13;   // R2_COPYPEN
  int32_t polyFillMode = 1;  // ALTERNATE
  uint32_t textAlign = 0;
  bool clockwiseArcs = false;
  QPointF position;  // logical
  QPainterPath clip;  // reference space
};

class GdiPlayer {
public:
  GdiPlayer(QPainter& painter, const MetafileInfo& info, const QRectF& dest, MetafileStats& stats);

  MetafileStats& stats;
  MetaDcState dc;

  // Whether the metafile's page transform maps the WMF window onto the
  // frame (WMF) or follows the mapping mode (EMF).
  bool wmfPage = false;

  // ---- object table ----
  // A table of size entries (capped); index checks give nullptr.
  void resizeTable(uint32_t size);
  MetaObject* object(uint32_t index);
  // WMF: the lowest free slot, or -1 when the table is full.
  int32_t freeSlot() const;
  bool storeObject(uint32_t index, MetaObject object);
  bool deleteObject(uint32_t index);
  bool selectObject(uint32_t index);
  // EMF stock objects (index with the top bit set).
  bool selectStock(uint32_t stock);

  // ---- state ----
  bool saveDc();
  bool restoreDc(int32_t which);
  // The transforms described above. Drawing under one that is unusable
  // (not finite, not invertible, absurdly large) is left out.
  QTransform pageTransform() const;
  QTransform logicalToReference() const { return dc.world * pageTransform(); }
  QTransform fit() const { return fFit; }
  // Clip operations with a rectangle in logical units or a path in
  // reference space; mode as RGN_AND .. RGN_COPY.
  void intersectClip(const QRectF& logical);
  void excludeClip(const QRectF& logical);
  bool combineClip(const QPainterPath& reference, int32_t mode);
  void resetClip();
  void offsetClip(double dx, double dy);  // logical units

  // ---- paths ----
  bool inPath = false;
  QPainterPath path;  // reference space
  Qt::FillRule fillRule() const;

  // ---- drawing (logical units) ----
  // Adds to the open path instead while a path is being recorded. A figure
  // inscribed in a box (rectangles, ellipses, arcs) gives the box: such
  // figures leave out the box's right and bottom device pixels.
  void strokeAndFill(const QPainterPath& logical, bool fill, bool stroke, const QRectF* box = nullptr);
  void polyline(const std::vector<QPointF>& points, bool closed, bool fill);
  void rectangle(const QRectF& r);
  void roundRect(const QRectF& r, double rw, double rh);
  void ellipse(const QRectF& r);
  // kind: 0 arc, 1 chord, 2 pie; the arc runs from the radial through start
  // to the one through end.
  void arc(const QRectF& r, QPointF start, QPointF end, int kind);
  void lineTo(QPointF p);
  void beziers(const std::vector<QPointF>& points, bool fromCurrent);
  void fillRect(const QRectF& logical, const QBrush& brush);
  void setPixel(QPointF p, uint32_t color);
  // Text at the reference point (logical), with optional advances (logical
  // units) per character; opaque fills the box with the background colour.
  void text(QPointF at, const std::u16string& text, const std::vector<double>* advances,
            const QRectF* opaqueRect, bool clipped, const QRectF* clipRect);
  // A DIB's pixels drawn from the source rectangle (pixels, 0 at the top
  // row) into the destination rectangle (logical units).
  void image(const QImage& image, const QRectF& source, const QRectF& dest, uint32_t rop);
  // The same, blended: constant alpha 0..255 over the image's own alpha.
  void blend(const QImage& image, const QRectF& source, const QRectF& dest, int constantAlpha);
  // BLACKNESS, WHITENESS, PATCOPY, DSTINVERT over a logical rectangle.
  bool patBlt(const QRectF& dest, uint32_t rop);

  // ---- path records ----
  void beginPath();
  void endPath();
  void closeFigure();
  void fillPath(bool fill, bool stroke);
  void abortPath();
  bool selectClipPath(int32_t mode);

  QColor colorOf(uint32_t colorRef) const;
  // A pen and brush of the current state for the painter; the pen's width
  // already in the painter's units (scale of them per logical unit), cut to
  // maxWidth of them.
  QPen qpen(double scale, double maxWidth) const;
  QBrush qbrush() const;

private:
  // Sets the painter up for drawing in the given space and clip; false
  // when the transform is unusable or the pen mix is a no-op.
  bool begin(const QTransform& toReference);
  void end();

  QPainter& fPainter;
  const MetafileInfo& fInfo;
  QTransform fBase;  // the painter's transform on entry
  QTransform fFit;   // reference space -> destination
  // Nothing lands outside the destination, so a pen wider than twice its
  // perimeter covers all it could; wider ones overflow the rasterizer.
  double fMaxPenPixels = 0;
  std::vector<MetaObject> fTable;
  // The empty slots, lowest first: WMF creations take the lowest.
  std::set<uint32_t> fFree;
  std::vector<MetaDcState> fSaved;
};

// Decodes a DIB (header at info, pixels at bits) into a 32-bit image; a
// null image for a layout it does not take or data that does not fit.
// With alpha, a 32-bit DIB's fourth byte is its premultiplied alpha.
QImage decodeDib(RecordReader& record, uint64_t infoOffset, uint64_t infoSize, uint64_t bitsOffset,
                 uint64_t bitsSize, uint32_t usage, bool alpha = false);

// The record players. Each plays Record (one record, its header included)
// and answers whether it was played.
bool playWmfRecord(GdiPlayer& player, RecordReader& record, uint16_t function);
bool playEmfRecord(GdiPlayer& player, RecordReader& record, uint32_t type);

// UTF-16 text of count code units at offset; empty and bad when it does not fit.
std::u16string readUtf16(RecordReader& record, uint64_t offset, uint64_t count);

}  // namespace varnexa::detail
