// The TIFF writer: one page as a classic little-endian TIFF, either a new
// file or a page linked into the TIFF a stream holds.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/tiff/tiff_codec.h"
#include "codecs/tiff/tiff_format_p.h"
#include "coders/ccitt/ccitt_codec.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/failure.h"
#include "foundation/pixel_memory.h"
#include "foundation/progress_steps.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/exif_block.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/iptc_info.h"
#include "io/tiff_tags_handler.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// What a page is stored as.
enum class Kind : uint8_t { Bilevel, Grey, Grey16, Float, Palette, Rgb, Rgb16, Cmyk };

// Filled once by choose, before any byte of the page goes out; buildRow, writeStrips, the JPEG
// writers and addImageTags then read it, so the tags and the coded pixels agree as long as nothing
// alters it in between.
struct Page {
  Kind kind = Kind::Rgb;
  int32_t bits = 8;          // bits per sample
  int32_t samples = 3;       // stored samples per pixel, alpha included
  bool alpha = false;        // the last sample is unassociated alpha
  // 1 uncompressed, 2 to 4 the fax codings, 5 LZW, 6 old-style JPEG, 7 JPEG, 32773 PackBits, 32946
  // Deflate. The switches in writeStrips work on these numbers.
  uint16_t compression = 1;  // TIFF code
  uint16_t photometric = 2;  // TIFF code
  // Bit 0 selects two-dimensional Group 3 coding. It steers the coder and is also stored as the
  // T4Options tag.
  int32_t t4Options = 0;
  // 2 means that each sample is stored as its difference from the same sample of the pixel to its
  // left; 1 means plain values.
  int32_t predictor = 1;
  bool invert = false;  // bilevel bits stored inverted (fax pages: 0 is white)

  // Kind, bits per sample, samples and photometric interpretation at once.
  void layout(Kind K, int32_t Bits, int32_t Samples, uint16_t Photometric) {
    kind = K;
    bits = Bits;
    samples = Samples;
    photometric = Photometric;
  }
};

// 512 KB of image rows, used when the parameters give no strip count.
constexpr int64_t kStripTarget = 524288;

// The output as the writer sees it: every write of every part of the file
// (header, strips, coders' output, directories, the offset patches) passes
// here, so a stream that takes fewer bytes than it is given is noticed
// whichever part wrote them.
class TiffCheckedSink final : public TStream {
public:
  explicit TiffCheckedSink(TStream& Target) : fTarget(Target) {}
  int64_t Read(void* Buffer, int64_t Count) override { return fTarget.Read(Buffer, Count); }
  // The target's count is handed back unchanged, so callers that test it themselves still can; the
  // flag catches the writes whose result nobody looks at. Once raised it stays raised, and a write
  // of zero bytes does not raise it.
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t written = fTarget.Write(Buffer, Count);
    if (Count > 0 && written < Count) fRefused = true;
    return written;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return fTarget.Seek(Offset, Origin); }
  int64_t Size() override { return fTarget.Size(); }
  void SetSize(int64_t NewSize) override { fTarget.SetSize(NewSize); }
  bool refused() const noexcept { return fRefused; }

private:
  TStream& fTarget;
  bool fRefused = false;
};

class Writer {
public:
  // The sink is held twice: as fSink for its refused flag and as fS, the plain stream that the
  // coders and the directory writer take.
  Writer(TiffCheckedSink& S, TIOParams& P, TProgressRec& Progress) : fSink(S), fS(S), fP(P), fProgress(Progress) {}
  // write, with every failure reported on the pack's failure path: the
  // directory writer and the coders only raise a flag of their own.
  int32_t run(bool Insert, TVXBitmap* Bitmap) {
    // A zero without a reported reason and without an abort by the caller can only come from a
    // flag raised by a helper, which is then given a reason here.
    const int32_t pages = write(Insert, Bitmap);
    // Tested even when write returned a page count, because a coder may have lost bytes without
    // saying so; the result is then 0.
    if (fSink.refused()) return fail("TIFF: the stream took fewer bytes than written"), 0;
    // The directory writer's other refusal: an offset past 32 bits.
    if (pages == 0 && !fReported && !isAborting(fProgress)) fail("TIFF: the page passes the 4 GB of classic TIFF");
    return pages;
  }

private:
  // Returns the number of pages in the file after the write, 1 for a new file, or 0 on failure.
  int32_t write(bool Insert, TVXBitmap* Bitmap);
  // Joins the three ways a page can stop: a flag raised here or by a helper that was given
  // fAborting, a short write seen by the sink, and an abort through the progress record.
  bool failed() const { return fAborting || fSink.refused() || isAborting(fProgress); }
  void fail(const std::string& Reason) {
    fAborting = true;
    fReported = true;
    abortWith(fProgress, Reason);
  }
  // Settles fPage and, where the pixels need another format, makes the working copy. False is
  // returned only after fail has given the reason.
  bool choose(TVXBitmap& B);
  void normaliseParams(TIOTIFFCompression Compression);
  // Looks through the entries added so far. Code that asks first lets an earlier entry win, which
  // is why addExif runs before addMetadata.
  bool has(uint16_t Tag) const {
    for (int32_t i = 0; i < fIfd.Count(); ++i)
      if (fIfd.GetTag(i)->IdTag == Tag) return true;
    return false;
  }
  void copyEntries(const TVXTIFFIFDReader& From, std::initializer_list<uint16_t> Except);
  void addBlock(uint16_t Tag, void* Buffer, int32_t Length);
  void writeOldJPEG();
  void setJPEGParams(TIOParams& Params) const;
  void buildRow(int32_t y, std::vector<uint8_t>& Row);
  void writeStrips();
  void writeJPEG();
  void addImageTags();
  void addMetadata();
  void addExif();
  // Text with its terminating zero, which readers expect also of short
  // texts (inline when the four bytes of the entry hold it).
  void writeText(uint16_t Tag, const std::string& Text) {
    if (Text.empty() || has(Tag)) return;
    TVXArrayOfByte bytes(Text.begin(), Text.end());
    bytes.push_back(0);
    if (bytes.size() <= 4) {
      uint32_t field = 0;
      // The first character goes into the lowest byte, as the little-endian entry needs: "AB" with
      // its zero gives 0x41 | 0x42 << 8 = 0x4241 and a count of 3.
      for (std::size_t i = 0; i < bytes.size(); ++i) field |= static_cast<uint32_t>(bytes[i]) << (8 * i);
      fIfd.AddTag(Tag, 2, static_cast<int32_t>(bytes.size()), field);
    } else {
      fIfd.WriteArrayOfByte(&data(), Tag, 2, bytes, fAborting);
    }
  }
  // Where the out-of-line data of the page's tags go: the output, or in a
  // metadata-only write the scratch stream that is placed behind the
  // directory once it is written.
  TStream& data() { return fScratch ? static_cast<TStream&>(*fScratch) : fS; }
  // The pixels to store: the converted copy if choose had to make one, otherwise the caller's
  // bitmap. It needs a bitmap, so metadata-only writes must not call it.
  TVXBitmap& working() { return fCopy ? *fCopy : *fBitmap; }
  // Conversions are done on this copy and so leave the caller's bitmap in its own format. A second
  // call returns the same copy.
  TVXBitmap& copyOf(TVXBitmap& B) {
    if (!fCopy) {
      fCopy = std::make_unique<TVXBitmap>();
      fCopy->Assign(&B);
    }
    return *fCopy;
  }

  TiffCheckedSink& fSink;
  TStream& fS;
  TIOParams& fP;
  TProgressRec& fProgress;
  // Handed by reference to the directory writer and some coders, which raise it without a reason;
  // fReported tells whether a reason has already gone to the progress record.
  bool fAborting = false;
  bool fReported = false;
  TVXTIFFIFDWriter fIfd;
  // Set only for a metadata-only write of a new file; elsewhere it is null and data() is the
  // output itself.
  std::unique_ptr<TMemoryStream> fScratch;
  // Null in a metadata-only write, which addMetadata tests before storing annotations.
  TVXBitmap* fBitmap = nullptr;
  std::unique_ptr<TVXBitmap> fCopy;
  // The quantizer is given a span over this storage, so it must not be resized while fQuantizer
  // lives; being declared first, it is also destroyed after it. addImageTags turns it into the
  // colour map.
  std::vector<TRGB> fColours;
  std::unique_ptr<TVXQuantizer> fQuantizer;
  Page fPage;
};

// These codings take one bit per pixel, so choose asks for a bilevel page whenever one of them is
// requested, whatever the bit depth in the parameters.
bool isFax(TIOTIFFCompression C) { return C == ioTIFF_CCITT1D || C == ioTIFF_G3FAX1D || C == ioTIFF_G3FAX2D || C == ioTIFF_G4FAX; }

// The requested compression and depth are weighed against the bitmap's format in a fixed order:
// pixel format first, then layout, compression code, alpha and predictor, since each step reads
// what the earlier ones settled.
bool Writer::choose(TVXBitmap& B) {
  Page& g = fPage;
  TIOTIFFCompression compression = fP.TIFF_Compression;
  const bool jpeg = compression == ioTIFF_JPEG || compression == ioTIFF_OLDJPEG;
  // JPEG pages leave early and without a working copy: the bitmap goes to the JPEG coder in its
  // own format, and setJPEGParams tells the coder which colour space to produce.
  if (jpeg) {
    // JPEG pages are 8-bit grey, RGB, YCbCr or CMYK, by the JPEG colour space.
    g.compression = compression == ioTIFF_OLDJPEG ? 6 : 7;
    switch (fP.TIFF_JPEGColorSpace) {
      case ioJPEG_GRAYLEV: g.layout(Kind::Grey, 8, 1, 1); break;
      case ioJPEG_CMYK: g.layout(Kind::Cmyk, 8, 4, 5); break;
      // YCbCr shares Kind::Rgb with plain RGB; photometric 6 against 2 is what tells them apart
      // later, in setJPEGParams and normaliseParams.
      case ioJPEG_YCbCr: g.layout(Kind::Rgb, 8, 3, 6); break;
      default: g.layout(Kind::Rgb, 8, 3, 2); break;
    }
    normaliseParams(compression);
    return true;
  }

  TVXPixelFormat format = B.PixelFormat();
  const int32_t bps = fP.BitsPerSample, spp = fP.SamplesPerPixel;
  // One bit with at most one sample counts as a request for bilevel, so a sample count left at 0
  // is enough.
  const bool wantBilevel = (bps == 1 && spp <= 1) || isFax(compression);
  // A one-bit image for which more depth is asked is widened to 24 bits first; the default case
  // below may then still reduce it to a palette or grey page.
  if (format == vx1g && !wantBilevel) {
    if (!copyOf(B).SetPixelFormat(vx24RGB)) return fail("TIFF: the image cannot be made 24-bit"), false;
    format = vx24RGB;
  } else if (format != vx1g && wantBilevel && (format == vx24RGB || format == vx8g || format == vx8p)) {
    // Only 24-bit, 8-bit grey and palette images are reduced to one bit. A 16-bit grey image, for
    // instance, keeps its depth, and a fax request for it ends as an uncompressed page further
    // down.
    if (!copyOf(B).SetPixelFormat(vx1g)) return fail("TIFF: the image cannot be made bilevel"), false;
    format = vx1g;
  } else if (format == vxCIELab || format == vx32RGB) {
    // Neither format has a layout of its own in the switch below, so both are brought to 24-bit
    // RGB.
    if (!copyOf(B).SetPixelFormat(vx24RGB)) return fail("TIFF: the image cannot be made 24-bit"), false;
    format = vx24RGB;
  }
  TVXBitmap& w = working();
  // An alpha channel that reports itself full adds nothing, so it is not stored and does not stand
  // in the way of a palette page.
  const bool hasAlpha = w.HasAlphaChannel() && !w.AlphaChannel()->Full();

  switch (format) {
    case vx1g: g.layout(Kind::Bilevel, 1, 1, 1); break;
    case vx8g: g.layout(Kind::Grey, 8, 1, 1); break;
    case vx16g: g.layout(Kind::Grey16, 16, 1, 1); break;
    case vx32f: g.layout(Kind::Float, 32, 1, 1); break;
    case vx48RGB: g.layout(Kind::Rgb16, 16, 3, 2); break;
    case vxCMYK: g.layout(Kind::Cmyk, 8, 4, 5); break;
    case vx8p:
    case vx24RGB:
    default: {
      // Palette images qualify whatever the parameters say; a 24-bit image does so only when one
      // sample of 1 to 8 bits is asked for and there is no alpha to keep.
      const bool paletteWanted = format == vx8p || (spp == 1 && bps >= 1 && bps <= 8 && !hasAlpha);
      if (paletteWanted && (spp <= 1 || format == vx8p)) {
        // A palette image takes the requested depth only with exactly one sample of 1 to 8 bits: 4
        // bits and 1 sample give 4 bits and 16 colours, while 8 bits and 3 samples fall back to 8
        // bits and 256 colours.
        const int32_t bits = format == vx8p && (bps < 1 || bps > 8 || spp != 1) ? 8 : std::clamp(bps, 1, 8);
        const int32_t ncol = std::min(1 << bits, 256);
        // Sized to 256 whatever the depth, and before the quantizer is made, since that gets a
        // span over it. Entries left unfilled stay black.
        fColours.assign(256, TRGB{});
        fQuantizer = std::make_unique<TVXQuantizer>(&w, std::span<TRGB>(fColours), ncol);
        // When the quantizer reports a grey scale, the page needs no colour map and its indexes
        // are stored as the grey samples. Palette images keep their map even then.
        if (fQuantizer->GrayScale() && format != vx8p)
          g.layout(Kind::Grey, bits, 1, 1);
        else
          g.layout(Kind::Palette, bits, 1, 3);
        // Of the two Deflate requests only ioTIFF_ZIP codes palette pages;
        // ioTIFF_DEFLATE stores them uncompressed, as do the others.
        if (compression != ioTIFF_LZW && compression != ioTIFF_PACKBITS && compression != ioTIFF_ZIP)
          compression = ioTIFF_UNCOMPRESSED;
      } else if (fP.TIFF_PhotometInterpret == ioTIFF_CMYK) {
        g.layout(Kind::Cmyk, 8, 4, 5);
      } else {
        g.layout(Kind::Rgb, 8, 3, 2);
      }
      break;
    }
  }

  switch (compression) {
    case ioTIFF_CCITT1D: g.compression = 2; break;
    case ioTIFF_G3FAX1D: g.compression = 3; break;
    case ioTIFF_G3FAX2D: g.compression = 3; g.t4Options = 1; break;
    case ioTIFF_G4FAX: g.compression = 4; break;
    case ioTIFF_LZW: g.compression = 5; break;
    case ioTIFF_PACKBITS: g.compression = 32773; break;
    case ioTIFF_ZIP:
    case ioTIFF_DEFLATE: g.compression = 32946; break;
    default: g.compression = 1; break;
  }
  // LZW coding is a callback, taken from the parameters or else from the global settings. With
  // neither set the page is stored uncompressed, so writeStrips never calls a null coder.
  if (g.compression == 5 && fP.TIFF_LZWCompFunc == nullptr && VXGetGlobalSettings()->DefTIFF_LZWCOMPFUNC == nullptr)
    g.compression = 1;
  // Fax codes are valid only for one-bit samples; any other kind that still carries such a code is
  // stored uncompressed.
  if (g.compression >= 2 && g.compression <= 4) {
    if (g.kind == Kind::Bilevel) {
      // Fax pages store white as 0.
      g.photometric = 0;
      g.invert = true;
    } else {
      g.compression = 1;
      g.t4Options = 0;
    }
  }
  // Has to follow the layout calls, which set samples anew. An RGB page goes from 3 to 4 samples
  // and a CMYK page from 4 to 5, and the row size and the tags follow from that count.
  if (hasAlpha && (g.kind == Kind::Rgb || g.kind == Kind::Cmyk) && g.bits == 8 &&
      (g.compression == 1 || g.compression == 32773 || g.compression == 5 || g.compression == 32946)) {
    g.alpha = true;
    ++g.samples;
  }
  // Differencing helps LZW on smooth colour. It comes after the alpha decision because pages with
  // alpha are stored without it.
  if (g.compression == 5 && g.kind == Kind::Rgb && !g.alpha) g.predictor = 2;
  normaliseParams(compression);
  return true;
}

// What the page is stored as goes back into the parameters: bits and
// samples per pixel (alpha not counted), the photometric interpretation and
// a compression the page kind replaced.
void Writer::normaliseParams(TIOTIFFCompression Compression) {
  const Page& g = fPage;
  // fP is the caller's own pack, so these values are visible after the call, and a next page
  // written with the same pack starts from them.
  fP.BitsPerSample = g.bits;
  // An RGB page with alpha has 4 stored samples but reports 3.
  fP.SamplesPerPixel = g.samples - (g.alpha ? 1 : 0);
  fP.TIFF_Compression = Compression;
  switch (g.kind) {
    case Kind::Palette: fP.TIFF_PhotometInterpret = ioTIFF_RGBPALETTE; break;
    case Kind::Cmyk: fP.TIFF_PhotometInterpret = ioTIFF_CMYK; break;
    case Kind::Rgb:
    case Kind::Rgb16: fP.TIFF_PhotometInterpret = g.photometric == 6 ? ioTIFF_YCBCR : ioTIFF_RGB; break;
    default: fP.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO; break;
  }
}

// Turns row y of the working bitmap into the bytes that the strip coder gets: sample order, bit
// packing, inversion, alpha in its place and the predictor. Row must hold at least the row size
// computed in writeStrips, which reuses one buffer for the whole page.
void Writer::buildRow(int32_t y, std::vector<uint8_t>& Row) {
  TVXBitmap& b = working();
  const int32_t width = b.Width();
  const auto* src = static_cast<const uint8_t*>(b.ScanLine(y));
  // The packed samples below are only OR-ed in, so bits left from the row before would show
  // through without this.
  std::fill(Row.begin(), Row.end(), 0);
  const Page& g = fPage;
  const uint8_t* alpha = g.alpha ? static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(y)) : nullptr;
  switch (g.kind) {
    case Kind::Bilevel: {
      const int64_t n = (int64_t{width} + 7) / 8;
      for (int64_t i = 0; i < n; ++i) Row[i] = g.invert ? static_cast<uint8_t>(~src[i]) : src[i];
      // Bits past the width stay 0.
      if (width % 8 != 0) Row[n - 1] &= static_cast<uint8_t>(0xFF00u >> (width % 8));
      break;
    }
    case Kind::Grey:
    case Kind::Palette: {
      const TVXPixelFormat f = b.PixelFormat();
      for (int32_t x = 0; x < width; ++x) {
        uint32_t v;
        if (f == vx8g) {
          v = src[x];
          if (fQuantizer) v = static_cast<uint32_t>(std::max(0, fQuantizer->GetRGBIndex(TRGB{src[x], src[x], src[x]})));
        } else if (f == vx8p) {
          v = src[x];
          // At 8 bits the image's own indexes are stored as they are; with fewer bits they would
          // not fit, so each palette colour is looked up among the reduced ones. A negative answer
          // becomes index 0.
          if (g.kind == Kind::Grey || g.bits < 8) v = static_cast<uint32_t>(std::max(0, fQuantizer->GetRGBIndex(b.GetPalette(src[x]))));
        } else {
          v = static_cast<uint32_t>(std::max(0, fQuantizer->GetRGBIndex(reinterpret_cast<const TRGB*>(src)[x])));
        }
        if (g.bits == 8) {
          Row[x] = static_cast<uint8_t>(v);
        } else {
          // Samples are packed from the highest bit down, bit by bit, since depths such as 3 cross
          // byte borders. With 4 bits, x = 3 starts at bit 12, so the value 5 sets bits 13 and 15
          // and byte 1 gets 0x05 in its low half.
          const int64_t bit = int64_t{x} * g.bits;
          for (int32_t k = 0; k < g.bits; ++k)
            if ((v >> (g.bits - 1 - k)) & 1u) Row[(bit + k) >> 3] |= static_cast<uint8_t>(0x80u >> ((bit + k) & 7));
        }
      }
      break;
    }
    case Kind::Grey16:
    case Kind::Float:
      // Copied in the machine's own byte order, which agrees with the "II" header on a
      // little-endian machine.
      std::memcpy(Row.data(), src, static_cast<std::size_t>(width) * (g.bits / 8));
      break;
    case Kind::Rgb16: {
      // Copied field by field, so the stored order is red, green, blue whatever the order inside
      // TRGB48.
      const auto* p = reinterpret_cast<const TRGB48*>(src);
      auto* out = reinterpret_cast<uint16_t*>(Row.data());
      for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = p[x].r;
        out[3 * x + 1] = p[x].g;
        out[3 * x + 2] = p[x].b;
      }
      break;
    }
    case Kind::Cmyk: {
      // The distance between pixels: 4, or 5 when alpha follows the inks.
      const int32_t s = g.samples;
      // Both branches store the complement of the ink values: 0 in memory becomes 255 in the file.
      // The two must stay alike, or CMYK bitmaps and converted RGB ones would come out as
      // negatives of each other.
      if (b.PixelFormat() == vxCMYK) {
        for (int32_t x = 0; x < width; ++x)
          for (int k = 0; k < 4; ++k) Row[x * s + k] = static_cast<uint8_t>(255 - src[x * 4 + k]);
      } else {
        std::vector<uint8_t> cmyk(static_cast<std::size_t>(width) * 4);
        // The conversion set in the global settings takes precedence over the built-in one. It is
        // handed a whole row of BGR pixels at a time.
        TVXConvertColorFunction convert = VXGetGlobalSettings()->ConvertColorFunction;
        if (convert == nullptr) convert = VXDefaultConvertColor;
        convert(const_cast<uint8_t*>(src), vxcmsBGR, cmyk.data(), vxcmsCMYK, width, &fP);
        for (int32_t x = 0; x < width; ++x)
          for (int k = 0; k < 4; ++k) Row[x * s + k] = static_cast<uint8_t>(255 - cmyk[x * 4 + k]);
      }
      // Alpha is the fifth sample and, unlike the inks, is not complemented.
      if (alpha != nullptr)
        for (int32_t x = 0; x < width; ++x) Row[x * s + 4] = alpha[x];
      break;
    }
    case Kind::Rgb: {
      const auto* p = reinterpret_cast<const TRGB*>(src);
      const int32_t s = g.samples;
      for (int32_t x = 0; x < width; ++x) {
        Row[x * s] = p[x].r;
        Row[x * s + 1] = p[x].g;
        Row[x * s + 2] = p[x].b;
        if (alpha != nullptr) Row[x * s + 3] = alpha[x];
      }
      // Runs from right to left so that the left neighbour still holds its original value when it
      // is subtracted. Reds of 10, 12, 15 become 10, 2, 3; differences wrap modulo 256, so 5 after
      // 250 is stored as 11. The first pixel stays as it is.
      if (g.predictor == 2)
        for (int64_t i = int64_t{width} * s - 1; i >= s; --i) Row[i] = static_cast<uint8_t>(Row[i] - Row[i - s]);
      break;
    }
  }
}

// The strips: rows coded one by one, a strip closed every RowsPerStrip rows.
void Writer::writeStrips() {
  // Each strip is coded independently: openStrip notes where it starts, the rows go through the
  // coder, and closeStrip flushes the coder, resets its state and records offset and length. The
  // strip tags are added last, when those numbers are known.
  TVXBitmap& b = working();
  const int32_t width = b.Width(), height = b.Height();
  const Page& g = fPage;
  // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
  const int64_t rowBytes = (int64_t{width} * g.bits * g.samples + 7) / 8;
  // Strips of about kStripTarget bytes of the image's rows, or
  // TIFF_StripCount of them, each of height div count rows and one strip
  // more for the rows left over. Deflate too is coded strip by strip, so
  // that a reader never has to inflate a whole large page at once.
  int64_t strips = fP.TIFF_StripCount > 0 ? fP.TIFF_StripCount
                                          : std::max<int64_t>(1, height * b.GetRowLen() / kStripTarget);
  // Keeps the count between one strip and one strip per row, so rps below is at least 1 and the
  // modulo in the row loop never divides by zero. It needs a height of at least 1, which write
  // ensures by refusing empty images.
  strips = std::clamp<int64_t>(strips, 1, height);
  // With 1003 rows of 3000 bytes the target gives 3009000 / 524288 = 5 strips, so rps is 200 and
  // the 3 rows left over form a sixth strip.
  const int64_t rps = height / strips;
  std::vector<uint32_t> offsets, counts;
  std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes) + 4);
  // May be null here, but then choose has not left compression at 5 and it is not called.
  TTIFFLZWCompFunc lzw = fP.TIFF_LZWCompFunc != nullptr ? fP.TIFF_LZWCompFunc : VXGetGlobalSettings()->DefTIFF_LZWCOMPFUNC;
  const int32_t fill = fP.TIFF_FillOrder == 2 ? 2 : 1;

  int64_t stripStart = fS.Position();
  // The LZW coder's state between calls. Null starts a new coding; a call with a null row ends it,
  // after which closeStrip sets this back to null for the next strip.
  void* lzwId = nullptr;
  // The reference row of the two-dimensional fax codings. With the pending bits below it carries
  // state from row to row, and closeStrip clears the lot so that a strip does not depend on the
  // one before.
  CCITTRow ref;
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  bool faxFailed = false;
  // Holds a stream only while a Deflate strip is open; the clean-up after the row loop relies on
  // that.
  std::unique_ptr<z_stream> z;
  std::vector<uint8_t> zout(65536);
  // Feeds n bytes to the deflate stream and writes what comes out. A completely filled output
  // buffer means that more may be waiting, so it goes round again until room is left; with
  // Z_FINISH that also drains the end of the stream.
  auto zwrite = [&](const uint8_t* data, std::size_t n, int flush) {
    z->next_in = const_cast<Bytef*>(data);
    z->avail_in = static_cast<uInt>(n);
    do {
      z->next_out = zout.data();
      z->avail_out = static_cast<uInt>(zout.size());
      deflate(z.get(), flush);
      const auto produced = static_cast<int64_t>(zout.size() - z->avail_out);
      if (produced > 0 && fS.Write(zout.data(), produced) != produced) fail("TIFF: a short write");
    } while (z->avail_out == 0 && !fAborting);
  };
  auto openStrip = [&]() {
    stripStart = fS.Position();
    if (g.compression == 32946) {
      // The parentheses zero the structure, which deflateInit needs: null allocator fields make
      // zlib use its own.
      z = std::make_unique<z_stream>();
      // 0 asks for speed and 2 for the smallest result; other values take zlib's default level.
      const int level = fP.TIFF_ZIPCompression == 0 ? Z_BEST_SPEED : fP.TIFF_ZIPCompression == 2 ? Z_BEST_COMPRESSION : Z_DEFAULT_COMPRESSION;
      if (deflateInit(z.get(), level) != Z_OK) fail("TIFF: the deflate coder cannot start");
    }
  };
  // A null row tells a coder that the strip ends. Codes 1, 2 and 32773 keep nothing from row to
  // row and need no such call.
  auto closeStrip = [&]() {
    switch (g.compression) {
      case 3:
        if (g.t4Options & 1) {
          VXCCITTEncodeG3_2D(nullptr, width, &fS, fill, faxFailed, ref, pendingBits, pendingByte);
          // The last bits of a two-dimensional strip may not fill a byte; that byte is written
          // here, before the pending state is cleared.
          if (pendingBits > 0 && fS.Write(&pendingByte, 1) != 1) faxFailed = true;
        } else {
          VXCCITTEncodeG3_1D(nullptr, 0, &fS, true, fill, faxFailed, pendingBits, pendingByte);
        }
        break;
      case 4:
        VXCCITTEncodeG4(nullptr, width, &fS, fill, faxFailed, ref, pendingBits, pendingByte);
        break;
      case 5:
        lzw(nullptr, 0, &fS, lzwId);
        lzwId = nullptr;
        break;
      case 32946:
        zwrite(nullptr, 0, Z_FINISH);
        deflateEnd(z.get());
        z.reset();
        break;
      default:
        break;
    }
    ref.reset();
    pendingBits = 0;
    pendingByte = 0;
    if (faxFailed) fail("TIFF: a short write");
    const int64_t end = fS.Position();
    // Offsets and lengths are stored in 32 bits. The start lies before the end, so checking the
    // end covers both casts below.
    if (end > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
    offsets.push_back(static_cast<uint32_t>(stripStart));
    counts.push_back(static_cast<uint32_t>(end - stripStart));
  };

  if (stripStart > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
  openStrip();
  ProgressSteps progress(fProgress, height);
  // Checked before each row, so an abort or a failed write stops the page at the next row.
  for (int32_t y = 0; y < height && !failed(); ++y) {
    progress.reached(y);
    buildRow(y, row);
    switch (g.compression) {
      case 2: VXCCITTEncodeMHRow(row.data(), width, &fS, fill, faxFailed); break;
      case 3:
        if (g.t4Options & 1) VXCCITTEncodeG3_2D(row.data(), width, &fS, fill, faxFailed, ref, pendingBits, pendingByte);
        else VXCCITTEncodeG3_1D(row.data(), width, &fS, true, fill, faxFailed, pendingBits, pendingByte);
        break;
      case 4: VXCCITTEncodeG4(row.data(), width, &fS, fill, faxFailed, ref, pendingBits, pendingByte); break;
      case 5: lzw(row.data(), static_cast<int32_t>(rowBytes), &fS, lzwId); break;
      // PackBits runs must not cross from one row into the next, so each row is packed by a call
      // of its own.
      case 32773: tiff::packBitsEncode(row.data(), static_cast<int32_t>(rowBytes), &fS, fAborting); break;
      case 32946: zwrite(row.data(), static_cast<std::size_t>(rowBytes), Z_NO_FLUSH); break;
      default:
        if (fS.Write(row.data(), rowBytes) != rowBytes) fail("TIFF: a short write");
        break;
    }
    if (faxFailed) fail("TIFF: a short write");
    // A strip closes after rps rows and at the last row, and none is opened after the last, so
    // there is no empty strip. For 1003 rows and rps 200 it closes after rows 199, 399, 599, 799,
    // 999 and 1002, counted from 0.
    if ((y + 1) % rps == 0 || y == height - 1) {
      closeStrip();
      if (y != height - 1) openStrip();
    }
  }
  // Reached with an open coder only when the loop stopped early; this call and the next line then
  // end the coders so that their state is released.
  if (lzwId != nullptr) lzw(nullptr, 0, &fS, lzwId);
  if (z) deflateEnd(z.get());
  if (failed()) return;
  fIfd.WriteSingleLong(tiff::kRowsPerStrip, static_cast<uint32_t>(rps));
  // With one strip each tag holds its single value directly; several strips need arrays, which go
  // to the output behind the pixel data.
  if (offsets.size() == 1) {
    fIfd.WriteSingleLong(tiff::kStripOffsets, offsets[0]);
    fIfd.WriteSingleLong(tiff::kStripByteCounts, counts[0]);
  } else {
    fIfd.WriteMultiLongEx(&fS, tiff::kStripOffsets, offsets.data(), static_cast<int32_t>(offsets.size()), fAborting);
    fIfd.WriteMultiLongEx(&fS, tiff::kStripByteCounts, counts.data(), static_cast<int32_t>(counts.size()), fAborting);
  }
}

// What the JPEG coder is given for a JPEG page.
void Writer::setJPEGParams(TIOParams& Params) const {
  // A TIFF quality of 0 or less means unset, and the general JPEG quality is used.
  Params.JPEG_Quality = fP.TIFF_JPEGQuality > 0 ? fP.TIFF_JPEGQuality : fP.JPEG_Quality;
  // Taken from the photometric code and not from the kind, because RGB and YCbCr pages share a
  // kind.
  Params.JPEG_ColorSpace = fPage.photometric == 6 ? ioJPEG_YCbCr
                           : fPage.photometric == 1 ? ioJPEG_GRAYLEV
                           : fPage.photometric == 5 ? ioJPEG_CMYK
                                                    : ioJPEG_RGB;
  // TIFF readers expect 2 x 2 chroma subsampling unless a tag says otherwise.
  Params.JPEG_CromaSubsampling = ioJPEG_HIGH;
}

// A JPEG page: the whole image as one JPEG stream in a single strip.
void Writer::writeJPEG() {
  TVXBitmap& b = working();
  const int64_t start = fS.Position();
  if (start > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
  // A fresh pack, not a copy of fP, so the JPEG coder sees just the quality, colour space and
  // subsampling set by setJPEGParams, while the page's metadata goes into TIFF tags.
  TIOParams params(nullptr);
  setJPEGParams(params);
  VXWriteJPEGStream(&fS, &b, params, fProgress);
  if (failed()) return;
  // The coder's output length is not known in advance; the strip length is the distance the stream
  // has moved.
  const int64_t end = fS.Position();
  if (end > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
  fIfd.WriteSingleLong(tiff::kRowsPerStrip, static_cast<uint32_t>(b.Height()));
  fIfd.WriteSingleLong(tiff::kStripOffsets, static_cast<uint32_t>(start));
  fIfd.WriteSingleLong(tiff::kStripByteCounts, static_cast<uint32_t>(end - start));
  // Must agree with the ioJPEG_HIGH subsampling chosen in setJPEGParams.
  if (fPage.photometric == 6) fIfd.WriteMultiShort(&fS, tiff::kYCbCrSubSampling, {2, 2}, fAborting);
}

// An old-style JPEG page: a whole JPEG stream (tables, frame and scan), the
// interchange tags naming all of it and the single strip its scan.
void Writer::writeOldJPEG() {
  TVXBitmap& b = working();
  TIOParams params(nullptr);
  setJPEGParams(params);
  // Coded into memory first, because the tags need the place of the scan inside the stream.
  TMemoryStream jpeg;
  VXWriteJPEGStream(&jpeg, &b, params, fProgress);
  if (failed()) return;
  const auto* bytes = static_cast<const uint8_t*>(jpeg.Memory());
  const int64_t size = jpeg.Size();
  int64_t scan = -1;
  // Looks for the first start-of-scan marker, FF DA, beginning behind the two bytes of the
  // start-of-image marker.
  for (int64_t i = 2; i + 1 < size; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      scan = i;
      break;
    }
  if (scan < 0) return fail("TIFF: the JPEG coder gave no scan");
  const int64_t start = VXStreamAlignWord(&fS, fAborting);
  if (start + size > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
  if (fS.Write(bytes, size) != size) return fail("TIFF: a short write");
  fIfd.WriteSingleShort(tiff::kJPEGProc, 1, nullptr);
  fIfd.WriteSingleLong(tiff::kJPEGInterchangeFormat, static_cast<uint32_t>(start));
  fIfd.WriteSingleLong(tiff::kJPEGInterchangeFormatLength, static_cast<uint32_t>(size));
  fIfd.WriteSingleLong(tiff::kRowsPerStrip, static_cast<uint32_t>(b.Height()));
  // With the stream at 1000, 5000 bytes long and its scan at 600, the interchange tags say 1000
  // and 5000, the strip tags 1600 and 4400.
  fIfd.WriteSingleLong(tiff::kStripOffsets, static_cast<uint32_t>(start + scan));
  fIfd.WriteSingleLong(tiff::kStripByteCounts, static_cast<uint32_t>(size - scan));
  if (fPage.photometric == 6) fIfd.WriteMultiShort(&fS, tiff::kYCbCrSubSampling, {2, 2}, fAborting);
}

void Writer::addImageTags() {
  TVXBitmap& b = working();
  const Page& g = fPage;
  fIfd.WriteSingleLong(tiff::kImageWidth, static_cast<uint32_t>(b.Width()));
  fIfd.WriteSingleLong(tiff::kImageLength, static_cast<uint32_t>(b.Height()));
  // One entry per stored sample, alpha included: an RGB page with alpha gets 8, 8, 8, 8.
  fIfd.WriteMultiShort(&fS, tiff::kBitsPerSample, std::vector<uint16_t>(static_cast<std::size_t>(g.samples), static_cast<uint16_t>(g.bits)), fAborting);
  fIfd.WriteSingleShort(tiff::kCompression, g.compression, nullptr);
  fIfd.WriteSingleShort(tiff::kPhotometric, g.photometric, nullptr);
  fIfd.WriteSingleShort(tiff::kSamplesPerPixel, static_cast<uint16_t>(g.samples), nullptr);
  // 1 means that the samples of a pixel stand side by side, as buildRow lays them out.
  fIfd.WriteSingleShort(tiff::kPlanarConfiguration, 1, nullptr);
  // 2 declares the extra sample as unassociated alpha: the colours are not multiplied by it.
  if (g.alpha) fIfd.WriteSingleShort(tiff::kExtraSamples, 2, nullptr);
  // 3 marks IEEE floating point; without it readers take the 32 bits as an unsigned integer.
  if (g.kind == Kind::Float) fIfd.WriteSingleShort(tiff::kSampleFormat, 3, nullptr);
  if (g.predictor == 2) fIfd.WriteSingleShort(tiff::kPredictor, 2, nullptr);
  if (g.compression >= 2 && g.compression <= 4) {
    fIfd.WriteSingleShort(tiff::kFillOrder, static_cast<uint16_t>(fP.TIFF_FillOrder == 2 ? 2 : 1), nullptr);
    fIfd.WriteSingleShort(tiff::kCleanFaxData, 0, nullptr);
  }
  if (g.compression == 3) fIfd.WriteSingleLong(tiff::kT4Options, static_cast<uint32_t>(g.t4Options));
  if (g.compression == 4) fIfd.WriteSingleLong(tiff::kT6Options, 0);
  if (g.kind == Kind::Palette) {
    // The map holds n reds, then n greens, then n blues. With 4 bits n is 16, and the green of
    // colour 5 stands at 21.
    const std::size_t n = std::size_t{1} << g.bits;
    std::vector<uint16_t> map(3 * n, 0);
    for (std::size_t i = 0; i < n && i < fColours.size(); ++i) {
      // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 0
      // stays 0.
      map[i] = static_cast<uint16_t>(fColours[i].r * 257);
      map[n + i] = static_cast<uint16_t>(fColours[i].g * 257);
      map[2 * n + i] = static_cast<uint16_t>(fColours[i].b * 257);
    }
    fIfd.WriteMultiShort(&fS, tiff::kColorMap, map, fAborting);
  }
  fIfd.WriteSingleLong(tiff::kNewSubfileType, static_cast<uint32_t>(fP.TIFF_NewSubfileType));
  // Negative means unset. If just one of the two is set, the other is stored as 0.
  if (fP.TIFF_PageNumber > -1 || fP.TIFF_PageCount > -1)
    fIfd.WriteMultiShort(&fS, tiff::kPageNumber,
                         {static_cast<uint16_t>(std::max(0, fP.TIFF_PageNumber)), static_cast<uint16_t>(std::max(0, fP.TIFF_PageCount))},
                         fAborting);
  // Orientation 1 is what readers assume without the tag, so it is not written. The EXIF fields
  // copied earlier may already have brought one.
  if (fP.TIFF_Orientation() > 1 && fP.TIFF_Orientation() <= 8 && !has(tiff::kOrientation))
    fIfd.WriteSingleShort(tiff::kOrientation, static_cast<uint16_t>(fP.TIFF_Orientation()), nullptr);
}

void Writer::addMetadata() {
  // Texts whose tag the EXIF block has already supplied are skipped by writeText, as are empty
  // ones.
  writeText(tiff::kImageDescription, fP.TIFF_ImageDescription);
  writeText(tiff::kDocumentName, fP.TIFF_DocumentName);
  writeText(tiff::kPageName, fP.TIFF_PageName);
  writeText(tiff::kMake, fP.EXIF_Make);
  writeText(tiff::kModel, fP.EXIF_Model);
  writeText(tiff::kSoftware, fP.EXIF_Software);
  writeText(tiff::kDateTime, fP.EXIF_DateTime);
  writeText(tiff::kArtist, fP.EXIF_Artist);
  writeText(tiff::kCopyright, fP.EXIF_Copyright);
  if (!has(tiff::kXResolution)) fIfd.WriteSingleRational(&data(), tiff::kXResolution, fP.DpiX(), fAborting, nullptr);
  if (!has(tiff::kYResolution)) fIfd.WriteSingleRational(&data(), tiff::kYResolution, fP.DpiY(), fAborting, nullptr);
  // 2 is the inch, matching the DPI values above.
  if (!has(tiff::kResolutionUnit)) fIfd.WriteSingleShort(tiff::kResolutionUnit, 2, nullptr);
  if (fP.TIFF_XPos != 0) fIfd.WriteSingleRational(&data(), tiff::kXPosition, fP.TIFF_XPos, fAborting, nullptr);
  if (fP.TIFF_YPos != 0) fIfd.WriteSingleRational(&data(), tiff::kYPosition, fP.TIFF_YPos, fAborting, nullptr);

  if (TVXIPTCInfoList* iptc = fP.IPTC_Info(); iptc != nullptr && iptc->Count() > 0) {
    void* buffer = nullptr;
    int32_t length = 0;
    iptc->SaveToStandardBuffer(buffer, length, false);
    if (buffer != nullptr && length > 0) {
      // Stored as LONGs: the block padded to whole 4-byte units.
      TVXArrayOfByte bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + length);
      // 13 bytes become 16, which are 4 LONGs.
      bytes.resize((bytes.size() + 3) / 4 * 4, 0);
      fIfd.WriteArrayOfByte(&data(), tiff::kIPTC, 4, bytes, fAborting);
      // The count of a tag is in units of its type, not in bytes, so it is corrected on the entry
      // just added, the last in the list.
      fIfd.GetTag(fIfd.Count() - 1)->DataNum = static_cast<uint32_t>(bytes.size() / 4);
    }
    freeMem(buffer);
  }
  if (!fP.XMP_Info().empty())
    fIfd.WriteArrayOfByte(&data(), tiff::kXMP, 1, TVXArrayOfByte(fP.XMP_Info().begin(), fP.XMP_Info().end()), fAborting);
  // A page's annotations: the imaging marks, and the pack's own block
  // under the tag the settings name. A metadata-only directory (the
  // parameter stream's) carries no annotations.
  if (TVXImagingAnnot* marks = fP.ImagingAnnotOpt(); fBitmap != nullptr && marks != nullptr && marks->ObjectsCount() > 0) {
    void* buffer = nullptr;
    int32_t length = 0;
    marks->SaveToStandardBuffer(buffer, length);
    // addBlock takes over the buffer and frees it, so it must not be used after this.
    addBlock(tiff::kImagingAnnot, buffer, length);
  }
  // The tag number comes from the settings and must fit the 16 bits of an entry; 0 or a negative
  // number switches the block off.
  const int32_t objectsTag = VXGetGlobalSettings()->ObjectsTIFFTag;
  if (TVXVarnexaAnnot* own = fP.VarnexaAnnot();
      fBitmap != nullptr && own != nullptr && !own->IsEmpty() && objectsTag > 0 && objectsTag <= 0xFFFF) {
    void* buffer = nullptr;
    int32_t length = 0;
    own->SaveToBuffer(buffer, length);
    addBlock(static_cast<uint16_t>(objectsTag), buffer, length);
  }
  if (TVXICC* icc = fP.InputICCProfileOpt(); icc != nullptr && icc->IsValid() && !icc->IsApplied()) {
    TMemoryStream profile;
    icc->SaveToStream(&profile, true);
    TVXArrayOfByte bytes(static_cast<std::size_t>(profile.Size()));
    // Saving leaves the position behind the data, so it goes back to the start before reading.
    profile.SetPosition(0);
    profile.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    fIfd.WriteArrayOfByte(&data(), tiff::kICCProfile, 7, bytes, fAborting);
  }
  fIfd.WriteArrayOfByte(&data(), tiff::kPhotoshop, 1, fP.TIFF_PhotoshopImageResources, fAborting);
  fIfd.WriteArrayOfByte(&data(), tiff::kPhotoshopSourceData, 7, fP.TIFF_PhotoshopImageSourceData, fAborting);
}

// The EXIF and GPS directories of the page: the EXIF block the parameters
// make, stored whole at an even position with the offsets of those
// directories (their data, the interoperability directory and the maker
// note) moved to where the block lands.
void Writer::addExif() {
  if (!fP.EXIF_HasEXIFData) return;
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(fP, block, false);
  // Eight bytes are the TIFF header; the directory offset is read from its last four.
  if (block.size() < 8) return;
  TBytesStream source(block);
  TVXTIFFIFDReader main;
  main.Stream = &source;
  int32_t count = 0;
  // The block is little-endian and its offsets count from its start.
  const int64_t first = block[4] | (block[5] << 8) | (block[6] << 16) | (int64_t{block[7]} << 24);
  if (!main.ReadIFD(0, first, count)) return;
  // The block's main directory holds the page's own EXIF fields
  // (description, resolution, orientation, the XP texts, rating, white
  // point, YCbCr values, ...): they become the page's tags.
  copyEntries(main, {tiff::kExifIFD, tiff::kGpsIFD});
  if (failed()) return;
  // Offsets within the block, 0 when a directory is absent. With neither present the copied
  // entries were all there was to store, and the block itself is not written.
  const int64_t exifAt = main.ReadInteger(tiff::kExifIFD, 0, 0);
  const int64_t gpsAt = main.ReadInteger(tiff::kGpsIFD, 0, 0);
  if (exifAt <= 0 && gpsAt <= 0) return;
  const int64_t base = VXStreamAlignWord(&data(), fAborting);
  if (base + static_cast<int64_t>(block.size()) > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF");
  // The block is relocated in memory before it is written, so the output receives finished
  // offsets. In a metadata-only write base counts within the scratch stream, and write moves the
  // offsets once more when it places that stream.
  for (const int64_t at : {exifAt, gpsAt})
    if (at > 0) VXTIFFRelocateIFD(&source, &source, true, base, at);
  if (data().Write(source.Memory(), source.Size()) != source.Size()) return fail("TIFF: a short write");
  // With the block at 2000 and its EXIF directory at 300, the tag points to 2300.
  if (exifAt > 0) fIfd.WriteSingleLong(tiff::kExifIFD, static_cast<uint32_t>(base + exifAt));
  if (gpsAt > 0) fIfd.WriteSingleLong(tiff::kGpsIFD, static_cast<uint32_t>(base + gpsAt));
}

// Entries of a little-endian directory (the EXIF block's) added as they
// are: values of up to four bytes in the entry, longer ones written out.
void Writer::copyEntries(const TVXTIFFIFDReader& From, std::initializer_list<uint16_t> Except) {
  for (int32_t i = 0; i < static_cast<int32_t>(From.Count) && !failed(); ++i) {
    const uint16_t tag = From.GetTagId(i);
    // The two directory pointers are left out because their offsets count from the start of the
    // block; addExif adds them again with the final place. A tag already present is kept.
    if (std::find(Except.begin(), Except.end(), tag) != Except.end() || has(tag)) continue;
    const TVXArrayOfByte bytes = From.ReadRawDataAsArrayOfByte(tag);
    if (bytes.empty()) continue;
    const auto count = static_cast<uint32_t>(From.GetDataNum(i));
    if (bytes.size() <= 4) {
      uint32_t field = 0;
      // A SHORT of 6 has the bytes 06 00 and gives the field value 6.
      for (std::size_t k = 0; k < bytes.size(); ++k) field |= static_cast<uint32_t>(bytes[k]) << (8 * k);
      fIfd.AddTag(tag, From.GetDataType(i), static_cast<int32_t>(count), field);
    } else {
      fIfd.WriteArrayOfByte(&data(), tag, From.GetDataType(i), bytes, fAborting);
      // Puts back the source's count in units of the type: one RATIONAL is 8 bytes but counts as
      // 1.
      fIfd.GetTag(fIfd.Count() - 1)->DataNum = count;
    }
  }
}

// A metadata block the caller's Buffer holds (freed here), as BYTEs.
void Writer::addBlock(uint16_t Tag, void* Buffer, int32_t Length) {
  // An empty block adds no tag, but its buffer is still released below.
  if (Buffer != nullptr && Length > 0) {
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    fIfd.WriteArrayOfByte(&data(), Tag, 1, TVXArrayOfByte(bytes, bytes + Length), fAborting);
  }
  freeMem(Buffer);
}

int32_t Writer::write(bool Insert, TVXBitmap* Bitmap) {
  // Data go out first, then the directory that points to them, and last the link that makes the
  // directory reachable. Until that link is written, a new file has a zeroed header and an
  // existing one still has its old chain.
  fBitmap = Bitmap;
  int32_t result = 1;
  const int64_t start = Insert ? 0 : fS.Position();
  int64_t linkPos = 4;
  uint32_t successor = 0;
  if (Insert) {
    // The page joins the chain at place TIFF_ImageIndex, or last.
    uint8_t head[8] = {};
    fS.SetPosition(0);
    // Offsets and values are written little-endian with 32 bits, so a big-endian file, or one
    // whose version is not 42, cannot take the page.
    if (fS.Read(head, 8) != 8 || head[0] != 'I' || head[1] != 'I' || head[2] != 42 || head[3] != 0)
      return fail("TIFF: pages are inserted only into little-endian classic TIFF"), 0;
    const int64_t size = fS.Size();
    // Directory offsets already seen; a chain that loops back on itself ends there and does not
    // run forever.
    std::unordered_set<uint32_t> visited;
    int64_t pos = 4;
    int32_t k = 0;
    linkPos = -1;
    for (;;) {
      fS.SetPosition(pos);
      const uint32_t next = fS.ReadValue<uint32_t>();
      // The walk goes on after the place is found, because the total is needed for the result. In
      // a chain A, B, C, index 1 selects the link field in A, and B becomes the new page's
      // successor. A negative index or one past the end matches nothing and puts the page last.
      if (linkPos < 0 && fP.TIFF_ImageIndex() == k) {
        linkPos = pos;
        successor = next;
      }
      if (next < 8 || int64_t{next} + 2 > size || !visited.insert(next).second) {
        // The end of the chain (or a link that goes nowhere, which the new
        // page replaces).
        if (linkPos < 0) {
          linkPos = pos;
          successor = 0;
        }
        break;
      }
      fS.SetPosition(next);
      const uint16_t entries = fS.ReadValue<uint16_t>();
      ++k;
      // A directory is a two-byte count, 12 bytes per entry and the link to the next one: at 100
      // with 10 entries, the link lies at 222.
      pos = int64_t{next} + 2 + int64_t{entries} * 12;
      if (pos + 4 > size) return fail("TIFF: the file's directory chain is damaged"), 0;
    }
    result = k + 1;
    // New data are appended, and the existing bytes stay untouched until the one link is patched
    // at the end.
    fS.Seek(0, soEnd);
  } else {
    // Reserves the header, whose directory offset is known only after everything else has been
    // written.
    const uint8_t placeholder[8] = {};
    if (fS.Write(placeholder, 8) != 8) return fail("TIFF: a short write"), 0;
  }

  if (Bitmap != nullptr) {
    if (Bitmap->IsEmpty()) return fail("TIFF: an empty image"), 0;
    if (!choose(*Bitmap)) return 0;
    // Read access is held until the pixels are written. It is taken after choose, which may still
    // have to copy and convert the bitmap.
    AccessScope access(*Bitmap, TVXDataAccess{vxdRead});
    // The EXIF fields come first so that their entries win over those addMetadata would add.
    // Out-of-line tag data land in front of the pixel data.
    addExif();
    addMetadata();
    addImageTags();
    if (fPage.compression == 7) writeJPEG();
    else if (fPage.compression == 6) writeOldJPEG();
    else writeStrips();
  } else {
    // Metadata alone: the directory comes first, right behind the header,
    // and the data of its tags follow it.
    if (!Insert) fScratch = std::make_unique<TMemoryStream>();
    // When inserting there is no scratch stream, so the data of the tags go straight to the end of
    // the file, in front of the directory.
    addExif();
    addMetadata();
  }
  if (failed()) return 0;

  bool short_ = false;
  // Successor is stored as the directory's link to the next page, 0 when the page is the last.
  const int64_t ifd = fIfd.WriteDirectory(&fS, successor, short_);
  if (short_ || ifd > UINT32_MAX) return fail("TIFF: the directory cannot be written"), 0;
  int64_t end = fS.Position();
  if (fScratch && fScratch->Size() > 0) {
    if (end + fScratch->Size() > UINT32_MAX) return fail("TIFF: the page passes the 4 GB of classic TIFF"), 0;
    // The offsets in the directory count from the start of the scratch stream; adding end makes
    // them final, so data at 20 in a scratch placed at 150 are found at 170. The position is set
    // again afterwards because the relocation works on the same stream.
    VXTIFFRelocateIFD(&fS, fScratch.get(), false, end, ifd);
    fS.SetPosition(end);
    if (fS.Write(fScratch->Memory(), fScratch->Size()) != fScratch->Size()) return fail("TIFF: a short write"), 0;
    end = fS.Position();
  }
  uint8_t link[4];
  // Lowest byte first: 0x00012345 becomes 45 23 01 00.
  for (int i = 0; i < 4; ++i) link[i] = static_cast<uint8_t>(static_cast<uint64_t>(ifd) >> (8 * i));
  if (Insert) {
    fS.SetPosition(linkPos);
    if (fS.Write(link, 4) != 4) return fail("TIFF: a short write"), 0;
  } else {
    const uint8_t header[4] = {'I', 'I', 42, 0};
    fS.SetPosition(start);
    if (fS.Write(header, 4) != 4 || fS.Write(link, 4) != 4) return fail("TIFF: a short write"), 0;
  }
  // The stream is left behind the page's data, not behind the patched link or header.
  fS.SetPosition(end);
  return result;
}

}  // namespace

// Bitmap may be null, which writes a directory of metadata alone; the stream and the parameters
// are required. Failures come back as 0, with the reason in Progress.
int32_t VXWriteTIFFStream(TStream* Stream, bool Insert, TVXBitmap* Bitmap, TIOParams* IOParams,
                          TProgressRec& Progress) {
  if (Stream == nullptr || IOParams == nullptr) {
    abortWith(Progress, "TIFF: nothing to write to");
    return 0;
  }
  try {
    TiffCheckedSink sink(*Stream);
    Writer writer(sink, *IOParams, Progress);
    return writer.run(Insert, Bitmap);
  } catch (const std::bad_alloc&) {
    // Memory shortage and the library's own exceptions are turned into a reason in the progress
    // record and a result of 0; exceptions of other types pass on to the caller.
    abortWith(Progress, "TIFF: out of memory");
  } catch (const EVXException& e) {
    abortWith(Progress, std::string("TIFF: ") + e.what());
  }
  return 0;
}

}  // namespace varnexa
