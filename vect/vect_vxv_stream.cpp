// TVarnexaVect's vector-objects block (VXV): writing and reading the objects
// with their shared pictures, the file forms, the stream of layers followed
// by objects, and the object undo snapshots built on the block.
//
// Reading is all or nothing: the block is checked and decoded into scratch
// records and pictures first; only a complete block replaces (or is appended
// to) the objects.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "foundation/vxsettings.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "foundation/clipboard_routines.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"
#include "vect/text_control.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_charinfo_p.h"

namespace varnexa {

namespace {

// Objects are written in one fixed record layout and read back by version-dependent code.
// SaveToStreamVXV renumbers the pictures, writes them as PNG, then compresses all records into one
// part; readVXVBlock reverses this into a VxvReadBlock, and placeVXVBlock moves that block into
// the object heap and picture list. Files, TIFF tags, undo snapshots and the layers-with-objects
// stream go through this pair. The clipboard uses the same record functions without the block
// around them, each picture following its record. The version character decides which fields a
// record holds, so writer and reader must change together.
constexpr char kVxvNewestVersion = 'W';
// Decoded object records larger than this are refused (a damaged or hostile
// block), whatever the compressed size claims.
constexpr size_t kVxvMaxInflated = size_t{256} << 20;

// A damaged block; caught by the reader, which then changes nothing.
struct VxvBlockDamaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- writing helpers (little-endian)
void vxvPutBytes(TStream& S, const void* p, size_t n) {
  // Callers pass a null pointer with length zero, for example for an object without user data, so
  // nothing is handed to the stream then.
  if (n > 0) S.WriteBuffer(p, static_cast<int64_t>(n));
}
void vxvPutU8(TStream& S, uint8_t v) { vxvPutBytes(S, &v, 1); }
// The value goes through uint32_t so that the shifts work on plain bits for negative numbers too:
// -2 becomes FE FF FF FF, and VxvCursor::i32 puts it together again in the same order.
void vxvPutI32(TStream& S, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  vxvPutBytes(S, b, 4);
}
// The bit pattern is copied to an integer and written lowest byte first, which makes the stored
// form independent of the machine's byte order. VxvCursor::dbl is the exact reverse.
void vxvPutDouble(TStream& S, double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
  vxvPutBytes(S, b, 8);
}

// ---- reading: a cursor over bytes in memory, every read checked
class VxvCursor {
public:
  // The cursor neither copies nor owns the bytes. Pointers returned by take point into them, so
  // the buffer must outlive both.
  VxvCursor(const uint8_t* Data, size_t Size) : fData(Data), fSize(Size) {}
  size_t pos() const noexcept { return fPos; }
  // A position equal to the size is accepted: it is the end, with nothing left to read. Anything
  // beyond it counts as damage.
  void setPos(size_t p) {
    if (p > fSize) throw VxvBlockDamaged("cut");
    fPos = p;
  }
  size_t left() const noexcept { return fSize - fPos; }
  // The check compares n with what is left instead of adding it to the position, so a huge n
  // cannot wrap around. fPos therefore never passes fSize, and the subtraction in left() cannot
  // underflow.
  const uint8_t* take(size_t n) {
    if (n > left()) throw VxvBlockDamaged("cut");
    const uint8_t* p = fData + fPos;
    fPos += n;
    return p;
  }
  uint8_t u8() { return *take(1); }
  bool boolean() { return u8() != 0; }
  int32_t i32() {
    const uint8_t* p = take(4);
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  double dbl() {
    const uint8_t* p = take(8);
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(p[i]) << (8 * i);
    double d = 0;
    std::memcpy(&d, &u, 8);
    return d;
  }
  // A count of items of ItemSize bytes each that must all be present.
  size_t count(size_t ItemSize) {
    // Dividing the remaining bytes avoids overflow in n * ItemSize and limits what callers
    // allocate from the count. With 10 bytes left and items of 4 bytes, 10 / 4 gives 2, so a count
    // of 3 is refused. A negative count is refused as well.
    const int32_t n = i32();
    if (n < 0 || (ItemSize > 0 && static_cast<size_t>(n) > left() / ItemSize)) throw VxvBlockDamaged("bad count");
    return static_cast<size_t>(n);
  }

private:
  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
};

// Enumerations are stored as their ordinal; a value past the last one is
// damage.
template <typename E>
E vxvEnum(VxvCursor& C, int32_t Last) {
  // The range is checked on the raw byte before the cast, so that no value outside the enumeration
  // reaches an object. Last must be the enumeration's highest ordinal; adding a value there means
  // changing the callers' argument.
  const uint8_t v = C.u8();
  if (v > Last) throw VxvBlockDamaged("bad enumeration");
  return static_cast<E>(v);
}

// These kinds share one section of alignment, text, font and curve data. Writer and reader both
// ask here, so the two agree on when that section is present.
bool vxvKindHasText(TVXVObjectKind Kind) noexcept {
  return Kind == vxkTEXT || Kind == vxkLINELABEL || Kind == vxkEXTENDED;
}

// For a memo the answer depends on MemoHasBitmap, so the reader may ask only after the memo fields
// have been read.
bool vxvKindHasPicture(const TVXVObject& O) noexcept {
  return O.Kind == vxkBITMAP || (O.Kind == vxkMEMO && O.MemoHasBitmap);
}

// ---- text and font items
void vxvPutText(TStream& S, const std::optional<std::u16string>& Text) {
  // A missing text and an empty one are both stored as length zero. Reading gives an empty text
  // that is present, so the difference does not survive a round trip.
  if (!Text) {
    vxvPutI32(S, 0);
    return;
  }
  vxvPutI32(S, static_cast<int32_t>(Text->size()));
  for (char16_t ch : *Text) {
    const uint8_t b[2] = {uint8_t(ch), uint8_t(ch >> 8)};
    vxvPutBytes(S, b, 2);
  }
}

// Versions before 'U' store one byte per character, widened here without conversion; from 'U' on
// there are two bytes, low byte first. The count is in characters, so it is checked against the
// unit size before n * unit is taken.
std::u16string vxvGetText(VxvCursor& C, char V) {
  const size_t unit = V >= 'U' ? 2 : 1;
  const size_t n = C.count(unit);
  const uint8_t* p = C.take(n * unit);
  std::u16string t(n, u'\0');
  for (size_t i = 0; i < n; ++i) t[i] = unit == 2 ? char16_t(p[2 * i] | p[2 * i + 1] << 8) : char16_t(p[i]);
  return t;
}

// The stored font is the 92-byte wide form: the numeric fields, then 32
// UTF-16 units of face name.
void vxvPutFont(TStream& S, const std::optional<LOGFONT>& Font) {
  // One presence byte comes first; without a font it is the whole item.
  vxvPutU8(S, Font ? 1 : 0);
  if (!Font) return;
  const LOGFONT& f = *Font;
  vxvPutI32(S, f.lfHeight);
  vxvPutI32(S, f.lfWidth);
  vxvPutI32(S, f.lfEscapement);
  vxvPutI32(S, f.lfOrientation);
  vxvPutI32(S, f.lfWeight);
  const uint8_t bytes[8] = {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily};
  vxvPutBytes(S, bytes, 8);
  std::u16string face = Utf8ToUtf16(std::string_view(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)));
  // At most 31 units are kept, so that the 32nd is always a terminating zero. The loop below then
  // writes all 32 units, filling with zeros, because the reader takes a fixed length.
  face.resize(LF_FACESIZE - 1 < face.size() ? LF_FACESIZE - 1 : face.size());
  for (int i = 0; i < LF_FACESIZE; ++i) {
    const char16_t ch = static_cast<size_t>(i) < face.size() ? face[static_cast<size_t>(i)] : u'\0';
    vxvPutU8(S, uint8_t(ch));
    vxvPutU8(S, uint8_t(ch >> 8));
  }
}

// The array is cleared first and at most its size less one is copied, so the name always ends in a
// zero. When the name is cut, the end moves back over continuation bytes (10xxxxxx) to the start
// of the character that does not fit.
void vxvSetFaceName(LOGFONT& F, const std::string& Utf8) {
  std::memset(F.lfFaceName, 0, sizeof(F.lfFaceName));
  size_t n = std::min(Utf8.size(), sizeof(F.lfFaceName) - 1);
  // Never cut a UTF-8 sequence in two.
  while (n > 0 && n < Utf8.size() && (static_cast<uint8_t>(Utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(F.lfFaceName, Utf8.data(), n);
}

// After the presence byte come five 32-bit numbers and eight single bytes, 28 bytes in all. The
// face name adds 64 bytes from version 'U' on and 32 bytes before, so the size taken must follow V
// or everything after the font is misread.
std::optional<LOGFONT> vxvGetFont(VxvCursor& C, char V) {
  if (!C.boolean()) return std::nullopt;
  LOGFONT f;
  f.lfHeight = C.i32();
  f.lfWidth = C.i32();
  f.lfEscapement = C.i32();
  f.lfOrientation = C.i32();
  f.lfWeight = C.i32();
  const uint8_t* b = C.take(8);
  f.lfItalic = b[0];
  f.lfUnderline = b[1];
  f.lfStrikeOut = b[2];
  f.lfCharSet = b[3];
  f.lfOutPrecision = b[4];
  f.lfClipPrecision = b[5];
  f.lfQuality = b[6];
  f.lfPitchAndFamily = b[7];
  std::u16string face;
  if (V >= 'U') {
    const uint8_t* p = C.take(2 * LF_FACESIZE);
    for (int i = 0; i < LF_FACESIZE; ++i) {
      const char16_t ch = char16_t(p[2 * i] | p[2 * i + 1] << 8);
      if (ch == 0) break;
      face.push_back(ch);
    }
  } else {
    // The 8-bit face name, taken as Latin-1.
    const uint8_t* p = C.take(LF_FACESIZE);
    for (int i = 0; i < LF_FACESIZE && p[i] != 0; ++i) face.push_back(char16_t(p[i]));
  }
  vxvSetFaceName(f, Utf16ToUtf8(face));
  return f;
}

// ---- memo character formats: 280 bytes each (vect_charinfo_p.h)
void vxvPutCharInfo(TStream& S, const TVXCharInfo& ci) {
  uint8_t b[kVXCharInfoBytes];
  VXCharInfoToBytes(ci, b);
  vxvPutBytes(S, b, kVXCharInfoBytes);
}

TVXCharInfo vxvGetCharInfo(VxvCursor& C) {
  TVXCharInfo ci;
  // take has already moved the cursor past the fixed 280 bytes, so formats follow each other
  // without any length field.
  if (!VXCharInfoFromBytes(C.take(kVXCharInfoBytes), ci)) throw VxvBlockDamaged("bad format");
  return ci;
}

// ---- pictures: the length of a complete PNG (or, in the first versions,
// BMP) image at the cursor, found from its own structure.
size_t vxvPngLength(const uint8_t* p, size_t avail) {
  // A PNG is stored without its length. It is found by walking the chunks: each has 4 bytes of
  // length (high byte first), 4 of type, the data and 4 of checksum, so a chunk with 13 data bytes
  // moves the position by 25. The walk ends after IEND.
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (avail < 8 || std::memcmp(p, sig, 8) != 0) throw VxvBlockDamaged("not a PNG");
  size_t at = 8;
  for (;;) {
    // The fixed 12 bytes are checked first, so that the subtraction in the length check below
    // cannot go under zero.
    if (avail - at < 12) throw VxvBlockDamaged("cut PNG");
    const uint32_t len = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
    if (len > avail - at - 12) throw VxvBlockDamaged("cut PNG");
    const bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
    at += 12 + len;
    if (end) return at;
  }
}

size_t vxvBmpLength(const uint8_t* p, size_t avail) {
  // The file header holds the total size at offset 2, low byte first. A size under the 14 header
  // bytes would put the cursor inside the header, so it is refused along with one larger than what
  // is left.
  if (avail < 14 || p[0] != 'B' || p[1] != 'M') throw VxvBlockDamaged("not a BMP");
  const uint32_t len = uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[5]) << 24;
  if (len < 14 || len > avail) throw VxvBlockDamaged("cut BMP");
  return len;
}

std::unique_ptr<TVXBitmap> vxvDecodePicture(const uint8_t* p, size_t n, bool Png) {
  TMemoryStream ms;
  ms.WriteBuffer(p, static_cast<int64_t>(n));
  // Writing leaves the stream at its end; the loader has to start at the first byte.
  ms.SetPosition(0);
  auto picture = std::make_unique<TVXBitmap>();
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(picture.get());
  const bool ok = Png ? io.LoadFromStreamPNG(&ms) : io.LoadFromStream(&ms, ioBMP);
  // The picture is detached before the result is looked at, so that both the return and the throw
  // leave it to the unique_ptr alone.
  io.SetAttachedVXBitmap(nullptr);
  if (!ok || io.Aborting()) throw VxvBlockDamaged("bad picture");
  return picture;
}

// Inflates until zlib reports the end of its stream; bytes after that end are ignored. Each
// failing exit calls inflateEnd first, since z_stream does not release zlib's memory by itself.
std::vector<uint8_t> vxvInflate(const uint8_t* p, size_t n) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw VxvBlockDamaged("zlib");
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(p);
  // zlib counts input in uInt, which can be narrower than size_t, so the length is clamped. An
  // input longer than that could only be read up to the clamp.
  z.avail_in = static_cast<uInt>(std::min<size_t>(n, std::numeric_limits<uInt>::max()));
  int rc = Z_OK;
  uint8_t chunk[16384];
  while (rc != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof(chunk);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      throw VxvBlockDamaged("broken compressed part");
    }
    out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
    // The size is checked after every 16 KB chunk, so a small input cannot grow without limit.
    // Input used up with room left in the chunk means the stream stops before its end. A full
    // chunk is not a cut, because zlib may still hold output for the next round.
    if (out.size() > kVxvMaxInflated || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
      inflateEnd(&z);
      throw VxvBlockDamaged("cut compressed part");
    }
  }
  inflateEnd(&z);
  return out;
}

// One decoded record: the object, its stored picture index (already
// shifted by the base, -1 for none) and its user-defined object.
struct VxvScratchObject {
  // UserData in here is plain malloc memory that this struct does not free. It has to be handed to
  // a placed object or released with vxvFreeScratchUserData.
  TVXVObject rec;
  std::unique_ptr<TVXExtendedObject> ext;
  int32_t storedPicture = -1;  // the picture index as it was stored
  std::unique_ptr<TVXBitmap> picture;  // clipboard records carry their own
};

}  // namespace

// A VXV block read through and checked, not yet placed in the viewer.
struct TVarnexaVect::VxvReadBlock {
  double scale = 1.0;
  std::vector<std::unique_ptr<TVXBitmap>> pictures;
  std::vector<VxvScratchObject> objects;
  VxvReadBlock() = default;
  // A copy would share the raw user data pointers and the destructors would free them twice, so
  // copying is ruled out.
  VxvReadBlock(const VxvReadBlock&) = delete;
  VxvReadBlock& operator=(const VxvReadBlock&) = delete;
  ~VxvReadBlock();
};

// ================= writing =================

void TVarnexaVect::writeVXVRecord(TStream& S, int32_t hobj, const TVXVObject& o) {
  // The order and widths here are the newest version's layout and must match vxvReadRecord step by
  // step, as fields carry no tags. A new field needs a newer version character and a matching
  // condition in the reader, or existing blocks would be read shifted. The handle comes first; the
  // reader skips it.
  vxvPutI32(S, hobj);
  vxvPutI32(S, o.x1);
  vxvPutI32(S, o.y1);
  vxvPutI32(S, o.x2);
  vxvPutI32(S, o.y2);
  vxvPutU8(S, o.Kind);
  vxvPutU8(S, o.AspectRatio);
  vxvPutU8(S, o.BlendOperation);
  vxvPutI32(S, o.Layer);
  vxvPutI32(S, o.GroupIndex);
  // The shadow fields have no presence flag, so an object without a shadow writes the default
  // values instead of leaving them out.
  const TVXVSoftShadow shadow = o.softShadow ? *o.softShadow : TVXVSoftShadow();
  vxvPutU8(S, shadow.Enabled);
  vxvPutDouble(S, shadow.Radius);
  vxvPutI32(S, shadow.OffsetX);
  vxvPutI32(S, shadow.OffsetY);
  vxvPutI32(S, shadow.Intensity);
  const uint8_t rgb[3] = {shadow.ShadowColor.b, shadow.ShadowColor.g, shadow.ShadowColor.r};
  vxvPutBytes(S, rgb, 3);
  const std::string name = o.Name.value_or(std::string());
  vxvPutI32(S, static_cast<int32_t>(name.size()));
  vxvPutBytes(S, name.data(), name.size());
  vxvPutI32(S, o.ID);
  vxvPutI32(S, static_cast<int32_t>(o.PenColor));
  vxvPutU8(S, o.PenStyle);
  vxvPutI32(S, o.PenWidth);
  vxvPutI32(S, static_cast<int32_t>(o.BrushColor));
  vxvPutU8(S, o.BrushStyle);
  vxvPutU8(S, static_cast<uint8_t>(o.Style.ToBits()));
  vxvPutI32(S, o.Transparency);
  vxvPutU8(S, o.BoxHighlight);
  vxvPutU8(S, o.FontQuality);
  // A null pointer or a length that is not positive is stored as zero, so the length written
  // always matches the bytes that follow.
  const int32_t udl = o.UserData != nullptr && o.UserDataLength > 0 ? o.UserDataLength : 0;
  vxvPutI32(S, udl);
  vxvPutBytes(S, o.UserData, static_cast<size_t>(udl));
  // An object of no kind is stored as a container holding nothing.
  if (o.Kind == vxkNONE) vxvPutI32(S, 0);
  if (o.Kind == vxkLINELABEL) {
    vxvPutI32(S, static_cast<int32_t>(o.LabelBrushColor));
    vxvPutU8(S, o.LabelBrushStyle);
    vxvPutU8(S, o.LabelPosition);
    vxvPutU8(S, o.LabelBorder);
  }
  if (o.Kind == vxkLINE || o.Kind == vxkLINELABEL) {
    vxvPutU8(S, o.BeginShape);
    vxvPutU8(S, o.EndShape);
    vxvPutI32(S, o.ShapeWidth);
    vxvPutI32(S, o.ShapeHeight);
  }
  if (o.Kind == vxkARC) {
    vxvPutDouble(S, o.a1);
    vxvPutDouble(S, o.a2);
  }
  if (o.Kind == vxkBITMAP) {
    vxvPutI32(S, o.BitmapIdx);
    vxvPutU8(S, o.BitmapBorder);
    vxvPutText(S, o.Text);
  }
  if (vxvKindHasText(o.Kind)) {
    vxvPutU8(S, o.TextAlign);
    vxvPutU8(S, o.TextAutoSize);
    vxvPutText(S, o.Text);
    vxvPutFont(S, o.LogFont);
    // The count is the smaller of the array size and CurvedLen, so the loop stays inside the
    // array: 5 positions with a CurvedLen of 3 give 3. Rotation and stretch follow only when the
    // count is above zero, and the reader tests the same condition.
    const int32_t curved = o.CurvedLen > 0 ? static_cast<int32_t>(std::min<size_t>(o.CurvedPos.size(), static_cast<size_t>(o.CurvedLen))) : 0;
    vxvPutI32(S, curved);
    if (curved > 0) {
      for (int32_t i = 0; i < curved; ++i) {
        vxvPutDouble(S, o.CurvedPos[static_cast<size_t>(i)].X);
        vxvPutDouble(S, o.CurvedPos[static_cast<size_t>(i)].Y);
      }
      vxvPutI32(S, o.CurvedCharRot);
      vxvPutU8(S, o.CurvedStretch);
    }
    vxvPutU8(S, o.MaintainTextAlignmentOnRotate);
  }
  if (o.Kind == vxkMEMO) {
    vxvPutText(S, o.Text);
    vxvPutFont(S, o.LogFont);
    vxvPutU8(S, o.TextFormatRef ? 1 : 0);
    if (o.TextFormatRef) {
      // One reference per character of the text.
      const size_t n = o.Text ? o.Text->size() : 0;
      // The reader takes the number of references from the text length, so exactly that many are
      // written. A text of 4 characters with 2 references gets two zeros, which refer to the first
      // format.
      for (size_t i = 0; i < n; ++i) vxvPutI32(S, i < o.TextFormatRef->size() ? (*o.TextFormatRef)[i] : 0);
    }
    const size_t k = o.TextFormat ? o.TextFormat->size() : 0;
    vxvPutI32(S, static_cast<int32_t>(k));
    for (size_t i = 0; i < k; ++i) vxvPutCharInfo(S, (*o.TextFormat)[i]);
    vxvPutU8(S, o.FontLocked);
    vxvPutU8(S, o.TextAutoSize);
    vxvPutI32(S, o.LineSpace);
    vxvPutI32(S, static_cast<int32_t>(o.MemoBorderColor));
    vxvPutU8(S, o.MemoBorderStyle);
    vxvPutU8(S, o.TextAlign);
    vxvPutI32(S, o.MemoFixedHeight);
    vxvPutU8(S, o.MemoHasBitmap);
    if (o.MemoHasBitmap) {
      vxvPutI32(S, o.BitmapIdx);
      vxvPutU8(S, o.BitmapBorder);
    }
    vxvPutDouble(S, o.MemoMarginLeft);
    vxvPutDouble(S, o.MemoMarginTop);
    vxvPutDouble(S, o.MemoMarginRight);
    vxvPutDouble(S, o.MemoMarginBottom);
    vxvPutU8(S, o.MemoCharsBrushStyle);
  }
  // This field stands between the kind-specific sections: line, text and memo data come before it,
  // ruler, polyline, angle and extended data after it. Moving it would shift the latter.
  vxvPutU8(S, o.TextEditable);
  if (o.Kind == vxkRULER) {
    vxvPutU8(S, o.RulerUnit);
    vxvPutU8(S, o.RulerType);
    vxvPutFont(S, o.LogFont);
  }
  if (o.Kind == vxkPOLYLINE) {
    // PolyPoints may hold more entries than are in use, so the used count limits it; a negative
    // count is taken as zero.
    const int32_t n = static_cast<int32_t>(std::min(o.PolyPoints.size(), static_cast<size_t>(std::max(o.PolyPointsCount, 0))));
    vxvPutI32(S, n);
    for (int32_t i = 0; i < n; ++i) {
      vxvPutI32(S, o.PolyPoints[static_cast<size_t>(i)].X);
      vxvPutI32(S, o.PolyPoints[static_cast<size_t>(i)].Y);
    }
    vxvPutI32(S, o.PolyBaseX1);
    vxvPutI32(S, o.PolyBaseY1);
    vxvPutI32(S, o.PolyBaseX2);
    vxvPutI32(S, o.PolyBaseY2);
    vxvPutU8(S, o.PolyClosed);
  }
  if (o.Kind == vxkANGLE) {
    // The number of points is fixed by the array, so no count is stored and the reader loops over
    // the same array.
    for (const TPoint& p : o.AnglePoints) {
      vxvPutI32(S, p.X);
      vxvPutI32(S, p.Y);
    }
    vxvPutFont(S, o.LogFont);
  }
  if (o.Kind == vxkEXTENDED) {
    // The name is looked up by the object's actual class. If there is none, a zero flag is written
    // and the object's own data is left out, since the reader could not create it. The data have
    // no length field: LoadFromStream of the class must consume exactly what SaveToStream wrote.
    const std::string cls = o.extendedObject ? VXExtendedObjectClassName(std::type_index(typeid(*o.extendedObject.get()))) : std::string();
    vxvPutU8(S, cls.empty() ? 0 : 1);
    if (!cls.empty()) {
      vxvPutI32(S, static_cast<int32_t>(cls.size()));
      vxvPutBytes(S, cls.data(), cls.size());
      o.extendedObject->SaveToStream(&S);
    }
  }
}

// Drops empty picture entries and renumbers those who refer to them. With entries A, empty, C the
// new indices are 0, -1, 1: an object that used 2 now uses 1, and one that used 1 has no picture.
// The template fNewObj holds an index too and must be renumbered with the rest.
void TVarnexaVect::compactPictures() {
  std::vector<int32_t> newIndex(fBitmaps.size(), -1);
  std::vector<TVXVBitmap> kept;
  for (size_t i = 0; i < fBitmaps.size(); ++i) {
    if (!fBitmaps[i].fBitmap) continue;
    newIndex[i] = static_cast<int32_t>(kept.size());
    kept.push_back(std::move(fBitmaps[i]));
  }
  auto renumber = [&newIndex](TVXVObject& o) {
    if (o.BitmapIdx >= 0 && static_cast<size_t>(o.BitmapIdx) < newIndex.size()) o.BitmapIdx = newIndex[static_cast<size_t>(o.BitmapIdx)];
    else o.BitmapIdx = -1;
  };
  renumber(fNewObj);
  for (int32_t h : fObj) renumber(fObjHeap[static_cast<size_t>(h)]);
  fBitmaps = std::move(kept);
}

// -3 writes all objects in list order; another value selects a single one. An unknown handle, or
// one that resolves to the template, writes nothing at all, not even a header. The stream must be
// seekable, because the block length is filled in at the end.
void TVarnexaVect::SaveToStreamVXV(TStream* Stream, int32_t hobj) {
  if (Stream == nullptr) return;
  std::vector<int32_t> handles;
  if (hobj == -3) {
    handles = fObj;
  } else {
    TVXVObject* rec = GetObjRecord(hobj);
    if (rec == nullptr || rec == &fNewObj) return;
    handles.push_back(static_cast<int32_t>(rec - fObjHeap.data()));
  }
  // Records store BitmapIdx as it stands, and the pictures are written in list order below.
  // Compacting has to come before both, so that index and position agree.
  compactPictures();
  const int64_t start = Stream->Position();
  vxvPutBytes(*Stream, "VXV", 3);
  vxvPutU8(*Stream, static_cast<uint8_t>(kVxvNewestVersion));
  // Placeholder for the block length, overwritten once the end is known.
  vxvPutI32(*Stream, 0);
  vxvPutDouble(*Stream, fScale);
  vxvPutI32(*Stream, BitmapsCount());
  for (int32_t i = 0; i < BitmapsCount(); ++i) {
    const TVXVBitmap& entry = fBitmaps[static_cast<size_t>(i)];
    // A reference held only by the template for new objects does not count as use. With no other
    // user the entry is written as a zero count without an image; the entry itself stays, so the
    // later indices remain right.
    const int32_t uses = entry.fRefCount - (i == fNewObj.BitmapIdx ? 1 : 0);
    vxvPutI32(*Stream, std::max(uses, 0));
    if (uses > 0) {
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(entry.fBitmap.get());
      io.SaveToStreamPNG(Stream);
      io.SetAttachedVXBitmap(nullptr);
    }
  }
  // The records are gathered in memory first, because compress2 needs its whole input in one
  // piece.
  TMemoryStream records;
  vxvPutI32(records, static_cast<int32_t>(handles.size()));
  for (int32_t h : handles) {
    TVXVObject& rec = fObjHeap[static_cast<size_t>(h)];
    // A record can be written straight from the heap unless it is the memo now open in the editor.
    if (h != fTextEditing || !memoEditing()) {
      writeVXVRecord(records, h, rec);
      continue;
    }
    // A memo being edited in place keeps its text in the editor until the
    // editing ends: it is written as it stands.
    rec.Text = fMemoEdit->TextWideString();
    rec.TextFormat = fMemoEdit->TextFormat();
    rec.TextFormatRef = fMemoEdit->TextFormatRef();
    // The borrowed text and formats are taken out again after writing, also when writing throws,
    // so the record goes back to holding none while the editor is open.
    const auto lentBack = [&rec] {
      rec.Text.reset();
      rec.TextFormat.reset();
      rec.TextFormatRef.reset();
    };
    try {
      writeVXVRecord(records, h, rec);
    } catch (...) {
      lentBack();
      throw;
    }
    lentBack();
  }
  // compressBound gives the worst case for the buffer; compress2 then sets packedSize to the size
  // really used, and only that much is written.
  uLongf packedSize = compressBound(static_cast<uLong>(records.Size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, static_cast<const Bytef*>(records.Memory()),
                static_cast<uLong>(records.Size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EVXException("Cannot compress the objects");
  vxvPutBytes(*Stream, packed.data(), packedSize);
  const int64_t end = Stream->Position();
  if (end - start > std::numeric_limits<int32_t>::max()) throw EVXException("Objects block too large");
  // The length sits 4 bytes after the start, behind the signature and version. It counts from the
  // signature on, so it includes the 8 header bytes. The stream is put back at the end for
  // whatever the caller writes next.
  Stream->SetPosition(start + 4);
  vxvPutI32(*Stream, static_cast<int32_t>(end - start));
  Stream->SetPosition(end);
}

// ================= reading =================

namespace {

// Reads one record (and, for a container, its nested records) of version V
// into Out. Pictures: stored indices shifted by Base when UsePictures,
// otherwise -1; PictureCount bounds the stored indices.
void vxvReadRecord(VxvCursor& C, char V, int32_t Base, bool UsePictures, int32_t PictureCount,
                   const TVXVObject& Template, std::vector<VxvScratchObject>& Out, TMemoryStream& Backing,
                   TObject* Parent, int Depth) {
  // Containers call this function again for their content, so the depth is limited to keep a
  // crafted or broken block from exhausting the stack. Fields that older versions lack are first
  // filled from Template.
  if (Depth > 32) throw VxvBlockDamaged("nesting too deep");
  VxvScratchObject s;
  TVXVObject& o = s.rec;
  o.LabelBorder = Template.LabelBorder;
  o.TextAlign = Template.TextAlign;
  o.TextAutoSize = Template.TextAutoSize;
  o.RulerUnit = Template.RulerUnit;
  o.RulerType = Template.RulerType;
  o.CurvedCharRot = -10;
  // Versions compare as ASCII characters, in the order '1' to '9', ':', ';', '<', '=', '>', '?',
  // '@', then 'A' to 'W'. A condition such as V >= '<' therefore means this version and all later
  // ones. The stored handle is read only to get past it, as placing gives out new handles.
  if (V >= '<') (void)C.i32();
  o.x1 = C.i32();
  o.y1 = C.i32();
  o.x2 = C.i32();
  o.y2 = C.i32();
  o.Kind = vxvEnum<TVXVObjectKind>(C, vxkEXTENDED);
  if (V >= 'M') o.AspectRatio = C.boolean();
  if (V >= 'R') o.BlendOperation = vxvEnum<TVXRenderOperation>(C, vxlLuminosity2);
  if (V >= 'S') o.Layer = C.i32();
  if (V >= 'V') o.GroupIndex = C.i32();
  // Versions before '=' have no shadow fields and keep these defaults; intensity and colour are
  // present only from 'O' on.
  TVXVSoftShadow shadow;
  shadow.OffsetX = 2;
  shadow.OffsetY = 2;
  if (V >= '=') {
    shadow.Enabled = C.boolean();
    shadow.Radius = C.dbl();
    shadow.OffsetX = C.i32();
    shadow.OffsetY = C.i32();
  }
  if (V >= 'O') {
    shadow.Intensity = C.i32();
    const uint8_t* rgb = C.take(3);
    shadow.ShadowColor = TRGB{rgb[0], rgb[1], rgb[2]};
  }
  o.softShadow = shadow;
  {
    const size_t n = C.count(1);
    o.Name = std::string(reinterpret_cast<const char*>(C.take(n)), n);
  }
  o.ID = C.i32();
  o.PenColor = static_cast<TColor>(C.i32());
  o.PenStyle = vxvEnum<TPenStyle>(C, psInsideFrame);
  o.PenWidth = C.i32();
  o.BrushColor = static_cast<TColor>(C.i32());
  o.BrushStyle = vxvEnum<TBrushStyle>(C, bsDiagCross);
  o.Style = TVXVStyle::FromBits(C.u8());
  o.Transparency = V >= '=' ? C.i32() : 255;
  if (V >= '@') o.BoxHighlight = C.boolean();
  if (V >= 'Q') o.FontQuality = vxvEnum<TVXFontQuality>(C, vxfqProof);
  // The bytes wait in a vector until the record is complete. Allocating the raw buffer here would
  // leak it whenever a later field throws.
  std::vector<uint8_t> userData;
  if (V >= 'I') {
    const size_t n = C.count(1);
    const uint8_t* p = C.take(n);
    userData.assign(p, p + n);
  }
  if (o.Kind == vxkNONE) {
    // Nested objects go into Out themselves, so a container is flattened; the container's own
    // record is dropped at the end. Each nested record takes at least one byte, which bounds the
    // count.
    const size_t nested = C.count(1);
    for (size_t i = 0; i < nested; ++i)
      vxvReadRecord(C, V, Base, UsePictures, PictureCount, Template, Out, Backing, Parent, Depth + 1);
  }
  if (o.Kind == vxkLINELABEL) {
    o.LabelBrushColor = static_cast<TColor>(C.i32());
    o.LabelBrushStyle = vxvEnum<TBrushStyle>(C, bsDiagCross);
    o.LabelPosition = vxvEnum<TVXLabelPos>(C, vxlEnd);
    if (V >= 'P') o.LabelBorder = vxvEnum<TVXLabelBorder>(C, vxlEllipse);
  }
  if (o.Kind == vxkLINE || o.Kind == vxkLINELABEL) {
    o.BeginShape = vxvEnum<TVXVArrowShape>(C, vxsOutArrow);
    o.EndShape = vxvEnum<TVXVArrowShape>(C, vxsOutArrow);
    o.ShapeWidth = C.i32();
    o.ShapeHeight = C.i32();
  }
  if (o.Kind == vxkARC) {
    o.a1 = C.dbl();
    o.a2 = C.dbl();
  }
  if (o.Kind == vxkBITMAP) {
    o.BitmapIdx = C.i32();
    if (V >= 'B') o.BitmapBorder = C.boolean();
    if (V >= 'F') o.Text = vxvGetText(C, V);
  }
  if (vxvKindHasText(o.Kind)) {
    if (V >= '4') o.TextAlign = vxvEnum<TVXAlignment>(C, vxjJustify);
    if (V >= '9') o.TextAutoSize = C.boolean();
    o.Text = vxvGetText(C, V);
    o.LogFont = vxvGetFont(C, V);
    if (V >= '?') {
      // A position is two doubles, hence 16 bytes. With a count of zero neither rotation nor
      // stretch is stored, so both are read inside the condition.
      const size_t n = C.count(16);
      if (n > 0) {
        o.CurvedPos.resize(n);
        for (size_t i = 0; i < n; ++i) {
          o.CurvedPos[i].X = C.dbl();
          o.CurvedPos[i].Y = C.dbl();
        }
        o.CurvedLen = static_cast<int32_t>(n);
        o.CurvedCharRot = C.i32();
        if (V >= 'W') o.CurvedStretch = C.boolean();
      }
    }
    if (V >= 'T') o.MaintainTextAlignmentOnRotate = C.boolean();
  }
  if (o.Kind == vxkMEMO) {
    o.Text = vxvGetText(C, V);
    o.LogFont = vxvGetFont(C, V);
    // Before version 'C' there is no flag, and the references are always present.
    const bool refs = V >= 'C' ? C.boolean() : true;
    if (refs) {
      const size_t n = o.Text->size();
      // The number of references comes from the text, not from a stored count, so it is checked
      // here before the vector is allocated.
      if (n > C.left() / 4) throw VxvBlockDamaged("cut references");
      std::vector<int32_t> r(n);
      for (size_t i = 0; i < n; ++i) r[i] = C.i32();
      o.TextFormatRef = std::move(r);
    }
    const size_t k = C.count(kVXCharInfoBytes);
    if (k > 0 || refs) {
      std::vector<TVXCharInfo> formats(k);
      for (size_t i = 0; i < k; ++i) formats[i] = vxvGetCharInfo(C);
      o.TextFormat = std::move(formats);
    }
    // The references precede the formats in the record, so they can be checked only now that k is
    // known. With two formats, only 0 and 1 pass.
    if (o.TextFormatRef)
      for (int32_t r : *o.TextFormatRef)
        if (r < 0 || static_cast<size_t>(r) >= k) throw VxvBlockDamaged("bad format reference");
    o.FontLocked = C.boolean();
    o.TextAutoSize = C.boolean();
    o.LineSpace = C.i32();
    o.MemoBorderColor = static_cast<TColor>(C.i32());
    o.MemoBorderStyle = vxvEnum<TPenStyle>(C, psInsideFrame);
    o.TextAlign = vxvEnum<TVXAlignment>(C, vxjJustify);
    o.MemoFixedHeight = C.i32();
    if (V >= 'I') {
      o.MemoHasBitmap = C.boolean();
      if (o.MemoHasBitmap) {
        o.BitmapIdx = C.i32();
        if (V >= 'B') o.BitmapBorder = C.boolean();
      }
    }
    if (V >= 'H') {
      o.MemoMarginLeft = C.dbl();
      o.MemoMarginTop = C.dbl();
      o.MemoMarginRight = C.dbl();
      o.MemoMarginBottom = C.dbl();
    }
    if (V >= 'L') o.MemoCharsBrushStyle = vxvEnum<TBrushStyle>(C, bsDiagCross);
  }
  if (V >= 'J') o.TextEditable = C.boolean();
  // Rulers before version 'A' and angles before 'K' have no font. The template's font stands in,
  // with the given height and the face name replaced; a font flagged absent in a newer record is
  // filled the same way.
  auto defaultFont = [&Template](int32_t Height) {
    LOGFONT f = Template.LogFont.value_or(LOGFONT());
    f.lfHeight = Height;
    vxvSetFaceName(f, "Arial");
    return f;
  };
  if (o.Kind == vxkRULER) {
    if (V >= '5') {
      o.RulerUnit = vxvEnum<TVXUnits>(C, vxuMiles);
      o.RulerType = vxvEnum<TVXVRulerType>(C, vxrtQuoteEnd);
    }
    if (V >= 'A') o.LogFont = vxvGetFont(C, V);
    if (!o.LogFont) o.LogFont = defaultFont(12);
  }
  if (o.Kind == vxkPOLYLINE) {
    if (V >= '8') {
      const size_t n = C.count(8);
      o.PolyPoints.resize(n);
      for (size_t i = 0; i < n; ++i) {
        o.PolyPoints[i].X = C.i32();
        o.PolyPoints[i].Y = C.i32();
      }
      o.PolyPointsCount = o.PolyPointsAllocated = static_cast<int32_t>(n);
      o.PolyBaseX1 = C.i32();
      o.PolyBaseY1 = C.i32();
      o.PolyBaseX2 = C.i32();
      o.PolyBaseY2 = C.i32();
    }
    if (V >= ';') o.PolyClosed = C.boolean();
  }
  if (o.Kind == vxkANGLE) {
    if (V >= ':')
      for (TPoint& p : o.AnglePoints) {
        p.X = C.i32();
        p.Y = C.i32();
      }
    if (V >= 'K') o.LogFont = vxvGetFont(C, V);
    if (!o.LogFont) o.LogFont = defaultFont(10);
  }
  if (o.Kind == vxkEXTENDED && V >= 'N' && C.boolean()) {
    const size_t n = C.count(1);
    const std::string cls(reinterpret_cast<const char*>(C.take(n)), n);
    // The class's own data can only be read by the class.
    s.ext = VXCreateExtendedObject(cls);
    if (!s.ext) throw VxvBlockDamaged("unregistered object class");
    s.ext->SetParent(Parent);
    s.ext->Initialize();
    // Backing holds the same bytes as the cursor. The stream is set to the cursor's position, the
    // class reads its own data from it, and the cursor then continues where the stream stopped.
    Backing.SetPosition(static_cast<int64_t>(C.pos()));
    if (!s.ext->LoadFromStream(&Backing)) throw VxvBlockDamaged("user object not read");
    C.setPos(static_cast<size_t>(Backing.Position()));
  }
  if (o.Kind == vxkNONE) return;
  // Keeps the index as it was read, before it is shifted or cleared. The clipboard reader passes
  // UsePictures as false and learns only from this whether an image follows the record.
  s.storedPicture = o.BitmapIdx;
  if (vxvKindHasPicture(o)) {
    if (!UsePictures || o.BitmapIdx < 0) {
      o.BitmapIdx = -1;
    } else {
      // PictureCount includes the empty entries, so an index that passes may still name an entry
      // without an image.
      if (o.BitmapIdx >= PictureCount) throw VxvBlockDamaged("bad picture index");
      o.BitmapIdx += Base;
    }
  } else {
    o.BitmapIdx = -1;
  }
  // This is the last step that allocates for the record, after all checks on it. From here on the
  // entry in Out carries the buffer until it is placed or freed.
  if (!userData.empty()) {
    o.UserDataLength = static_cast<int32_t>(userData.size());
    o.UserData = std::malloc(userData.size());
    if (o.UserData == nullptr) throw std::bad_alloc();
    std::memcpy(o.UserData, userData.data(), userData.size());
  }
  Out.push_back(std::move(s));
}

void vxvFreeScratchUserData(std::vector<VxvScratchObject>& Objects) {
  for (VxvScratchObject& s : Objects)
    if (s.rec.UserDataLength > 0) {
      // Pointer and length are cleared as well, so a second call, such as the one in the block's
      // destructor, finds nothing left to free.
      std::free(s.rec.UserData);
      s.rec.UserData = nullptr;
      s.rec.UserDataLength = 0;
    }
}

}  // namespace

// Looks at signature and version only, not at the length or the content, and puts the stream back
// where it was. A true result does not mean that the block can be loaded.
bool TVarnexaVect::VXIsVXVStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  const int64_t at = Stream->Position();
  uint8_t head[4] = {};
  const int64_t got = Stream->Read(head, 4);
  Stream->SetPosition(at);
  return got == 4 && std::memcmp(head, "VXV", 3) == 0 && head[3] >= '1' && head[3] <= kVxvNewestVersion;
}

// Placing clears each pointer and length it takes over, so only user data that never reached the
// viewer is freed here.
TVarnexaVect::VxvReadBlock::~VxvReadBlock() { vxvFreeScratchUserData(objects); }

// Changes the stream position and Block but not the viewer. After success, or after damage found
// while decoding, the stream stands behind the block, so a caller can go on from there. With a
// wrong signature or a bad length it stands just after the first four bytes.
bool TVarnexaVect::readVXVBlock(TStream* Stream, VxvReadBlock& Block) {
  if (Stream == nullptr) return false;
  const int64_t start = Stream->Position();
  uint8_t head[8] = {};
  if (Stream->Read(head, 4) != 4) return false;
  const char V = static_cast<char>(head[3]);
  if (std::memcmp(head, "VXV", 3) != 0 || V < '1' || V > kVxvNewestVersion) return false;
  // The block length bounds what is read; it must lie within the stream.
  if (Stream->Read(head + 4, 4) != 4) return false;
  const uint32_t blockLength = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  const int64_t size = Stream->Size();
  // A length under 8 would not even cover the header, and one beyond the stream's remaining bytes
  // would cause a huge allocation for data that is not there. Both are refused before the vector
  // is created.
  if (blockLength < 8 || blockLength > static_cast<uint64_t>(std::max<int64_t>(size - start, 0))) {
    Stream->SetPosition(start + std::min<int64_t>(4, std::max<int64_t>(size - start, 0)));
    return false;
  }
  std::vector<uint8_t> block(blockLength);
  std::memcpy(block.data(), head, 8);
  if (Stream->Read(block.data() + 8, blockLength - 8) != static_cast<int64_t>(blockLength - 8)) return false;

  double& scale = Block.scale;
  std::vector<std::unique_ptr<TVXBitmap>>& pictures = Block.pictures;
  std::vector<VxvScratchObject>& objects = Block.objects;
  try {
    VxvCursor c(block.data(), block.size());
    c.setPos(8);
    // The first version stores the scale as a whole number, later ones as a double.
    scale = V == '1' ? static_cast<double>(c.i32()) : c.dbl();
    const size_t n = c.count(4);
    for (size_t i = 0; i < n; ++i) {
      const int32_t uses = c.i32();
      // An unused picture has no image data, but it still takes a place in the list so that the
      // indices in the records stay right.
      if (uses <= 0) {
        pictures.emplace_back();
        continue;
      }
      const bool png = V > '2';
      const size_t len = png ? vxvPngLength(block.data() + c.pos(), c.left()) : vxvBmpLength(block.data() + c.pos(), c.left());
      const uint8_t* p = c.take(len);
      pictures.push_back(vxvDecodePicture(p, len, png));
      // Only versions '7' to '<' store the alpha plane separately, so both bounds are needed.
      if (V >= '7' && V <= '<') {
        // The alpha plane: its rows, last first, compressed.
        const size_t l = c.count(1);
        const std::vector<uint8_t> plane = vxvInflate(c.take(l), l);
        TVXBitmap* alpha = pictures.back()->AlphaChannel();
        if (alpha == nullptr) throw VxvBlockDamaged("no alpha");
        const int32_t rows = alpha->GetHeight();
        const int64_t rowLength = alpha->GetRowLen();
        if (rowLength <= 0 || plane.size() < static_cast<size_t>(rowLength) * static_cast<size_t>(rows))
          throw VxvBlockDamaged("cut alpha plane");
        for (int32_t row = 0; row < rows; ++row)
          std::memcpy(alpha->GetScanLine(rows - 1 - row), plane.data() + static_cast<size_t>(row) * static_cast<size_t>(rowLength),
                      static_cast<size_t>(rowLength));
      }
    }
    // Everything behind the last picture is the compressed record part, so it needs no length of
    // its own.
    std::vector<uint8_t> plain = vxvInflate(block.data() + c.pos(), c.left());
    TMemoryStream backing;
    // The records are also put in a stream because user-defined objects read their own data from
    // one. The cursor runs over that stream's memory, which makes its positions valid for both.
    backing.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
    VxvCursor r(static_cast<const uint8_t*>(backing.Memory()), plain.size());
    const size_t m = r.count(1);
    for (size_t i = 0; i < m; ++i)
      vxvReadRecord(r, V, 0, true, static_cast<int32_t>(pictures.size()), fNewObj, objects, backing, this, 0);
  } catch (const std::exception&) {
    vxvFreeScratchUserData(objects);
    Stream->SetPosition(start + blockLength);
    return false;
  }

  return true;
}

// Takes over the pictures, user data and extended objects of a block that readVXVBlock has filled
// successfully; the block is used up afterwards. The sharing and auto-undo settings are changed
// for the work and then put back.
void TVarnexaVect::placeVXVBlock(VxvReadBlock& Block, bool AppendObjects) {
  std::vector<std::unique_ptr<TVXBitmap>>& pictures = Block.pictures;
  std::vector<VxvScratchObject>& objects = Block.objects;
  const double scale = Block.scale;
  // The block is whole: put it in place.
  const bool savedShare = fShareBitmaps;
  fShareBitmaps = true;
  if (!AppendObjects) {
    const bool savedAuto = fObjAutoUndo;
    // Loading is not an undo step of its own. This matters most for ObjUndoAt, which loads a
    // snapshot through here and must not add to the list it reads from.
    fObjAutoUndo = false;
    RemoveAllObjects();
    fObjAutoUndo = savedAuto;
  }
  // Taken after the removal and before the pictures are added, so it is the position of the
  // block's first picture. With 2 entries already in the list, the block's index 1 becomes 3.
  const int32_t base = BitmapsCount();
  for (auto& p : pictures) {
    TVXVBitmap entry;
    entry.fBitmap = std::move(p);
    fBitmaps.push_back(std::move(entry));
  }
  for (VxvScratchObject& s : objects) {
    // The read pictures follow the entries already in the list.
    if (s.rec.BitmapIdx >= 0) s.rec.BitmapIdx += base;
    const int32_t h = addObjectCopy(s.rec);
    TVXVObject& placed = fObjHeap[static_cast<size_t>(h)];
    // The buffer itself changes hands instead of being copied. The scratch record is cleared right
    // after, or the block's destructor would free memory that the placed object still uses.
    placed.UserData = s.rec.UserData;
    placed.UserDataLength = s.rec.UserDataLength;
    s.rec.UserData = nullptr;
    s.rec.UserDataLength = 0;
    // A picture's caption, which copying leaves out for this kind.
    if (s.rec.Kind == vxkBITMAP) placed.Text = std::move(s.rec.Text);
    if (s.ext) {
      placed.extendedObject.reset(s.ext.release());
      // The parent was set before the object loaded its data; now it also gets its record and the
      // handle, which did not exist until the object was placed.
      placed.extendedObject->SetParent(this);
      placed.extendedObject->SetObj(&placed);
      placed.extendedObject->Instance(h);
    }
  }
  // Entries no read object took stay empty.
  for (int32_t i = base; i < BitmapsCount(); ++i)
    if (fBitmaps[static_cast<size_t>(i)].fRefCount == 0) fBitmaps[static_cast<size_t>(i)].fBitmap.reset();
  fScale = scale;
  fShareBitmaps = savedShare;
  DoVectorialChanged();
  Update();
}

bool TVarnexaVect::LoadFromStreamVXV(TStream* Stream, bool AppendObjects) {
  if (Stream == nullptr) return false;
  VxvReadBlock block;
  if (!readVXVBlock(Stream, block)) return false;
  placeVXVBlock(block, AppendObjects);
  return true;
}

// ================= files =================

void TVarnexaVect::SaveToFileVXV(const std::string& FileName, int32_t hobj) {
  if (FileName.empty()) return;
  TSaveFileStream fs(FileName);
  SaveToStreamVXV(&fs, hobj);
  // Reached only when the block was written without an exception, so a failed save is never
  // committed.
  fs.Commit();
}

bool TVarnexaVect::LoadFromFileVXV(const std::string& FileName, bool AppendObjects) {
  if (FileName.empty()) return false;
  TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
  const bool loaded = LoadFromStreamVXV(&fs, AppendObjects);
  // File name and type are recorded whatever the result of the load. 25 is the same number by
  // which the view hooks select this format.
  IOParams()->FileName = FileName;
  IOParams()->FileType = 25;
  return loaded;
}

// ================= layers followed by objects =================

void TVarnexaVect::SaveToStreamAll(TStream* Stream, int32_t imageCompression) {
  if (Stream == nullptr) return;
  // The layout is a 4-byte position, the layers, then the objects block. The position is absolute
  // in the stream, not relative to the start: written at 0 with 1000 bytes of layers it is 1004.
  // It is filled in once the layers have been written.
  const int64_t start = Stream->Position();
  vxvPutI32(*Stream, 0);
  TVarnexaView::LayersSaveToStream(Stream, imageCompression, false, false, false, false);
  const int64_t p = Stream->Position();
  if (p > std::numeric_limits<int32_t>::max()) throw EVXException("Layers stream too large");
  Stream->SetPosition(start);
  vxvPutI32(*Stream, static_cast<int32_t>(p));
  Stream->SetPosition(p);
  SaveToStreamVXV(Stream, -3);
}

bool TVarnexaVect::LoadFromStreamAll(TStream* Stream) {
  if (Stream == nullptr) return false;
  // The objects' position is where the stream stood when it was written,
  // and the layers follow it: the file may start anywhere in Stream.
  const int64_t layers = Stream->Position() + 4;
  uint8_t b[4] = {};
  if (Stream->Read(b, 4) != 4) return false;
  const int64_t p = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  // The block cannot begin before the layers, which rules out negative values too, nor behind the
  // end of the stream.
  if (p < layers || p > Stream->Size()) return false;
  // The objects are read and checked first, so that a damaged object block
  // leaves the layers as they were too.
  Stream->SetPosition(p);
  VxvReadBlock block;
  if (!readVXVBlock(Stream, block)) return false;
  const int64_t end = Stream->Position();
  Stream->SetPosition(layers);
  // The decoded block is still outside the viewer here, so if the layers fail to load, the objects
  // stay as they were and the block frees its own data.
  if (!TVarnexaView::LayersLoadFromStream(Stream, false)) return false;
  placeVXVBlock(block, false);
  // Loading the layers moved the stream back, so it is set behind the objects block again, which
  // is the end of the whole.
  Stream->SetPosition(end);
  return true;
}

void TVarnexaVect::SaveToFileAll(const std::string& fileName, int32_t imageCompression) {
  if (fileName.empty()) return;
  TSaveFileStream fs(fileName);
  SaveToStreamAll(&fs, imageCompression);
  fs.Commit();
}

bool TVarnexaVect::LoadFromFileAll(const std::string& fileName) {
  if (fileName.empty()) return false;
  TFileStream fs(fileName, fmOpenRead | fmShareDenyWrite);
  const bool loaded = LoadFromStreamAll(&fs);
  IOParams()->FileName = fileName;
  IOParams()->FileType = 27;
  return loaded;
}

// Three things must fit: a plausible position, a layers stream right after it, and a VXV signature
// where it points. The layers check relies on the stream standing behind the 4 bytes just read.
// The original position is restored in every case.
bool TVarnexaVect::VXIsLayersWithObjectsStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  const int64_t at = Stream->Position();
  uint8_t b[4] = {};
  bool result = false;
  if (Stream->Read(b, 4) == 4) {
    const int64_t p = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    if (p >= 4 && p <= Stream->Size() && VXIsLegacyLayersStream(Stream)) {
      Stream->SetPosition(p);
      result = VXIsVXVStream(Stream);
    }
  }
  Stream->SetPosition(at);
  return result;
}

// The viewer's object streams, as the image processor's undo uses them.
void TVarnexaVect::SaveObjectsToStream(TStream* Stream) { SaveToStreamVXV(Stream, -3); }
// A failed load is not reported to the caller; the objects then simply remain unchanged.
void TVarnexaVect::LoadObjectsFromStream(TStream* Stream) { (void)LoadFromStreamVXV(Stream, false); }
void TVarnexaVect::SaveAllToStream(TStream* Stream) { SaveToStreamAll(Stream, -2); }
void TVarnexaVect::LoadAllFromStream(TStream* Stream) { (void)LoadFromStreamAll(Stream); }

// ================= objects inside a TIFF page =================

bool TVarnexaVect::SaveObjectsToTIFF(const std::string& fileName, int32_t pageIndex) {
  // The block is built in memory because the tag needs its size and bytes at once. The page is
  // checked before anything is set, and a wrong page number leaves the file untouched.
  TMemoryStream block;
  SaveToStreamVXV(&block, -3);
  TVXTIFFHandler tiff;
  if (!tiff.ReadFile(fileName) || pageIndex < 0 || pageIndex >= tiff.GetPagesCount()) return false;
  tiff.SetValueRAW(pageIndex, VXGetGlobalSettings()->ObjectsTIFFTag, ttByte, static_cast<int32_t>(block.Size()),
                   block.Memory());
  tiff.WriteFile(fileName);
  return true;
}

bool TVarnexaVect::LoadObjectsFromTIFF(const std::string& fileName, int32_t pageIndex) {
  TVXTIFFHandler tiff;
  if (!tiff.ReadFile(fileName) || pageIndex < 0 || pageIndex >= tiff.GetPagesCount()) return false;
  const int32_t tag = tiff.FindTag(pageIndex, VXGetGlobalSettings()->ObjectsTIFFTag);
  if (tag < 0) return false;
  const int32_t length = tiff.GetTagLengthInBytes(pageIndex, tag);
  const uint8_t* bytes = tiff.GetValueRAW(pageIndex, tag, 0);
  if (length <= 0 || bytes == nullptr) return false;
  TMemoryStream block;
  // The tag's bytes are copied into a stream, so that the ordinary block reader can be used and
  // its length check covers the tag's size as well.
  block.WriteBuffer(bytes, length);
  block.SetPosition(0);
  return LoadFromStreamVXV(&block, false);
}

// ================= the object clipboard =================

namespace {

// The format is registered once, at the first use, and the number is kept for later calls.
uint32_t vxvClipboardFormat() {
  static const uint32_t format = RegisterClipboardFormat("VARNEXA VECT");
  return format;
}

}  // namespace

void TVarnexaVect::ObjCopyToClipboard() {
  if (!VXOpenClipboardRetry()) return;
  TClipboard* clip = Clipboard();
  try {
    clip->Clear();
    TMemoryStream data;
    // Clipboard data have no header, version or compression: a count, then each record followed
    // directly by its PNG if it has one. They are always read as the newest version.
    vxvPutI32(data, SelObjectsCount());
    for (int32_t h : fSelObj) {
      TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
      TVXBitmap* picture = vxvKindHasPicture(o) ? GetObjBitmap(h) : nullptr;
      // A record without a picture says so with index -1, and no image
      // follows it.
      const int32_t entry = o.BitmapIdx;
      // The object's real index would mean nothing to another viewer, so the record says 0 for an
      // image that follows and -1 for none. The index is changed in the live object just for the
      // writing and put back even when that throws.
      o.BitmapIdx = picture != nullptr ? 0 : -1;
      try {
        writeVXVRecord(data, h, o);
      } catch (...) {
        o.BitmapIdx = entry;
        throw;
      }
      o.BitmapIdx = entry;
      if (picture != nullptr) {
        TVarnexaIO io(nullptr);
        io.SetAttachedVXBitmap(picture);
        io.SaveToStreamPNG(&data);
        io.SetAttachedVXBitmap(nullptr);
      }
    }
    const auto* p = static_cast<const uint8_t*>(data.Memory());
    clip->SetData(vxvClipboardFormat(), std::vector<uint8_t>(p, p + data.Size()));
  } catch (...) {
    clip->Close();
    throw;
  }
  clip->Close();
}

void TVarnexaVect::ObjCutToClipboard() {
  // The undo step is taken first, while the objects still exist. Automatic undo is then off during
  // the removal, so a cut makes one step and not two.
  autoUndoStep();
  ObjCopyToClipboard();
  const bool savedAuto = fObjAutoUndo;
  fObjAutoUndo = false;
  RemoveObject(-9);
  fObjAutoUndo = savedAuto;
}

bool TVarnexaVect::ObjPasteFromClipboard(int32_t OffsetX, int32_t OffsetY) {
  if (!VXOpenClipboardRetry()) return false;
  TClipboard* clip = Clipboard();
  std::vector<uint8_t> data;
  try {
    if (clip->HasFormat(vxvClipboardFormat())) data = clip->GetData(vxvClipboardFormat());
  } catch (...) {
    clip->Close();
    throw;
  }
  clip->Close();
  // Without objects on the clipboard, an ordinary image there is pasted as a picture object
  // instead.
  if (data.empty()) return pastePictureObject(OffsetX, OffsetY);

  // Everything is read before anything changes: damaged data change
  // nothing.
  std::vector<VxvScratchObject> objects;
  try {
    TMemoryStream backing;
    backing.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    VxvCursor c(static_cast<const uint8_t*>(backing.Memory()), data.size());
    const size_t n = c.count(1);
    for (size_t i = 0; i < n; ++i) {
      // One top-level record may add several objects, or none if it is an empty container, so the
      // loop below covers whatever was added since here.
      const size_t before = objects.size();
      vxvReadRecord(c, kVxvNewestVersion, 0, false, 0, fNewObj, objects, backing, this, 0);
      for (size_t k = before; k < objects.size(); ++k) {
        VxvScratchObject& s = objects[k];
        // The stored index is tested, because BitmapIdx has already been set to -1 for these
        // records. Skipping an image that is present would make the next record start inside the
        // PNG data.
        if (!vxvKindHasPicture(s.rec) || s.storedPicture < 0) continue;
        const size_t len = vxvPngLength(static_cast<const uint8_t*>(backing.Memory()) + c.pos(), c.left());
        s.picture = vxvDecodePicture(c.take(len), len, true);
      }
    }
  } catch (const std::exception&) {
    vxvFreeScratchUserData(objects);
    return false;
  }
  // From here on the viewer changes. One step covers the removal and all the pasted objects, since
  // automatic undo is off during the removal.
  autoUndoStep();
  const bool savedAuto = fObjAutoUndo;
  fObjAutoUndo = false;
  RemoveObject(-9);
  fObjAutoUndo = savedAuto;
  for (VxvScratchObject& s : objects) {
    // -1 in either offset means no shift at all, so an object cannot be moved by exactly -1 in one
    // direction.
    if (OffsetX != -1 && OffsetY != -1) {
      s.rec.x1 += OffsetX;
      s.rec.x2 += OffsetX;
      s.rec.y1 += OffsetY;
      s.rec.y2 += OffsetY;
    }
    const int32_t h = addObjectCopy(s.rec);
    TVXVObject& placed = fObjHeap[static_cast<size_t>(h)];
    placed.UserData = s.rec.UserData;
    placed.UserDataLength = s.rec.UserDataLength;
    s.rec.UserData = nullptr;
    s.rec.UserDataLength = 0;
    if (s.rec.Kind == vxkBITMAP) placed.Text = std::move(s.rec.Text);
    if (s.ext) {
      placed.extendedObject.reset(s.ext.release());
      placed.extendedObject->SetParent(this);
      placed.extendedObject->SetObj(&placed);
      placed.extendedObject->Instance(h);
    }
    // The picture was decoded apart from the record and is attached only after the object has its
    // place in the heap.
    if (s.picture) setPicture(placed, s.picture.get());
    AddSelObject(h);
    DoNewObject(h);
  }
  DoVectorialChanged();
  Update();
  return true;
}

// Used when the clipboard holds no objects of its own format. Returns false before any undo step
// or removal if no image can be taken or the image is empty.
bool TVarnexaVect::pastePictureObject(int32_t OffsetX, int32_t OffsetY) {
  if (Proc() == nullptr || !Proc()->CanPasteFromClipboard(vxcpFullImage, true)) return false;
  // The image is taken first: a clipboard that cannot give it changes
  // nothing.
  auto picture = std::make_unique<TVXBitmap>();
  {
    TVarnexaProc proc(nullptr);
    proc.SetAttachedVXBitmap(picture.get());
    const bool pasted = proc.PasteFromClipboard(vxcpFullImage, true, true, true);
    proc.SetAttachedVXBitmap(nullptr);
    if (!pasted || picture->Width() < 1 || picture->Height() < 1) return false;
  }
  autoUndoStep();
  const bool savedAuto = fObjAutoUndo;
  fObjAutoUndo = false;
  RemoveObject(-9);
  fObjAutoUndo = savedAuto;
  const int32_t h = AddNewObject(false);
  SetObjKind(h, vxkBITMAP);
  TVXVObject& obj = fObjHeap[static_cast<size_t>(h)];
  if (OffsetX != -1 && OffsetY != -1) {
    obj.x1 += OffsetX;
    obj.x2 += OffsetX;
    obj.y1 += OffsetY;
    obj.y2 += OffsetY;
  } else {
    // Centred on the image, at most half its size.
    TVXBitmap* image = GetVXBitmap();
    const int32_t imageWidth = image != nullptr ? image->Width() : 0;
    const int32_t imageHeight = image != nullptr ? image->Height() : 0;
    // Without an image to centre on, the picture keeps its own size at the
    // origin (half of nothing would make it vanish).
    const int32_t w = imageWidth > 1 ? std::min(picture->Width(), imageWidth / 2) : picture->Width();
    const int32_t hgt = imageHeight > 1 ? std::min(picture->Height(), imageHeight / 2) : picture->Height();
    // Width and height are limited separately. With an image of 1000 x 800 and a picture of 700 x
    // 200, w is 500 and hgt stays 200, giving x from 250 to 750 and y from 300 to 500. A picture
    // larger than the image starts at 0.
    obj.x1 = std::max(imageWidth - w, 0) / 2;
    obj.x2 = obj.x1 + w;
    obj.y1 = std::max(imageHeight - hgt, 0) / 2;
    obj.y2 = obj.y1 + hgt;
  }
  SetObjBitmap(h, picture.get());
  AddSelObject(h);
  DoVectorialChanged();
  Update();
  return true;
}

bool TVarnexaVect::ObjIsClipboardAvailable(bool bIncludeImages) {
  if (!VXOpenClipboardRetry()) return false;
  TClipboard* clip = Clipboard();
  const bool objects = clip->HasFormat(vxvClipboardFormat());
  clip->Close();
  if (objects) return true;
  // The clipboard is closed before the processor is asked about an image.
  return bIncludeImages && Proc() != nullptr && Proc()->CanPasteFromClipboard(vxcpFullImage, true);
}

// ================= object undo =================

void TVarnexaVect::autoUndoStep() {
  // Called before a change to the objects. Depending on fObjUndoMode the step goes to this class's
  // own list or to the processor's undo; without a processor, none is saved in the second case.
  fSavedUndo = fObjAutoUndo;
  if (!fObjAutoUndo) return;
  if (fObjUndoMode == vxumSeparated) {
    ObjSaveUndo();
  } else if (TVarnexaProc* proc = Proc()) {
    proc->SaveUndo(vxuObject, true);
  }
}

void TVarnexaVect::ObjSaveUndo() {
  // A limit of zero or less turns object undo off. Nothing is written, and the steps already in
  // the list stay.
  if (fObjUndoLimit <= 0) return;
  auto snapshot = std::make_unique<TMemoryStream>();
  SaveToStreamVXV(snapshot.get(), -3);
  // The newest step pushed out is kept aside until the next save, so that
  // a step found to change nothing can give its place back.
  fObjUndoEvicted.reset();
  // Makes room for one more, also after the limit was lowered. With 4 steps and a limit of 2,
  // three are taken out, the last of them is kept in fObjUndoEvicted, and the new one brings the
  // list back to 2.
  while (!fObjUndoList.empty() && static_cast<int32_t>(fObjUndoList.size()) >= fObjUndoLimit) {
    fObjUndoEvicted = std::move(fObjUndoList.front());
    fObjUndoList.erase(fObjUndoList.begin());
  }
  fObjUndoList.push_back(std::move(snapshot));
  if (const TVXSaveUndoEvent handler = GetOnSaveUndo()) handler(this, vxuObject);
}

void TVarnexaVect::ObjUndoAt(int32_t Position) {
  const int32_t k = ObjUndoCount();
  if (Position < 0 || Position >= k) return;
  // Position counts back from the newest step: with 3 steps, 0 picks index 2 and 2 picks index 0.
  // The snapshot is only read and stays in the list, so it can be loaded again; ObjClearUndo is
  // what drops the newest one.
  TMemoryStream* snapshot = fObjUndoList[static_cast<size_t>(k - 1 - Position)].get();
  snapshot->SetPosition(0);
  (void)LoadFromStreamVXV(snapshot, false);
}

void TVarnexaVect::ObjUndo() { ObjUndoAt(0); }

void TVarnexaVect::ObjClearUndo() {
  if (!fObjUndoList.empty()) fObjUndoList.pop_back();
}

void TVarnexaVect::ObjClearAllUndo() {
  fObjUndoList.clear();
  fObjUndoEvicted.reset();
}

void VXCharInfoToBytes(const TVXCharInfo& Info, uint8_t* Out) noexcept {
  // Clearing everything first leaves zeros in the padding and behind the name, so equal formats
  // give equal bytes.
  std::memset(Out, 0, kVXCharInfoBytes);
  auto put32 = [Out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Out[at + static_cast<size_t>(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, static_cast<uint32_t>(Info.refcount));
  // The name is stored as a length byte and up to 255 bytes from offset 5, which ends just before
  // the height at 260. "Arial" gives 5 at offset 4 and its letters at 5 to 9; longer names are
  // cut.
  const size_t n = std::min<size_t>(Info.name.size(), 255);
  Out[4] = static_cast<uint8_t>(n);
  std::memcpy(Out + 5, Info.name.data(), n);
  put32(260, static_cast<uint32_t>(Info.height));
  Out[264] = static_cast<uint8_t>(Info.style.ToBits() & 0x0F);
  put32(268, static_cast<uint32_t>(Info.color));
  put32(272, static_cast<uint32_t>(Info.brushColor));
  Out[276] = static_cast<uint8_t>(Info.brushStyle);
  Out[277] = static_cast<uint8_t>(Info.align);
}

bool VXCharInfoFromBytes(const uint8_t* In, TVXCharInfo& Info) {
  // The two enumerations are checked before anything is built, so Info keeps its old content when
  // the bytes are refused.
  if (In[276] > bsDiagCross || In[277] > vxjJustify) return false;
  auto get32 = [In](size_t at) {
    return static_cast<int32_t>(uint32_t(In[at]) | uint32_t(In[at + 1]) << 8 | uint32_t(In[at + 2]) << 16 |
                                uint32_t(In[at + 3]) << 24);
  };
  TVXCharInfo ci;
  ci.refcount = get32(0);
  // The length byte cannot exceed 255, so the name never reaches past offset 259 and needs no
  // further check.
  ci.name.assign(reinterpret_cast<const char*>(In + 5), In[4]);
  ci.height = get32(260);
  ci.style = TFontStyles::FromBits(In[264] & 0x0F);
  ci.color = static_cast<TColor>(get32(268));
  ci.brushColor = static_cast<TColor>(get32(272));
  ci.brushStyle = static_cast<TBrushStyle>(In[276]);
  ci.align = static_cast<TVXAlignment>(In[277]);
  Info = std::move(ci);
  return true;
}

}  // namespace varnexa
