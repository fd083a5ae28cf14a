// The layer stream record: the common part every kind writes first, the
// size field that frames it, the header reader of the layer containers, and
// the reader of legacy (old file) image layer records.
//
// Readers never trust the stream: the record size, the user data length and
// the name length are checked against the bytes the record and the stream
// hold before anything is allocated, and the fields are read into a local
// copy first, so a damaged or truncated record raises and leaves the layer
// as it was.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap/bitmap.h"
#include "foundation/stream_records.h"
#include "foundation/stream_routines.h"
#include "layers/kind_support.h"
#include "layers/layer.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Also the default text for damage in the part a kind adds, through KindRecordDamageText.
constexpr char kCorrupted[] = "VXN File has been corrupted";
constexpr char kTooNew[] = "Unsupported VXN file version. Update software to newer version";

[[noreturn]] void corrupted() { throw EVXException(kCorrupted); }

// Reads fields from Stream without passing Limit (the end of the record, or
// of the stream); a field that would cross it raises "corrupted".
class BoundedReader {
public:
  // Limit is an absolute stream position, not a length. The stream is only referenced and must
  // outlive the reader.
  BoundedReader(TStream& Stream, int64_t Limit) : fStream(Stream), fLimit(Limit) {}

  // Worked out from the current position of the stream, so several readers can share one stream,
  // as the header and record readers do in LoadCommonFromStream.
  int64_t left() { return fLimit - fStream.Position(); }
  // Also refuses a negative count, which a damaged length field can produce. A count of zero
  // passes as long as the position is not beyond the limit.
  void need(int64_t Count) {
    if (Count < 0 || Count > left()) corrupted();
  }
  template <typename T>
  T value() {
    // Checked before the read, so a field that would cross the limit is not read even in part.
    need(sizeof(T));
    return fStream.ReadValue<T>();
  }
  int32_t i32() { return value<int32_t>(); }
  double f64() { return value<double>(); }
  // Any byte other than 0 counts as true, although writeBool writes only 0 and 1.
  bool boolean() { return value<uint8_t>() != 0; }
  // Last is the highest member accepted. The byte is tested before the cast, so no value above it
  // reaches a layer field.
  template <typename E>
  E ordinal(E Last) {
    const uint8_t v = value<uint8_t>();
    if (v > static_cast<uint8_t>(Last)) corrupted();
    return static_cast<E>(v);
  }
  void bytes(void* Buffer, int64_t Count) {
    need(Count);
    fStream.ReadBuffer(Buffer, Count);
  }
  // Read member by member, 4 + 2 + 2 + 8 = 16 bytes, so the stored form does not depend on the
  // layout of the struct. writeGuid must keep the same order.
  TGUID guid() {
    TGUID g;
    g.D1 = value<uint32_t>();
    g.D2 = value<uint16_t>();
    g.D3 = value<uint16_t>();
    bytes(g.D4, 8);
    return g;
  }
  // The UTF-16LE name: an int32 count of code units, then the units.
  std::string wideString() {
    const int32_t n = i32();
    if (n < 0) corrupted();
    // The product is formed in 64 bits: a count of 1,200,000,000 asks for 2,400,000,000 bytes,
    // which would overflow an int32 and could slip through the check. It must come before the
    // vector, which would otherwise be allocated from an unchecked count.
    need(int64_t{2} * n);
    std::vector<char16_t> units(static_cast<std::size_t>(n));
    for (auto& u : units) u = static_cast<char16_t>(fStream.ReadValue<uint16_t>());
    return Utf16ToUtf8(std::u16string(units.begin(), units.end()));
  }
  // An effect takes 1 + 8 + 3 * 4 + 3 = 24 bytes in the stream. The order must stay that of
  // writeEffect.
  TVXVSoftShadow effect() {
    TVXVSoftShadow e;
    e.Enabled = boolean();
    e.Radius = f64();
    e.OffsetX = i32();
    e.OffsetY = i32();
    e.Intensity = i32();
    uint8_t c[3];
    bytes(c, 3);
    // The bytes fill the members of TRGB in their declared order, and writeEffect stores blue,
    // green, red. Changing one side alone would swap the colours of saved layers.
    e.ShadowColor = TRGB{c[0], c[1], c[2]};
    return e;
  }

private:
  TStream& fStream;
  int64_t fLimit;
};

void writeGuid(TStream& S, const TGUID& G) {
  S.WriteValue<uint32_t>(G.D1);
  S.WriteValue<uint16_t>(G.D2);
  S.WriteValue<uint16_t>(G.D3);
  S.WriteBuffer(G.D4, 8);
}

void writeBool(TStream& S, bool V) { S.WriteValue<uint8_t>(V ? 1 : 0); }

void writeEffect(TStream& S, const TVXVSoftShadow& E) {
  writeBool(S, E.Enabled);
  S.WriteValue<double>(E.Radius);
  S.WriteValue<int32_t>(E.OffsetX);
  S.WriteValue<int32_t>(E.OffsetY);
  S.WriteValue<int32_t>(E.Intensity);
  const uint8_t c[3] = {E.ShadowColor.b, E.ShadowColor.g, E.ShadowColor.r};
  S.WriteBuffer(c, 3);
}

// The record holds whole numbers where the layer keeps doubles. Sizes are rounded and positions
// cut toward zero: 10.7 is saved as 11 for a width but as 10 for a position, and -10.7 as -10. NaN
// and infinity become 0, and the clamp precedes the cast because converting a double outside the
// int32 range is undefined.
int32_t clampedInt(double V, bool Rounded) {
  if (!std::isfinite(V)) return 0;
  const double r = Rounded ? double(Round(V)) : double(Trunc(V));
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

using detail::streamOf;

}  // namespace

// ---- writing ----------------------------------------------------------------------

int64_t TVXLayer::BeginRecord(TStream* Stream) { return streamOf(Stream).Position(); }

// Start is the position BeginRecord returned, where the placeholder size stands. The size counts
// that field too: a record from 100 to 340 gets 240 written at 100. It must be called after the
// kind has written its part, and the stream must be able to seek.
void TVXLayer::EndRecord(TStream* Stream, int64_t Start) {
  TStream& s = streamOf(Stream);
  const int64_t size = s.Position() - Start;
  if (size > std::numeric_limits<int32_t>::max()) throw EVXException("Layer record too large");
  s.SetPosition(Start);
  s.WriteValue<int32_t>(static_cast<int32_t>(size));
  // Back to the end of the record, so that the next write does not overwrite the fields after the
  // size.
  s.SetPosition(Start + size);
}

// The order and width of these writes are the file format, and LoadCommonFromStream reads them
// back one for one. A new field needs a higher record version and a version test in the reader, or
// older records would be read out of step.
void TVXLayer::SaveCommonToStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  // Placeholder, replaced by the size when the record is complete.
  s.WriteValue<int32_t>(static_cast<int32_t>(static_cast<uint32_t>(s.Position())));
  s.WriteValue<int32_t>(kVXLayerRecordVersion);
  s.WriteValue<int32_t>(fKind);
  writeGuid(s, fGuid);
  s.WriteValue<int32_t>(clampedInt(fResizedWidth, true));
  s.WriteValue<int32_t>(clampedInt(fResizedHeight, true));
  writeBool(s, fVisible);
  writeBool(s, fVisibleBox);
  writeBool(s, fSelectable);
  s.WriteValue<int32_t>(fTransparency);
  s.WriteValue<double>(fOpacity);
  s.WriteValue<double>(fFillOpacity);
  s.WriteValue<int32_t>(clampedInt(fPosX, false));
  s.WriteValue<int32_t>(clampedInt(fPosY, false));
  s.WriteValue<int32_t>(fClientAreaBox.Left);
  s.WriteValue<int32_t>(fClientAreaBox.Top);
  s.WriteValue<int32_t>(fClientAreaBox.Right);
  s.WriteValue<int32_t>(fClientAreaBox.Bottom);
  writeBool(s, fCropped);
  writeBool(s, fLocked);
  s.WriteValue<uint8_t>(fOperation);
  // The length written always matches the bytes that follow.
  const bool hasData = fUserDataLen > 0 && !fUserData.empty();
  // Takes the smaller of the stated length and the bytes held: a length of 10 with 6 bytes in the
  // vector writes 6, so the write cannot run past the vector.
  const int32_t dataLen = hasData ? std::min<int32_t>(fUserDataLen, static_cast<int32_t>(fUserData.size())) : 0;
  s.WriteValue<int32_t>(hasData ? dataLen : fUserDataLen > 0 ? 0 : fUserDataLen);
  if (hasData) s.WriteBuffer(fUserData.data(), dataLen);
  VXWriteWideStringToStream(&s, fName);
  writeBool(s, fIsMask);
  writeBool(s, fMaskInverted);
  writeBool(s, fDrawOuter);
  s.WriteValue<double>(fRotate);
  s.WriteValue<double>(fRotateCenterX);
  s.WriteValue<double>(fRotateCenterY);
  s.WriteValue<uint8_t>(fFlip);
  s.WriteValue<int32_t>(fAlphaEdgeFeathering);
  writeBool(s, fSelected);
  s.WriteValue<int32_t>(fGroupIndex);
  writeBool(s, fAspectRatioLocked);
  writeBool(s, fAntiAlias);
  s.WriteValue<double>(fOriginalAspectRatio);
  s.WriteValue<int32_t>(fTag);
  s.WriteValue<int32_t>(fBorderColor);
  s.WriteValue<int32_t>(fBorderWidth);
  s.WriteValue<int32_t>(fFillColor);
  s.WriteValue<int32_t>(fFillColor2);
  s.WriteValue<uint8_t>(fFillGradient);
  writeEffect(s, *SoftShadow);
  writeEffect(s, *InnerGlow);
}

// ---- reading ----------------------------------------------------------------------

int32_t TVXLayer::LoadCommonFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  // Both the bounds of the record and the rewind after a failure are measured from here.
  const int64_t start = s.Position();
  const int64_t streamSize = s.Size();
  try {
    // The size of the record is not known yet, so the first two fields are bounded by the stream
    // alone.
    BoundedReader header(s, streamSize);
    const int32_t size = header.i32();
    const int32_t v = header.i32();
    // Must come before the next test, which would also catch a newer version and report it as
    // damage. Versions above the current one and up to 50000 count as newer; beyond that the
    // number is taken for damage, as is one below 6400.
    if (v > kVXLayerRecordVersion && v <= 50000) throw EVXException(kTooNew);
    if (v < 6400 || v > kVXLayerRecordVersion) corrupted();
    // The record must hold its own header and lie inside the stream.
    if (size < 12 || int64_t{size} > streamSize - start) corrupted();
    // From here the limit is the end of the record: with a start of 1000 and a size of 200, no
    // field may pass 1200, so a damaged length cannot reach into the record that follows.
    BoundedReader r(s, start + size);
    (void)r.i32();  // the kind: the layer keeps its own

    // Everything is read into a copy; the layer changes only when the whole
    // common part was read.
    struct Common {
      TGUID guid;
      int32_t width, height;
      bool visible, visibleBox, selectable;
      int32_t transparency;
      double opacity, fillOpacity;
      int32_t posX, posY;
      TRect box;
      bool cropped, locked;
      TVXRenderOperation operation;
      int32_t userDataLen;
      std::vector<uint8_t> userData;
      std::string name;
      bool isMask, maskInverted, drawOuter;
      double rotate, rotateCenterX, rotateCenterY;
      TFlipDir flip;
      int32_t feathering;
      bool selected;
      int32_t groupIndex;
      bool aspectLocked, antiAlias;
      double aspect;
      int32_t tag;
      TColor borderColor;
      int32_t borderWidth;
      TColor fillColor, fillColor2;
      TVXLayerGradient gradient;
      TVXVSoftShadow shadow, glow;
    } c;
    c.guid = r.guid();
    c.width = r.i32();
    c.height = r.i32();
    c.visible = r.boolean();
    c.visibleBox = r.boolean();
    c.selectable = r.boolean();
    c.transparency = r.i32();
    c.opacity = r.f64();
    // A field newer than the record takes no bytes from the stream and keeps the layer's present
    // value. A version 8003 record, for example, supplies the fill opacity, the inverted mask flag
    // and the tag, but not the flip (from 9000) or the inner glow (from 9010).
    c.fillOpacity = v >= 8003 ? r.f64() : fFillOpacity;
    c.posX = r.i32();
    c.posY = r.i32();
    c.box.Left = r.i32();
    c.box.Top = r.i32();
    c.box.Right = r.i32();
    c.box.Bottom = r.i32();
    c.cropped = r.boolean();
    c.locked = r.boolean();
    c.operation = r.ordinal(vxlLuminosity2);
    c.userDataLen = r.i32();
    if (c.userDataLen < 0) corrupted();
    // With a length of 0 the copy stays empty, and moving it into the layer below clears the user
    // data the layer had.
    if (c.userDataLen > 0) {
      r.need(c.userDataLen);
      c.userData.resize(static_cast<std::size_t>(c.userDataLen));
      r.bytes(c.userData.data(), c.userDataLen);
    }
    c.name = r.wideString();
    c.isMask = r.boolean();
    c.maskInverted = v >= 8003 ? r.boolean() : fMaskInverted;
    c.drawOuter = r.boolean();
    c.rotate = r.f64();
    c.rotateCenterX = r.f64();
    c.rotateCenterY = r.f64();
    c.flip = v >= 9000 ? r.ordinal(fdNone) : fFlip;
    c.feathering = r.i32();
    c.selected = r.boolean();
    c.groupIndex = r.i32();
    c.aspectLocked = r.boolean();
    c.antiAlias = r.boolean();
    c.aspect = r.f64();
    c.tag = v >= 7001 ? r.i32() : fTag;
    c.borderColor = r.i32();
    c.borderWidth = r.i32();
    c.fillColor = r.i32();
    c.fillColor2 = r.i32();
    c.gradient = r.ordinal(grdNone);
    c.shadow = r.effect();
    c.glow = v >= 9010 ? r.effect() : *InnerGlow;

    // Reading is over at this point, so no damaged field can interrupt the assignments.
    // LoadFromStream uses fLayerSize to bound the part of the kind.
    fLayerSize = size;
    fGuid = c.guid;
    fResizedWidth = c.width;
    fResizedHeight = c.height;
    fVisible = c.visible;
    fVisibleBox = c.visibleBox;
    fSelectable = c.selectable;
    fTransparency = c.transparency;
    fOpacity = c.opacity;
    fFillOpacity = c.fillOpacity;
    fPosX = c.posX;
    fPosY = c.posY;
    fClientAreaBox = c.box;
    fCropped = c.cropped;
    fLocked = c.locked;
    fOperation = c.operation;
    fUserData = std::move(c.userData);
    fUserDataLen = c.userDataLen;
    fName = std::move(c.name);
    fIsMask = c.isMask;
    fMaskInverted = c.maskInverted;
    fDrawOuter = c.drawOuter;
    fRotate = c.rotate;
    fRotateCenterX = c.rotateCenterX;
    fRotateCenterY = c.rotateCenterY;
    fFlip = c.flip;
    fAlphaEdgeFeathering = c.feathering;
    fSelected = c.selected;
    fGroupIndex = c.groupIndex;
    fAspectRatioLocked = c.aspectLocked;
    fAntiAlias = c.antiAlias;
    fOriginalAspectRatio = c.aspect;
    fTag = c.tag;
    fBorderColor = c.borderColor;
    fBorderWidth = c.borderWidth;
    fFillColor = c.fillColor;
    fFillColor2 = c.fillColor2;
    fFillGradient = c.gradient;
    *SoftShadow = c.shadow;
    *InnerGlow = c.glow;
    // Called after the last assignment, so whoever reacts to it sees the complete set of loaded
    // values.
    LayerChange(true);
    // The version goes on to LoadKindFromStream, which can test it for the fields of its own part.
    return v;
  } catch (...) {
    s.SetPosition(start);
    throw;
  }
}

// Supplies the message for damage found in the kind's part of the record; LoadFromStream hands it
// to the bounds object.
const char* TVXLayer::KindRecordDamageText() const { return kCorrupted; }

void TVXLayer::LoadFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  try {
    loadWhileUpdating([&] {
      // Has to run before the bounds are made: it sets fLayerSize and leaves the stream at the
      // first byte of the kind's part.
      const int32_t v = LoadCommonFromStream(&s);
      detail::KindRecordBounds part(s, start, fLayerSize, KindRecordDamageText());
      LoadKindFromStream(part, v);
      // Whatever the kind left unread (a file-format reader's trailer among
      // it), the next record starts at this one's end.
      part.finish();
    });
  } catch (...) {
    // Covers a failure in the kind's part as well, where the stream already stands past the common
    // fields. The caller finds it back at the start of the record.
    s.SetPosition(start);
    throw;
  }
}

// Reads only size, version, kind and GUID. Without RestorePosition the stream is left 4 + 4 + 4 +
// 16 = 28 bytes after the start; after a failure it is rewound whatever the flag says.
void VXReadLayerRecordHeader(TStream* Stream, bool RestorePosition, int32_t& Size, TVXLayerKind& Kind, TGUID& Guid) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  try {
    BoundedReader r(s, s.Size());
    const int32_t size = r.i32();
    (void)r.i32();
    const int32_t kind = r.i32();
    const TGUID guid = r.guid();
    // The record's length must fit the stream: callers skip records by it.
    if (size < 12 || int64_t{size} > s.Size() - start) corrupted();
    // The results are assigned only after the checks, so the caller's variables keep their values
    // when the header is refused.
    Size = size;
    // Only the low byte of the stored number is used: 0x103 gives kind 3. Whether such a kind
    // exists is not tested here.
    Kind = static_cast<TVXLayerKind>(kind & 0xFF);
    Guid = guid;
  } catch (...) {
    s.SetPosition(start);
    throw;
  }
  if (RestorePosition) s.SetPosition(start);
}

// ---- legacy records ---------------------------------------------------------------

namespace {

// Inflates Size bytes of zlib data from Source; the output never grows past
// what a raw bitmap record of the pack's pixel limit could need.
std::vector<uint8_t> inflateBlock(const std::vector<uint8_t>& Source) {
  // 2 to the power of 31 bytes, or 2 GiB. The size is compared after a chunk is added, so the
  // output can exceed this by part of a chunk before the loop stops.
  constexpr uint64_t kMaxOutput = uint64_t{1} << 31;
  // The zeroed structure leaves the allocator pointers null, which makes zlib use its own, and
  // gives inflateInit an empty input.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EVXException("Layer image data cannot be decompressed");
  std::vector<uint8_t> out;
  z.next_in = const_cast<Bytef*>(Source.data());
  z.avail_in = static_cast<uInt>(Source.size());
  uint8_t chunk[65536];
  int rc = Z_OK;
  // Goes on while input is left or the last chunk was filled to the end, since zlib may then still
  // hold output. An empty source makes no progress on the first call and leaves through the break.
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    // Adds only the bytes produced: with 1000 bytes of the 65536 still free, 64536 are appended.
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (out.size() > kMaxOutput) break;
  } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  // Must come before the test below, which raises and would otherwise leave the zlib state
  // allocated.
  inflateEnd(&z);
  // Only Z_STREAM_END proves that the data was complete. Input that ends early and data zlib
  // rejects are both reported as damage.
  if (rc != Z_STREAM_END) corrupted();
  return out;
}

}  // namespace

// Reads the fields into a copy, follows the stored offset to the image, and only then changes the
// layer. HdrVersion decides which fields the record has. FileFormat -1 means a deflated raw bitmap
// and -2 a plain raw one; other values are passed to the owner's image loader.
void TVXLayer::LoadFromLegacyStream(TStream* Stream, int32_t HdrVersion, int32_t FileFormat) {
  if (!fOwner) throw EVXException("Owner not assigned");
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  const int64_t streamSize = s.Size();
  const int32_t h = HdrVersion;
  try {
    BoundedReader r(s, streamSize);
    struct Legacy {
      bool visible, visibleBox;
      int32_t transparency;
      double opacity;
      int32_t posX, posY;
      bool cropped, locked;
      TVXLayerMagnification magnify;
      TVXRenderOperation operation;
      int32_t width, height;
      TResampleFilter filter;
      bool useFilter;
      std::string name;
      bool hasUserData = false;
      std::vector<uint8_t> userData;
      int32_t userDataLen = 0;
      bool isMask, selectable, drawOuter;
      int32_t feathering;
      double rotateCenterX, rotateCenterY, rotate;
      int32_t groupIndex;
      bool selected;
    } c;
    c.visible = r.boolean();
    c.visibleBox = r.boolean();
    c.transparency = r.i32();
    c.opacity = h >= 7 ? r.f64() : fOpacity;
    c.posX = r.i32();
    c.posY = r.i32();
    c.cropped = r.boolean();
    c.locked = r.boolean();
    // Starts from the layer's present settings, so members the record does not carry, such as
    // Source before version 3, keep their values.
    c.magnify = Magnify;
    c.magnify.Enabled = r.boolean();
    c.magnify.Rate = r.f64();
    c.magnify.Style = r.ordinal(vxmEllipse);
    if (h >= 3) c.magnify.Source = r.ordinal(vxmCanvas);
    c.operation = r.ordinal(vxlLuminosity2);
    c.width = r.i32();
    c.height = r.i32();
    // The fields that depend on the version are filled from the layer first. A record too old to
    // hold them then writes the same values back.
    c.filter = fResampleFilter;
    c.useFilter = fUseResampleFilter;
    c.name = fName;
    c.isMask = fIsMask;
    c.selectable = fSelectable;
    c.drawOuter = fDrawOuter;
    c.feathering = fAlphaEdgeFeathering;
    c.rotateCenterX = fRotateCenterX;
    c.rotateCenterY = fRotateCenterY;
    c.rotate = fRotate;
    c.groupIndex = fGroupIndex;
    c.selected = fSelected;
    if (h >= 3) {
      c.filter = r.ordinal(rfWICFant);
      c.useFilter = r.boolean();
      const int32_t n = r.i32();
      if (n < 0) corrupted();
      r.need(n);
      std::string ansi(static_cast<std::size_t>(n), '\0');
      r.bytes(ansi.data(), n);
      // The name is stored as bytes in the ANSI code page of the system, so its non-ASCII
      // characters depend on the machine that reads the file.
      c.name = AnsiToUtf8(ansi, CP_ACP);
      // Tells a record without user data from one with a length of 0: the first keeps the layer's
      // data, the second clears it.
      c.hasUserData = true;
      c.userDataLen = r.i32();
      if (c.userDataLen < 0) corrupted();
      r.need(c.userDataLen);
      c.userData.resize(static_cast<std::size_t>(c.userDataLen));
      r.bytes(c.userData.data(), c.userDataLen);
      c.isMask = r.boolean();
    }
    if (h >= 4) c.selectable = r.boolean();
    if (h >= 6) c.drawOuter = r.boolean();
    if (h >= 8) c.feathering = r.i32();
    if (h >= 9) {
      c.rotateCenterX = r.f64();
      c.rotateCenterY = r.f64();
      c.rotate = r.f64();
      c.groupIndex = r.i32();
      c.selected = r.boolean();
    }
    const uint32_t low = r.value<uint32_t>();
    const uint32_t high = r.value<uint32_t>();
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. A low half of 16 and a high half of 1 give 4294967312.
    const uint64_t dataPos = uint64_t{high} << 32 | low;
    // Compared as unsigned, so an offset with its top bit set is refused and does not turn
    // negative. An offset equal to the stream size is refused too, as no byte follows it.
    if (dataPos >= static_cast<uint64_t>(streamSize)) corrupted();
    // The image data lies elsewhere in the stream, so the end of the fields is kept to return to
    // after the image is read.
    const int64_t after = s.Position();

    // The image first: a record whose image cannot be read changes nothing
    // of the layer.
    s.SetPosition(static_cast<int64_t>(dataPos));
    if (FileFormat == -1 || FileFormat == -2) {
      BoundedReader data(s, streamSize);
      const int32_t n = data.i32();
      if (n < 0) corrupted();
      // Tests the length against the bytes left after the offset before the block is allocated.
      data.need(n);
      std::vector<uint8_t> block(static_cast<std::size_t>(n));
      if (n > 0) data.bytes(block.data(), n);
      if (FileFormat == -1) block = inflateBlock(block);
      // The raw image is loaded into the bitmap the owner currently has for its image, which is
      // why the method needs an owner at all.
      TVXBitmap* target = fOwner->CurrentImageBitmap();
      if (!target) throw EVXException("Owner has no image to load the layer into");
      if (!target->LoadRAWFromBufferOrStream(block.data(), static_cast<int64_t>(block.size()), nullptr)) corrupted();
    } else {
      if (!fOwner->LoadImageFromStream(&s, FileFormat, c.isMask)) corrupted();
    }

    fVisible = c.visible;
    fVisibleBox = c.visibleBox;
    fTransparency = c.transparency;
    fOpacity = c.opacity;
    fPosX = c.posX;
    fPosY = c.posY;
    fCropped = c.cropped;
    fLocked = c.locked;
    Magnify = c.magnify;
    fOperation = c.operation;
    SetWidthD(c.width);
    SetHeightD(c.height);
    fResampleFilter = c.filter;
    fUseResampleFilter = c.useFilter;
    fName = c.name;
    if (c.hasUserData) {
      fUserData = std::move(c.userData);
      fUserDataLen = c.userDataLen;
    }
    fIsMask = c.isMask;
    fSelectable = c.selectable;
    fDrawOuter = c.drawOuter;
    fAlphaEdgeFeathering = c.feathering;
    fRotateCenterX = c.rotateCenterX;
    fRotateCenterY = c.rotateCenterY;
    fRotate = c.rotate;
    fGroupIndex = c.groupIndex;
    fSelected = c.selected;
    // The legacy record has no client area box, so the one the layer had before the load is
    // cleared.
    fClientAreaBox = TRect{};
    // Comes after the setters and assignments, so that the load itself does not leave the layer
    // marked as modified.
    SetModified(false);
    s.SetPosition(after);
  } catch (...) {
    s.SetPosition(start);
    throw;
  }
}

}  // namespace varnexa
