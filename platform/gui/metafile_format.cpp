// Recognising a metafile and walking its records once: what loading checks
// before a metafile is accepted.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gui/metafile_p.h"
#include "platform/gui/metafile_records_p.h"

namespace varnexa::detail {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfPlusSignature = 0x2B464D45;  // "EMF+"
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrComment = 70;
constexpr uint16_t kEmfPlusHeader = 0x4001;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kEmfHeaderMin = 88;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;

// Pixel sizes beyond this are no pictures anyone can draw.
constexpr double kMaxPixels = 1 << 24;

// The comparisons are written so that NaN fails as well as zero and negative sizes.
bool sizeOk(double w, double h) { return w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels; }

int32_t roundTo(double v) { return int32_t(std::lround(v)); }

// Walks WMF records from start; the end of the end record, or 0 with Why.
// Plain files take their frame from the first window origin and extent.
size_t walkWmf(RecordReader& r, size_t start, bool wantWindow, MetafileInfo& info, std::string& why) {
  // The flags make the first origin and the first extent win; later window records leave the frame
  // alone.
  bool haveOrg = false, haveExt = false;
  size_t pos = start;
  for (;;) {
    if (!r.has(pos, 6)) {
      why = "Metafile ends before its end record";
      return 0;
    }
    // Record lengths count 16-bit words. The doubling is done in 64 bits because 0x80000000 words
    // would wrap to 0 in 32 bits.
    const uint64_t bytes = uint64_t(r.u32(pos)) * 2;
    const uint16_t function = r.u16(pos + 4);
    // Six bytes hold the length and the function number. Refusing less also guarantees that pos
    // moves forward, so a zero length cannot loop here for good.
    if (bytes < 6) {
      why = "Metafile record of " + std::to_string(bytes) + " bytes";
      return 0;
    }
    if (!r.has(pos, bytes)) {
      why = "Metafile record runs past the end of the data";
      return 0;
    }
    // Function 0 is the end record. The offset returned lies just past it and is at least 6, so 0
    // stays free to mean failure.
    if (function == 0) return size_t(pos + bytes);
    // Ten bytes are the 6-byte record head plus two 16-bit parameters. They are stored y first, so
    // the value at pos + 6 is the top or the height.
    if (wantWindow && bytes >= 10) {
      if (function == kMetaSetWindowOrg && !haveOrg) {
        info.frameTop = r.i16(pos + 6);
        info.frameLeft = r.i16(pos + 8);
        haveOrg = true;
      } else if (function == kMetaSetWindowExt && !haveExt) {
        info.frameHeight = r.i16(pos + 6);
        info.frameWidth = r.i16(pos + 8);
        haveExt = true;
      }
    }
    pos += size_t(bytes);
  }
}

// Checks the header, takes the frame from the placeable box or from walkWmf, and derives the pixel
// and physical sizes from it. A box 2880 units wide at 1440 units per inch is 2 inches, so mmWidth
// becomes 5080, in hundredths of a millimetre.
std::shared_ptr<const MetafileData> parseWmf(const uint8_t* data, size_t size, bool placeable, std::string& why) {
  RecordReader r(data, size);
  MetafileInfo info;
  const size_t header = placeable ? kPlaceableSize : 0;
  if (!r.has(header, kWmfHeaderSize)) {
    why = "Metafile header is truncated";
    return nullptr;
  }
  const uint16_t type = r.u16(header);
  const uint16_t headerWords = r.u16(header + 2);
  // The header states its own length in words; 9 words are the 18 bytes of kWmfHeaderSize.
  if ((type != 1 && type != 2) || headerWords != 9) {
    why = "Not a metafile";
    return nullptr;
  }
  info.handles = r.u16(header + 10);
  if (placeable) {
    info.kind = MetafileKind::placeableWmf;
    // The 16-bit corners are widened first, so right - left cannot overflow even from -32768 to
    // 32767.
    const int32_t left = r.i16(6), top = r.i16(8), right = r.i16(10), bottom = r.i16(12);
    const int32_t inch = r.u16(14);
    if (inch == 0) {
      why = "Placeable metafile with 0 units per inch";
      return nullptr;
    }
    // A box given right to left or bottom to top still spans the same units.
    info.frameLeft = std::min(left, right);
    info.frameTop = std::min(top, bottom);
    info.frameWidth = std::abs(right - left);
    info.frameHeight = std::abs(bottom - top);
    info.dpiX = info.dpiY = inch;
  } else {
    info.kind = MetafileKind::wmf;
  }
  const size_t end = walkWmf(r, header + kWmfHeaderSize, !placeable, info, why);
  if (end == 0) return nullptr;
  // A window with negative extents is laid onto the frame flipped.
  info.frameWidth = std::abs(info.frameWidth);
  info.frameHeight = std::abs(info.frameHeight);
  // A plain file carries no units per inch. Taking the reference resolution makes one window unit
  // one pixel.
  if (!placeable) info.dpiX = info.dpiY = kReferenceDpi;
  const double pxW = info.frameWidth * kReferenceDpi / info.dpiX;
  const double pxH = info.frameHeight * kReferenceDpi / info.dpiY;
  if (!sizeOk(pxW, pxH)) {
    why = placeable ? "Metafile has an empty or oversized bounding box" : "Metafile has no window size";
    return nullptr;
  }
  // A picture narrower than half a pixel would round to 0, so both sides are held to at least 1.
  info.pixelWidth = std::max(1, roundTo(pxW));
  info.pixelHeight = std::max(1, roundTo(pxH));
  info.mmWidth = roundTo(info.frameWidth * 2540.0 / info.dpiX);
  info.mmHeight = roundTo(info.frameHeight * 2540.0 / info.dpiY);
  info.size = end;
  auto result = std::make_shared<MetafileData>();
  // The result owns a copy that stops after the end record; trailing bytes of the input are
  // dropped and info.size agrees with it.
  result->bytes.assign(data, data + end);
  result->info = info;
  return result;
}

// Reads the header at fixed offsets, which the caller's check for kEmfHeaderMin bytes makes
// possible, then walks the records to the end record. The frame is kept in reference device pixels
// and the physical size in hundredths of a millimetre.
std::shared_ptr<const MetafileData> parseEmf(const uint8_t* data, size_t size, std::string& why) {
  RecordReader r(data, size);
  MetafileInfo info;
  const uint32_t headerSize = r.u32(4);
  if (headerSize < kEmfHeaderMin || !r.has(0, headerSize) || headerSize % 4 != 0) {
    why = "Enhanced metafile header is truncated";
    return nullptr;
  }
  info.handles = r.u16(56);
  info.deviceWidth = r.i32(72);
  info.deviceHeight = r.i32(76);
  info.deviceMmWidth = r.i32(80);
  info.deviceMmHeight = r.i32(84);
  // These four values become divisors below and again in GdiPlayer::pageTransform, so zero has to
  // be refused here.
  if (info.deviceWidth <= 0 || info.deviceHeight <= 0 || info.deviceMmWidth <= 0 || info.deviceMmHeight <= 0) {
    why = "Enhanced metafile names no reference device";
    return nullptr;
  }
  // A device of 1920 pixels over 480 mm gives 4 pixels per mm, or 101.6 dpi. A frame 5000 units
  // wide is 50 mm and so 200 device pixels.
  const double pxPerMmX = double(info.deviceWidth) / info.deviceMmWidth;
  const double pxPerMmY = double(info.deviceHeight) / info.deviceMmHeight;
  info.dpiX = pxPerMmX * 25.4;
  info.dpiY = pxPerMmY * 25.4;
  // The corners are held in 64 bits because the difference of two extreme 32-bit values does not
  // fit in 32.
  const int64_t fl = r.i32(24), ft = r.i32(28), fr = r.i32(32), fb = r.i32(36);
  if (fr > fl && fb > ft) {
    info.frameLeft = double(fl) * pxPerMmX / 100;
    info.frameTop = double(ft) * pxPerMmY / 100;
    info.frameWidth = double(fr - fl) * pxPerMmX / 100;
    info.frameHeight = double(fb - ft) * pxPerMmY / 100;
    info.mmWidth = int32_t(std::min<int64_t>(fr - fl, std::numeric_limits<int32_t>::max()));
    info.mmHeight = int32_t(std::min<int64_t>(fb - ft, std::numeric_limits<int32_t>::max()));
  } else {
    // No frame: the bounds (device pixels, inclusive) stand for it.
    const int64_t bl = r.i32(8), bt = r.i32(12), br = r.i32(16), bb = r.i32(20);
    // Both edges belong to the bounds, hence the + 1 below: 0 to 99 is 100 pixels wide.
    info.frameLeft = double(bl);
    info.frameTop = double(bt);
    info.frameWidth = double(br - bl + 1);
    info.frameHeight = double(bb - bt + 1);
    info.mmWidth = roundTo(info.frameWidth / pxPerMmX * 100);
    info.mmHeight = roundTo(info.frameHeight / pxPerMmY * 100);
  }
  const double pxW = info.mmWidth * double(kReferenceDpi) / 2540;
  const double pxH = info.mmHeight * double(kReferenceDpi) / 2540;
  // The frame is tested in device pixels and again at the reference resolution, since a device of
  // unusual density can pass one and fail the other.
  if (!sizeOk(info.frameWidth, info.frameHeight) || !sizeOk(pxW, pxH)) {
    why = "Enhanced metafile has an empty or oversized frame";
    return nullptr;
  }
  info.pixelWidth = std::max(1, roundTo(pxW));
  info.pixelHeight = std::max(1, roundTo(pxH));
  info.kind = MetafileKind::emf;
  size_t pos = headerSize;
  bool first = true;
  for (;;) {
    if (!r.has(pos, 8)) {
      why = "Enhanced metafile ends before its end record";
      return nullptr;
    }
    const uint32_t type = r.u32(pos);
    const uint32_t bytes = r.u32(pos + 4);
    // Type and length take 8 bytes, so a smaller length is malformed, and a length of 0 would keep
    // pos in place for ever.
    if (bytes < 8 || bytes % 4 != 0) {
      why = "Enhanced metafile record of " + std::to_string(bytes) + " bytes";
      return nullptr;
    }
    if (!r.has(pos, bytes)) {
      why = "Enhanced metafile record runs past the end of the data";
      return nullptr;
    }
    if (type == kEmrHeader) {
      why = "Enhanced metafile with a second header";
      return nullptr;
    }
    // EMF+ files open with a comment holding the EMF+ header record.
    if (first && type == kEmrComment && bytes >= 28 && r.u32(pos + 12) == kEmfPlusSignature &&
        r.u16(pos + 16) == kEmfPlusHeader)
      info.kind = (r.u16(pos + 18) & 1) ? MetafileKind::emfPlusDual : MetafileKind::emfPlusOnly;
    // Cleared after the first record following the header, so a later comment with the same
    // signature cannot change the kind.
    first = false;
    pos += bytes;
    // The test comes after pos has moved, so the stored bytes include the end record.
    if (type == kEmrEof) break;
  }
  info.size = pos;
  auto result = std::make_shared<MetafileData>();
  result->bytes.assign(data, data + pos);
  result->info = info;
  return result;
}

}  // namespace

// Goes from the most distinctive mark to the least. The placeable key is four bytes, an enhanced
// metafile needs both its record type and the signature at byte 40, and a plain WMF has no
// signature, so it comes last and parseWmf judges its header. A file that matches one form and
// then fails is not tried as another.
std::shared_ptr<const MetafileData> parseMetafile(const uint8_t* Data, size_t Size, std::string& Why) {
  RecordReader r(Data, Size);
  if (Size >= 4 && r.u32(0) == kPlaceableKey) return parseWmf(Data, Size, true, Why);
  if (Size >= kEmfHeaderMin && r.u32(0) == kEmrHeader && r.u32(40) == kEmfSignature) return parseEmf(Data, Size, Why);
  if (Size >= kWmfHeaderSize) return parseWmf(Data, Size, false, Why);
  Why = "Not a metafile";
  return nullptr;
}

}  // namespace varnexa::detail
