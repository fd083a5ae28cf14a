// The DICOM element reader: the preamble, the file meta group, the data set
// in the transfer syntax's byte order and VR mode, sequences with defined or
// undefined lengths, and the place of the pixel data.
//
// Every length is checked against the bytes the stream (or the enclosing
// sequence or item) still holds before anything is allocated for it, and
// sequences nested deeper than kMaxNesting are refused.

#include <charconv>
#include <cstring>
#include <string>

#include "codecs/dicom/dicom_codec.h"
#include "codecs/dicom/dicom_read_p.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace detail::dicom {

namespace {

constexpr int32_t kMaxNesting = 32;

enum class Step { Element, Delimiter, End, Failed };

bool isUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

class ElementReader {
public:
  ElementReader(TDicomReadContext& Context, TStream& Stream) : c(Context), s(Stream) {}

  // Reads the elements up to Limit (or a delimiter) into List.
  Step readList(TVXDicomTags& List, int64_t Limit, int32_t Depth) {
    for (;;) {
      const Step step = readElement(List, Limit, Depth);
      if (step != Step::Element) return step;
    }
  }

private:
  bool fail(const std::string& Why) {
    abortWith(c.Progress, "DICOM: " + Why);
    return false;
  }

  Step failStep(const std::string& Why) {
    fail(Why);
    return Step::Failed;
  }

  bool read(void* Dest, int64_t Count) { return s.Read(Dest, Count) == Count; }

  uint16_t u16(const uint8_t* p, bool Little) const {
    return Little ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[1] | p[0] << 8);
  }
  uint32_t u32(const uint8_t* p, bool Little) const {
    return Little ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24
                  : uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
  }

  // The data set after the meta group is read as its transfer syntax says.
  // A file without preamble and syntax is implicit VR; one with a preamble
  // but no syntax is looked at: two capital letters where an explicit VR
  // would stand make it explicit little endian.
  bool applySyntax(TVXDicomTags& Root) {
    c.MetaDone = true;
    c.TransferSyntax = Trim(Root.GetTagString(kMetaGroup, 0x0010));
    const std::string& ts = c.TransferSyntax;
    c.LittleEndian = ts != kExplicitBE;
    if (ts == kDeflatedLE) return fail("the deflated transfer syntax is not supported");
    if (ts.empty() && c.Implicit) {
      // No preamble and no meta group: implicit VR little endian.
    } else if (ts.empty()) {
      uint8_t vr[2];
      const int64_t at = s.Position();
      c.Implicit = !(read(vr, 2) && isUpper(vr[0]) && isUpper(vr[1]));
      s.SetPosition(at);
    } else {
      c.Implicit = ts == kImplicitLE;
    }
    return true;
  }

  Step readElement(TVXDicomTags& List, int64_t Limit, int32_t Depth) {
    const int64_t start = s.Position();
    if (start >= Limit) return Step::End;
    if (Limit - start < 8) return failStep("an element header is cut short");
    uint8_t head[8];
    if (!read(head, 4)) return failStep("an element header is cut short");
    bool meta = false;
    if (!c.MetaDone) {
      if (u16(head, true) == kMetaGroup) meta = true;
      else if (!applySyntax(*c.IOParams.DICOM_Tags())) return Step::Failed;
    }
    const bool little = meta || c.LittleEndian;
    const bool implicit = !meta && c.Implicit;
    const uint16_t group = u16(head, little), element = u16(head + 2, little);

    if (group == kItemGroup) {
      if (!read(head + 4, 4)) return failStep("an item header is cut short");
      if (element == kItemEnd || element == kSequenceEnd) return Step::Delimiter;
      return failStep("an item stands outside a sequence");
    }

    std::string vr;
    uint32_t length = 0;
    if (implicit) {
      if (!read(head + 4, 4)) return failStep("an element header is cut short");
      length = u32(head + 4, little);
      TVXDicomTagType known = dvUN;
      vr = VXDicomTagInfo(group, element, known) ? VXDicomTagTypeToVR(known) : "UN";
    } else {
      uint8_t v[4];
      if (!read(v, 4)) return failStep("an element header is cut short");
      if (!isUpper(v[0]) || !isUpper(v[1]))
        return failStep("element (" + hex4(group) + "," + hex4(element) + ") has no value representation");
      vr.assign(reinterpret_cast<const char*>(v), 2);
      if (hasLongLength(vr)) {
        if (!read(head + 4, 4)) return failStep("an element header is cut short");
        length = u32(head + 4, little);
      } else {
        length = u16(v + 2, little);
      }
    }
    TVXDicomTagType type = VXDicomVRToTagType(vr);
    if (implicit && type == dvUnknown) type = dvUN;
    const int64_t valueStart = s.Position();

    if (group == kPixelGroup && element == kPixelData && Depth == 0) return readPixelData(List, length, Limit, vr);

    if (length == kUndefinedLength || type == dvSQ) {
      if (Depth >= kMaxNesting) return failStep("sequences are nested too deeply");
      int64_t end = Limit;
      if (length != kUndefinedLength) {
        if (length > Limit - valueStart)
          return failStep("sequence (" + hex4(group) + "," + hex4(element) + ") runs past its container");
        end = valueStart + length;
      }
      auto items = std::make_unique<DicomItemList>();
      if (!readItems(*items, end, length == kUndefinedLength, Depth + 1)) return Step::Failed;
      List.AddTag(group, element, dvSQ, nullptr, 0, std::move(items));
      return Step::Element;
    }

    if (length > Limit - valueStart || length > 0x7FFFFFFF)
      return failStep("element (" + hex4(group) + "," + hex4(element) + ") of " + std::to_string(length) +
                  " bytes runs past the data");
    std::unique_ptr<uint8_t[]> data(new uint8_t[length + 1]);
    if (!read(data.get(), length)) return failStep("an element value is cut short");
    data[length] = 0;
    if (!little) swapUnits(data.get(), length, swapUnit(type));
    List.AddTag(group, element, type, std::move(data), static_cast<int32_t>(length), nullptr);
    return Step::Element;
  }

  // Items up to End, or to the sequence delimiter when Undefined.
  bool readItems(DicomItemList& Items, int64_t End, bool Undefined, int32_t Depth) {
    while (s.Position() < End) {
      uint8_t h[8];
      if (End - s.Position() < 8 || !read(h, 8)) return fail("an item header is cut short");
      const bool little = c.LittleEndian || !c.MetaDone;
      const uint16_t group = u16(h, little), element = u16(h + 2, little);
      const uint32_t length = u32(h + 4, little);
      if (group != kItemGroup) return fail("a sequence holds an element that is not an item");
      if (element == kSequenceEnd) {
        if (Undefined) return true;
        continue;
      }
      if (element != kItem) return fail("a sequence holds an unknown item tag");
      int64_t itemEnd = End;
      if (length != kUndefinedLength) {
        if (length > End - s.Position()) return fail("an item runs past its sequence");
        itemEnd = s.Position() + length;
      }
      auto item = std::make_unique<TVXDicomTags>();
      item->SetSorted(false);
      const Step step = readList(*item, itemEnd, Depth);
      if (step == Step::Failed) return false;
      if (step == Step::End && length == kUndefinedLength) return fail("an item has no end");
      Items.push_back(std::move(item));
    }
    if (Undefined) return fail("a sequence has no end");
    return true;
  }

  Step readPixelData(TVXDicomTags& List, uint32_t Length, int64_t Limit, const std::string& VR) {
    c.ImagePos = s.Position();
    c.HasPixelData = true;
    // Big-endian files store OW pixel data as 16-bit words whatever the
    // bits allocated; OB data are bytes in either order.
    c.PixelBytesSwapped = !c.LittleEndian && VR == "OW";
    if (Length != kUndefinedLength) {
      if (Length > Limit - c.ImagePos) return failStep("the pixel data run past the end of the file");
      c.PixelLength = Length;
      if (VXGetGlobalSettings()->DICOMKeepMainImageTag && Length <= 0x7FFFFFFF) {
        std::unique_ptr<uint8_t[]> data(new uint8_t[Length + 1]);
        if (!read(data.get(), Length)) return failStep("the pixel data are cut short");
        data[Length] = 0;
        List.AddTag(kPixelGroup, kPixelData, c.BitsAllocatedHint() > 8 ? dvOW : dvOB, std::move(data),
                    static_cast<int32_t>(Length), nullptr);
      }
      s.SetPosition(c.ImagePos + Length);
      return Step::Element;
    }
    c.Encapsulated = true;
    for (;;) {
      uint8_t h[8];
      if (Limit - s.Position() < 8 || !read(h, 8)) return failStep("the pixel data items are cut short");
      const uint16_t group = u16(h, c.LittleEndian), element = u16(h + 2, c.LittleEndian);
      const uint32_t length = u32(h + 4, c.LittleEndian);
      if (group != kItemGroup) return failStep("the encapsulated pixel data hold a non-item");
      if (element == kSequenceEnd) break;
      if (element != kItem || length == kUndefinedLength || length > Limit - s.Position())
        return failStep("a pixel data fragment runs past the end of the file");
      c.Fragments.push_back({s.Position(), length});
      s.SetPosition(s.Position() + length);
    }
    return Step::Element;
  }

  TDicomReadContext& c;
  TStream& s;
};

}  // namespace

std::string hex4(uint16_t Value) {
  static const char* digits = "0123456789ABCDEF";
  std::string t(4, '0');
  for (int i = 3; i >= 0; --i, Value = static_cast<uint16_t>(Value >> 4)) t[static_cast<size_t>(i)] = digits[Value & 15];
  return t;
}

double firstDecimal(const std::string& Text, double Default) {
  const std::string t = Trim(Text.substr(0, Text.find('\\')));
  double v = 0;
  const char* b = t.data();
  if (!t.empty() && *b == '+') ++b;
  const auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() ? v : Default;
}

int32_t TDicomReadContext::BitsAllocatedHint() const {
  return static_cast<int32_t>(IOParams.DICOM_Tags()->GetTagNumeric(kImageGroup, 0x0100, 0));
}

}  // namespace detail::dicom

using detail::dicom::TDicomReadContext;

// The file starts at the stream's position (a DICOM file inside another
// one, or behind other data), and its preamble is read from there.
bool VXDicomReadPreamble(TDicomReadContext& Context) {
  TStream& s = Context.Stream;
  const int64_t start = Context.StreamStart;
  uint8_t magic[4] = {};
  if (Context.StreamSize - start >= 132) {
    s.SetPosition(start + 128);
    if (s.Read(magic, 4) == 4 && std::memcmp(magic, "DICM", 4) == 0) return true;
  }
  s.SetPosition(start);
  Context.Implicit = true;
  return false;
}

bool VXDicomReadElements(TDicomReadContext& Context, TIOParams& IOParams) {
  Context.RescaleIntercept = IOParams.DICOM_RescaleIntercept;
  Context.RescaleSlope = IOParams.DICOM_RescaleSlope;
  Context.WindowCenter = IOParams.DICOM_WindowCenter;
  Context.WindowWidth = IOParams.DICOM_WindowWidth;
  Context.PaletteEntriesCount = 0;
  TVXDicomTags* tags = IOParams.DICOM_Tags();
  tags->Clear();
  detail::dicom::ElementReader reader(Context, Context.Stream);
  using detail::dicom::Step;
  for (;;) {
    const Step step = reader.readList(*tags, Context.StreamSize, 0);
    if (step == Step::Failed) return false;
    if (step == Step::End) return true;
    // A stray delimiter at the top level: some writers leave one behind.
  }
}

}  // namespace varnexa
