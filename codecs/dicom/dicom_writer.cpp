// The DICOM writer: the preamble, the meta group, the tag tree and one
// pixel-data element of one or more frames, native or encapsulated.
//
// Lengths that are known only afterwards (the meta group, sequences, items,
// the pixel data, RLE segment offsets) are written as placeholders and
// patched, so the stream must be seekable.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/dicom/dicom_codec.h"
#include "codecs/dicom/dicom_format_p.h"
#include "codecs/dicom/dicom_read_p.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "foundation/failure.h"
#include "foundation/packbits.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail::dicom;

struct TVXDicomWriteContext {
  TStream* Stream = nullptr;
  TProgressRec Progress{};
  int32_t LastPercent = -1;
  TIOParams* Params = nullptr;
  int32_t FrameCount = 0;
  int32_t FramesWritten = 0;
  bool LittleEndian = true;
  std::string TransferSyntax;
  bool Encapsulated = false;
  int64_t PixelLengthPos = -1;
  int64_t OffsetTablePos = -1;
  int64_t FirstFragmentPos = -1;
  int64_t MetaLengthPos = -1;
  // Where the NumberOfFrames text was written and its length, so that a
  // file ended before all announced frames came can say how many it holds.
  int64_t FrameCountPos = -1;
  int32_t FrameCountLen = 0;

  // Ours: the meta group's length is patched once; the bits of 1-bit
  // frames run on across rows and frames.
  bool MetaPatched = false;
  TVXPixelFormat Format = vxnull;
  uint8_t PendingBits = 0;
  int32_t PendingCount = 0;
  // A write the stream took short of: the save has failed (Aborting is
  // set) and nothing more is written.
  bool Failed = false;
};

namespace {

[[noreturn]] void refuse(const char* Text) { throw EVXException(Text); }

// Every write is checked: a stream that takes fewer bytes (a full disk)
// fails the save on the pack's failure path, once, and what follows is not
// written.
void put(TVXDicomWriteContext& c, const void* Data, int64_t Count) {
  if (c.Failed || Count <= 0) return;
  if (!detail::writeOrAbort(c.Stream, c.Progress, Data, Count, "DICOM: the stream took fewer bytes than written"))
    c.Failed = true;
}

void put16(TVXDicomWriteContext& c, uint16_t v, bool Little) {
  const uint8_t b[2] = {static_cast<uint8_t>(Little ? v : v >> 8), static_cast<uint8_t>(Little ? v >> 8 : v)};
  put(c, b, 2);
}

void put32(TVXDicomWriteContext& c, uint32_t v, bool Little) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[Little ? i : 3 - i] = static_cast<uint8_t>(v >> (8 * i));
  put(c, b, 4);
}

void patch32(TVXDicomWriteContext& c, int64_t At, uint32_t v, bool Little) {
  if (c.Failed) return;
  TStream& s = *c.Stream;
  const int64_t here = s.Position();
  s.SetPosition(At);
  put32(c, v, Little);
  s.SetPosition(here);
}

uint32_t lengthSince(TStream& s, int64_t From) { return static_cast<uint32_t>(s.Position() - From); }

void patchMetaLength(TVXDicomWriteContext& c) {
  if (c.MetaPatched) return;
  c.MetaPatched = true;
  if (c.MetaLengthPos >= 0) patch32(c, c.MetaLengthPos, lengthSince(*c.Stream, c.MetaLengthPos + 4), true);
}

// An element header; the position of its length field.
int64_t putHeader(TVXDicomWriteContext& c, uint16_t Group, uint16_t Element, const std::string& VR, uint32_t Length,
                  bool Little) {
  TStream& s = *c.Stream;
  put16(c, Group, Little);
  put16(c, Element, Little);
  put(c, VR.data(), 2);
  if (hasLongLength(VR)) {
    put16(c, 0, Little);
    const int64_t at = s.Position();
    put32(c, Length, Little);
    return at;
  }
  if (Length > 0xFFFF) throw EVXException("DICOM saving: the value of tag " + hex4(Group) + "," + hex4(Element) + " is too long");
  const int64_t at = s.Position();
  put16(c, static_cast<uint16_t>(Length), Little);
  return at;
}

void putList(TVXDicomWriteContext& c, const TVXDicomTags& List);

void putTag(TVXDicomWriteContext& c, const TVXDicomTag& Tag) {
  TStream& s = *c.Stream;
  if (Tag.Group != kMetaGroup) patchMetaLength(c);
  const bool little = Tag.Group == kMetaGroup || c.LittleEndian;
  if (Tag.Children) {
    const int64_t seqLength = putHeader(c, Tag.Group, Tag.Element, "SQ", 0, little);
    for (const auto& item : *Tag.Children) {
      put16(c, kItemGroup, little);
      put16(c, kItem, little);
      const int64_t itemLength = s.Position();
      put32(c, 0, little);
      if (item) putList(c, *item);
      patch32(c, itemLength, lengthSince(s, itemLength + 4), little);
    }
    patch32(c, seqLength, lengthSince(s, seqLength + 4), little);
    return;
  }
  std::string vr = VXDicomTagTypeToVR(Tag.DataType);
  if (vr == "??") vr = "UN";
  const int32_t length = Tag.Data ? std::max(0, Tag.DataLen) : 0;
  putHeader(c, Tag.Group, Tag.Element, vr, static_cast<uint32_t>(length), little);
  if (length == 0) return;
  if (Tag.Group == kImageGroup && Tag.Element == 0x0008 && c.FrameCountPos < 0) {
    c.FrameCountPos = s.Position();
    c.FrameCountLen = length;
  }
  const int32_t unit = swapUnit(Tag.DataType);
  if (little || unit == 1) {
    put(c, Tag.Data.get(), length);
  } else {
    // Values are held little-endian; the big-endian syntax stores them
    // swapped.
    std::vector<uint8_t> swapped(Tag.Data.get(), Tag.Data.get() + length);
    swapUnits(swapped.data(), length, unit);
    put(c, swapped.data(), length);
  }
}

void putList(TVXDicomWriteContext& c, const TVXDicomTags& List) {
  for (int32_t i = 0; i < List.Count(); ++i) putTag(c, *List.GetTag(i));
}

bool isOneOf(const std::string& ts, std::initializer_list<const char*> List) {
  return std::any_of(List.begin(), List.end(), [&ts](const char* uid) { return ts == uid; });
}

TVXPixelFormat declaredFormat(const TIOParams& p) {
  if (p.SamplesPerPixel == 3 && p.BitsPerSample == 8) return vx24RGB;
  if (p.SamplesPerPixel == 1 && p.BitsPerSample == 1) return vx1g;
  if (p.SamplesPerPixel == 1 && p.BitsPerSample == 8) return vx8g;
  if (p.SamplesPerPixel == 1 && p.BitsPerSample == 16) return vx16g;
  return vxnull;
}

// One row of the bitmap as the native pixel data store it.
void nativeRow(TVXDicomWriteContext& c, TVXBitmap& Bitmap, int32_t y, std::vector<uint8_t>& Out) {
  const int32_t w = Bitmap.GetWidth();
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  Out.clear();
  switch (c.Format) {
    case vx1g:
      // Packed on from the previous row, the first pixel in the lowest bit.
      for (int32_t x = 0; x < w; ++x) {
        if ((row[x >> 3] >> (7 - (x & 7)) & 1) != 0) c.PendingBits |= static_cast<uint8_t>(1 << c.PendingCount);
        if (++c.PendingCount == 8) {
          Out.push_back(c.PendingBits);
          c.PendingBits = 0;
          c.PendingCount = 0;
        }
      }
      break;
    case vx8g:
      Out.assign(row, row + w);
      break;
    case vx16g:
      Out.resize(static_cast<size_t>(w) * 2);
      for (int32_t x = 0; x < w; ++x) {
        const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
        Out[2 * x + (c.LittleEndian ? 0 : 1)] = static_cast<uint8_t>(v);
        Out[2 * x + (c.LittleEndian ? 1 : 0)] = static_cast<uint8_t>(v >> 8);
      }
      break;
    default: {
      const auto* rgb = reinterpret_cast<const TRGB*>(row);
      Out.resize(static_cast<size_t>(w) * 3);
      for (int32_t x = 0; x < w; ++x) {
        Out[3 * x] = rgb[x].r;
        Out[3 * x + 1] = rgb[x].g;
        Out[3 * x + 2] = rgb[x].b;
      }
    }
  }
}

// RLE Lossless: a 64-byte header, then one segment per byte plane, most
// significant byte first, each of even length.
std::vector<uint8_t> rleFrame(TVXDicomWriteContext& c, TVXBitmap& Bitmap) {
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  const int32_t planes = c.Format == vx24RGB ? 3 : c.Format == vx16g ? 2 : 1;
  std::vector<uint8_t> out(64, 0);
  out[0] = static_cast<uint8_t>(planes);
  std::vector<uint8_t> plane(static_cast<size_t>(w));
  for (int32_t k = 0; k < planes; ++k) {
    const auto offset = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + 4 * k + i] = static_cast<uint8_t>(offset >> (8 * i));
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
      for (int32_t x = 0; x < w; ++x) {
        if (c.Format == vx24RGB) {
          const TRGB px = reinterpret_cast<const TRGB*>(row)[x];
          plane[x] = k == 0 ? px.r : k == 1 ? px.g : px.b;
        } else if (c.Format == vx16g) {
          const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
          plane[x] = static_cast<uint8_t>(k == 0 ? v >> 8 : v);
        } else {
          plane[x] = row[x];
        }
      }
      detail::packBitsEncode(plane.data(), w, out);
    }
    if (out.size() % 2 != 0) out.push_back(0);
  }
  return out;
}

// The bytes a frame writer gives; its failure fails the save.
template <typename Write>
std::vector<uint8_t> codedFrame(const char* Coding, Write&& WriteFrame) {
  TMemoryStream stream;
  bool stop = false;
  TProgressRec progress{};
  progress.Aborting = &stop;
  WriteFrame(stream, progress);
  if (stop) throw EVXException(std::string("DICOM saving: the ") + Coding + " frame could not be written");
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(p, p + stream.Size());
}

std::vector<uint8_t> jpegFrame(TVXDicomWriteContext& c, TVXBitmap& Bitmap) {
  TIOParams params(nullptr);
  params.JPEG_Quality = c.Params->DICOM_JPEGQuality;
  if (c.Format == vx8g) {
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 1;
    params.JPEG_ColorSpace = ioJPEG_GRAYLEV;
  }
  return codedFrame("JPEG", [&](TStream& Stream, TProgressRec& Progress) {
    VXWriteJPEGStream(&Stream, &Bitmap, params, Progress);
  });
}

// A JPEG 2000 code stream: without loss for the lossless syntax, at the
// parameters' rate otherwise; grey as one component, colour as three.
std::vector<uint8_t> j2kFrame(TVXDicomWriteContext& c, TVXBitmap& Bitmap) {
  TIOParams params(nullptr);
  params.J2000_Rate = c.TransferSyntax == kJ2KLossless ? 1.0 : c.Params->DICOM_J2000Rate;
  if (c.Format == vx8g || c.Format == vx16g) {
    params.BitsPerSample = c.Format == vx16g ? 16 : 8;
    params.SamplesPerPixel = 1;
    params.J2000_ColorSpace = ioJ2000_GRAYLEV;
  } else {
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.J2000_ColorSpace = ioJ2000_RGB;
  }
  return codedFrame("JPEG 2000", [&](TStream& Stream, TProgressRec& Progress) {
    VXWriteJ2000Stream(&Stream, &Bitmap, params, 1, Progress);
  });
}

}  // namespace

DicomWriteContextPtr VXDicomWriteBegin(TStream& Stream, TIOParams& IOParams, int32_t FrameCount,
                                                        TProgressRec& Progress) {
  DicomWriteContextPtr c(new TVXDicomWriteContext);
  c->Stream = &Stream;
  c->Progress = Progress;
  c->Params = &IOParams;
  c->FrameCount = std::max(0, FrameCount);
  TVXDicomTags& tags = *IOParams.DICOM_Tags();
  c->TransferSyntax = Trim(tags.GetTagString(kMetaGroup, 0x0010));

  tags.SetTagNumeric(kMetaGroup, 0x0000, 0, true);
  const uint8_t version[2] = {0, 1};
  tags.SetTagByteBuffer(kMetaGroup, 0x0001, version, 2, true);
  if (!isOneOf(c->TransferSyntax, {kExplicitLE, kExplicitBE, kJPEGBaseline, kJ2KLossless, kJ2K, kRLE})) {
    c->TransferSyntax = kExplicitLE;
    tags.SetTagString(kMetaGroup, 0x0010, kExplicitLE, true);
  }
  const std::string& ts = c->TransferSyntax;
  tags.SetTagString(kImageGroup, 0x2110, isOneOf(ts, {kJPEGBaseline, kJPEGExtended, kJ2K}) ? "01" : "00", true);

  const TVXPixelFormat format = declaredFormat(IOParams);
  if (format == vxnull) refuse("DICOM saving: unsupported SamplesPerPixel and/or BitsPerSample");
  // RLE codes whole bytes, baseline JPEG 8-bit grey or colour only and JPEG
  // 2000 here 8- or 16-bit grey or colour.
  const bool j2k = ts == kJ2KLossless || ts == kJ2K;
  if ((ts == kRLE && format == vx1g) || ((ts == kJPEGBaseline || j2k) && format != vx8g && format != vx24RGB && (!j2k || format != vx16g)))
    refuse("DICOM saving: unsupported pixel format");
  c->Format = format;
  const int32_t bits = format == vx24RGB ? 8 : IOParams.BitsPerSample;
  tags.SetTagNumeric(kImageGroup, 0x0002, IOParams.SamplesPerPixel, true);
  // Baseline JPEG stores colour as subsampled YCbCr and JPEG 2000 with its
  // component transform, which the file must say: a reader takes "RGB"
  // compressed data for untransformed RGB.
  const char* photometric = format != vx24RGB       ? "MONOCHROME2"
                            : ts == kJPEGBaseline   ? "YBR_FULL_422"
                            : ts == kJ2KLossless    ? "YBR_RCT"
                            : ts == kJ2K            ? "YBR_ICT"
                                                    : "RGB";
  tags.SetTagString(kImageGroup, 0x0004, photometric, true);
  tags.SetTagNumeric(kImageGroup, 0x0100, bits, true);
  tags.SetTagNumeric(kImageGroup, 0x0101, bits, true);
  tags.SetTagNumeric(kImageGroup, 0x0102, bits - 1, true);
  tags.SetTagNumeric(kImageGroup, 0x0006, format == vx24RGB && ts == kRLE ? 1 : 0, true);
  tags.SetTagString(kImageGroup, 0x0008, std::to_string(c->FrameCount), true);
  tags.SetTagNumeric(kImageGroup, 0x0011, IOParams.Width, true);
  tags.SetTagNumeric(kImageGroup, 0x0010, IOParams.Height, true);
  tags.SetTagNumeric(kImageGroup, 0x0103, 0, true);
  if (IOParams.DICOM_Range == vxdrSetBlackWhite) refuse("DICOM_Range = vxdrSetBlackWhite not supported for saving");
  for (const uint16_t e : {0x1050, 0x1051, 0x1052, 0x1053}) tags.DeleteTag(kImageGroup, e, true);
  for (const uint16_t e : {0x1201, 0x1202, 0x1203}) tags.DeleteTag(kImageGroup, e, true);
  tags.DeleteTag(kPixelGroup, kPixelData, true);
  tags.DeleteGroup(kItemGroup);
  c->LittleEndian = ts != kExplicitBE;
  c->Encapsulated = ts != kExplicitLE && ts != kExplicitBE;
  if (tags.IndexOf(0x0008, 0x0016) < 0) tags.SetTagString(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7", true);

  static const uint8_t zeros[128] = {};
  put(*c, zeros, 128);
  put(*c, "DICM", 4);
  for (int32_t i = 0; i < tags.Count(); ++i) {
    const TVXDicomTag& tag = *tags.GetTag(i);
    // The meta group's length is the first meta value written.
    if (tag.Group == kMetaGroup && tag.Element == 0) c->MetaLengthPos = Stream.Position() + 8;
    putTag(*c, tag);
  }
  patchMetaLength(*c);
  return c;
}

void VXDicomWriteFrame(TVXDicomWriteContext& Context, TVXBitmap& Bitmap) {
  TVXDicomWriteContext& c = Context;
  if (c.Failed || c.FramesWritten >= c.FrameCount) return;
  if (Bitmap.GetPixelFormat() != c.Format || Bitmap.GetWidth() != c.Params->Width ||
      Bitmap.GetHeight() != c.Params->Height)
    refuse("DICOM saving: unsupported pixel format");
  TStream& s = *c.Stream;
  if (c.FramesWritten == 0) {
    const std::string vr = !c.Encapsulated && c.Format == vx16g ? "OW" : "OB";
    c.PixelLengthPos = putHeader(c, kPixelGroup, kPixelData, vr, 0, c.LittleEndian);
    if (c.Encapsulated) {
      put16(c, kItemGroup, c.LittleEndian);
      put16(c, kItem, c.LittleEndian);
      put32(c, static_cast<uint32_t>(4 * c.FrameCount), c.LittleEndian);
      c.OffsetTablePos = s.Position();
      for (int32_t i = 0; i < c.FrameCount; ++i) put32(c, 0, c.LittleEndian);
      c.FirstFragmentPos = s.Position();
    }
  }
  if (c.Encapsulated) {
    patch32(c, c.OffsetTablePos + 4 * int64_t{c.FramesWritten}, lengthSince(s, c.FirstFragmentPos), c.LittleEndian);
    std::vector<uint8_t> data = c.TransferSyntax == kRLE ? rleFrame(c, Bitmap)
                                : c.TransferSyntax == kJPEGBaseline ? jpegFrame(c, Bitmap)
                                                                    : j2kFrame(c, Bitmap);
    if (data.size() % 2 != 0) data.push_back(0);
    put16(c, kItemGroup, c.LittleEndian);
    put16(c, kItem, c.LittleEndian);
    put32(c, static_cast<uint32_t>(data.size()), c.LittleEndian);
    put(c, data.data(), static_cast<int64_t>(data.size()));
  } else {
    std::vector<uint8_t> row;
    const int64_t rows = int64_t{c.FrameCount} * Bitmap.GetHeight();
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
      nativeRow(c, Bitmap, y, row);
      put(c, row.data(), static_cast<int64_t>(row.size()));
      if (c.Failed) return;
      // Each percentage is reported once.
      const auto percent = static_cast<int32_t>((int64_t{c.FramesWritten} * Bitmap.GetHeight() + y + 1) * 100 / rows);
      if (percent != c.LastPercent && c.Progress.fOnProgress) c.Progress.fOnProgress(c.Progress.Sender, percent);
      c.LastPercent = percent;
    }
  }
  ++c.FramesWritten;
}

void DicomWriteContextDeleter::operator()(TVXDicomWriteContext* Context) const noexcept { delete Context; }

void VXDicomWriteEnd(DicomWriteContextPtr Context) {
  if (!Context) return;
  TVXDicomWriteContext& c = *Context;
  if (c.Failed) return;
  TStream& s = *c.Stream;
  // Fewer frames than announced: the count is corrected in place (the
  // shorter number padded with blanks, as integer strings allow).
  if (c.FramesWritten < c.FrameCount && c.FrameCountPos >= 0) {
    std::string count = std::to_string(c.FramesWritten);
    if (static_cast<int32_t>(count.size()) <= c.FrameCountLen) {
      count.resize(static_cast<size_t>(c.FrameCountLen), ' ');
      const int64_t end = s.Position();
      s.SetPosition(c.FrameCountPos);
      put(c, count.data(), static_cast<int64_t>(count.size()));
      s.SetPosition(end);
    }
  }
  if (c.FramesWritten > 0) {
    if (c.Encapsulated) {
      put16(c, kItemGroup, c.LittleEndian);
      put16(c, kSequenceEnd, c.LittleEndian);
      put32(c, 0, c.LittleEndian);
      patch32(c, c.PixelLengthPos, kUndefinedLength, c.LittleEndian);
    } else {
      if (c.PendingCount > 0) put(c, &c.PendingBits, 1);
      // Values have even lengths.
      if (lengthSince(s, c.PixelLengthPos + 4) % 2 != 0) put(c, "", 1);
      patch32(c, c.PixelLengthPos, lengthSince(s, c.PixelLengthPos + 4), c.LittleEndian);
    }
  }
}

}  // namespace varnexa
