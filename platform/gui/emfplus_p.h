#pragma once
// Private to platform/gui (names Qt types): the player of the EMF+ records
// that EMF+ metafiles carry in their comment records.

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtGui/QTransform>

#include <array>
#include <utility>
#include <vector>

#include "platform/gui/metafile_p.h"
#include "platform/gui/metafile_records_p.h"

namespace varnexa::detail {

struct PlusObject {
  enum class Kind : uint8_t { none, brush, pen, path, region, image, font, format } kind = Kind::none;
  QBrush brush;
  QPen pen;
  double penWidth = 0;  // world units; 0 is one device pixel
  QPainterPath path;
  QImage image;
  QFont font;
  double emSize = 0;     // in the font's unit
  int32_t emUnit = 2;
  int32_t align = 0, lineAlign = 0;  // near, centre, far
};

struct PlusState {
  QTransform world;
  int32_t pageUnit = 2;  // pixels
  double pageScale = 1;
  QPainterPath clip;  // reference space
  bool antialias = false;
  bool sourceCopy = false;
};

class EmfPlusPlayer {
public:
  // fit takes reference-device pixels to the destination.
  EmfPlusPlayer(QPainter& painter, const MetafileInfo& info, const QTransform& fit, MetafileStats& stats);

  // Plays the EMF+ records in an EMF comment's data (after the "EMF+"
  // signature). Answers whether the GDI records that follow are to be
  // played (the last record was a GetDC).
  bool playComment(RecordReader& comment, uint64_t offset, uint64_t end);

private:
  bool play(uint16_t type, uint16_t flags, RecordReader& r);
  bool playObject(uint16_t flags, RecordReader& r);
  QTransform toReference() const;
  QTransform pageTransform() const;
  double unitFactor(int32_t unit) const;
  // Brush from an id or (flags' S bit) an inline colour; false when the
  // object is missing.
  bool brushOf(uint16_t flags, uint32_t id, QBrush& out) const;
  const PlusObject* objectOf(uint32_t id, PlusObject::Kind kind) const;
  bool begin();
  void end();
  bool fill(const QPainterPath& world, const QBrush& brush);
  bool stroke(const QPainterPath& world, const PlusObject& pen);
  bool combineClip(const QPainterPath& reference, int32_t mode);

  QPainter& fPainter;
  const MetafileInfo& fInfo;
  QTransform fFit;
  QTransform fBase;
  MetafileStats& fStats;
  double fDpiX, fDpiY;
  PlusState fState;
  std::array<PlusObject, 64> fObjects;
  std::vector<std::pair<uint32_t, PlusState>> fSaved;
  QPainterPath fFrame;
};

}  // namespace varnexa::detail
