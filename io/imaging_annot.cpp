// Imaging annotations: the mark list and the TIFF annotation block.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/definitions.h"
#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// Entry types 2 and 6 carry named blocks, type 5 an attribute record. A record of type 5 starts a
// mark, and the type 6 blocks after it belong to that mark until the next type 5 entry.
constexpr int32_t kDefaultBlock = 2;
constexpr int32_t kMarkAttributes = 5;
constexpr int32_t kMarkBlock = 6;

// Entry type and entry size.
constexpr int64_t kEntryHeader = 8;
// Name and data length of a named block; the entry size written for one.
constexpr int64_t kNamedBlockHeader = 12;
// Shorter names are padded with zeros to this size; "OiAnoDat" and "OiAnText" fill all eight bytes
// and so have no terminator in the buffer.
constexpr int64_t kNameSize = 8;
// Orientation, reserved, creation scale and text length before the text.
constexpr int64_t kTextHeader = 16;
constexpr int32_t kDefaultCreationScale = 7500;
constexpr int32_t kImageBlockSize = 56;
// Embedded images are stored at this resolution.
constexpr int32_t kDIBResolution = 200;

constexpr std::string_view kAnnotationData = "OiAnoDat";
constexpr std::string_view kDIB = "OiDIB";
constexpr std::string_view kGroup = "OiGroup";
constexpr std::string_view kIndex = "OiIndex";
constexpr std::string_view kAnnotationText = "OiAnText";

// Puts the number together byte by byte, lowest byte first, so neither the alignment of p nor the
// byte order of the machine matters: 10 27 00 00 (hex) gives 10000. The caller must have checked
// that four bytes are there.
uint32_t getU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }

// The kind decides which named block carries a mark's data: kinds 7 to 10 use the text block, 3
// and 4 a point list, 1 a DIB. Marks of other kinds are kept with their attributes alone. Reading
// and writing both go by these tests, so a new kind has to fit both.
bool isTextMark(int32_t kind) { return kind >= 7 && kind <= 10; }
bool isLineMark(int32_t kind) { return kind == 3 || kind == 4; }

// ---- the attribute record ----------------------------------------------------

class FieldReader {
public:
  // Reads without any bounds check; whoever creates one must know that all the bytes to be read
  // are there.
  explicit FieldReader(const uint8_t* p) : fP(p) {}
  uint32_t u32() {
    const uint32_t v = getU32(fP);
    fP += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint8_t u8() { return *fP++; }
  void bytes(void* dest, std::size_t n) {
    std::memcpy(dest, fP, n);
    fP += n;
  }

private:
  const uint8_t* fP;
};

// The order of these statements is the layout of the record in the file. BlockWriter::attributes
// writes the same fields in the same order, so a change here needs the same change there. Needs
// kMarkAttributesSize readable bytes at p, which BlockReader::read checks first.
OIAN_MARK_ATTRIBUTES readAttributes(const uint8_t* p) {
  FieldReader r(p);
  OIAN_MARK_ATTRIBUTES a;
  a.uType = r.i32();
  a.lrBounds.Left = r.i32();
  a.lrBounds.Top = r.i32();
  a.lrBounds.Right = r.i32();
  a.lrBounds.Bottom = r.i32();
  for (TRGBQuad* c : {&a.rgbColor1, &a.rgbColor2}) {
    c->rgbBlue = r.u8();
    c->rgbGreen = r.u8();
    c->rgbRed = r.u8();
    c->rgbReserved = r.u8();
  }
  a.bHighlighting = r.i32();
  a.bTransparent = r.i32();
  a.uLineSize = r.u32();
  a.uReserved1 = r.u32();
  a.uReserved2 = r.u32();
  TLogFontA& f = a.lfFont;
  f.lfHeight = r.i32();
  f.lfWidth = r.i32();
  f.lfEscapement = r.i32();
  f.lfOrientation = r.i32();
  f.lfWeight = r.i32();
  f.lfItalic = r.u8();
  f.lfUnderline = r.u8();
  f.lfStrikeOut = r.u8();
  f.lfCharSet = r.u8();
  f.lfOutPrecision = r.u8();
  f.lfClipPrecision = r.u8();
  f.lfQuality = r.u8();
  f.lfPitchAndFamily = r.u8();
  // The whole array is copied as stored, with no terminator added, so a name that fills it stays
  // unterminated.
  r.bytes(f.lfFaceName, sizeof f.lfFaceName);
  a.bReserved3 = r.u32();
  a.Time = r.i32();
  a.bVisible = r.i32();
  a.dwReserved4 = r.u32();
  for (int32_t& v : a.lReserved) v = r.i32();
  return a;
}

// ---- the block writer ----------------------------------------------------------

class BlockWriter {
public:
  // Lowest byte first, the counterpart of getU32.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) fOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u8(uint8_t v) { fOut.push_back(v); }
  void bytes(const void* p, std::size_t n) {
    checkRoom(n);
    const auto* b = static_cast<const uint8_t*>(p);
    fOut.insert(fOut.end(), b, b + n);
  }
  void zeros(std::size_t n) { fOut.insert(fOut.end(), n, 0); }

  // The counterpart of readAttributes; both must list the fields in the same order and widths.
  void attributes(const OIAN_MARK_ATTRIBUTES& a) {
    i32(a.uType);
    i32(a.lrBounds.Left);
    i32(a.lrBounds.Top);
    i32(a.lrBounds.Right);
    i32(a.lrBounds.Bottom);
    for (const TRGBQuad* c : {&a.rgbColor1, &a.rgbColor2}) {
      u8(c->rgbBlue);
      u8(c->rgbGreen);
      u8(c->rgbRed);
      u8(c->rgbReserved);
    }
    i32(a.bHighlighting);
    i32(a.bTransparent);
    u32(a.uLineSize);
    u32(a.uReserved1);
    u32(a.uReserved2);
    const TLogFontA& f = a.lfFont;
    i32(f.lfHeight);
    i32(f.lfWidth);
    i32(f.lfEscapement);
    i32(f.lfOrientation);
    i32(f.lfWeight);
    for (uint8_t b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                      f.lfQuality, f.lfPitchAndFamily})
      u8(b);
    bytes(f.lfFaceName, sizeof f.lfFaceName);
    u32(a.bReserved3);
    i32(a.Time);
    i32(a.bVisible);
    u32(a.dwReserved4);
    for (int32_t v : a.lReserved) i32(v);
  }

  void attributeEntry(const OIAN_MARK_ATTRIBUTES& a) {
    i32(kMarkAttributes);
    i32(kMarkAttributesSize);
    attributes(a);
  }

  // A named block whose data the caller writes next; its length is patched
  // by endBlock.
  void beginBlock(int32_t entryType, std::string_view name) {
    i32(entryType);
    // The entry size covers just the name and the length field (8 + 4), not the data after them.
    // BlockReader steps over this number without looking at it and relies on the block's own
    // length.
    i32(static_cast<int32_t>(kNamedBlockHeader));
    char padded[kNameSize] = {};
    // A name longer than eight characters is cut; "OiDIB" is followed by three zero bytes.
    std::memcpy(padded, name.data(), std::min<std::size_t>(name.size(), kNameSize));
    bytes(padded, kNameSize);
    // There is one remembered position, so blocks cannot be nested: each beginBlock needs its
    // endBlock before the next one begins.
    fLengthAt = fOut.size();
    u32(0);
  }
  void endBlock() {
    // The four bytes of the length field itself do not count. For the first block
    // SaveToStandardBuffer writes, the field is at offset 24 and the data "0" with its terminator
    // ends at 30, so the length is 30 - 24 - 4 = 2.
    const std::size_t length = fOut.size() - fLengthAt - 4;
    for (int i = 0; i < 4; ++i) fOut[fLengthAt + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  // The closing zero byte is part of the data and is counted in the block's length.
  void textBlock(int32_t entryType, std::string_view name, std::string_view text) {
    beginBlock(entryType, name);
    bytes(text.data(), text.size());
    u8(0);
    endBlock();
  }

  const std::vector<uint8_t>& out() const noexcept { return fOut; }

private:
  // The whole block's length is a 32-bit number.
  void checkRoom(std::size_t n) const {
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - fOut.size())
      throw EVXException("Imaging annotations do not fit in one annotation block");
  }

  std::vector<uint8_t> fOut;
  std::size_t fLengthAt = 0;
};

// ---- the block reader ----------------------------------------------------------

// The bytes of a named block inside the buffer being read.
struct Span {
  // Points into the buffer being read and owns nothing. It is set even for a block with no data,
  // so present() tells a block of length 0 from one that never came.
  const uint8_t* data = nullptr;
  int64_t size = 0;
  bool present() const noexcept { return data != nullptr; }
};

// The named blocks of one mark (or the default ones) that carry its data.
struct Holder {
  Span points;  // pointCount points of 8 bytes each
  int32_t pointCount = 0;
  Span dib;
  Span text;

  void clear() { *this = Holder{}; }
};

class BlockReader {
public:
  // Keeps a pointer to the caller's bytes, which must stay valid until read has returned.
  BlockReader(const uint8_t* bytes, int64_t length) : fBytes(bytes), fLength(length) {}

  // Reads all entries into objects; see the header for the rules.
  void read(TObjectList& objects) {
    if (fLength < 8) return;
    // The second number of the buffer's header chooses the form of the named blocks: 0 means four
    // more bytes after each length field, anything else the short form. SaveToStandardBuffer
    // writes 1 and so the short form.
    fWideLengths = getI32(fBytes + 4) == 0;
    int64_t pos = 8;
    while (pos < fLength) {
      if (fLength - pos < kEntryHeader) break;
      const int32_t type = getI32(fBytes + pos);
      pos += kEntryHeader;
      if (type == kDefaultBlock || type == kMarkBlock) {
        // A block that does not fit or has a bad point count ends the parse, but the finishMark
        // after the loop still stores the current mark with what was read for it.
        if (!readNamedBlock(pos, type == kDefaultBlock ? fDefault : fMark)) break;
      } else if (type == kMarkAttributes) {
        // The blocks of a mark follow its attributes, so the previous mark is complete only when
        // the next record starts. It has to be stored before fMark is cleared and fAttrib
        // overwritten, as it is built from both.
        finishMark(objects);
        fMark.clear();
        if (fLength - pos < kMarkAttributesSize) break;
        fAttrib = readAttributes(fBytes + pos);
        pos += kMarkAttributesSize;
      }
    }
    finishMark(objects);
  }

private:
  // False when the block does not fit in the buffer.
  bool readNamedBlock(int64_t& pos, Holder& holder) {
    // 12 bytes in the short form, 16 in the wide one.
    const int64_t header = kNamedBlockHeader + (fWideLengths ? 4 : 0);
    if (fLength - pos < header) return false;
    const auto* name = reinterpret_cast<const char*>(fBytes + pos);
    const std::string_view blockName(name, strnlen(name, kNameSize));
    // Held in 64 bits, so a length of 2^31 or more stays positive and fails the comparison with
    // the bytes left. In the wide form the four extra bytes are skipped, not added to the length.
    const int64_t dataLength = getU32(fBytes + pos + kNameSize);
    pos += header;
    if (dataLength > fLength - pos) return false;
    const Span data{fBytes + pos, dataLength};
    pos += dataLength;

    if (blockName == kAnnotationData) {
      // Only lines keep what this block holds; the image block of image marks
      // is not interpreted.
      if (isLineMark(fAttrib.uType)) {
        // The data starts with two counts; the first is passed over and the second is used. Three
        // points need 8 + 3 * 8 = 32 bytes.
        if (data.size < 8) return false;
        const int32_t count = getI32(data.data + 4);
        // The multiplication is done in 64 bits, as a large count times 8 would overflow 32 bits
        // and could pass the test.
        if (count < 0 || int64_t{count} * 8 > data.size - 8) return false;
        holder.points = {data.data + 8, int64_t{count} * 8};
        holder.pointCount = count;
      }
    } else if (blockName == kDIB) {
      holder.dib = data;
    } else if (blockName == kAnnotationText) {
      holder.text = data;
    }
    // OiFilNam, OiGroup, OiIndex and unknown names are not kept.
    return true;
  }

  // Turns the collected attributes and blocks into one object. A type of 0 or less means that
  // there is no current mark. A missing or unreadable data block does not drop the mark: it is
  // added without its image, points or text.
  void finishMark(TObjectList& objects) {
    if (fAttrib.uType <= 0) return;
    auto object = std::make_unique<TVXImagingObject>();
    object->attrib = fAttrib;
    const int32_t kind = fAttrib.uType;
    if (kind == 1 && fMark.dib.present()) {
      auto image = std::make_unique<TVXBitmap>();
      if (VXCopyDIBToBitmap(fMark.dib.data, fMark.dib.size, *image, nullptr, 0)) object->image = std::move(image);
    } else if (isLineMark(kind) && fMark.pointCount > 0) {
      object->points.reset(new TPoint[static_cast<std::size_t>(fMark.pointCount)]);
      for (int32_t i = 0; i < fMark.pointCount; ++i)
        object->points[i] = {getI32(fMark.points.data + 8 * i), getI32(fMark.points.data + 8 * i + 4)};
      object->pointsLen = fMark.pointCount;
    } else if (isTextMark(kind) && fMark.text.present() && fMark.text.size >= kTextHeader) {
      const auto* chars = reinterpret_cast<const char*>(fMark.text.data + kTextHeader);
      // The text ends at its first zero byte or at the end of the block, whichever comes first;
      // the length stored in the text header is not consulted.
      const std::size_t length = strnlen(chars, static_cast<std::size_t>(fMark.text.size - kTextHeader));
      object->text.reset(new char[length + 1]);
      std::memcpy(object->text.get(), chars, length);
      object->text[length] = '\0';
      // The creation scale is the third number of the text header, at offset 8. Without a usable
      // text block the height stays as stored.
      object->attrib.lfFont.lfHeight = rescaledHeight(object->attrib.lfFont.lfHeight, getI32(fMark.text.data + 8));
    }
    objects.Add(object.release());
    // A mark is finished once, also when the next attribute record is cut
    // short and the end of the parse finishes "the current mark" again.
    fAttrib = OIAN_MARK_ATTRIBUTES{};
  }

  // Font heights are stored for the creation scale of the text; they are
  // brought to the scale of 7500 in two truncating steps.
  static int32_t rescaledHeight(int32_t height, int32_t creationScale) {
    // A stored scale of 0 counts as 7500, which also keeps the division below from dividing by
    // zero.
    if (creationScale == 0) creationScale = kDefaultCreationScale;
    // Height -24 at scale 1500 gives q = -16 and then -120. The product needs 64 bits, and a small
    // scale can still push the result past 32 bits, hence the clamp.
    const int64_t q = int64_t{height} * 1000 / creationScale;
    // 7.5 x q, truncated toward zero.
    const int64_t h = q * 15 / 2;
    return static_cast<int32_t>(
        std::clamp<int64_t>(h, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }

  const uint8_t* fBytes;
  int64_t fLength;
  bool fWideLengths = false;
  Holder fDefault;
  Holder fMark;
  OIAN_MARK_ATTRIBUTES fAttrib;
};

}  // namespace

// ---- TVXImagingObject ---------------------------------------------------------------

TVXImagingObject::TVXImagingObject() = default;
TVXImagingObject::~TVXImagingObject() = default;

// ---- TVXImagingAnnot ----------------------------------------------------------------

TVXImagingAnnot::TVXImagingAnnot() = default;

TVXImagingAnnot::~TVXImagingAnnot() { Clear(); }

// Gives nullptr for an index outside 0 to ObjectsCount() - 1; the list keeps the object.
TVXImagingObject* TVXImagingAnnot::GetObject(int32_t idx) const {
  if (idx < 0 || idx >= ObjectsCount()) return nullptr;
  return static_cast<TVXImagingObject*>(fObjects.Items(idx));
}

void TVXImagingAnnot::Clear() { fObjects.Clear(); }

void TVXImagingAnnot::Assign(const TVXImagingAnnot* Source) {
  // Assigning to itself must stop here, because Clear would empty the source before it is copied.
  if (Source == nullptr || Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source->ObjectsCount(); ++i) {
    const TVXImagingObject& source = *Source->GetObject(i);
    auto copy = std::make_unique<TVXImagingObject>();
    copy->attrib = source.attrib;
    // Without an array or with a length of 0 or less, the copy keeps the empty state of a new
    // object.
    if (source.points != nullptr && source.pointsLen > 0) {
      const auto count = static_cast<std::size_t>(source.pointsLen);
      copy->points.reset(new TPoint[count]);
      std::copy_n(source.points.get(), count, copy->points.get());
      copy->pointsLen = source.pointsLen;
    }
    if (source.text != nullptr) {
      const std::size_t length = std::strlen(source.text.get());
      copy->text.reset(new char[length + 1]);
      std::memcpy(copy->text.get(), source.text.get(), length + 1);
    }
    // The copy gets a bitmap object of its own, as it does its own points and text.
    if (source.image != nullptr) copy->image = std::make_unique<TVXBitmap>(source.image.get());
    fObjects.Add(copy.release());
  }
}

// Adds the marks to those already in the list; call Clear first to replace them. A null or empty
// buffer changes nothing, fUserChanged included.
void TVXImagingAnnot::LoadFromStandardBuffer(const void* buffer, int32_t buflen) {
  if (buffer == nullptr || buflen <= 0) return;
  BlockReader(static_cast<const uint8_t*>(buffer), buflen).read(fObjects);
  fUserChanged = false;
}

// An empty list gives nullptr and 0 without an error. Otherwise the caller receives a block from
// VXTryGetMem and has to free it.
void TVXImagingAnnot::SaveToStandardBuffer(void*& Buffer, int32_t& BufferLength) const {
  Buffer = nullptr;
  BufferLength = 0;
  if (ObjectsCount() == 0) return;

  BlockWriter w;
  w.u32(0);
  w.u32(1);
  w.textBlock(kDefaultBlock, kGroup, "0");
  w.textBlock(kDefaultBlock, kIndex, "1");
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  for (int32_t i = 0; i < ObjectsCount(); ++i) {
    const TVXImagingObject& object = *GetObject(i);
    const int32_t kind = object.attrib.uType;
    // The attributes must come before the mark's blocks, since the reader assigns a block to the
    // last record it saw and needs the kind to interpret line data.
    w.attributeEntry(object.attrib);
    if (kind == 1) {
      w.beginBlock(kMarkBlock, kAnnotationData);
      for (int32_t v : {1, 1000, settings->SystemDPIX, settings->SystemDPIY, settings->SystemDPIX,
                        settings->SystemDPIY, 0, 0})
        w.i32(v);
      // The eight numbers above take 32 bytes; 24 zero bytes fill the block up to 56.
      w.zeros(kImageBlockSize - 32);
      w.endBlock();
      // A mark without an image (or with an empty one) has no DIB to write.
      if (object.image != nullptr) {
        const std::vector<uint8_t> dib = _CopyBitmaptoDIBEx(*object.image, 0, 0, 0, 0, kDIBResolution, kDIBResolution);
        if (!dib.empty()) {
          w.beginBlock(kMarkBlock, kDIB);
          w.bytes(dib.data(), dib.size());
          w.endBlock();
        }
      }
    } else if (isLineMark(kind)) {
      // A missing array or a negative length is written as a block with both counts 0 and no
      // points.
      const int32_t count = object.points != nullptr ? std::max(object.pointsLen, 0) : 0;
      w.beginBlock(kMarkBlock, kAnnotationData);
      w.i32(count);
      w.i32(count);
      for (int32_t p = 0; p < count; ++p) {
        w.i32(object.points[p].X);
        w.i32(object.points[p].Y);
      }
      w.endBlock();
    } else if (isTextMark(kind)) {
      const std::string_view text = object.text != nullptr ? std::string_view(object.text.get()) : std::string_view();
      w.beginBlock(kMarkBlock, kAnnotationText);
      // These four numbers are the 16 bytes of kTextHeader. The text length leaves out the
      // terminator, while the block's length includes it: "Hello" stores 5 here in a block of 16 +
      // 5 + 1 = 22 bytes.
      for (int32_t v : {0, 1000, kDefaultCreationScale, static_cast<int32_t>(text.size())}) w.i32(v);
      w.bytes(text.data(), text.size());
      w.u8(0);
      w.endBlock();
    }
    w.textBlock(kMarkBlock, kGroup, "0");
    w.textBlock(kMarkBlock, kIndex, IntToStr(i));
  }

  const std::vector<uint8_t>& out = w.out();
  // checkRoom runs just for bytes(); numbers, single bytes and zeros are added without it, so the
  // total is tested once more before it is narrowed to 32 bits.
  if (out.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException("Imaging annotations do not fit in one annotation block");
  void* block = nullptr;
  VXTryGetMem(block, static_cast<int32_t>(out.size()));
  if (block == nullptr)
    throw EOutOfMemory(Format("Out of memory for %d bytes of imaging annotations", {static_cast<int64_t>(out.size())}));
  std::memcpy(block, out.data(), out.size());
  // The outputs are set last, so an exception on the way leaves them at nullptr and 0.
  Buffer = block;
  BufferLength = static_cast<int32_t>(out.size());
}

void TVXImagingAnnot::SaveToStream(TStream* /*Stream*/) const {}

void TVXImagingAnnot::LoadFromStream(TStream* /*Stream*/) {}

}  // namespace varnexa
