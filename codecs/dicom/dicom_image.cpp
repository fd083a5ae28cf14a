// The DICOM pixel decoder: one frame of native, RLE or JPEG pixel data into
// the bitmap, with the modality rescale, the window and the photometric
// interpretation applied.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/dicom/dicom_codec.h"
#include "codecs/dicom/dicom_lossless_jpeg_p.h"
#include "codecs/dicom/dicom_read_p.h"
#include "codecs/jpeg/jpeg12_p.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg2000/jpeg2000_p.h"
#include "foundation/failure.h"
#include "foundation/packbits.h"
#include "foundation/progress_steps.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace detail::dicom {

namespace {

// Aborts through abortWith and returns false, so a decoder can report and leave in one statement;
// GetImage, which returns nothing, casts the result away.
bool fail(TProgressRec& Progress, const std::string& Why) {
  abortWith(Progress, "DICOM: " + Why);
  return false;
}

// Rounds before it clamps: 254.6 gives 255, and results outside a byte, such as 278 or -3 from a
// colour conversion, end at 255 or 0.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A 16-bit value of a little-endian record, or of its N-th value.
int32_t u16At(const TVXDicomTag* Tag, int32_t N) {
  // The -1 for a missing or short record lies outside what 16 bits can hold, so callers can tell
  // it from a stored 0. Value N needs 2 * (N + 1) bytes: the third palette descriptor value, N =
  // 2, needs 6.
  if (Tag == nullptr || Tag->Data == nullptr || Tag->DataLen < 2 * (N + 1)) return -1;
  return Tag->Data[2 * N] | Tag->Data[2 * N + 1] << 8;
}

// Reads Count bytes at Pos of the stream.
bool readAt(TStream& Stream, int64_t Pos, int64_t Count, std::vector<uint8_t>& Out) {
  // Out is sized before the read, so after a false return it still has Count bytes, not all of
  // them from the file. The stream is left where the read ended.
  Out.resize(static_cast<size_t>(Count));
  Stream.SetPosition(Pos);
  return Stream.Read(Out.data(), Count) == Count;
}

}  // namespace

// Takes the stream's current position as the start of the file, so the context has to be made
// before anything is read. A negative position counts as 0.
TDicomReadContext::TDicomReadContext(TStream& Stream_, TIOParams& IOParams_, TProgressRec& Progress_)
    : IOParams(IOParams_),
      Progress(Progress_),
      Stream(Stream_),
      StreamStart(std::max<int64_t>(0, Stream_.Position())),
      StreamSize(Stream_.Size()) {}

// Fills the image description from the tag tree, which must already be read. Absent tags get
// defaults. Apart from an unusable palette, which aborts and returns false, odd values are left
// for GetImage to refuse.
bool TDicomReadContext::ReadTags(TIOParams& Params) {
  TVXDicomTags& t = *Params.DICOM_Tags();
  const auto num = [&t](uint16_t Element, double Default) { return t.GetTagNumeric(kImageGroup, Element, Default); };
  SamplesPerPixel = static_cast<int32_t>(num(0x0002, 1));
  PhotometricInterpretation = Trim(t.GetTagString(kImageGroup, 0x0004));
  PlanarConfiguration = static_cast<int32_t>(num(0x0006, 0));
  // A count past what an Integer holds is kept at its largest, which the
  // data check below then refuses.
  const double frames = firstDecimal(t.GetTagString(kImageGroup, 0x0008), 1);
  // The negated comparison sends zero, negative counts and NaN alike to one frame.
  FrameCount = !(frames >= 1) ? 1 : frames >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                   : static_cast<int32_t>(frames);
  Height = static_cast<int32_t>(num(0x0010, 0));
  Width = static_cast<int32_t>(num(0x0011, 0));
  BitsAllocated = static_cast<int32_t>(num(0x0100, 0));
  // The defaults build on each other, so the order of these reads matters: a file that gives only
  // 16 bits allocated gets 16 bits stored and high bit 15.
  BitsStored = static_cast<int32_t>(num(0x0101, BitsAllocated));
  HighBit = static_cast<int32_t>(num(0x0102, BitsStored - 1));
  PixelRepresentation = static_cast<int32_t>(num(0x0103, 0));
  BytesPerChannel = BitsAllocated > 8 ? 2 : 1;
  // For the window and the rescale, an absent tag leaves the member at the value it already had,
  // hence the IndexOf test before each read.
  if (t.IndexOf(kImageGroup, 0x1050) >= 0) WindowCenter = firstDecimal(t.GetTagString(kImageGroup, 0x1050), WindowCenter);
  if (t.IndexOf(kImageGroup, 0x1051) >= 0) WindowWidth = firstDecimal(t.GetTagString(kImageGroup, 0x1051), WindowWidth);
  if (t.IndexOf(kImageGroup, 0x1052) >= 0)
    RescaleIntercept = firstDecimal(t.GetTagString(kImageGroup, 0x1052), RescaleIntercept);
  if (t.IndexOf(kImageGroup, 0x1053) >= 0) RescaleSlope = firstDecimal(t.GetTagString(kImageGroup, 0x1053), RescaleSlope);
  // Without the tag the sample count decides: three samples are taken as RGB, any other count as
  // grey with 0 as black.
  if (PhotometricInterpretation.empty()) PhotometricInterpretation = SamplesPerPixel == 3 ? "RGB" : "MONOCHROME2";

  if (PhotometricInterpretation == "PALETTE COLOR") {
    const TVXDicomTag* d = t.GetTag(kImageGroup, 0x1101);
    PaletteEntriesCount = u16At(d, 0);
    PaletteFirstMapped = u16At(d, 1);
    PaletteDepth = u16At(d, 2);
    // The descriptor's 16-bit count cannot hold 65536, so 0 stands for it. A missing descriptor
    // gives -1 instead, which the test below refuses.
    if (PaletteEntriesCount == 0) PaletteEntriesCount = 65536;
    const auto lut = [&t](uint16_t Element, std::vector<uint16_t>& Map) {
      const TVXDicomTag* tag = t.GetTag(kImageGroup, Element);
      Map.clear();
      if (tag == nullptr || tag->Data == nullptr) return;
      // Entries are two bytes, low byte first; an odd byte at the end is dropped.
      for (int32_t i = 0; i + 1 < tag->DataLen; i += 2)
        Map.push_back(static_cast<uint16_t>(tag->Data[i] | tag->Data[i + 1] << 8));
    };
    lut(0x1201, RMap);
    lut(0x1202, GMap);
    lut(0x1203, BMap);
    // paletteFrame clamps its index to the size of each map, which works only when none of them is
    // empty.
    if (PaletteEntriesCount < 0 || RMap.empty() || GMap.empty() || BMap.empty())
      return fail(Progress, "the palette colour image has no usable palette");
  }
  return true;
}

namespace {

// What GetImage decodes one frame into: samples in little-endian units,
// interleaved (planar configuration 0) unless Planar.
struct Frame {
  // The buffer has the same form whichever syntax the frame came from, low byte first in 16-bit
  // samples, so the functions that fill the bitmap need not know the syntax.
  std::vector<uint8_t> bytes;
  // Only native data can set this; the RLE, JPEG 2000, lossless and deep JPEG decoders deliver
  // interleaved samples and clear it.
  bool planar = false;
  int64_t bitOffset = 0;  // 1-bit frames start inside a byte
};

// Finds frame Index by arithmetic alone, as native frames follow each other without padding, not
// even to a whole byte. With 1-bit frames of 10 x 3 pixels, frame 1 covers bits 30 to 59: bytes 3
// to 7 are read and bitOffset becomes 6.
bool nativeFrame(TDicomReadContext& c, int32_t Index, Frame& F) {
  const bool ybr422 = c.PhotometricInterpretation == "YBR_FULL_422";
  const int64_t pixels = int64_t{c.Width} * c.Height;
  // YBR_FULL_422 stores four bytes for two pixels, so it takes 16 bits per pixel although the
  // image has three samples.
  const int64_t frameBits =
      ybr422 ? pixels * 2 * 8 : pixels * c.SamplesPerPixel * c.BitsAllocated;
  const int64_t startBit = frameBits * Index;
  int64_t first = startBit / 8, last = (startBit + frameBits + 7) / 8;
  // The size check in GetImage weighs the pixel data as a whole; this test keeps the range of the
  // one frame inside them.
  if (last > c.PixelLength) return fail(c.Progress, "the pixel data end before frame " + std::to_string(Index));
  // Swapped words are read whole.
  const int64_t skip = c.PixelBytesSwapped ? first % 2 : 0;
  // Swapping must work on byte pairs counted from the start of the pixel data. With 3 x 3 pixels
  // of 8 bits, frame 1 is bytes 9 to 17, so bytes 8 to 17 are read and swapped, and the first one
  // is dropped again.
  first -= skip;
  // The last pixel of a frame ending on an odd count sits in the second byte of its swapped pair,
  // so that byte is fetched too, unless the data end first.
  if (c.PixelBytesSwapped && last % 2 != 0 && last < c.PixelLength) ++last;
  if (!readAt(c.Stream, c.ImagePos + first, last - first, F.bytes)) return fail(c.Progress, "the pixel data are cut short");
  if (c.PixelBytesSwapped) swapUnits(F.bytes.data(), static_cast<int64_t>(F.bytes.size()), 2);
  if (skip != 0) F.bytes.erase(F.bytes.begin());
  F.bitOffset = startBit % 8;
  F.planar = c.PlanarConfiguration == 1;
  return true;
}

// The bytes of one encapsulated frame: its own fragment when every frame has
// one, the offset table's range, or every fragment for a single frame.
bool encapsulatedFrame(TDicomReadContext& c, int32_t Index, std::vector<uint8_t>& Out) {
  // Entry 0 of Fragments is taken as the offset table; the frame data start at entry 1.
  if (c.Fragments.empty()) return fail(c.Progress, "the encapsulated pixel data have no offset table");
  const Fragment table = c.Fragments.front();
  std::vector<Fragment> frags(c.Fragments.begin() + 1, c.Fragments.end());
  if (frags.empty()) return fail(c.Progress, "the encapsulated pixel data hold no fragment");
  size_t from = 0, to = frags.size();
  if (c.FrameCount == 1) {
  } else if (static_cast<int64_t>(frags.size()) == c.FrameCount) {
    // One fragment per frame needs no offset table, so this case is tried before the table. A
    // frame count that GetImage has capped also lands here: 10 claimed frames with 4 fragments
    // become 4 frames of one fragment each.
    from = static_cast<size_t>(Index);
    to = from + 1;
  } else if (table.length >= 4 * int64_t{c.FrameCount}) {
    std::vector<uint8_t> offsets;
    if (!readAt(c.Stream, table.pos, 4 * int64_t{c.FrameCount}, offsets)) return fail(c.Progress, "the offset table is cut short");
    const auto offsetOf = [&](int32_t i) {
      const uint8_t* p = offsets.data() + 4 * i;
      return c.LittleEndian ? int64_t{p[0]} | int64_t{p[1]} << 8 | int64_t{p[2]} << 16 | int64_t{p[3]} << 24
                            : int64_t{p[3]} | int64_t{p[2]} << 8 | int64_t{p[1]} << 16 | int64_t{p[0]} << 24;
    };
    // Table offsets count from the item tag of the first fragment, 8 bytes before its data. With
    // fragment data at 1000 and 1508, base is 992, and an offset of 508 leads to 1500, where the
    // second item starts.
    const int64_t base = frags.front().pos - 8;
    const int64_t begin = base + offsetOf(Index);
    // The last frame has no following offset to end it, so it takes every fragment from its start
    // on.
    const int64_t end = Index + 1 < c.FrameCount ? base + offsetOf(Index + 1) : std::numeric_limits<int64_t>::max();
    // The range starts empty: from drops to the first matching fragment and to rises past the last
    // one. If nothing matches, from stays at or above to, which is the failure tested below.
    from = frags.size();
    to = 0;
    for (size_t i = 0; i < frags.size(); ++i)
      if (frags[i].pos - 8 >= begin && frags[i].pos - 8 < end) {
        from = std::min(from, i);
        to = i + 1;
      }
    if (from >= to) return fail(c.Progress, "the offset table names no fragment for frame " + std::to_string(Index));
  } else {
    return fail(c.Progress, "the frames of the encapsulated pixel data cannot be told apart");
  }
  Out.clear();
  std::vector<uint8_t> part;
  for (size_t i = from; i < to; ++i) {
    if (!readAt(c.Stream, frags[i].pos, frags[i].length, part)) return fail(c.Progress, "a fragment is cut short");
    // Fragments are joined without their item headers, because a decoder needs one unbroken stream
    // and a fragment may end anywhere in it.
    Out.insert(Out.end(), part.begin(), part.end());
  }
  return true;
}

// RLE Lossless: one segment per byte plane, most significant byte first,
// made into interleaved little-endian samples.
bool rleFrame(TDicomReadContext& c, const std::vector<uint8_t>& Data, Frame& F) {
  // Gives 0 for 1-bit images, which the next test therefore refuses.
  const int32_t bytesPerSample = c.BitsAllocated / 8;
  const int32_t planes = c.SamplesPerPixel * bytesPerSample;
  // The header takes 64 bytes: a segment count and 15 segment offsets, each a little-endian 32-bit
  // value.
  if (bytesPerSample < 1 || Data.size() < 64) return fail(c.Progress, "the RLE frame has no header");
  const auto u32 = [&Data](size_t at) {
    return uint32_t{Data[at]} | uint32_t{Data[at + 1]} << 8 | uint32_t{Data[at + 2]} << 16 | uint32_t{Data[at + 3]} << 24;
  };
  // The count must match the description exactly: 8-bit grey needs 1 segment, 16-bit RGB needs 6.
  // More than 15 would run past the offsets in the header.
  if (static_cast<int32_t>(u32(0)) != planes || planes > 15)
    return fail(c.Progress, "the RLE frame has " + std::to_string(u32(0)) + " segments where " +
                                std::to_string(planes) + " are needed");
  const int64_t pixels = int64_t{c.Width} * c.Height;
  F.bytes.assign(static_cast<size_t>(pixels * planes), 0);
  std::vector<uint8_t> plane(static_cast<size_t>(pixels));
  for (int32_t k = 0; k < planes; ++k) {
    const int64_t begin = u32(4 + 4 * static_cast<size_t>(k));
    // Segment lengths are not stored. A segment ends where the next one starts, and the last one
    // ends with the frame, so the offsets have to ascend.
    const int64_t end = k + 1 < planes ? u32(8 + 4 * static_cast<size_t>(k)) : static_cast<int64_t>(Data.size());
    if (begin < 64 || end < begin || end > static_cast<int64_t>(Data.size()))
      return fail(c.Progress, "an RLE segment lies outside its frame");
    if (!packBitsDecode(Data.data() + begin, end - begin, plane.data(), pixels))
      return fail(c.Progress, "an RLE segment ends before its plane is full");
    // For 16-bit grey, plane 0 fills byte 1 of each sample and plane 1 fills byte 0. For 8-bit
    // RGB, planes 0, 1 and 2 are samples 0, 1 and 2.
    const int32_t sample = k / bytesPerSample, byteInSample = bytesPerSample - 1 - k % bytesPerSample;
    for (int64_t p = 0; p < pixels; ++p)
      F.bytes[static_cast<size_t>((p * c.SamplesPerPixel + sample) * bytesPerSample + byteInSample)] = plane[static_cast<size_t>(p)];
  }
  F.planar = false;
  return true;
}

// True for a JPEG frame of more than 8 bits per sample (the extended
// process), which is decoded as native samples.
bool isDeepJpeg(const std::vector<uint8_t>& Data) {
  detail::JpegFrameLayout layout;
  int32_t precision = 0;
  // A frame whose header cannot be read counts as not deep and goes on to jpegFrame, which reports
  // a failed decoding.
  return jpeg::readFrameHeader(Data.data(), Data.size(), layout, precision) && precision > 8;
}

// A JPEG frame of 9 to 12 bits as native samples: the stored values, so the
// modality rescale and the window apply to them as to uncompressed data.
bool deepJpegFrame(TDicomReadContext& c, const std::vector<uint8_t>& Data, Frame& F) {
  // The decoded samples take two bytes each, while greyFrame and colourFrame step by BitsAllocated
  // / 8. With 8 bits allocated they would take each half of a sample for a whole one.
  if (c.BitsAllocated != 16) return fail(c.Progress, "a JPEG frame of more than 8 bits needs 16 bits allocated");
  jpeg::Jpeg12Image image;
  if (!jpeg::decodeJpeg12(Data.data(), Data.size(), false, c.Progress, image)) return false;
  // The bitmap is filled by the size and sample count from the tags, so a frame with other
  // measures would be read at wrong places or past its end.
  if (image.width != c.Width || image.height != c.Height || image.components != c.SamplesPerPixel)
    return fail(c.Progress, "the 12-bit JPEG frame differs from the image's description");
  // The samples are 16-bit values in the machine's order, the frame's are
  // little-endian.
  if constexpr (std::endian::native == std::endian::big) swapUnits(image.samples.data(), static_cast<int64_t>(image.samples.size()), 2);
  F.bytes = std::move(image.samples);
  F.planar = false;
  return true;
}

// The JPEG frame decoded by the pack's JPEG reader straight into Bitmap.
bool jpegFrame(TDicomReadContext& c, const std::vector<uint8_t>& Data, TVXBitmap& Bitmap) {
  TMemoryStream stream;
  stream.Write(Data.data(), static_cast<int64_t>(Data.size()));
  stream.SetPosition(0);
  TIOParams params(nullptr);
  // The JPEG reader gets parameters, progress and an abort flag of its own. It thus leaves the
  // DICOM parameters alone, and its failure shows up here as stop, to be reported once as a DICOM
  // error.
  bool stop = false;
  TProgressRec progress{};
  progress.Aborting = &stop;
  VXReadJPEGStream(&stream, nullptr, &Bitmap, params, progress, false, false, false, false, false, false, -1, true);
  if (stop || Bitmap.IsEmpty()) return fail(c.Progress, "the JPEG frame does not decode");
  if (Bitmap.GetWidth() != c.Width || Bitmap.GetHeight() != c.Height)
    return fail(c.Progress, "the JPEG frame's size differs from the image's");
  // The lowest value is white in MONOCHROME1, which the JPEG data do not tell, so grey values are
  // turned here: 30 becomes 225. Neither rescale nor window is applied on this path.
  if (c.PhotometricInterpretation == "MONOCHROME1" && Bitmap.GetPixelFormat() == vx8g)
    for (int32_t y = 0; y < c.Height; ++y) {
      auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
      for (int32_t x = 0; x < c.Width; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
  return true;
}

// A JPEG 2000 code stream (or JP2 file) as native samples: the decoded
// integers are the stored values, so the modality rescale and the window
// apply to them as to uncompressed data.
bool j2kFrame(TDicomReadContext& c, const std::vector<uint8_t>& Data, Frame& F) {
  using namespace detail::j2k;
  // A JP2 file opens with a signature box whose type, jP and two spaces, stands in bytes 4 to 7; a
  // bare code stream has no such box.
  const bool jp2 = Data.size() >= 12 && Data[4] == 'j' && Data[5] == 'P' && Data[6] == ' ' && Data[7] == ' ';
  // Asked before OpenJPEG sees the data, so a frame with a refused tile grid costs no decoding.
  if (std::string why; !tileGridFits(Data.data(), Data.size(), why)) return fail(c.Progress, "JPEG 2000 frame: " + why);
  MemorySource source{Data.data(), Data.size(), 0};
  const StreamPtr stream = readStream(source);
  const CodecPtr codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!stream || !codec) return fail(c.Progress, "the JPEG 2000 decoder could not be made");
  Messages messages;
  installHandlers(codec.get(), messages);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return fail(c.Progress, "the JPEG 2000 decoder refused its set-up");
  opj_image_t* header = nullptr;
  const bool headerRead = opj_read_header(stream.get(), codec.get(), &header) != 0;
  // Takes ownership before the result is looked at, so an image made by a header read that then
  // failed is released too.
  const ImagePtr image(header);
  if (!headerRead || !image) return fail(c.Progress, "the JPEG 2000 frame has a bad header: " + messages.error);
  if (static_cast<int32_t>(image->numcomps) != c.SamplesPerPixel)
    return fail(c.Progress, "the JPEG 2000 frame differs from the image's description");
  // The copy below uses one index for all components, so each must be unsubsampled and cover the
  // whole image, and its samples must fit the allocated bits.
  for (uint32_t k = 0; k < image->numcomps; ++k) {
    const opj_image_comp_t& comp = image->comps[k];
    if (comp.dx != 1 || comp.dy != 1 || comp.prec < 1 || static_cast<int32_t>(comp.prec) > c.BitsAllocated ||
        static_cast<int64_t>(image->x1) - image->x0 != c.Width || static_cast<int64_t>(image->y1) - image->y0 != c.Height)
      return fail(c.Progress, "the JPEG 2000 frame differs from the image's description");
  }
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return fail(c.Progress, "the JPEG 2000 frame does not decode: " + messages.error);
  const int64_t pixels = int64_t{c.Width} * c.Height;
  const int32_t bytes = c.BitsAllocated / 8;
  const int32_t spp = c.SamplesPerPixel;
  // The header's promise is not enough: the copy reads one value per pixel through each data
  // pointer, so the decoded planes are measured again.
  for (uint32_t k = 0; k < image->numcomps; ++k)
    if (image->comps[k].data == nullptr || static_cast<int64_t>(image->comps[k].w) * image->comps[k].h != pixels)
      return fail(c.Progress, "the JPEG 2000 frame decoded to another size");
  F.bytes.assign(static_cast<size_t>(pixels * spp * bytes), 0);
  for (int32_t k = 0; k < spp; ++k) {
    const OPJ_INT32* src = image->comps[k].data;
    for (int64_t i = 0; i < pixels; ++i) {
      // The unsigned cast keeps the low bits of a negative sample as native data would hold them.
      // With 16 signed bits, -2 becomes 0xFFFFFFFE and is stored as FE FF, from which GreySamples
      // gets -2 back.
      const auto v = static_cast<uint32_t>(src[i]);
      const size_t at = static_cast<size_t>((i * spp + k) * bytes);
      F.bytes[at] = static_cast<uint8_t>(v);
      if (bytes == 2) F.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  F.planar = false;
  return true;
}

// A lossless JPEG frame as native samples.
bool losslessFrame(TDicomReadContext& c, const std::vector<uint8_t>& Data, Frame& F) {
  LosslessImage image;
  std::string error;
  if (!decodeLosslessJPEG(Data, image, error)) return fail(c.Progress, error);
  // The stream carries its own size and component count; they must agree with the tags, since
  // those steer the later walk through the samples.
  if (image.width != c.Width || image.height != c.Height || image.components != c.SamplesPerPixel)
    return fail(c.Progress, "the lossless JPEG frame differs from the image's description");
  const int32_t bytes = c.BitsAllocated / 8;
  F.bytes.resize(image.samples.size() * static_cast<size_t>(bytes));
  for (size_t i = 0; i < image.samples.size(); ++i) {
    F.bytes[i * bytes] = static_cast<uint8_t>(image.samples[i]);
    if (bytes == 2) F.bytes[i * 2 + 1] = static_cast<uint8_t>(image.samples[i] >> 8);
  }
  F.planar = false;
  return true;
}

// A grey sample as the modality gives it: masked to the stored bits,
// sign-extended, rescaled.
class GreySamples {
public:
  // Expects a description that GetImage has accepted, so 1 to 16 stored bits. With 12 stored bits
  // the mask is 0xFFF; a high bit of 11 gives shift 0, one of 15 gives shift 4.
  GreySamples(const TDicomReadContext& c)
      : fBytes(c.BitsAllocated / 8), fShift(std::max(0, c.HighBit + 1 - c.BitsStored)),
        fMask(c.BitsStored >= 32 ? 0xFFFFFFFFu : (1u << c.BitsStored) - 1), fBits(c.BitsStored),
        fSigned(c.PixelRepresentation == 1), fSlope(c.RescaleSlope), fIntercept(c.RescaleIntercept) {}

  // Bits outside the stored ones are dropped before the sign is looked at. With 12 signed bits,
  // 0x7FF gives 2047, while 0xFFF has the sign bit 0x800 set and gives 4095 - 4096 = -1.
  int32_t stored(const uint8_t* p) const {
    const uint32_t raw = fBytes == 1 ? p[0] : uint32_t{p[0]} | uint32_t{p[1]} << 8;
    const uint32_t v = (raw >> fShift) & fMask;
    if (fSigned && fBits < 32 && (v & (1u << (fBits - 1))) != 0) return static_cast<int32_t>(v) - (1 << fBits);
    return static_cast<int32_t>(v);
  }
  // With slope 1 and intercept -1024, a stored 1064 becomes 40.
  double value(const uint8_t* p) const { return stored(p) * fSlope + fIntercept; }
  int32_t bytes() const { return fBytes; }
  // The values the stored bits allow, rescaled.
  void storedRange(double& Lo, double& Hi) const {
    // Twelve bits allow 0 to 4095, or -2048 to 2047 when signed. With slope 1 and intercept -1024
    // the unsigned range becomes -1024 to 3071. A negative slope swaps the two ends, hence the min
    // and max.
    const double a = fSigned ? -std::ldexp(1.0, fBits - 1) : 0.0;
    const double b = fSigned ? std::ldexp(1.0, fBits - 1) - 1 : std::ldexp(1.0, fBits) - 1;
    Lo = std::min(a * fSlope, b * fSlope) + fIntercept;
    Hi = std::max(a * fSlope, b * fSlope) + fIntercept;
  }

private:
  // fShift counts the unused bits below the stored value.
  int32_t fBytes, fShift;
  uint32_t fMask;
  int32_t fBits;
  bool fSigned;
  double fSlope, fIntercept;
};

// Picks a window from lo to hi, then maps it linearly onto the bitmap's full range; values outside
// it go to the nearer end. The window is in rescaled units, so samples are rescaled before they
// are compared with it.
void greyFrame(TDicomReadContext& c, const Frame& F, TVXBitmap& Bitmap, TIOParams& Params) {
  const GreySamples samples(c);
  const bool invert = c.PhotometricInterpretation == "MONOCHROME1";
  const uint8_t* data = F.bytes.data();
  const int64_t pixels = int64_t{c.Width} * c.Height;
  // Such an image is copied value for value, even when its file carries a window. A rescale, a
  // sign, fewer stored bits or another DICOM_Range sends it through the window instead.
  const bool plain = c.BitsAllocated == 8 && c.BitsStored == 8 && c.PixelRepresentation == 0 &&
                     c.RescaleSlope == 1 && c.RescaleIntercept == 0 && Params.DICOM_Range == vxdrAdjust;
  if (plain) {
    for (int32_t y = 0; y < c.Height; ++y) {
      auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
      const uint8_t* src = data + int64_t{y} * c.Width;
      for (int32_t x = 0; x < c.Width; ++x) row[x] = invert ? static_cast<uint8_t>(255 - src[x]) : src[x];
    }
    return;
  }
  double lo = 0, hi = 0;
  const TVXDICOMWindowingStrategy strategy =
      Params.DICOM_Range == vxdrSetBlackWhite ? vxwsCalculateFromActualPixels : VXGetGlobalSettings()->DICOMWindowingStrategy;
  // A provided width below 1 is no usable window; the image then falls to the last branch and gets
  // the range of its stored bits.
  if (strategy == vxwsUseProvidedPixelRanges && c.WindowWidth >= 1) {
    // The linear window function of the standard.
    const double centre = c.WindowCenter + Params.DICOM_WindowCenterOffset;
    // Centre 40 and width 400 give -160 to 239, that is 39.5 less and plus 199.5.
    lo = centre - 0.5 - (c.WindowWidth - 1) / 2;
    hi = centre - 0.5 + (c.WindowWidth - 1) / 2;
  } else if (strategy == vxwsCalculateFromActualPixels) {
    // The limits start the wrong way round, so the first sample sets both.
    lo = std::numeric_limits<double>::max();
    hi = std::numeric_limits<double>::lowest();
    for (int64_t p = 0; p < pixels; ++p) {
      const double v = samples.value(data + p * samples.bytes());
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  } else {
    samples.storedRange(lo, hi);
  }
  // A frame of one single value has no span, and the scale below would divide by zero. Widened by
  // 1, the value maps to 0, or to the top when inverted.
  if (!(hi > lo)) hi = lo + 1;
  const bool wide = Bitmap.GetPixelFormat() == vx16g;
  const double top = wide ? 65535.0 : 255.0;
  const double scale = top / (hi - lo);
  for (int32_t y = 0; y < c.Height; ++y) {
    void* row = Bitmap.ScanLine(y);
    const uint8_t* src = data + int64_t{y} * c.Width * samples.bytes();
    for (int32_t x = 0; x < c.Width; ++x) {
      // For the window -160 to 239 and 8-bit output the scale is 255 / 399: a value of 40 gives
      // 127.8, stored as 128, and -500 is clamped to 0. The clamp also keeps the later casts in
      // range.
      double v = std::clamp((samples.value(src + int64_t{x} * samples.bytes()) - lo) * scale, 0.0, top);
      if (invert) v = top - v;
      if (wide) static_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(std::lround(v));
      else static_cast<uint8_t*>(row)[x] = static_cast<uint8_t>(std::lround(v));
    }
  }
}

// Repacks a frame whose bits run on from row to row into rows that each start on a byte. At width
// 10 and bitOffset 0, row 1 starts at bit 2 of byte 1, so bit is carried over from row to row.
void bilevelFrame(TDicomReadContext& c, const Frame& F, TVXBitmap& Bitmap) {
  const bool invert = c.PhotometricInterpretation == "MONOCHROME1";
  int64_t bit = F.bitOffset;
  for (int32_t y = 0; y < c.Height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    // The loop below sets bits but clears none, so the row has to start at zero.
    std::memset(row, 0, (static_cast<size_t>(c.Width) + 7) / 8);
    for (int32_t x = 0; x < c.Width; ++x, ++bit) {
      // The first pixel of a byte is its lowest bit.
      const bool set = (F.bytes[static_cast<size_t>(bit >> 3)] >> (bit & 7) & 1) != 0;
      // The bitmap keeps its first pixel in the highest bit, the reverse of the file. For
      // MONOCHROME1 the clear bits are the ones that get set.
      if (set != invert) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
}

// Turns three-sample frames into 8-bit pixels. YBR_ICT and YBR_RCT share the RGB branch, because
// OpenJPEG undoes those two transforms while it decodes a JPEG 2000 frame.
void colourFrame(TDicomReadContext& c, const Frame& F, TVXBitmap& Bitmap) {
  const std::string& pi = c.PhotometricInterpretation;
  const int64_t pixels = int64_t{c.Width} * c.Height;
  const int32_t bytes = c.BitsAllocated / 8;
  // Deeper samples lose their lowest bits: with 12 stored bits the shift is 4, and 4095 becomes
  // 255.
  const int32_t down = std::max(0, c.BitsStored - 8);
  const auto sampleAt = [&](int64_t p, int32_t s) -> int32_t {
    // In a planar frame of 100 pixels, sample 1 of pixel 5 is at index 105; interleaved, it is at
    // index 16.
    const int64_t i = F.planar ? s * pixels + p : p * 3 + s;
    const uint8_t* q = F.bytes.data() + i * bytes;
    const int32_t v = bytes == 1 ? q[0] : q[0] | q[1] << 8;
    return v >> down;
  };
  const auto ybr = [](int32_t Y, int32_t Cb, int32_t Cr) {
    // Chroma is neutral at 128, so Y 100 with Cb and Cr 128 gives 100 three times. With Cr 255,
    // red would reach 278, which is why the results are clamped.
    return TRGB{clampByte(Y + 1.772 * (Cb - 128)), clampByte(Y - 0.344136 * (Cb - 128) - 0.714136 * (Cr - 128)),
                clampByte(Y + 1.402 * (Cr - 128))};
  };
  for (int32_t y = 0; y < c.Height; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < c.Width; ++x) {
      const int64_t p = int64_t{y} * c.Width + x;
      if (pi == "YBR_FULL_422") {
        // Two pixels share Y1 Y2 Cb Cr.
        const uint8_t* q = F.bytes.data() + (p / 2) * 4;
        // Pixel 5 belongs to the group in bytes 8 to 11: its luma is byte 9, and it shares the
        // chroma in bytes 10 and 11 with pixel 4.
        row[x] = ybr(q[p & 1], q[2], q[3]);
      } else if (pi == "YBR_FULL") {
        row[x] = ybr(sampleAt(p, 0), sampleAt(p, 1), sampleAt(p, 2));
      } else {
        // TRGB is filled blue first, so the file's samples are taken in reverse order.
        row[x] = TRGB{static_cast<uint8_t>(sampleAt(p, 2)), static_cast<uint8_t>(sampleAt(p, 1)),
                      static_cast<uint8_t>(sampleAt(p, 0))};
      }
    }
  }
}

// Looks up each pixel by its stored value, without the rescale, because the palette descriptor
// counts in stored values.
void paletteFrame(TDicomReadContext& c, const Frame& F, TVXBitmap& Bitmap) {
  const GreySamples samples(c);
  // Entries of 16 bits keep their high byte: 0x8000 gives 128.
  const int32_t shift = c.PaletteDepth == 16 ? 8 : 0;
  const auto entry = [&](const std::vector<uint16_t>& Map, int32_t v) {
    // Values outside the table take its nearest end. With 256 entries and a first mapped value of
    // 10, sample 5 gets entry 0 and sample 300 gets entry 255.
    const int64_t i = std::clamp<int64_t>(int64_t{v} - c.PaletteFirstMapped, 0, static_cast<int64_t>(Map.size()) - 1);
    return static_cast<uint8_t>(Map[static_cast<size_t>(i)] >> shift);
  };
  for (int32_t y = 0; y < c.Height; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < c.Width; ++x) {
      const int32_t v = samples.stored(F.bytes.data() + (int64_t{y} * c.Width + x) * samples.bytes());
      row[x] = TRGB{entry(c.BMap, v), entry(c.GMap, v), entry(c.RMap, v)};
    }
  }
}

// The frames the pixel data can hold: whole frames of native data, or one
// fragment at least per encapsulated frame. A description that gives a
// frame no size, or one past what any frame can be, lets the data hold
// none: a header's count is never believed without data behind it (the
// size gate then refuses the description itself when a frame is read).
int64_t framesPresent(const TDicomReadContext& c) {
  // The offset table in entry 0 holds no frame, hence the 1 taken off.
  if (c.Encapsulated) return std::max<int64_t>(0, static_cast<int64_t>(c.Fragments.size()) - 1);
  const int64_t pixels = int64_t{std::max(0, c.Width)} * std::max(0, c.Height);
  const int64_t bitsPerPixel =
      c.PhotometricInterpretation == "YBR_FULL_422"
          ? 16
          : int64_t{std::clamp(c.SamplesPerPixel, 0, 65535)} * std::clamp(c.BitsAllocated, 0, 65535);
  if (pixels == 0 || bitsPerPixel == 0 || pixels > kMaxImagePixels) return 0;
  // A frame of 512 x 512 pixels with 16 bits takes 524288 bytes, so 1300000 bytes hold 2 whole
  // frames; the started third one is not counted. The test above keeps the divisor from being
  // zero.
  return c.PixelLength * 8 / (pixels * bitsPerPixel);
}

}  // namespace

// Works in stages: read the tags, check the description, fill Params, and stop there for Preview.
// Otherwise the frame is weighed against the data, brought into a Frame and handed to the function
// for its kind; 8-bit JPEG goes straight into the bitmap. A failed stage ends the call early.
void TDicomReadContext::GetImage(TVXBitmap& DstBitmap, TIOParams& Params, bool Preview) {
  if (!ReadTags(Params)) return;
  const std::string& pi = PhotometricInterpretation;
  const bool grey = pi == "MONOCHROME1" || pi == "MONOCHROME2";
  const bool colour = pi == "RGB" || pi == "YBR_FULL" || pi == "YBR_FULL_422" || pi == "YBR_ICT" || pi == "YBR_RCT";
  const bool palette = pi == "PALETTE COLOR";
  const bool jpeg = TransferSyntax == kJPEGBaseline || TransferSyntax == kJPEGExtended;
  const bool lossless = TransferSyntax == kLosslessJPEG14 || TransferSyntax == kLosslessJPEG;
  const bool j2k = TransferSyntax == kJ2KLossless || TransferSyntax == kJ2K;
  // greyFrame and paletteFrame step by one sample per pixel and colourFrame indexes three, so
  // other counts are refused before any buffer is walked.
  if ((grey || palette) && SamplesPerPixel != 1) return (void)fail(Progress, "a " + pi + " image with " + std::to_string(SamplesPerPixel) + " samples");
  if (colour && SamplesPerPixel != 3) return (void)fail(Progress, "a " + pi + " image with " + std::to_string(SamplesPerPixel) + " samples");
  if (!grey && !colour && !palette) return (void)fail(Progress, "the photometric interpretation \"" + pi + "\" is not supported");
  if (!(BitsAllocated == 1 && grey) && BitsAllocated != 8 && BitsAllocated != 16)
    return (void)fail(Progress, std::to_string(BitsAllocated) + " bits allocated per sample are not supported");
  // Guarantees that GreySamples can shift and mask within one sample: 12 stored bits of 16 need a
  // high bit from 11 to 15.
  if (BitsStored < 1 || BitsStored > BitsAllocated || HighBit < BitsStored - 1 || HighBit >= BitsAllocated)
    return (void)fail(Progress, "bits stored " + std::to_string(BitsStored) + " and high bit " +
                                    std::to_string(HighBit) + " do not fit " + std::to_string(BitsAllocated) + " bits");

  TVXPixelFormat format = vx24RGB;
  // Grey images keep their allocated depth; palette and colour images become vx24RGB whatever
  // their depth.
  if (grey) format = BitsAllocated == 1 ? vx1g : BitsAllocated == 8 ? vx8g : vx16g;
  Params.Width = Params.OriginalWidth = Width;
  Params.Height = Params.OriginalHeight = Height;
  Params.BitsPerSample = format == vx1g ? 1 : format == vx16g ? 16 : 8;
  Params.SamplesPerPixel = format == vx24RGB ? 3 : 1;
  Params.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  Params.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  Params.DICOM_ContainsImage = HasPixelData;
  // The frame count is what the multi-image load and its parameter probe
  // set their pages up by, so a header's count goes against the data before
  // anyone believes it: the count is capped to the frames the data hold (a
  // file cut short keeps those), and the claim is noted as damaged. Without
  // a whole frame the decoding tells what is missing.
  if (const int64_t present = framesPresent(*this); HasPixelData && FrameCount > 1 && FrameCount > present) {
    noteFailure("DICOM: the header claims " + std::to_string(FrameCount) + " frames where the pixel data hold " +
                std::to_string(present));
    FrameCount = static_cast<int32_t>(std::max<int64_t>(present, 1));
  }
  // VXDicomImageCount takes its answer from here: the count after capping, or 0 for a file without
  // pixel data.
  Params.SetImageCount(HasPixelData ? FrameCount : 0);
  Params.DICOM_WindowCenter = WindowCenter;
  Params.DICOM_WindowWidth = WindowWidth;
  Params.DICOM_RescaleIntercept = RescaleIntercept;
  Params.DICOM_RescaleSlope = RescaleSlope;
  // A preview can succeed where a full read fails, since the tests for pixel data, frame index,
  // size and transfer syntax all come later.
  if (Preview) return;

  if (!HasPixelData) return (void)fail(Progress, "the file holds no pixel data");
  const int32_t index = Params.ImageIndex();
  if (index < 0 || index >= FrameCount)
    return (void)fail(Progress, "frame " + std::to_string(index) + " of " + std::to_string(FrameCount) + " asked for");

  // The claim sets the announced size against the bytes there are, so an oversized header is
  // refused before the bitmap is allocated.
  ImageClaim claim;
  claim.codec = "DICOM";
  claim.width = Width;
  claim.height = Height;
  claim.bitsPerPixel = int64_t{SamplesPerPixel} * BitsAllocated;
  // One-bit frames run on across rows: weigh them as one long row.
  if (BitsAllocated == 1) {
    // A 10 x 3 image fills 30 bits, 4 bytes in all, where rows padded to whole bytes would need 6.
    claim.width = int64_t{Width} * Height;
    claim.height = 1;
  }
  const bool rle = TransferSyntax == kRLE;
  if (!Encapsulated) {
    claim.available = PixelLength;
    if (pi == "YBR_FULL_422") claim.bitsPerPixel = 16;
  } else {
    claim.available = 0;
    for (const Fragment& f : Fragments) claim.available += f.length;
    // Two bytes of a PackBits run stand for up to 128; a JPEG frame is
    // weighed again by the JPEG reader.
    // Lossless JPEG spends at least one bit per sample.
    claim.ratio = rle ? CodingRatio{128, 2} : lossless ? CodingRatio{16, 1} : CodingRatio{4096, 1};
  }
  if (!checkImageClaim(Progress, claim)) return;

  if (Encapsulated && !rle && !jpeg && !lossless && !j2k)
    return (void)fail(Progress, "the transfer syntax " + TransferSyntax + " is not supported");
  // The compressed decoders take their data from encapsulatedFrame, so without fragments they
  // would have nothing to work on.
  if (!Encapsulated && (rle || jpeg || lossless || j2k)) return (void)fail(Progress, "the compressed pixel data are not encapsulated");

  Frame frame;
  std::vector<uint8_t> data;
  if (Encapsulated && !encapsulatedFrame(*this, index, data)) return;
  const bool deepJpeg = jpeg && isDeepJpeg(data);
  // This branch comes before Allocate because the JPEG reader sets up the bitmap itself.
  if (jpeg && !deepJpeg) {
    jpegFrame(*this, data, DstBitmap);
    return;
  }
  // Allocated after the fragments are gathered, so a missing fragment leaves the bitmap as it was.
  // A frame that fails to decode later does not.
  if (!DstBitmap.Allocate(Width, Height, format))
    return (void)fail(Progress, "no storage for the " + std::to_string(Width) + " x " + std::to_string(Height) + " image");
  if (rle || lossless || j2k || deepJpeg) {
    const bool decoded = rle        ? rleFrame(*this, data, frame)
                         : lossless ? losslessFrame(*this, data, frame)
                         : j2k      ? j2kFrame(*this, data, frame)
                                    : deepJpegFrame(*this, data, frame);
    if (!decoded) return;
  } else if (!nativeFrame(*this, index, frame)) {
    return;
  }
  // An abort raised during decoding ends the read before any row is filled.
  if (isAborting(Progress)) return;
  if (format == vx1g) bilevelFrame(*this, frame, DstBitmap);
  else if (grey) greyFrame(*this, frame, DstBitmap, Params);
  else if (palette) paletteFrame(*this, frame, DstBitmap);
  else colourFrame(*this, frame, DstBitmap);
  DstBitmap.Changed();
}

}  // namespace detail::dicom

// The context comes first, because it records the stream position as the file's start before the
// preamble is read. GetImage then depends on the elements being in IOParams, so a false from their
// reader ends the call.
void VXReadDICOMStream(TStream& Stream, TIOParams& IOParams, TVXBitmap& Bitmap, bool Preview, TProgressRec& Progress) {
  detail::dicom::TDicomReadContext context(Stream, IOParams, Progress);
  context.Bitmap = &Bitmap;
  VXDicomReadPreamble(context);
  if (!VXDicomReadElements(context, IOParams)) return;
  context.GetImage(Bitmap, IOParams, Preview);
}

// Makes a Preview read into parameters and a bitmap that are thrown away, so no frame is decoded
// and the count is the one GetImage has checked against the data.
int32_t VXDicomImageCount(TStream& Stream) {
  const int64_t at = Stream.Position();
  TIOParams params(nullptr);
  TVXBitmap bitmap;
  bool stop = false;
  TProgressRec progress{};
  // With a flag of its own, a bad file ends as a count of 0 and aborts nothing of the caller's.
  progress.Aborting = &stop;
  {
    ToleratedFailures scope;
    VXReadDICOMStream(Stream, params, bitmap, true, progress);
  }
  Stream.SetPosition(at);
  return stop ? 0 : params.ImageCount();
}

int32_t VXDicomFileImageCount(const std::string& FileName) {
  // Covers the counting as well as the opening: a standard exception from either gives 0.
  try {
    TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return VXDicomImageCount(file);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace varnexa
