#pragma once
// Private to platform/gui: the metafile reader and player behind TMetafile
// and the GDI+ metafile images. The reader checks a metafile's headers and
// walks its records once (every record's size inside the data, the walk
// ending at the end-of-file record); the players then read each record's
// fields through bounds-checked readers and draw with a QPainter.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/metafile.h"

class QPainter;
class QRectF;

namespace varnexa::detail {

enum class MetafileKind : uint8_t { wmf, placeableWmf, emf, emfPlusOnly, emfPlusDual };

// What the headers say, checked.
struct MetafileInfo {
  MetafileKind kind = MetafileKind::emf;
  // Bytes of the metafile itself, up to and including its end record.
  size_t size = 0;
  // The picture's frame in the units the records draw in: logical units of
  // a WMF (the placeable box, else its window); reference-device pixels of
  // an EMF.
  double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
  // Size in 0.01 mm and in pixels at the reference resolution.
  int32_t mmWidth = 0, mmHeight = 0;
  int32_t pixelWidth = 0, pixelHeight = 0;
  // Pixels per inch of the recording device (EMF), units per inch of a
  // placeable WMF.
  double dpiX = 96, dpiY = 96;
  // Object table size the header declares (already capped).
  uint32_t handles = 0;
  // EMF: reference device size in pixels and millimetres.
  int32_t deviceWidth = 0, deviceHeight = 0, deviceMmWidth = 0, deviceMmHeight = 0;
};

// A loaded metafile: its bytes (exactly the metafile) and its checked header.
struct MetafileData {
  std::vector<uint8_t> bytes;
  MetafileInfo info;
};

// The resolution Width and Height are given at.
inline constexpr int32_t kReferenceDpi = 96;

// Checks Data as a metafile; the loaded metafile or nullptr with the reason
// in Why.
std::shared_ptr<const MetafileData> parseMetafile(const uint8_t* Data, size_t Size, std::string& Why);

// Plays the metafile into Dest (painter coordinates); the painter's
// transform on entry is the one Dest is given in. EMF+ records are played
// instead of the GDI ones when the file has them.
MetafileStats playMetafile(const MetafileData& Metafile, QPainter& Painter, const QRectF& Dest);

}  // namespace varnexa::detail
