// Writing Windows bitmaps at 1, 4, 8, 24 and 32 bits.
//
// The headers go out first with the sizes left 0, then the palette and the
// rows from the bottom up; once the rows are written the headers are written
// again over the first ones with the file size, pixel offset and image size.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/bmp/bmp_codec.h"
#include "codecs/bmp/bmp_format_p.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/pixel_formats.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "procfront/bilevel.h"

namespace varnexa {

namespace {

using namespace detail;

constexpr TColor kWhite = 0xFFFFFF;

// Gives a bitmap its saved state back when the scope ends, whichever way.
class StateRestorer {
public:
  StateRestorer() = default;
  ~StateRestorer() {
    if (fBitmap != nullptr) fBitmap->RestoreState();
  }
  StateRestorer(const StateRestorer&) = delete;
  StateRestorer& operator=(const StateRestorer&) = delete;
  void arm(TVXBitmap* Bitmap) noexcept { fBitmap = Bitmap; }

private:
  TVXBitmap* fBitmap = nullptr;
};

// The checked writes of one file: a short write sets Aborting.
class Output {
public:
  Output(TStream& Stream, TProgressRec& Progress) : fStream(Stream), fProgress(Progress) {}
  void write(const void* Buffer, int64_t Count) {
    VXStreamWriteChecked(&fStream, fFailed, Buffer, Count);
    if (fFailed) bmpFail(fProgress, "the stream took fewer bytes than written");
  }
  void write(const std::vector<uint8_t>& Bytes) { write(Bytes.data(), static_cast<int64_t>(Bytes.size())); }
  bool failed() const noexcept { return fFailed || isAborting(fProgress); }

private:
  TStream& fStream;
  TProgressRec& fProgress;
  bool fFailed = false;
};

struct HeaderFields {
  TIOBMPVersion Version = ioBMP_BM;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  uint32_t Compression = kBmpRGB;
  uint32_t ImageSize = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
};

std::vector<uint8_t> fileHeader(uint32_t FileSize, uint32_t PixelOffset) {
  std::vector<uint8_t> h(kBmpFileHeaderSize, 0);
  putLE16(&h[0], kBmpSignature);
  putLE32(&h[2], FileSize);
  putLE32(&h[10], PixelOffset);
  return h;
}

// The 12-byte core header for ioBMP_BMOS2V1, the 64-byte one (zero past the
// Windows 3 fields) for ioBMP_BMOS2V2, else the 40-byte one. Rows go
// bottom-up, so the height is positive.
std::vector<uint8_t> infoHeader(const HeaderFields& F) {
  if (F.Version == ioBMP_BMOS2V1) {
    std::vector<uint8_t> h(kBmpCoreHeaderSize, 0);
    putLE32(&h[0], kBmpCoreHeaderSize);
    putLE16(&h[4], static_cast<uint32_t>(F.Width));
    putLE16(&h[6], static_cast<uint32_t>(F.Height));
    putLE16(&h[8], 1);
    putLE16(&h[10], static_cast<uint32_t>(F.BitCount));
    return h;
  }
  const int32_t size = F.Version == ioBMP_BMOS2V2 ? kBmpOS2V2HeaderSize : kBmpInfoHeaderSize;
  std::vector<uint8_t> h(static_cast<size_t>(size), 0);
  // A palette image uses, and needs, every entry of its palette; 0 colours
  // used and important for the others ("all of them").
  const uint32_t colors = F.BitCount <= 8 ? 1u << F.BitCount : 0u;
  putLE32(&h[0], static_cast<uint32_t>(size));
  putLE32(&h[4], static_cast<uint32_t>(F.Width));
  putLE32(&h[8], static_cast<uint32_t>(F.Height));
  putLE16(&h[12], 1);
  putLE16(&h[14], static_cast<uint32_t>(F.BitCount));
  putLE32(&h[16], F.Compression);
  putLE32(&h[20], F.ImageSize);
  putLE32(&h[24], static_cast<uint32_t>(F.XPelsPerMeter));
  putLE32(&h[28], static_cast<uint32_t>(F.YPelsPerMeter));
  putLE32(&h[32], colors);
  putLE32(&h[36], colors);
  return h;
}

int32_t pelsPerMeterOf(int32_t Dpi) { return static_cast<int32_t>(Round(Dpi / 2.54 * 100.0)); }

// A copy of Source in Format, alpha channel included; nullptr when no
// storage can be had.
std::unique_ptr<TVXBitmap> convertedCopy(TVXBitmap& Source, TVXPixelFormat Format) {
  auto copy = std::make_unique<TVXBitmap>();
  copy->SetDefaultDitherMethod(Source.DefaultDitherMethod());
  if (!copy->Allocate(Source.Width(), Source.Height(), Format)) return nullptr;
  copy->CopyAndConvertFormat(&Source);
  return copy;
}

// The largest byte of the image's pixels (vx8p: the largest index used).
uint8_t largestByte(TVXBitmap& Bitmap) {
  uint8_t largest = 0;
  const auto width = static_cast<size_t>(Bitmap.Width());
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (row != nullptr) largest = std::max(largest, *std::max_element(row, row + width));
  }
  return largest;
}

// One row of palette indices, one byte per pixel, from the chosen source:
// the source's own bytes where they already are indices into the palette
// written, else each pixel's colour looked up in the quantizer.
class IndexRows {
public:
  IndexRows(TVXBitmap& Source, int32_t BitCount, TIOParams& Params) : fSource(&Source), fColors(1 << BitCount) {
    const TVXPixelFormat format = Source.PixelFormat();
    if (format == vx8p)
      fBytesAreIndices = BitCount == 8 || largestByte(Source) < fColors;
    else if (format == vx8g)
      fBytesAreIndices = BitCount == 8;
    // vx8g pixels are grey levels; every other format is looked up in RGB.
    if (!fBytesAreIndices && format != vx24RGB && format != vx8g) {
      fConverted = convertedCopy(Source, vx24RGB);
      if (!fConverted) throw EVXException("BMP: the image cannot be converted to 24 bits");
      fSource = fConverted.get();
    }
    Params.FreeColorMap();
    TRGB* map = Params.AllocColorMap(fColors);
    fQuantizer = std::make_unique<TVXQuantizer>(fSource, std::span<TRGB>(map, static_cast<size_t>(fColors)), fColors);
  }

  // False when the row cannot be had.
  bool get(int32_t y, std::vector<uint8_t>& Indices) {
    const auto* row = static_cast<const uint8_t*>(fSource->ScanLine(y));
    if (row == nullptr) return false;
    const size_t width = Indices.size();
    if (fBytesAreIndices) {
      std::memcpy(Indices.data(), row, width);
    } else if (fSource->PixelFormat() == vx8g) {
      for (size_t x = 0; x < width; ++x) Indices[x] = indexOf(TRGB{row[x], row[x], row[x]});
    } else {
      const auto* rgb = reinterpret_cast<const TRGB*>(row);
      for (size_t x = 0; x < width; ++x) Indices[x] = indexOf(rgb[x]);
    }
    return true;
  }

private:
  // Neighbouring pixels mostly repeat a colour: the last answer is kept.
  uint8_t indexOf(const TRGB& Color) {
    if (!fHasLast || !(Color == fLastColor)) {
      fLastColor = Color;
      fLastIndex = static_cast<uint8_t>(std::clamp(fQuantizer->GetRGBIndex(Color), 0, fColors - 1));
      fHasLast = true;
    }
    return fLastIndex;
  }

  TVXBitmap* fSource;
  std::unique_ptr<TVXBitmap> fConverted;
  std::unique_ptr<TVXQuantizer> fQuantizer;
  int32_t fColors;
  bool fBytesAreIndices = false;
  bool fHasLast = false;
  TRGB fLastColor{};
  uint8_t fLastIndex = 0;
};

void writePalette(Output& Out, const TRGB* Colors, int32_t Count, bool Core) {
  std::vector<uint8_t> table;
  for (int32_t i = 0; i < Count; ++i) {
    table.insert(table.end(), {Colors[i].b, Colors[i].g, Colors[i].r});
    if (!Core) table.push_back(0);
  }
  Out.write(table);
}

// Bit count by the parameters (see VXWriteBMPStream).
int32_t bitCountFor(TVXBitmap& Bitmap, const TIOParams& Params) {
  if (Params.BitsPerSample == 1 || Params.BitsPerSample == 4) return Params.BitsPerSample;
  if (Params.SamplesPerPixel == 1) return 8;
  return Bitmap.HasAlphaChannel() ? 32 : 24;
}

bool writeBmp(TStream& Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress, bool SaveAlpha) {
  if (Bitmap.IsEmpty()) return bmpFail(Progress, "the image is empty");
  StateRestorer restorer;
  if (Bitmap.HasAlphaChannel() && !SaveAlpha) {
    if (!Bitmap.SaveState()) return bmpFail(Progress, "the image's state could not be saved");
    restorer.arm(&Bitmap);
    Bitmap.RemoveAlphaChannel(true, kWhite);
  }
  AccessScope readOnly(Bitmap, TVXDataAccess{vxdRead});

  HeaderFields fields;
  fields.Version = Params.BMP_Version;
  fields.Width = Bitmap.Width();
  fields.Height = Bitmap.Height();
  fields.BitCount = bitCountFor(Bitmap, Params);
  fields.XPelsPerMeter = pelsPerMeterOf(Params.DpiX());
  fields.YPelsPerMeter = pelsPerMeterOf(Params.DpiY());
  const bool core = fields.Version == ioBMP_BMOS2V1;
  if (core && (fields.Width > 0xFFFF || fields.Height > 0xFFFF))
    return bmpFail(Progress, "a " + std::to_string(fields.Width) + " x " + std::to_string(fields.Height) +
                                 " image does not fit an OS/2 1.x header");
  const bool rle = !core && Params.BMP_Compression == ioBMP_RLE && (fields.BitCount == 4 || fields.BitCount == 8);
  if (rle) fields.Compression = fields.BitCount == 4 ? kBmpRLE4 : kBmpRLE8;
  const int64_t rowLen = VXCalcRowLen(fields.Width, fields.BitCount, 32);
  // Sizes in the headers are 32-bit (RLE data is checked once written).
  if (rowLen > (std::numeric_limits<uint32_t>::max() - 2048) / fields.Height)
    return bmpFail(Progress, "a " + std::to_string(fields.Width) + " x " + std::to_string(fields.Height) +
                                 " image exceeds the 32-bit sizes of the headers");

  Output out(Stream, Progress);
  const int64_t start = Stream.Position();
  if (start < 0) return bmpFail(Progress, "the stream cannot tell its position");
  out.write(fileHeader(0, 0));
  out.write(infoHeader(fields));

  // ---- palette and the source of the rows ----
  TVXBitmap* source = &Bitmap;
  std::unique_ptr<TVXBitmap> work;
  std::unique_ptr<IndexRows> indexRows;
  if (fields.BitCount == 1) {
    std::array<TRGB, 2> colors{TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    if (Bitmap.PixelFormat() != vx1g) {
      work = VXTwoColorTo1Bit(&Bitmap, colors[0], colors[1]);
      if (!work) {
        colors = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
        work = convertedCopy(Bitmap, vx1g);
        if (!work) return false;
      }
      source = work.get();
    }
    Params.FreeColorMap();
    std::copy(colors.begin(), colors.end(), Params.AllocColorMap(2));
    writePalette(out, colors.data(), 2, core);
  } else if (fields.BitCount <= 8) {
    TVXBitmap* indexSource = &Bitmap;
    if (Bitmap.PixelFormat() == vx1g) {
      work = convertedCopy(Bitmap, vx24RGB);
      if (!work) return false;
      indexSource = work.get();
    }
    indexRows = std::make_unique<IndexRows>(*indexSource, fields.BitCount, Params);
    writePalette(out, Params.ColorMap(), Params.ColorMapCount(), core);
  } else if (Bitmap.PixelFormat() != vx24RGB) {
    work = convertedCopy(Bitmap, vx24RGB);
    if (!work) return false;
    source = work.get();
  }
  TVXBitmap* alpha = fields.BitCount == 32 && SaveAlpha ? Bitmap.AlphaChannelOpt() : nullptr;

  // ---- rows, bottom first ----
  const int64_t firstRow = Stream.Position();
  const auto width = static_cast<size_t>(fields.Width);
  std::vector<uint8_t> row(static_cast<size_t>(rowLen), 0);
  std::vector<uint8_t> indices(width);
  std::vector<uint8_t> encoded;
  ProgressSteps progress(Progress, fields.Height);
  for (int32_t y = fields.Height - 1; y >= 0 && !out.failed(); --y) {
    progress.reached(fields.Height - 1 - y);
    if (out.failed()) break;
    if (indexRows) {
      if (!indexRows->get(y, indices)) return false;
      if (rle) {
        encoded.clear();
        encodeBmpRleRow(indices.data(), fields.Width, fields.BitCount == 4, encoded);
        out.write(encoded);
        continue;
      }
      if (fields.BitCount == 8) {
        std::memcpy(row.data(), indices.data(), width);
      } else {
        for (size_t x = 0; x < width; x += 2)
          row[x / 2] = static_cast<uint8_t>((indices[x] << 4) | (x + 1 < width ? indices[x + 1] & 0x0F : 0));
      }
    } else {
      const auto* src = static_cast<const uint8_t*>(source->ScanLine(y));
      if (src == nullptr) return false;
      if (fields.BitCount == 1) {
        const size_t bytes = (width + 7) / 8;
        std::memcpy(row.data(), src, bytes);
        // Bits past the last pixel are written clear.
        if (width % 8 != 0) row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
      } else if (fields.BitCount == 24) {
        std::memcpy(row.data(), src, width * 3);
      } else {
        const uint8_t* a = alpha != nullptr ? static_cast<const uint8_t*>(alpha->ScanLine(y)) : nullptr;
        for (size_t x = 0; x < width; ++x) {
          std::memcpy(&row[x * 4], src + x * 3, 3);
          row[x * 4 + 3] = a != nullptr ? a[x] : 255;
        }
      }
    }
    out.write(row);
  }
  if (rle && !out.failed()) {
    const uint8_t endOfBitmap[2] = {0, 1};
    out.write(endOfBitmap, 2);
  }
  if (out.failed()) return true;  // Aborting is already set

  // ---- the final headers ----
  const int64_t end = Stream.Position();
  if (end - start > std::numeric_limits<uint32_t>::max())
    return bmpFail(Progress, std::to_string(end - start) + " bytes exceed the 32-bit file size field");
  fields.ImageSize = static_cast<uint32_t>(end - firstRow);
  Stream.Seek(start, soBeginning);
  out.write(fileHeader(static_cast<uint32_t>(end - start), static_cast<uint32_t>(firstRow - start)));
  out.write(infoHeader(fields));
  Stream.Seek(end, soBeginning);
  return true;
}

}  // namespace

void VXWriteBMPStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool SaveAlpha) {
  if (Stream == nullptr || Bitmap == nullptr || IOParams == nullptr) {
    bmpFail(Progress, "there is no stream, image or parameter set to write with");
    return;
  }
  try {
    // Every refusal below gives its own reason; this one stands for the
    // rest (a copy or row that could not be had).
    if (!writeBmp(*Stream, *Bitmap, *IOParams, Progress, SaveAlpha))
      bmpFail(Progress, "a row or converted copy of the image could not be had");
  } catch (const std::exception& e) {
    bmpFail(Progress, e.what());
  }
}

}  // namespace varnexa
