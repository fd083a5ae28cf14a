// The TIFF reader: header, the page's directory and tags, its parameters and
// metadata, the pixel format and alpha decision; the strips and tiles
// themselves are decoded in tiff_blocks.cpp.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "bitmap/mask.h"
#include "codecs/tiff/tiff_codec.h"
#include "codecs/tiff/tiff_format_p.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/exif_block.h"
#include "io/exif_pages.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/tiff_tags_handler.h"
#include "io/xmp_orientation.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr uint16_t kMakerNote = 37500;

// Saturates instead of truncating, so an oversized 64-bit value cannot wrap into a plausible one:
// 4294967297 becomes 2147483647 rather than 1, and the range checks in ReadStream then refuse it
// where they apply.
int32_t clampInt(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The raw bytes of a tag as a block for the metadata loaders.
TVXArrayOfByte rawTag(const TVXTIFFIFDReader& Ifd, uint16_t Tag) { return Ifd.ReadRawDataAsArrayOfByte(Tag); }

// The camera's maker note (tag 37500 of the EXIF directory), parsed into
// EXIF_MakerNote unless the settings discard maker notes.
void readMakerNote(TTIFFReaderContext& C, TIOParams& P) {
  // Cleared ahead of every early return, so parameters reused for a second page do not keep the
  // note of the first.
  P.EXIF_MakerNote()->Clear();
  const TVXEXIFMakerNotesHandling handling = VXGetGlobalSettings()->EXIFMakerNotesHandling;
  if (handling == vxmhDiscard) return;
  // A second reader takes over the settings of MainIFD and then reads the EXIF directory. MainIFD
  // itself must keep the page's directory, because readMetadata goes on reading tags from it after
  // this call.
  TVXTIFFIFDReader exif;
  exif.Assign(C.MainIFD);
  int32_t count = 0;
  const int64_t at = C.MainIFD.ReadInteger(tiff::kExifIFD, 0, 0);
  if (at <= 0 || !exif.ReadIFD(0, at, count)) return;
  const int32_t t = exif.FindTAG(kMakerNote);
  if (t < 0) return;
  const int64_t length = exif.GetDataLengthInBytes(t);
  // Data positions in a directory count from the start of the TIFF structure, so Base is added to
  // get a stream position.
  const int64_t start = C.Base + exif.GetDataPos(t);
  // In a classic TIFF a value of up to 4 bytes sits in the directory entry itself and has no data
  // elsewhere. The INT32_MAX limit protects the cast of the length below, and the note has to end
  // within the stream.
  if (length <= 4 || length > INT32_MAX || start + length > C.Stream->Size()) return;
  C.Stream->SetPosition(start);
  (void)P.EXIF_MakerNote()->ReadFromStream(C.Stream, static_cast<int32_t>(length), C.LittleEndian, start,
                                           handling == vxmhDecodeOrDiscardRaw);
}

// Fills the descriptive part of P from the directory now in MainIFD. ReadStream calls it after
// FillOrder and Software are set in the context, since both are copied from there, and before its
// Preview return, so a preview gets the metadata too. Page is the index in the main chain, or -1
// for a sub-directory, which skips the EXIF group. GetMetaData governs only IPTC and XMP.
void readMetadata(TTIFFReaderContext& C, TIOParams& P, bool IsEXIFData, int32_t Page) {
  const TVXTIFFIFDReader& ifd = C.MainIFD;
  P.TIFF_DocumentName = ifd.ReadString(tiff::kDocumentName, true);
  P.TIFF_ImageDescription = ifd.ReadString(tiff::kImageDescription, true);
  P.TIFF_PageName = ifd.ReadString(tiff::kPageName, true);
  P.TIFF_PageNumber = clampInt(ifd.ReadInteger(tiff::kPageNumber, 0, 0));
  P.TIFF_PageCount = clampInt(ifd.ReadInteger(tiff::kPageNumber, 1, 0));
  P.TIFF_FillOrder = C.FillOrder;
  P.TIFF_NewSubfileType = clampInt(ifd.ReadInteger(tiff::kNewSubfileType, 0, 0));
  P.EXIF_ResolutionUnit = clampInt(ifd.ReadInteger(tiff::kResolutionUnit, 0, 2));
  // Kept as a lambda because it may have to run twice: once for each page, and again after the
  // EXIF loader has gone over the same fields without finding an EXIF directory.
  const auto mainTexts = [&] {
    P.EXIF_Make = ifd.ReadString(tiff::kMake, true);
    P.EXIF_Model = ifd.ReadString(tiff::kModel, true);
    P.EXIF_DateTime = ifd.ReadString(tiff::kDateTime, true);
    P.EXIF_Artist = ifd.ReadString(tiff::kArtist, true);
    P.EXIF_Copyright = ifd.ReadString(tiff::kCopyright, true);
    P.EXIF_ImageDescription = P.TIFF_ImageDescription;
    P.EXIF_Software = C.Software;
  };
  mainTexts();

  // The EXIF group of this page: the fields of its own directory (the XP
  // texts, rating, white point, ... also without an EXIF directory) and of
  // the EXIF, GPS and interoperability directories it links, read by the
  // EXIF block reader over the same structure. A sub-directory has none.
  if (!IsEXIFData && Page >= 0 && !tiff::WithoutExif::active()) {
    // The loader may itself read pages of this stream. While this guard lives, such a nested read
    // on the same thread finds active() true and skips this block, which keeps the reading of EXIF
    // from recursing.
    const tiff::WithoutExif nested;
    bool hasExif = false;
    if (loadEXIFOfTIFFPage(*C.Stream, C.Base, Page, P, hasExif) && !hasExif) {
      // Without an EXIF directory the texts stay as the page stores them.
      mainTexts();
    }
    if (hasExif) readMakerNote(C, P);
  }

  // Both groups are emptied before they are loaded, so a page without the tag leaves no data from
  // an earlier page. With GetMetaData off, neither is touched here.
  if (P.GetMetaData) {
    P.IPTC_Info()->Clear();
    const TVXArrayOfByte iptc = rawTag(ifd, tiff::kIPTC);
    if (!iptc.empty()) (void)P.IPTC_Info()->LoadFromStandardBuffer(iptc.data(), static_cast<int32_t>(iptc.size()));
    P.SetXMP_Info({});
    const int32_t xmp = ifd.FindTAG(tiff::kXMP);
    // Types 1 (BYTE) and 7 (UNDEFINED) are the raw byte types of TIFF; a packet stored under any
    // other type is passed over and XMP_Info stays empty.
    if (xmp >= 0 && (ifd.GetDataType(xmp) == 1 || ifd.GetDataType(xmp) == 7)) {
      const TVXArrayOfByte bytes = rawTag(ifd, tiff::kXMP);
      P.SetXMP_Info(std::string(bytes.begin(), bytes.end()));
    }
  }
  P.TIFF_PhotoshopImageResources = rawTag(ifd, tiff::kPhotoshop);
  P.TIFF_PhotoshopImageSourceData = rawTag(ifd, tiff::kPhotoshopSourceData);
  if (const TVXArrayOfByte annot = rawTag(ifd, tiff::kImagingAnnot); !annot.empty())
    P.ImagingAnnot()->LoadFromStandardBuffer(annot.data(), static_cast<int32_t>(annot.size()));
  // The tag number of the annotation objects is a setting and not a constant, so a file is read
  // back with its objects only under the number it was written with.
  const auto objectsTag = static_cast<uint16_t>(VXGetGlobalSettings()->ObjectsTIFFTag);
  if (const TVXArrayOfByte objects = rawTag(ifd, objectsTag); !objects.empty() && P.VarnexaAnnot() != nullptr)
    P.VarnexaAnnot()->LoadFromBuffer(objects.data(), static_cast<int32_t>(objects.size()));
  if (const TVXArrayOfByte icc = rawTag(ifd, tiff::kICCProfile); !icc.empty())
    P.InputICCProfile()->LoadFromBuffer(icc.data(), icc.size());

  // Resolution: centimetres become inches.
  const auto* settings = VXGetGlobalSettings();
  // Unit 3 is the centimetre. A resolution of 118.11 dots per centimetre times 2.54 gives
  // 299.9994, which is rounded to 300 dpi below, while the EXIF resolution fields keep the
  // unrounded product.
  const double factor = P.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
  const double xres = ifd.ReadURational(tiff::kXResolution, 0, settings->DefaultDPIX);
  const double yres = ifd.ReadURational(tiff::kYResolution, 0, settings->DefaultDPIY);
  P.SetEXIF_XResolution(xres * factor);
  P.SetEXIF_YResolution(yres * factor);
  // The clamp comes before the rounding so that a huge quotient cannot leave the range of llround
  // or of int32_t. A result of 0, from a zero or from a value such as 0.3, is replaced by the
  // default dpi below.
  int32_t dpiX = clampInt(std::llround(std::clamp(xres * factor, 0.0, 1e9)));
  int32_t dpiY = clampInt(std::llround(std::clamp(yres * factor, 0.0, 1e9)));
  P.SetDpiX(dpiX == 0 ? settings->DefaultDPIX : dpiX);
  P.SetDpiY(dpiY == 0 ? settings->DefaultDPIY : dpiY);
  P.TIFF_XPos = clampInt(static_cast<int64_t>(std::clamp(ifd.ReadURational(tiff::kXPosition, 0, 0) * factor, -1e9, 1e9)));
  P.TIFF_YPos = clampInt(static_cast<int64_t>(std::clamp(ifd.ReadURational(tiff::kYPosition, 0, 0) * factor, -1e9, 1e9)));
}

// The colour map: 2^bits entries of red, green, blue, 16-bit values reduced
// to 8 bits. The tag must hold all three tables; a shorter map is refused.
bool readColorMap(TTIFFReaderContext& C, TProgressRec& Progress) {
  const int32_t t = C.MainIFD.FindTAG(tiff::kColorMap);
  // A missing map is no error here: ColorMap stays empty and reading goes on, for palette pages as
  // well.
  if (t < 0) return true;
  // A map that does not fit the samples is refused on a palette page and
  // passed over on any other.
  const bool palette = C.PhotometricInterpretation == 3;
  // Tested before the shift below, so that a table has at most 65536 entries.
  if (C.BitsPerSample > 16) {
    if (palette) abortWith(Progress, "TIFF: a colour map for " + std::to_string(C.BitsPerSample) + "-bit samples");
    return !palette;
  }
  // The tables follow one another, all red values first, then green, then blue. With 8-bit samples
  // n is 256 and 768 values are needed; entry 5 is made of values 5, 261 and 517.
  const int64_t n = int64_t{1} << C.BitsPerSample;
  const std::vector<int64_t> values = C.MainIFD.ReadArrayIntegers(tiff::kColorMap);
  if (static_cast<int64_t>(values.size()) < 3 * n) {
    if (palette)
      abortWith(Progress, "TIFF: the colour map holds " + std::to_string(values.size()) + " values, " +
                              std::to_string(3 * n) + " are needed for " + std::to_string(C.BitsPerSample) +
                              "-bit samples");
    return !palette;
  }
  // Some maps hold 8-bit values in the 16-bit fields. If no value of the three tables exceeds 255
  // they are taken as they are; otherwise all are shifted, so 65535 becomes 255. The maximum spans
  // the three tables so that one shift applies to all and the colours keep their balance.
  const int64_t top = *std::max_element(values.begin(), values.begin() + 3 * n);
  const int shift = top > 255 ? 8 : 0;
  C.ColorMap.resize(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    C.ColorMap[i].r = static_cast<uint8_t>(values[i] >> shift);
    C.ColorMap[i].g = static_cast<uint8_t>(values[n + i] >> shift);
    C.ColorMap[i].b = static_cast<uint8_t>(values[2 * n + i] >> shift);
  }
  return true;
}

// Picks the format the page is allocated in; the first match wins and whatever matches nothing
// becomes vx24RGB. An 8-bit palette page, for instance, is vx8p with Native and vx24RGB without.
// ReadStream does not ask here for old JPEG pages and overrides the answer for float grey ones.
TVXPixelFormat choosePixelFormat(const TTIFFReaderContext& C, bool Native) {
  const int32_t bps = C.BitsPerSample, spp = C.SamplesPerPixel;
  const uint16_t ph = C.PhotometricInterpretation;
  const bool grey = ph == 0 || ph == 1;
  // Stands outside the Native block, so a bilevel page stays at one bit per pixel either way. A
  // 1-bit palette page is left out because its two colours need not be black and white.
  if (bps == 1 && spp == 1 && ph != 3) return vx1g;
  if (Native) {
    if (bps == 8 && spp == 1 && ph == 3) return vx8p;
    if (bps == 8 && spp == 1 && grey) return vx8g;
    if (bps == 16 && grey) return vx16g;
    if (bps == 32 && grey && C.SampleFormat == 3) return vx32f;
    // There is no 12-bit format, so these samples go into the 16-bit grey one.
    if (bps == 12 && spp == 1 && grey) return vx16g;
    if (bps == 8 && spp >= 4 && ph == 5) return vxCMYK;
    if (bps == 16 && spp == 4 && ph == 5) return vxCMYK;
    if (bps == 16 && spp >= 3 && ph == 2) return vx48RGB;
  }
  return vx24RGB;
}

}  // namespace

// Codes 8 and 32946 both mean Deflate but keep separate values, so the parameters still tell which
// code the file used.
TIOTIFFCompression VXTIFFCompressionToEnum(int32_t Code) noexcept {
  switch (Code) {
    case 1: return ioTIFF_UNCOMPRESSED;
    case 2: return ioTIFF_CCITT1D;
    // The code alone does not tell one-dimensional from two-dimensional Group 3. ReadStream
    // changes this answer to ioTIFF_G3FAX1D when bit 0 of T4Options is clear.
    case 3: return ioTIFF_G3FAX2D;
    case 4: return ioTIFF_G4FAX;
    case 5: return ioTIFF_LZW;
    case 6: return ioTIFF_OLDJPEG;
    case 7: return ioTIFF_JPEG;
    case 8: return ioTIFF_DEFLATE;
    case 32773: return ioTIFF_PACKBITS;
    case 32946: return ioTIFF_ZIP;
    default: return ioTIFF_UNKNOWN;
  }
}

// Unlike the compression mapping this one has no value for unknown codes: 0 and every code not
// listed give ioTIFF_WHITEISZERO.
TIOTIFFPhotometInterpret VXTIFFPhotometricToEnum(int32_t Code) noexcept {
  switch (Code) {
    case 1: return ioTIFF_BLACKISZERO;
    case 2: return ioTIFF_RGB;
    case 3: return ioTIFF_RGBPALETTE;
    case 4: return ioTIFF_TRANSPMASK;
    case 5: return ioTIFF_CMYK;
    case 6: return ioTIFF_YCBCR;
    case 8: return ioTIFF_CIELAB;
    default: return ioTIFF_WHITEISZERO;
  }
}

// Reads 8 bytes from the stream for a classic header and 16 for BigTIFF, and leaves the position
// after them. The outputs are to be used only after a true result, since some may already be set
// when a later check fails.
bool VXTIFFReadHeader(TStream* Stream, const TTIFFHeader* ProvidedHeader, bool& LittleEndian, int64_t& FirstIFD,
                      int32_t& OffsetSize, bool& BigTIFF) {
  uint8_t h[16] = {};
  BigTIFF = false;
  OffsetSize = 4;
  // A provided header takes the place of the stream, which is not touched. It describes a classic
  // TIFF, so BigTIFF stays false and OffsetSize 4.
  if (ProvidedHeader != nullptr) {
    h[0] = static_cast<uint8_t>(ProvidedHeader->Id);
    h[1] = static_cast<uint8_t>(ProvidedHeader->Id >> 8);
    LittleEndian = h[0] == 'I' && h[1] == 'I';
    if (!LittleEndian && !(h[0] == 'M' && h[1] == 'M')) return false;
    FirstIFD = ProvidedHeader->PosIFD;
    return true;
  }
  if (Stream == nullptr || Stream->Read(h, 8) != 8) return false;
  if (h[0] == 'I' && h[1] == 'I') {
    LittleEndian = true;
  } else if (h[0] == 'M' && h[1] == 'M') {
    LittleEndian = false;
  } else {
    return false;
  }
  // Puts n header bytes together in the file's byte order. The bytes 00 2B of a big-endian file
  // are shifted by 8 and 0 and give 43; a little-endian file stores 2B 00 and gets the same
  // through shifts of 0 and 8.
  auto value = [&](int at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(h[at + i]) << (LittleEndian ? 8 * i : 8 * (n - 1 - i));
    return v;
  };
  // Version 43 marks BigTIFF. Its header goes on with the offset size, which must be 8, and a zero
  // field; the 8-byte directory offset lies beyond the bytes read so far, hence the second read.
  if (value(2, 2) == 43) {
    if (value(4, 2) != 8 || value(6, 2) != 0 || Stream->Read(h + 8, 8) != 8) return false;
    BigTIFF = true;
    OffsetSize = 8;
    const uint64_t first = value(8, 8);
    // Offsets are kept signed, and a larger value would turn negative in the cast.
    if (first > static_cast<uint64_t>(INT64_MAX)) return false;
    FirstIFD = static_cast<int64_t>(first);
    return true;
  }
  FirstIFD = static_cast<int64_t>(value(4, 4));
  return true;
}

namespace {

// The alpha mask turned and mirrored as VXApplyOrientation turns the page,
// so that each alpha value stays with its pixel.
void orientMask(TVXMask& Mask, int32_t Orientation) {
  // Orientation 1 is upright already, and values outside 1 to 8 have no meaning, so the mask stays
  // as it is.
  if (Orientation < 2 || Orientation > 8) return;
  const int32_t w = Mask.Width();
  const int32_t h = Mask.Height();
  if (w <= 0 || h <= 0) return;
  // Orientations 5 to 8 exchange rows and columns, so the new mask is as wide as the old one was
  // high.
  const bool swaps = Orientation >= 5;
  const int32_t ow = swaps ? h : w;
  const int32_t oh = swaps ? w : h;
  // The values are copied out first because the mask is allocated anew in place and its old rows
  // are gone after that.
  std::vector<uint8_t> source(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) source[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(Mask.GetPixel(x, y));
  Mask.AllocateBits(ow, oh, 8);
  Mask.Fill(0);
  for (int32_t y = 0; y < oh; ++y) {
    uint8_t* row = Mask.GetScanLine(y);
    for (int32_t x = 0; x < ow; ++x) {
      // For each pixel of the result the switch finds the source pixel it comes from. With
      // orientation 6 and a 3 x 2 mask the result is 2 x 3, and its top left pixel (0, 0) takes
      // source (0, 1), the bottom left one: a quarter turn clockwise. The default case is
      // orientation 8, the turn the other way.
      int32_t sx = x;
      int32_t sy = y;
      switch (Orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        default: sx = w - 1 - y; sy = x; break;
      }
      row[x] = source[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  Mask.SyncRect();
  Mask.SyncFull();
}

}  // namespace

// Works in a fixed order: header, directory, tags into the context, parameters and metadata into
// P, then, unless Preview is set, size gate, alpha mask, allocation, decoding and orientation.
// Most failures give their reason to abortWith and return at once, which leaves what was filled so
// far. Stream and IOParams must not be null, and Bitmap only with Preview; VXReadTIFFStream checks
// this and supplies a new context for each page, so no field carries over.
void TTIFFReaderContext::ReadStream(TVXBitmap* Bitmap, TStream* Strm, int32_t& numi, TIOParams* IOParams,
                                    TProgressRec& Progress, bool Preview, std::unique_ptr<TVXMask>& Alpha,
                                    bool TranslateBase, bool IgnoreAlphaIn, bool IsExifThumb, bool IsEXIFData,
                                    const TTIFFHeader* ProvidedHeader) {
  numi = 0;
  RefParams = IOParams;
  Stream = Strm;
  IgnoreAlpha = IgnoreAlphaIn;
  TIOParams& P = *IOParams;
  // Without TranslateBase the header is still read at the current position, but the offsets in it
  // count from 0.
  Base = TranslateBase ? Stream->Position() : 0;

  int64_t firstIFD = 0;
  int32_t offsetSize = 4;
  bool big = false;
  if (TranslateBase) Stream->SetPosition(Base);
  if (!VXTIFFReadHeader(Stream, ProvidedHeader, LittleEndian, firstIFD, offsetSize, big))
    return abortWith(Progress, "TIFF: no TIFF header");
  const int64_t size = Stream->Size();
  // Offset 0 would point at the header itself, so it is accepted only when the header was provided
  // separately and the stream may begin with the directory.
  if (!(firstIFD > 0 || (ProvidedHeader != nullptr && firstIFD == 0)) || Base + firstIFD >= size)
    return abortWith(Progress, "TIFF: the first directory offset " + std::to_string(firstIFD) + " lies outside the stream");

  MainIFD.Stream = Stream;
  MainIFD.LittleEndian = LittleEndian;
  MainIFD.BigTIFF = big;
  // The largest value a directory entry holds in place of an offset: 8 bytes in BigTIFF, 4 in the
  // classic form.
  MainIFD.InlineSize = big ? 8 : 4;
  MainIFD.BaseOffset = Base;
  if (!MainIFD.ReadIFD(P.TIFF_ImageIndex(), firstIFD, numi)) return;
  if (P.TIFF_SubIndex > -1) {
    // Replaces the page's directory in MainIFD by the chosen sub-directory, so all tags below come
    // from there. When the page has no such entry the result is 0 and the page's own directory
    // stays in use. The count goes to a separate variable so that numi remains the number of
    // pages.
    const int64_t sub = MainIFD.ReadInteger(tiff::kSubIFDs, P.TIFF_SubIndex, 0);
    int32_t ignored = 0;
    if (sub > 0 && !MainIFD.ReadIFD(0, sub, ignored))
      return abortWith(Progress, "TIFF: sub-directory " + std::to_string(P.TIFF_SubIndex) + " cannot be read");
  }

  const TVXTIFFIFDReader& ifd = MainIFD;
  TileWidth = clampInt(ifd.ReadInteger(tiff::kTileWidth, 0, -1));
  TileLength = clampInt(ifd.ReadInteger(tiff::kTileLength, 0, -1));
  // On a page without valid tile dimensions TIFF_GetTile has no effect and the whole page is read.
  const bool oneTile = P.TIFF_GetTile > -1 && TileWidth > 0 && TileLength > 0;
  ImageWidth = clampInt(ifd.ReadInteger(tiff::kImageWidth, 0, 0));
  ImageHeight = clampInt(ifd.ReadInteger(tiff::kImageLength, 0, 0));
  SamplesPerPixel = clampInt(ifd.ReadInteger(tiff::kSamplesPerPixel, 0, 1));
  const int32_t bpsTag = ifd.FindTAG(tiff::kBitsPerSample);
  BitsPerSample = 1;
  if (bpsTag >= 0) {
    BitsPerSample = clampInt(ifd.GetItem(bpsTag, 0));
    // One depth serves for all samples from here on, so a page of 5, 6 and 5 bits is refused. The
    // cap bounds the loop when a tag claims a huge number of values.
    const int64_t n = std::min<int64_t>(ifd.GetDataNum(bpsTag), tiff::kMaxSamples);
    for (int64_t i = 1; i < n; ++i)
      if (ifd.GetItem(bpsTag, i) != BitsPerSample) return abortWith(Progress, "TIFF: samples of unequal bit depths");
  }
  const int64_t rps = ifd.ReadInteger(tiff::kRowsPerStrip, 0, ImageHeight);
  // The TIFF default of 4294967295 means one strip for the whole page. The cast makes it -1, the
  // minimum keeps -1, and the next line turns it into ImageHeight. A value above the height is cut
  // to the height.
  RowsPerStrip = static_cast<int32_t>(std::min<int64_t>(static_cast<int32_t>(rps), ImageHeight));
  if (RowsPerStrip <= 0) RowsPerStrip = ImageHeight;
  SampleFormat = static_cast<uint16_t>(ifd.ReadInteger(tiff::kSampleFormat, 0, 1));
  PhotometricInterpretation = static_cast<uint16_t>(ifd.ReadInteger(tiff::kPhotometric, 0, 2));
  PlanarConfiguration = static_cast<uint16_t>(ifd.ReadInteger(tiff::kPlanarConfiguration, 0, 1));
  Orientation = static_cast<uint16_t>(ifd.ReadInteger(tiff::kOrientation, 0, 1));
  Compression = static_cast<uint16_t>(ifd.ReadInteger(tiff::kCompression, 0, 1));
  Predictor = clampInt(ifd.ReadInteger(tiff::kPredictor, 0, 1));
  T4Options = clampInt(ifd.ReadInteger(tiff::kT4Options, 0, 0));
  T6Options = clampInt(ifd.ReadInteger(tiff::kT6Options, 0, 0));
  FillOrder = clampInt(ifd.ReadInteger(tiff::kFillOrder, 0, 1));
  if (FillOrder != 1 && FillOrder != 2) FillOrder = 1;
  Software = ifd.ReadString(tiff::kSoftware, true);
  JPEGProc = ifd.ReadInteger(tiff::kJPEGProc, 0, 0);
  JPEGInterchangeFormat = ifd.ReadInteger(tiff::kJPEGInterchangeFormat, 0, 0);
  JPEGInterchangeFormatLength = ifd.ReadInteger(tiff::kJPEGInterchangeFormatLength, 0, 0);
  ExtraSamples = clampInt(ifd.ReadInteger(tiff::kExtraSamples, 0, 0));
  if (const int32_t t = ifd.FindTAG(tiff::kExtraSamples); t >= 0) {
    // Limited to the 10 places of ExtraSamplesVal.
    ExtraSamplesCount = static_cast<int32_t>(std::min<int64_t>(ifd.GetDataNum(t), 10));
    for (int32_t i = 0; i < ExtraSamplesCount; ++i) ExtraSamplesVal[i] = clampInt(ifd.GetItem(t, i));
  }
  for (int i = 0; i < 2; ++i) {
    YCbCrSubSampling[i] = clampInt(ifd.ReadInteger(tiff::kYCbCrSubSampling, i, 0));
    // A missing or zero factor becomes 2, the default TIFF gives for both directions.
    if (YCbCrSubSampling[i] == 0) YCbCrSubSampling[i] = 2;
  }
  StripOffsets = ifd.ReadArrayIntegers(tiff::kStripOffsets);
  StripByteCounts = ifd.ReadArrayIntegers(tiff::kStripByteCounts);
  TileOffsets = ifd.ReadArrayIntegers(tiff::kTileOffsets);
  TileByteCounts = ifd.ReadArrayIntegers(tiff::kTileByteCounts);

  // Photometric 2 is also what a missing tag yields, and RGB cannot be meant with a single 1-bit
  // sample. Uncompressed and CCITT pages are taken as white-is-zero; those with other compressions
  // keep the 2 until it is changed to black-is-zero further down.
  if (SamplesPerPixel == 1 && BitsPerSample == 1 && Compression >= 1 && Compression <= 4 &&
      PhotometricInterpretation == 2)
    PhotometricInterpretation = 0;
  JPEGTables = ifd.ReadRawDataAsArrayOfByte(tiff::kJPEGTables);

  if (SamplesPerPixel < 1 || SamplesPerPixel > tiff::kMaxSamples)
    return abortWith(Progress, "TIFF: " + std::to_string(SamplesPerPixel) + " samples per pixel");
  // Has to precede readColorMap, which shifts by this number.
  if (BitsPerSample < 1 || BitsPerSample > 32)
    return abortWith(Progress, "TIFF: " + std::to_string(BitsPerSample) + " bits per sample");
  if (!readColorMap(*this, Progress)) return;

  readMetadata(*this, P, IsEXIFData, P.TIFF_SubIndex < 0 ? P.TIFF_ImageIndex() : -1);

  P.BitsPerSample = BitsPerSample;
  P.SamplesPerPixel = SamplesPerPixel;
  // From here on the tile counts as the page: tile 7 of a 4000 x 3000 page with 256 x 256 tiles
  // gives a 256 x 256 bitmap, and P reports that size as the original one too.
  if (oneTile) {
    ImageWidth = TileWidth;
    ImageHeight = TileLength;
  }
  P.Width = ImageWidth;
  P.Height = ImageHeight;
  P.OriginalWidth = ImageWidth;
  P.OriginalHeight = ImageHeight;
  P.TIFF_BigTIFF = big;
  P.TIFF_ByteOrder = LittleEndian ? ioLittleEndian : ioBigEndian;
  P.SetImageCount(numi);
  P.SetTIFF_Orientation(Orientation);
  P.SetEXIF_Orientation(Orientation);
  P.TIFF_Compression = VXTIFFCompressionToEnum(Compression);
  if (P.TIFF_Compression == ioTIFF_G3FAX2D && (T4Options & 1) == 0) P.TIFF_Compression = ioTIFF_G3FAX1D;
  P.TIFF_PhotometInterpret = VXTIFFPhotometricToEnum(PhotometricInterpretation);
  P.TIFF_PlanarConf = PlanarConfiguration;
  // The old map is released even if this page has none, so P does not keep the palette of an
  // earlier page.
  P.FreeColorMap();
  if (!ColorMap.empty()) std::copy(ColorMap.begin(), ColorMap.end(), P.AllocColorMap(static_cast<int32_t>(ColorMap.size())));

  // A thumbnail without dimensions may pass so that a preview can still deliver its parameters;
  // the same test after the Preview return stops it before any pixels are read.
  if ((ImageWidth <= 0 || ImageHeight <= 0) && !IsExifThumb)
    return abortWith(Progress, "TIFF: a " + std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight) + " page has no pixels");
  // A decoder set in the parameters goes before the global one. The check precedes the Preview
  // return, so a preview of an LZW page also fails when neither is set.
  if (Compression == 5) {
    LZWDecompFunc = P.TIFF_LZWDecompFunc != nullptr ? P.TIFF_LZWDecompFunc : VXGetGlobalSettings()->DefTIFF_LZWDECOMPFUNC;
    if (LZWDecompFunc == nullptr) return abortWith(Progress, "TIFF: no LZW decoder is installed");
  }
  if (Preview) return;

  if (ImageWidth <= 0 || ImageHeight <= 0)
    return abortWith(Progress, "TIFF: a " + std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight) + " page has no pixels");
  if (IsExifThumb && (ImageWidth > 1024 || ImageHeight > 1024))
    return abortWith(Progress, "TIFF: an EXIF thumbnail of " + std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight));

  // Compression 6 is the old JPEG form, but an interchange offset marks it too: a page tagged 1
  // with such an offset and JPEGProc 0 is decoded as one JPEG stream. LZW (5) and new JPEG (7)
  // pages keep their own decoding even if the offset is present.
  const bool oldJPEG = Compression == 6 || (JPEGInterchangeFormat != 0 && Compression != 5 && Compression != 7 && JPEGProc < 2);
  // The size gate comes before the mask, the page and any block buffer
  // are allocated.
  if (!tiff::checkPageSize(*this, Progress, oldJPEG)) return;

  // Alpha.
  if (!IgnoreAlpha) {
    // A four-sample RGB page gets a mask even without an ExtraSamples tag, and so does an 8-bit
    // page of two samples. A CMYK page of four samples gets one only if the tag is there, because
    // its fourth sample is black ink.
    const bool wanted = (SamplesPerPixel == 4 && ExtraSamples == 2) || (SamplesPerPixel > 3 && ExtraSamplesCount > 0) ||
                        (SamplesPerPixel == 2 && BitsPerSample == 8) ||
                        (SamplesPerPixel > 1 && ExtraSamplesCount > 0 && ExtraSamplesVal[0] == 1) ||
                        (SamplesPerPixel == 4 && PhotometricInterpretation == 2);
    if (wanted && !Alpha) Alpha = std::make_unique<TVXMask>();
  }
  // A mask the caller passed in is reused and resized even when alpha is ignored. It starts at
  // 255, fully opaque, so pixels that receive no alpha value stay visible.
  if (Alpha) {
    Alpha->AllocateBits(ImageWidth, ImageHeight, 8);
    Alpha->Fill(255);
    Alpha->SetFull(true);
  }
  // A plain pointer for the decoder; the mask still belongs to the caller's Alpha. Without a mask
  // IgnoreAlpha is set as well, so the two fields agree.
  AlphaChannel = Alpha.get();
  if (AlphaChannel == nullptr) IgnoreAlpha = true;

  if (SamplesPerPixel == 1 && BitsPerSample == 1 && PhotometricInterpretation == 2) {
    PhotometricInterpretation = 1;
    P.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
  }
  const TVXPixelFormat format = oldJPEG ? vx24RGB : choosePixelFormat(*this, P.NativePixelFormat);
  // Float grey that is not wanted in its native format is decoded into a temporary vx32f bitmap
  // and converted to vx24RGB afterwards. This leaves room to normalize the float values before
  // they are reduced to 8 bits.
  const bool floatGrey = !P.NativePixelFormat && !oldJPEG && BitsPerSample == 32 &&
                         (PhotometricInterpretation == 0 || PhotometricInterpretation == 1) && SampleFormat == 3;
  std::unique_ptr<TVXBitmap> temporary;
  TVXBitmap* target = Bitmap;
  if (floatGrey) {
    temporary = std::make_unique<TVXBitmap>();
    target = temporary.get();
  }
  if (!target->Allocate(ImageWidth, ImageHeight, floatGrey ? vx32f : format))
    return abortWith(Progress, "TIFF: no storage for the " + std::to_string(ImageWidth) + " x " + std::to_string(ImageHeight) + " page");
  if (format == vx8p && !floatGrey) {
    for (std::size_t i = 0; i < ColorMap.size() && i < 256; ++i) target->SetPalette(static_cast<int32_t>(i), ColorMap[i]);
  }
  if (IsExifThumb) target->Fill(0.0);
  {
    // The block ends the write access before the bitmap is normalized, converted or turned. A
    // failed decode returns from inside it, so those steps are skipped.
    AccessScope access(*target, TVXDataAccess{vxdWrite});
    const bool ok = oldJPEG ? tiff::decodeOldJPEG(*this, *target, Progress)
                            : tiff::decodePage(*this, *target, Progress, oneTile ? P.TIFF_GetTile : -1);
    if (!ok) return;
  }
  if (target->PixelFormat() == vx32f && P.TIFF_Normalize32fImages) target->Normalize();
  if (temporary) {
    if (!Bitmap->Allocate(ImageWidth, ImageHeight, vx24RGB)) return abortWith(Progress, "TIFF: no storage for the page");
    Bitmap->CopyAndConvertFormat(temporary.get());
  }
  // Comes last because it may exchange width and height, while decoding relies on the stored
  // layout. The mask is turned along with the bitmap, and the context's Orientation becomes 1
  // since the pixels are now upright.
  if (P.TIFF_EnableAdjustOrientation && Orientation > 1) {
    VXApplyOrientation(*Bitmap, Orientation);
    if (AlphaChannel != nullptr && !IgnoreAlpha) orientMask(*AlphaChannel, Orientation);
    Orientation = 1;
  }
}

void VXReadTIFFStream(TVXBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                      TProgressRec& Progress, bool Preview, std::unique_ptr<TVXMask>& AlphaChannel,
                      bool TranslateBase, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                      const TTIFFHeader* ProvidedHeader) {
  // Set before the argument checks, so the caller finds 0 pages after a refused call.
  numi = 0;
  if (Stream == nullptr || IOParams == nullptr || (Bitmap == nullptr && !Preview))
    return abortWith(Progress, "TIFF: nothing to read into");
  // Turns exceptions from allocation or parsing into an abort with a reason, so that bad data does
  // not raise out of the codec.
  try {
    TTIFFReaderContext context;
    context.ReadStream(Bitmap, Stream, numi, IOParams, Progress, Preview, AlphaChannel, TranslateBase, IgnoreAlpha,
                       IsExifThumb, IsEXIFData, ProvidedHeader);
  } catch (const std::bad_alloc&) {
    abortWith(Progress, "TIFF: out of memory");
  } catch (const std::exception& e) {
    abortWith(Progress, std::string("TIFF: ") + e.what());
  }
  // The bitmap takes the page's colour profile.
  if (TVXICC* icc = IOParams->InputICCProfileOpt(); icc != nullptr && Bitmap != nullptr && !Preview && icc->IsValid())
    Bitmap->ColorProfile()->Assign(icc);
}

int32_t VXTIFFPageCount(TStream* Stream) {
  if (Stream == nullptr) return 0;
  const int64_t keep = Stream->Position();
  // Throwaway parameters and a local abort flag take what the preview read produces, so the caller
  // sees only the count.
  TIOParams params(nullptr);
  TProgressRec progress;
  bool aborting = false;
  progress.Aborting = &aborting;
  int32_t numi = 0;
  std::unique_ptr<TVXMask> alpha;
  VXReadTIFFStream(nullptr, Stream, numi, &params, progress, true, alpha, true, true, false, false, nullptr);
  Stream->SetPosition(keep);
  // The count was set when the directory was read, so a page refused later in the preview, for
  // unequal bit depths for instance, is still counted.
  return numi;
}

}  // namespace varnexa
