// Playing a loaded metafile: the walk over its records, handing each to the
// WMF, EMF or EMF+ player and counting what was played and what skipped.

#include "platform/gui/emfplus_p.h"
#include "platform/gui/metafile_gdi_p.h"

namespace varnexa::detail {

namespace {

constexpr uint32_t kMetafilePlayEmrHeader = 1;
constexpr uint32_t kMetafilePlayEmrEof = 14;
constexpr uint32_t kMetafilePlayEmrComment = 70;
constexpr uint32_t kMetafilePlayEmfPlusSignature = 0x2B464D45;

void count(MetafileStats& stats, bool played) {
  if (played)
    ++stats.played;
  else
    ++stats.skipped;
}

void playWmf(const MetafileData& m, GdiPlayer& gdi, MetafileStats& stats) {
  const std::vector<uint8_t>& b = m.bytes;
  RecordReader all(b.data(), b.size());
  size_t pos = (m.info.kind == MetafileKind::placeableWmf ? 22 : 0) + 18;
  // Loading walked these records: each lies inside the data.
  while (all.has(pos, 6)) {
    const uint64_t bytes = uint64_t(all.u32(pos)) * 2;
    const uint16_t function = all.u16(pos + 4);
    if (bytes < 6 || !all.has(pos, bytes)) break;
    RecordReader record(b.data() + pos, size_t(bytes));
    if (function == 0) {
      ++stats.played;
      break;
    }
    count(stats, playWmfRecord(gdi, record, function) && record.ok());
    pos += size_t(bytes);
  }
}

void playEmf(const MetafileData& m, QPainter& painter, GdiPlayer& gdi, MetafileStats& stats) {
  const std::vector<uint8_t>& b = m.bytes;
  RecordReader all(b.data(), b.size());
  const bool plus = m.info.kind == MetafileKind::emfPlusDual || m.info.kind == MetafileKind::emfPlusOnly;
  EmfPlusPlayer plusPlayer(painter, m.info, gdi.fit(), stats);
  // In an EMF+ play the GDI records stand in for the EMF+ ones and are
  // left out, except those a GetDC record hands the GDI side.
  bool gdiTurn = !plus;
  size_t pos = 0;
  while (all.has(pos, 8)) {
    const uint32_t type = all.u32(pos);
    const uint32_t bytes = all.u32(pos + 4);
    if (bytes < 8 || !all.has(pos, bytes)) break;
    RecordReader record(b.data() + pos, bytes);
    pos += bytes;
    if (type == kMetafilePlayEmrHeader || type == kMetafilePlayEmrEof) {
      ++stats.played;
      if (type == kMetafilePlayEmrEof) break;
      continue;
    }
    if (type == kMetafilePlayEmrComment) {
      const uint64_t dataSize = record.u32(8);
      if (plus && record.u32(12) == kMetafilePlayEmfPlusSignature) {
        if (dataSize >= 4 && record.has(12, dataSize))
          gdiTurn = plusPlayer.playComment(record, 16, 12 + dataSize);
        else
          ++stats.skipped;  // EMF+ records that claim more than the comment holds
        continue;
      }
      ++stats.played;  // a comment for other readers
      continue;
    }
    if (!gdiTurn) {
      ++stats.skipped;
      continue;
    }
    count(stats, playEmfRecord(gdi, record, type) && record.ok());
  }
}

}  // namespace

MetafileStats playMetafile(const MetafileData& m, QPainter& painter, const QRectF& dest) {
  MetafileStats stats;
  if (!(dest.width() != 0 && dest.height() != 0) || m.info.frameWidth <= 0 || m.info.frameHeight <= 0) return stats;
  painter.save();
  GdiPlayer gdi(painter, m.info, dest, stats);
  gdi.resizeTable(m.info.handles);
  if (m.info.kind == MetafileKind::wmf || m.info.kind == MetafileKind::placeableWmf)
    playWmf(m, gdi, stats);
  else
    playEmf(m, painter, gdi, stats);
  painter.restore();
  return stats;
}

}  // namespace varnexa::detail
