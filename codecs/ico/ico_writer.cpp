// Writing icons: the directory first with its entries left 0, then each
// image (the source resampled to the entry's size) as a bitmap with its AND
// mask or as a PNG stream, and finally the entries over the reserved bytes.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/ico/ico_codec.h"
#include "codecs/ico/ico_format_p.h"
#include "codecs/png/png_codec.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/failure.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail;

// The checked writes of one file: a short write sets Aborting.
class Output {
public:
  // Keeps references only, so the stream and the progress record must outlive this object.
  Output(TStream& Stream, TProgressRec& Progress) : fStream(Stream), fProgress(Progress) {}
  void write(const void* Buffer, int64_t Count) {
    // An empty block is not a failure and never reaches the stream.
    if (Count <= 0) return;
    VXStreamWriteChecked(&fStream, fFailed, Buffer, Count);
    if (fFailed) icoFail(fProgress, "the stream took fewer bytes than written");
  }
  void write(const std::vector<uint8_t>& Bytes) { write(Bytes.data(), static_cast<int64_t>(Bytes.size())); }
  // True after a short write and also after an abort from elsewhere, so one test in the writing
  // loops covers both.
  bool failed() const noexcept { return fFailed || isAborting(fProgress); }

private:
  TStream& fStream;
  TProgressRec& fProgress;
  bool fFailed = false;
};

// What the directory entry of one written image says.
struct EntryRecord {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  // Bytes of the image data, bitmap header and palette included.
  uint32_t Size = 0;
  // Counted from the first byte of the icon, not of the stream.
  uint32_t Offset = 0;
};

// The sample depth of one image; dibBitCount turns it into a bitmap's bits per pixel, while
// writePng hands it on as it is.
struct Depth {
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;
};

// The depth asked for by an entry's bit count (0: the parameters').
Depth depthFor(int32_t BitCount, const TIOParams& Params) {
  switch (BitCount) {
    case 0: return {Params.BitsPerSample, Params.SamplesPerPixel};
    case 1: return {1, 1};
    case 4: return {4, 1};
    case 8: return {8, 1};
    case 32: return {8, 4};
    default: return {8, 3};  // 15 and 24 among them
  }
}

// The bits per pixel of the bitmap written for a depth.
int32_t dibBitCount(const Depth& D) {
  // Depths a bitmap entry cannot store end up as 24 bits: one sample of 16 bits gives 24, and four
  // samples give 32 whatever their width.
  if (D.SamplesPerPixel == 1 && (D.BitsPerSample == 1 || D.BitsPerSample == 4 || D.BitsPerSample == 8))
    return D.BitsPerSample;
  return D.SamplesPerPixel == 4 ? 32 : 24;
}

// Inverse of the reader's dpiOf: 96 dpi gives 3779.5, stored as 3780, which reads back as 96.
int32_t pelsPerMeterOf(int32_t Dpi) { return static_cast<int32_t>(Round(Dpi / 2.54 * 100.0)); }

// A copy of Source in Format (no alpha channel); nullptr when no storage
// can be had.
std::unique_ptr<TVXBitmap> convertedCopy(TVXBitmap& Source, TVXPixelFormat Format) {
  auto copy = std::make_unique<TVXBitmap>();
  if (!copy->Allocate(Source.Width(), Source.Height(), Format)) return nullptr;
  copy->CopyAndConvertFormat(&Source);
  return copy;
}

// Source at Width x Height, alpha channel included; nullptr when no storage
// can be had.
std::unique_ptr<TVXBitmap> resampledCopy(TVXBitmap& Source, int32_t Width, int32_t Height) {
  // Works on a copy, so the caller's bitmap keeps its size and pixels however many entries are
  // made from it.
  auto work = std::make_unique<TVXBitmap>();
  work->AssignEx(&Source, false);
  if (work->IsEmpty()) return nullptr;
  if (work->Width() != Width || work->Height() != Height) {
    // One-bit images keep their two levels: no filtering.
    const TResampleFilter filter =
        Source.PixelFormat() == vx1g ? rfNone : VXGetGlobalSettings()->DefaultResampleFilter;
    work->Resample(Width, Height, filter, false, false);
    // The size is checked again because an entry must not announce a size that its image does not
    // have.
    if (work->Width() != Width || work->Height() != Height) return nullptr;
  }
  return work;
}

// Expects a palette bitmap with one byte per pixel and at least one column, since max_element's
// result is dereferenced. writeDib uses it to see whether the indices fit into 4 bits.
uint8_t largestIndex(TVXBitmap& Bitmap) {
  uint8_t largest = 0;
  const auto width = static_cast<size_t>(Bitmap.Width());
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    largest = std::max(largest, *std::max_element(row, row + width));
  }
  return largest;
}

// One image as a bitmap: 40-byte header, palette, colour rows and AND mask.
bool writeDib(Output& Out, TVXBitmap& Work, int32_t BitCount, TIOParams& Params, TProgressRec& Progress) {
  const int32_t width = Work.Width();
  const int32_t height = Work.Height();
  const int64_t colorRow = dibRowLength(width, BitCount);
  const int64_t maskRow = dibRowLength(width, 1);
  // The doubled height must fit the header's signed field. Holding the rows to half of the 32-bit
  // range leaves ample room for the header and palette that are added to the entry's size.
  if (int64_t{height} * 2 > std::numeric_limits<int32_t>::max() ||
      (colorRow + maskRow) * height > std::numeric_limits<uint32_t>::max() / 2)
    return icoFail(Progress, "a " + std::to_string(width) + " x " + std::to_string(height) +
                                 " image exceeds the 32-bit sizes of an icon");

  std::vector<uint8_t> header(kIcoInfoHeaderSize, 0);
  icoPut32(&header[0], kIcoInfoHeaderSize);
  icoPut32(&header[4], static_cast<uint32_t>(width));
  // Colour rows plus mask rows: a 48-pixel image stores 96.
  icoPut32(&header[8], static_cast<uint32_t>(height * 2));
  icoPut16(&header[12], 1);
  icoPut16(&header[14], static_cast<uint32_t>(BitCount));
  icoPut32(&header[24], static_cast<uint32_t>(pelsPerMeterOf(Params.DpiX())));
  icoPut32(&header[28], static_cast<uint32_t>(pelsPerMeterOf(Params.DpiY())));
  Out.write(header);

  TVXBitmap* alpha = Work.HasAlphaChannel() ? Work.AlphaChannel() : nullptr;
  // Anything short of fully opaque counts as transparent, so alpha 254 does too. The AND mask
  // below uses the same limit, and the two must agree or index 0 would show as a visible colour.
  auto transparent = [&](const uint8_t* AlphaRow, int32_t x) { return AlphaRow != nullptr && AlphaRow[x] < 255; };

  // ---- palette and the source of the rows ----
  TVXBitmap* source = &Work;
  // Owns the converted pixels that source may point to, so it has to live until the last row is
  // written.
  std::unique_ptr<TVXBitmap> converted;
  std::unique_ptr<TVXQuantizer> quantizer;
  bool ownIndices = false;
  if (BitCount <= 8) {
    const int32_t colors = 1 << BitCount;
    // Starts zeroed: the fourth byte of each entry stays 0, and entry 0 stays black unless the
    // image brings its own palette.
    std::vector<uint8_t> table(static_cast<size_t>(colors) * 4, 0);
    auto put = [&](int32_t i, const TRGB& c) {
      table[4 * static_cast<size_t>(i)] = c.b;
      table[4 * static_cast<size_t>(i) + 1] = c.g;
      table[4 * static_cast<size_t>(i) + 2] = c.r;
    };
    if (BitCount == 1) {
      // A set bit is white in vx1g, so index 1 is white and the rows can be copied without
      // inverting them.
      put(1, TRGB{255, 255, 255});
      if (Work.PixelFormat() != vx1g) {
        converted = convertedCopy(Work, vx1g);
        if (!converted) return false;
        source = converted.get();
      }
    } else {
      // A palette image whose indices fit is written with its own palette;
      // anything else is quantized, index 0 being kept for transparency.
      ownIndices = Work.PixelFormat() == vx8p && (BitCount == 8 || largestIndex(Work) < colors);
      if (ownIndices) {
        for (int32_t i = 0; i < colors; ++i) put(i, Work.GetPalette(i));
      } else {
        if (Work.PixelFormat() != vx24RGB) {
          converted = convertedCopy(Work, vx24RGB);
          if (!converted) return false;
          source = converted.get();
        }
        Params.FreeColorMap();
        // The quantizer works on the map held by Params, so that map must not be freed or
        // reallocated while the rows are being written.
        TRGB* map = Params.AllocColorMap(colors);
        // One colour fewer than the table holds: at 4 bits the quantizer gets 15, leaving a slot
        // for transparency.
        quantizer = std::make_unique<TVXQuantizer>(source, std::span<TRGB>(map, static_cast<size_t>(colors)),
                                                   colors - 1);
        // Moves the colours up by one: map[0] to map[14] become table entries 1 to 15 at 4 bits.
        for (int32_t i = 0; i + 1 < colors; ++i) put(i + 1, map[i]);
      }
    }
    Out.write(table);
  } else if (Work.PixelFormat() != vx24RGB) {
    converted = convertedCopy(Work, vx24RGB);
    if (!converted) return false;
    source = converted.get();
  }

  // ---- colour rows, bottom first ----
  AccessScope readOnly(*source, TVXDataAccess{vxdRead});
  std::vector<uint8_t> row(static_cast<size_t>(colorRow), 0);
  const auto w = static_cast<size_t>(width);
  for (int32_t y = height - 1; y >= 0 && !Out.failed(); --y) {
    const auto* src = static_cast<const uint8_t*>(source->ScanLine(y));
    const uint8_t* a = alpha != nullptr ? static_cast<const uint8_t*>(alpha->ScanLine(y)) : nullptr;
    // The 4-bit case ORs its pixels into the row, so leftovers from the row before would mix in;
    // clearing also keeps unused bits 0.
    std::fill(row.begin(), row.end(), 0);
    switch (BitCount) {
      case 1: {
        const size_t bytes = (w + 7) / 8;
        std::memcpy(row.data(), src, bytes);
        // Clears the bits after the last pixel. A width of 10 takes 2 bytes, and 0xFF << 6 cut to
        // a byte is 0xC0, keeping the two pixels of the second.
        if (w % 8 != 0) row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        break;
      }
      case 4:
      case 8:
        for (int32_t x = 0; x < width; ++x) {
          uint8_t index = 0;
          if (ownIndices) {
            // Transparent pixels keep their index here; the AND mask alone marks them.
            index = src[x];
          } else if (!transparent(a, x)) {
            const TRGB& c = reinterpret_cast<const TRGB*>(src)[x];
            // Shifted by one to match the table: at 4 bits the quantizer's index is held to 0..14
            // and stored as 1..15, so no opaque pixel lands on index 0.
            index = static_cast<uint8_t>(std::clamp(quantizer->GetRGBIndex(c), 0, (1 << BitCount) - 2) + 1);
          }
          // At 4 bits the left pixel of each pair takes the high half of the byte: pixel 2 goes to
          // the high half of byte 1, pixel 3 to the low half.
          if (BitCount == 8)
            row[static_cast<size_t>(x)] = index;
          else
            row[static_cast<size_t>(x) / 2] |= static_cast<uint8_t>((x & 1) ? index & 0x0F : index << 4);
        }
        break;
      case 24: std::memcpy(row.data(), src, w * 3); break;
      default:
        for (size_t x = 0; x < w; ++x) {
          std::memcpy(&row[x * 4], src + x * 3, 3);
          // Without an alpha channel each pixel is written as opaque; zeros would make the reader
          // fall back on the AND mask.
          row[x * 4 + 3] = a != nullptr ? a[x] : 255;
        }
        break;
    }
    Out.write(row);
  }

  // ---- AND mask, bottom first ----
  std::vector<uint8_t> maskBits(static_cast<size_t>(maskRow), 0);
  // A second pass, because the mask follows as a block after all the colour rows. It is written at
  // 32 bits too.
  for (int32_t y = height - 1; y >= 0 && !Out.failed(); --y) {
    std::fill(maskBits.begin(), maskBits.end(), 0);
    // Without an alpha channel the rows stay 0, which means opaque.
    if (alpha != nullptr) {
      const auto* a = static_cast<const uint8_t*>(alpha->ScanLine(y));
      for (int32_t x = 0; x < width; ++x)
        if (a[x] < 255) maskBits[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    Out.write(maskBits);
  }
  // A failed write also ends here, since Aborting carries that news; writeIcon tests for it in its
  // loop.
  return true;
}

// One image as a PNG stream with the chosen depth.
void writePng(TStream& Stream, TVXBitmap& Work, const Depth& D, TIOParams& Params, TProgressRec& Progress) {
  TIOParams pngParams(nullptr);
  // The depth is changed on a copy, so the caller's parameters keep theirs for the next image.
  pngParams.Assign(&Params);
  pngParams.BitsPerSample = D.BitsPerSample;
  pngParams.SamplesPerPixel = D.SamplesPerPixel;
  std::unique_ptr<TVXMask> mask;
  // The mask stays null for a bitmap without alpha, and the PNG writer is then given none.
  if (Work.HasAlphaChannel()) {
    mask = std::make_unique<TVXMask>();
    Work.AlphaChannel()->CopyToTVXMask(mask.get());
  }
  // The PNG writer reports its own progress: ours is kept apart.
  const TProgressRec saved = Progress;
  VXWritePNGStream(&Stream, &Work, pngParams, mask.get(), Progress);
  // Nothing but these four fields is put back, so an abort raised during the PNG write still stops
  // the loop in writeIcon.
  Progress.val = saved.val;
  Progress.tot = saved.tot;
  Progress.per1 = saved.per1;
  Progress.per2 = saved.per2;
}

std::vector<uint8_t> entryBytes(const EntryRecord& E) {
  std::vector<uint8_t> e(kIcoEntrySize, 0);
  e[0] = static_cast<uint8_t>(E.Width);  // 256 becomes 0
  e[1] = static_cast<uint8_t>(E.Height);
  // Depths with a palette are told through the colour count instead, with planes and bit count
  // left 0. 4 bits give 16; 8 bits give 255 because 256 does not fit, and the reader's
  // bitsForColors turns 255 into 8 again. Other depths, such as a 64-bit PNG, leave all three
  // fields 0.
  if (E.BitCount == 24 || E.BitCount == 32) {
    icoPut16(&e[4], 1);
    icoPut16(&e[6], static_cast<uint32_t>(E.BitCount));
  } else if (E.BitCount > 0 && E.BitCount <= 8) {
    e[2] = static_cast<uint8_t>(std::min(1 << E.BitCount, 255));
  }
  icoPut32(&e[8], E.Size);
  icoPut32(&e[12], E.Offset);
  return e;
}

// Every image's side must fit the one byte of its directory entry.
bool checkSizes(std::span<const ICOImage> Images, TProgressRec& Progress) {
  // Runs before the first byte is written, so a refused list leaves the stream untouched.
  for (size_t i = 0; i < Images.size(); ++i) {
    const ICOImage& image = Images[i];
    if (image.Bitmap == nullptr || image.Params == nullptr || image.Bitmap->IsEmpty())
      return icoFail(Progress, "image " + std::to_string(i) + " is empty");
    if (image.Size.Width <= 0) return icoFail(Progress, "size " + std::to_string(i) + " has no width");
    if (image.Size.Height <= 0)
      return icoFail(Progress, "size " + std::to_string(i) + " has the height " + std::to_string(image.Size.Height));
    // A directory entry holds each side in one byte, 256 stored as 0:
    // anything larger would be listed wrapped.
    if (image.Size.Width > kIcoMaxSide || image.Size.Height > kIcoMaxSide) {
      abortWith(Progress, "ICO: " + std::to_string(image.Size.Width) + " x " + std::to_string(image.Size.Height) +
                              " is larger than the 256 x 256 an icon entry can hold");
      return false;
    }
  }
  return true;
}

bool writeIcon(TStream& Stream, std::span<const ICOImage> Images, TProgressRec& Progress) {
  const size_t count = Images.size();
  if (count > 0xFFFF) return icoFail(Progress, std::to_string(count) + " images exceed the 16-bit image count");
  if (!checkSizes(Images, Progress)) return false;

  // Offsets count from here, so an icon can be written into a stream that already holds other
  // data.
  const int64_t start = Stream.Position();
  if (start < 0) return icoFail(Progress, "the stream cannot tell its position");
  Output out(Stream, Progress);
  std::vector<uint8_t> header(kIcoHeaderSize, 0);
  icoPut16(&header[2], kIcoTypeIcon);
  icoPut16(&header[4], static_cast<uint32_t>(count));
  out.write(header);
  // Reserves the directory, because sizes and offsets are known only once the images are written.
  // With three images it ends at 6 + 3 * 16 = 54, the offset of the first image.
  out.write(std::vector<uint8_t>(count * kIcoEntrySize, 0));

  std::vector<EntryRecord> records(count);
  // Each image tells the percentage of the images before it.
  ProgressSteps progress(Progress, static_cast<int64_t>(count));
  for (size_t i = 0; i < count && !out.failed(); ++i) {
    progress.reached(static_cast<int64_t>(i));
    // Tested again because an abort may be set while progress is being reported.
    if (out.failed()) break;
    const ICOImage& image = Images[i];
    TIOParams& params = *image.Params;
    // Drops the map left by an earlier image, as several images may share one parameter object.
    params.FreeColorMap();
    if (image.Bitmap->PixelFormat() != vx24RGB) {
      params.BitsPerSample = 1;
      params.SamplesPerPixel = 1;
    }
    std::unique_ptr<TVXBitmap> work = resampledCopy(*image.Bitmap, image.Size.Width, image.Size.Height);
    if (!work)
      return icoFail(Progress, "no " + std::to_string(image.Size.Width) + " x " + std::to_string(image.Size.Height) +
                                   " copy of the image could be made");
    const Depth depth = depthFor(image.BitCount, params);
    EntryRecord& record = records[i];
    record.Width = image.Size.Width;
    record.Height = image.Size.Height;
    const int64_t offset = Stream.Position() - start;
    if (params.ICO_Format == vxifPNG) {
      writePng(Stream, *work, depth, params, Progress);
      record.BitCount = depth.BitsPerSample * depth.SamplesPerPixel;
    } else {
      record.BitCount = dibBitCount(depth);
      if (!writeDib(out, *work, record.BitCount, params, Progress)) return false;
    }
    // Measured from the stream position, which works for both kinds of image: writePng writes
    // straight to the stream and not through Output.
    const int64_t size = Stream.Position() - start - offset;
    // Checked before the casts below, which would otherwise wrap the values.
    if (offset + size > std::numeric_limits<uint32_t>::max())
      return icoFail(Progress, std::to_string(offset + size) + " bytes exceed the 32-bit offsets of the directory");
    record.Offset = static_cast<uint32_t>(offset);
    record.Size = static_cast<uint32_t>(size);
  }
  // The directory entries stay 0 in this case, as they are filled in only for a complete set of
  // images.
  if (out.failed()) return true;  // Aborting is already set

  const int64_t end = Stream.Position();
  // Goes back to the reserved bytes; one record per image at 16 bytes each fills them exactly.
  Stream.Seek(start + kIcoHeaderSize, soBeginning);
  for (const EntryRecord& record : records) out.write(entryBytes(record));
  // Leaves the stream just behind the icon, so that a caller can go on writing there.
  Stream.Seek(end, soBeginning);
  return true;
}

// Common end of both public writers: refusals and standard exceptions are turned into an abort in
// Progress, so the caller has to look there for the result.
void writeChecked(TStream* Stream, std::span<const ICOImage> Images, TProgressRec& Progress) {
  if (Stream == nullptr) {
    icoFail(Progress, "there is no stream to write");
    return;
  }
  try {
    // Every refusal above gives its own reason; this one stands for the
    // rest (a converted copy or a row that could not be had).
    if (!writeIcon(*Stream, Images, Progress))
      icoFail(Progress, "a converted copy or a row of the image could not be had");
  } catch (const std::exception& e) {
    icoFail(Progress, e.what());
  }
}

}  // namespace

void VXWriteICOStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                      std::span<const ICOSize> Sizes, std::span<const int32_t> BitCounts) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) {
    icoFail(Progress, "there is no image to write");
    return;
  }
  // The list ends at the first size without a positive width: widths 32, 16, 0, 48 give two
  // images. A bad height does not end it but is refused by checkSizes.
  size_t count = 0;
  while (count < Sizes.size() && count < 0xFFFF && Sizes[count].Width > 0) ++count;
  // All the images share one bitmap and one parameter object. An entry with no bit count of its
  // own gets 0, which makes depthFor take the depth from the parameters.
  std::vector<ICOImage> images(count);
  for (size_t i = 0; i < count; ++i)
    images[i] = ICOImage{Bitmap, &IOParams, Sizes[i], i < BitCounts.size() ? BitCounts[i] : 0};
  writeChecked(Stream, images, Progress);
}

// Here each image brings its own bitmap, parameters, size and bit count, so one icon can mix
// different sources as well as PNG and bitmap entries.
void VXWriteICOImages(TStream* Stream, std::span<const ICOImage> Images, TProgressRec& Progress) {
  writeChecked(Stream, Images, Progress);
}

}  // namespace varnexa
