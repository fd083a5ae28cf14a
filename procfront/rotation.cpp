// What the rotation engines share, the exact quarter turns, and the entry of
// the shear engine that serves every pixel format.

#include "procfront/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/rotation_p.h"

namespace varnexa {

namespace detail {

namespace {

// Bytes is 0 for a bit format and then counts as 1, so the area never comes out smaller than one
// byte per pixel. The limit is divided by Bytes instead of testing the product, because an
// overflowed product could no longer be compared.
int64_t checkedArea(int64_t Width, int64_t Height, int32_t Bytes) {
  const int64_t pixels = Width * Height;
  if (Bytes > 0 && pixels > std::numeric_limits<int64_t>::max() / Bytes)
    throw EVXException(Format("A rotated image of %d x %d pixels is too large", {Width, Height}));
  return pixels * std::max(Bytes, 1);
}

// Copies through a callback every source pixel to where the turn puts it,
// in tiles so that neither side is walked across whole rows at a time.
template <typename CopyPixel>
void turnPixels(int32_t Width, int32_t Height, int32_t Quarters, CopyPixel Copy) {
  // A quarter turn reads along source rows but writes down destination columns. Tiles of 64 x 64
  // keep both within a few dozen rows at a time, and std::min cuts the last tile of each direction
  // to the image.
  constexpr int32_t kTile = 64;
  for (int32_t ty = 0; ty < Height; ty += kTile) {
    const int32_t yEnd = std::min(Height, ty + kTile);
    for (int32_t tx = 0; tx < Width; tx += kTile) {
      const int32_t xEnd = std::min(Width, tx + kTile);
      for (int32_t sy = ty; sy < yEnd; ++sy)
        for (int32_t sx = tx; sx < xEnd; ++sx) {
          // Quarters count counter-clockwise. In a 3 x 2 image one quarter sends the top right
          // pixel (2, 0) to (0, 0), and three quarters send the top left pixel (0, 0) to (1, 0),
          // the top right of the 2 x 3 result. Every value but 1 and 2 is taken as 3, so turnRows
          // must reduce the number and deal with 0 first.
          if (Quarters == 1)
            Copy(sx, sy, sy, Width - 1 - sx);
          else if (Quarters == 2)
            Copy(sx, sy, Width - 1 - sx, Height - 1 - sy);
          else
            Copy(sx, sy, Height - 1 - sy, sx);
        }
    }
  }
}

// A half turn of bit rows: each row's bytes in reverse order with their bits
// reversed puts the padding bits first, so the pixels are then moved back
// to bit 0.
void halfTurnBits(const uint8_t* const* Source, int32_t Width, int32_t Height, uint8_t* const* Dest) {
  const auto rowBytes = static_cast<size_t>((int64_t{Width} + 7) / 8);
  // For a width of 10 a row has 2 bytes and pad is 6. Reversed, the row reads six padding bits,
  // then pixels 9 down to 0, so the run to copy starts at bit 6.
  const int32_t pad = Width % 8 != 0 ? 8 - Width % 8 : 0;
  // One scratch row serves all rows. Source and Dest must be different images, since row y is
  // written to row Height - 1 - y, which may not have been read yet.
  std::vector<uint8_t> reversed(rowBytes);
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* src = Source[y];
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t b = src[rowBytes - 1 - i];
      VXReverseBitsInByte(b);
      reversed[i] = b;
    }
    uint8_t* dst = Dest[Height - 1 - y];
    if (pad == 0)
      std::memcpy(dst, reversed.data(), rowBytes);
    else
      VXCopyBitRun(dst, reversed.data(), 0, pad, Width, static_cast<int32_t>(rowBytes));
  }
}

template <int32_t Bytes>
void turnFixed(const uint8_t* const* Source, int32_t Width, int32_t Height, uint8_t* const* Dest,
               int32_t Quarters) {
  // With Bytes known at compile time the memcpy has a constant size and can become a plain move.
  // The casts to ptrdiff_t keep the byte offset of a wide row from overflowing 32 bits.
  turnPixels(Width, Height, Quarters, [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
    std::memcpy(Dest[dy] + static_cast<ptrdiff_t>(dx) * Bytes, Source[sy] + static_cast<ptrdiff_t>(sx) * Bytes,
                Bytes);
  });
}

// The first pixel of a one-pixel bitmap, as bytes (a bit as 0 or 1).
std::vector<uint8_t> firstPixel(TVXBitmap& Pixel) {
  const auto* row = static_cast<const uint8_t*>(Pixel.ScanLine(0));
  if (!row) throw EVXException("The background pixel cannot be read");
  const int32_t bytes = pixelBytes(Pixel.GetPixelFormat());
  // The leftmost pixel is the top bit of its byte. Shifting it down gives 0 or 1 whatever the
  // other seven bits hold, and nearestRotate needs no more than zero or non-zero.
  if (bytes == 0) return {static_cast<uint8_t>(row[0] >> 7)};
  return std::vector<uint8_t>(row, row + bytes);
}

}  // namespace

// The entry points call this before any arithmetic on the angle. NaN differs from 0 and so passes
// a test such as Angle == 0, and neither it nor an infinity has an integer value for the later
// truncations to give.
void requireFiniteAngle(double Angle) {
  if (!std::isfinite(Angle)) throw EVXException("The rotation angle is not a finite number");
}

std::unique_ptr<TVXBitmap> newRotationBitmap() {
  auto bitmap = std::make_unique<TVXBitmap>();
  bitmap->SetLocation(vxMemory);
  return bitmap;
}

// The storage settings are copied from the image that will receive the result. Equal origin and
// alignment are also what takeRotated asks for before it moves the rows instead of copying them.
std::unique_ptr<TVXBitmap> newRotationBitmap(TVXBitmap& Like) {
  auto bitmap = newRotationBitmap();
  bitmap->SetMemoryAllocator(Like.MemoryAllocator());
  bitmap->SetMinFileSize(Like.MinFileSize());
  bitmap->SetOrigin(Like.Origin());
  if (!bitmap->SetBitAlignment(Like.BitAlignment())) throw EVXException("The image's row alignment cannot be had");
  return bitmap;
}

// Takes ownership of Rotated and ends with its picture in Bitmap, either by moving the rows or,
// where the two store their images differently, by AssignImage. Rotated is destroyed on return in
// both cases, so no pointer to its rows may be kept.
void takeRotated(TVXBitmap& Bitmap, std::unique_ptr<TVXBitmap> Rotated) {
  const auto plainMemory = [](TVXBitmap& b) {
    return b.Location() == vxMemory && !b.IsVirtual() && !b.EncapsulatedFromTBitmap() && !b.EncapsulatedFromMemory() &&
           !b.HasAlphaChannel();
  };
  // Both images have to be plain memory, without an alpha channel, and laid out alike. An
  // external, virtual or differently aligned Bitmap keeps its own kind of storage by taking a
  // copy.
  const bool movable = plainMemory(Bitmap) && plainMemory(*Rotated) && !Rotated->IsEmpty() &&
                       Rotated->Origin() == Bitmap.Origin() && Rotated->BitAlignment() == Bitmap.BitAlignment();
  // The picture keeps its colour profile, which AssignImage takes from the
  // source.
  Rotated->ColorProfile()->Assign(Bitmap.ColorProfile());
  if (!movable) {
    Bitmap.AssignImage(Rotated.get());
    return;
  }
  // The rows move; everything else the image carries is Bitmap's own, so it
  // is handed to Rotated first and comes back with the rows.
  Rotated->SetIsAlpha(Bitmap.IsAlpha());
  Rotated->SetDefaultDitherMethod(Bitmap.DefaultDitherMethod());
  Rotated->OnChanged = Bitmap.OnChanged;
  Rotated->OnProgress = Bitmap.OnProgress;
  Rotated->SwitchTo(&Bitmap);
  Bitmap.Changed();
}

// The sides arrive as 64-bit numbers so that a size computed from a large image is checked before
// it is narrowed. Whatever Dest held is given up here, so a source that is still needed must be
// another bitmap.
void allocateRotated(TVXBitmap& Dest, int64_t Width, int64_t Height, TVXPixelFormat PixelFormat) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (Width < 1 || Height < 1 || Width > kMax || Height > kMax)
    throw EVXException(Format("A rotated image cannot be %d x %d pixels", {Width, Height}));
  if (!Dest.Allocate(static_cast<int32_t>(Width), static_cast<int32_t>(Height), PixelFormat))
    throw EVXException("Not enough memory for the rotated image");
}

// The division drops the remainder, so a format of 1 bit gives 0. The rotation code uses that 0
// throughout as the mark of bit rows, while 24 bits give 3.
int32_t pixelBytes(TVXPixelFormat Format) { return VXBitsPerPixelOf(Format) / 8; }

int64_t packedRowBytes(int32_t Width, TVXPixelFormat Format) {
  // Rounded up to whole bytes and without alignment padding: 10 pixels take 2 bytes at 1 bit each
  // and 30 bytes at 24 bits. The product is formed in 64 bits.
  return (int64_t{Width} * VXBitsPerPixelOf(Format) + 7) / 8;
}

// ---- row table ---------------------------------------------------------------------

RowTable::RowTable(TVXBitmap& Bitmap) : fBitmap(Bitmap) {
  const int32_t height = Bitmap.GetHeight();
  fRows.resize(static_cast<size_t>(std::max(height, 0)));
  // The rows of a virtual bitmap are copied as they are fetched, so the table does not depend on
  // an earlier row's pointer staying valid while later rows are read. Nothing is borrowed, so
  // release has nothing to return.
  if (Bitmap.IsVirtual()) {
    const int64_t rowBytes = packedRowBytes(Bitmap.GetWidth(), Bitmap.GetPixelFormat());
    fCopy.resize(static_cast<size_t>(checkedArea(rowBytes, height, 1)));
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap.GetScanLine(y));
      if (!row) throw EVXException(Format("Row %d of the image cannot be read", {y}));
      uint8_t* copy = fCopy.data() + static_cast<int64_t>(y) * rowBytes;
      std::memcpy(copy, row, static_cast<size_t>(rowBytes));
      fRows[static_cast<size_t>(y)] = copy;
    }
    return;
  }
  // Set before the first row is requested, so that release returns the rows already obtained if a
  // later one fails. Entries not reached yet are still null from the resize, and release skips
  // them.
  fLent = true;
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.GetRow(y));
    if (!row) {
      // The destructor does not run for an object whose constructor throws, so the rows go back
      // here. An error while returning them is swallowed, so that the caller sees the one about
      // the missing row.
      try {
        release();
      } catch (...) {
      }
      throw EVXException(Format("Row %d of the image cannot be had", {y}));
    }
    fRows[static_cast<size_t>(y)] = row;
  }
}

RowTable::~RowTable() {
  try {
    release();
  } catch (...) {
    // A destructor cannot raise; the normal paths release explicitly.
  }
}

void RowTable::release() {
  if (!fLent) return;
  // Cleared before the loop, so a second call does nothing, even after FreeRow has thrown. The
  // destructor therefore does no harm after an explicit release.
  fLent = false;
  for (size_t y = 0; y < fRows.size(); ++y)
    if (fRows[y]) fBitmap.FreeRow(static_cast<int32_t>(y));
}

// ---- packed pixels -------------------------------------------------------------------

PixelBuffer::PixelBuffer(int32_t Width, int32_t Height, int32_t Bytes)
    : width(Width), height(Height), bytes(Bytes), data(static_cast<size_t>(checkedArea(Width, Height, Bytes))) {}

// The pointers lead into this buffer's own data, so the buffer must outlive the table.
std::vector<uint8_t*> PixelBuffer::rowPointers() {
  std::vector<uint8_t*> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = row(y);
  return rows;
}

// Drops any alignment padding, since each row is copied to its packed length. It serves formats of
// whole bytes: for bit rows the length comes to 0 and no pixels are copied.
PixelBuffer readPixels(TVXBitmap& Bitmap) {
  const int32_t bytes = pixelBytes(Bitmap.GetPixelFormat());
  PixelBuffer pixels(Bitmap.GetWidth(), Bitmap.GetHeight(), bytes);
  const auto rowBytes = static_cast<size_t>(int64_t{pixels.width} * bytes);
  for (int32_t y = 0; y < pixels.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (!row) throw EVXException(Format("Row %d of the image cannot be read", {y}));
    std::memcpy(pixels.row(y), row, rowBytes);
  }
  return pixels;
}

// Bitmap must already be allocated with at least the size of Pixels and the same number of bytes
// per pixel.
void writePixels(const PixelBuffer& Pixels, TVXBitmap& Bitmap) {
  const auto rowBytes = static_cast<size_t>(int64_t{Pixels.width} * Pixels.bytes);
  for (int32_t y = 0; y < Pixels.height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    if (!row) throw EVXException(Format("Row %d of the image cannot be written", {y}));
    std::memcpy(row, Pixels.row(y), rowBytes);
  }
}

// ---- exact turns -------------------------------------------------------------------------

void turnRows(const uint8_t* const* Source, int32_t Width, int32_t Height, int32_t Bytes, uint8_t* const* Dest,
              int32_t Quarters) {
  // The remainder keeps the sign of its operand, so 4 is added before the second one: -1 becomes 3
  // and 5 becomes 1. Callers may pass clockwise turns as negative numbers.
  Quarters = ((Quarters % 4) + 4) % 4;
  if (Width <= 0 || Height <= 0) return;
  if (Quarters == 0) {
    const auto rowBytes = static_cast<size_t>(Bytes == 0 ? (int64_t{Width} + 7) / 8 : int64_t{Width} * Bytes);
    for (int32_t y = 0; y < Height; ++y) std::memcpy(Dest[y], Source[y], rowBytes);
    return;
  }
  switch (Bytes) {
    case 0:
      if (Quarters == 2) {
        halfTurnBits(Source, Width, Height, Dest);
        return;
      }
      turnPixels(Width, Height, Quarters, [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
        // Bits are only ever set here, never cleared, so Dest's rows must be zero beforehand.
        // turnBitmap sees to that for bit formats.
        if (Source[sy][sx >> 3] & (0x80 >> (sx & 7))) Dest[dy][dx >> 3] |= static_cast<uint8_t>(0x80 >> (dx & 7));
      });
      return;
    case 1: turnFixed<1>(Source, Width, Height, Dest, Quarters); return;
    case 2: turnFixed<2>(Source, Width, Height, Dest, Quarters); return;
    case 3: turnFixed<3>(Source, Width, Height, Dest, Quarters); return;
    case 4: turnFixed<4>(Source, Width, Height, Dest, Quarters); return;
    default:
      turnPixels(Width, Height, Quarters, [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
        std::memcpy(Dest[dy] + static_cast<ptrdiff_t>(dx) * Bytes, Source[sy] + static_cast<ptrdiff_t>(sx) * Bytes,
                    static_cast<size_t>(Bytes));
      });
  }
}

PixelBuffer turnBuffer(const PixelBuffer& Source, int32_t Quarters) {
  // The lowest bit tells odd turns for negative numbers too: -1 & 1 is 1. Odd turns swap width and
  // height.
  const bool odd = (Quarters & 1) != 0;
  PixelBuffer result(odd ? Source.height : Source.width, odd ? Source.width : Source.height, Source.bytes);
  std::vector<const uint8_t*> source(static_cast<size_t>(Source.height));
  for (int32_t y = 0; y < Source.height; ++y) source[static_cast<size_t>(y)] = Source.row(y);
  const std::vector<uint8_t*> dest = result.rowPointers();
  turnRows(source.data(), Source.width, Source.height, Source.bytes, dest.data(), Quarters);
  return result;
}

void turnBitmap(TVXBitmap& Source, TVXBitmap& Dest, int32_t Quarters) {
  const TVXPixelFormat format = Source.GetPixelFormat();
  const int32_t width = Source.GetWidth();
  const int32_t height = Source.GetHeight();
  const bool odd = (Quarters & 1) != 0;
  // Dest is reallocated before any source row is read, so Source and Dest must be two bitmaps.
  // Callers turning in place go through a temporary one and takeRotated.
  allocateRotated(Dest, odd ? height : width, odd ? width : height, format);
  // The turn moves index bytes unchanged, so they mean the same colours only with the same
  // palette.
  if (format == vx8p) Source.CopyPaletteTo(&Dest);
  RowTable source(Source);
  RowTable dest(Dest);
  const int32_t bytes = pixelBytes(format);
  if (bytes == 0)
    for (int32_t y = 0; y < Dest.GetHeight(); ++y)
      std::memset(dest[y], 0, static_cast<size_t>(packedRowBytes(Dest.GetWidth(), format)));
  turnRows(source.rows(), width, height, bytes, dest.rows(), Quarters);
  // Released explicitly because the destructor would hide a failure, and before Changed, so that a
  // handler meets an image whose rows have been given back.
  dest.release();
  source.release();
  Dest.Changed();
}

// Truncation is toward zero and the remainder keeps the sign: 450 gives 90000, -450 gives -90000,
// and 0.0004 gives 0, which counts as no turn. The result lies strictly between -360000 and
// 360000.
int64_t reducedThousandths(double Angle) { return Trunc(Angle * 1000) % 360000; }

// ---- background pixels -----------------------------------------------------------------------

std::vector<uint8_t> filledPixel(TVXPixelFormat Format, double Value) {
  auto pixel = newRotationBitmap();
  allocateRotated(*pixel, 1, 1, Format);
  // Fill itself decides what Value means in each format, so the background cannot differ from what
  // filling an image would give.
  pixel->Fill(Value);
  return firstPixel(*pixel);
}

std::vector<uint8_t> convertedPixel(TVXPixelFormat Format, const TRGB& Colour) {
  auto rgb = newRotationBitmap();
  allocateRotated(*rgb, 1, 1, vx24RGB);
  rgb->SetPixels_vx24RGB(0, 0, Colour);
  if (Format == vx24RGB) return firstPixel(*rgb);
  auto pixel = newRotationBitmap();
  allocateRotated(*pixel, 1, 1, Format);
  // The colour goes through a 24-bit pixel and the ordinary format conversion, so corners match
  // what converting a picture of that colour would give.
  pixel->CopyAndConvertFormat(rgb.get());
  return firstPixel(*pixel);
}

void ProgressSteps::report(double Percent) {
  if (!fOnProgress) return;
  const int64_t value = Trunc(Percent);
  // With fOnChange set, 12.3 and 12.9 both truncate to 12 and the handler is called once. Without
  // it every call is passed on.
  if (fOnChange && value == fLast) return;
  fLast = value;
  fOnProgress(fSender, static_cast<int32_t>(value));
}

}  // namespace detail

// ---- quarter turns ---------------------------------------------------------------------------

namespace {

void quarterTurn(TVXBitmap* Src, TVXBitmap* Dst, int32_t Bytes, int32_t Quarters) {
  if (!Src || !Dst) return;
  // Tested before emptiness, so an empty image of a format with another pixel size raises too.
  if (detail::pixelBytes(Src->GetPixelFormat()) != Bytes)
    throw EVXException(Format("A quarter turn of %d bytes per pixel was given another pixel format", {Bytes}));
  if (Src->IsEmpty()) {
    Dst->Clear();
    return;
  }
  if (Src == Dst) {
    auto turned = detail::newRotationBitmap(*Dst);
    detail::turnBitmap(*Src, *turned, Quarters);
    detail::takeRotated(*Dst, std::move(turned));
    return;
  }
  detail::turnBitmap(*Src, *Dst, Quarters);
}

// The background byte of an 8-bit image for a colour: its grey level, or the
// index of the nearest palette colour.
uint8_t backgroundByte(TVXBitmap& Bitmap, const TRGB& Colour) {
  if (Bitmap.GetPixelFormat() != vx8p) return detail::convertedPixel(vx8g, Colour)[0];
  std::vector<TRGB> palette(static_cast<size_t>(std::max(Bitmap.GetPaletteLen(), 0)));
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = Bitmap.GetPalette(static_cast<int32_t>(i));
  // The search is limited to the entries in use, so unused ones cannot win. A count of 0 means it
  // is not known, and the whole palette is searched.
  const int32_t used = std::min(Bitmap.GetPaletteUsed(), static_cast<int32_t>(palette.size()));
  return static_cast<uint8_t>(VXNearestPaletteColor(palette, used > 0 ? used : static_cast<int32_t>(palette.size()),
                                                    Colour));
}

}  // namespace

// Quarters count counter-clockwise, so a clockwise turn is passed as three of them.
void VXQuarterTurn24CW(TVXBitmap* Src, TVXBitmap* Dst) { quarterTurn(Src, Dst, 3, 3); }
void VXQuarterTurn24CCW(TVXBitmap* Src, TVXBitmap* Dst) { quarterTurn(Src, Dst, 3, 1); }
void VXQuarterTurn8CW(TVXBitmap* Src, TVXBitmap* Dst) { quarterTurn(Src, Dst, 1, 3); }
void VXQuarterTurn8CCW(TVXBitmap* Src, TVXBitmap* Dst) { quarterTurn(Src, Dst, 1, 1); }

// ---- the shear engine's entry -------------------------------------------------------------------

void VXRotateFast(TVXBitmap* Bitmap, bool Antialias, TObject* Sender, double Angle, TRGB Background,
                  const TVXProgressEvent& OnProgress) {
  if (!Bitmap || Angle == 0) return;
  detail::requireFiniteAngle(Angle);
  if (Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->GetPixelFormat();
  switch (format) {
    case vxnull:
      return;
    case vx24RGB: {
      // Stored pixels have blue first, so the background bytes follow that order.
      const uint8_t background[3] = {Background.b, Background.g, Background.r};
      detail::ProgressSteps progress(OnProgress, Sender, true);
      detail::shearRotate(*Bitmap, 3, Antialias, Angle, background, progress);
      return;
    }
    case vx1g: {
      TProgressRec progress;
      VXInitProgressRec(Sender, nullptr, progress, OnProgress);
      // A bit has no shades: a background of (255, 255, 0) gives black corners because one
      // component is 0. The angle goes on unreduced, as VXRotate1Bit tells exact turns by its own
      // comparison.
      VXRotate1Bit(Bitmap, Background.r != 0 && Background.g != 0 && Background.b != 0, &progress, Angle);
      return;
    }
    case vx8g:
    case vx8p:
      VXRotateFast8Bit(Bitmap, Antialias, backgroundByte(*Bitmap, Background), Angle, OnProgress, Sender);
      return;
    default:
      break;
  }
  // Formats the shears do not blend, with the shear engine's reduction of
  // the angle: exact pixel moves for quarter and half turns, the nearest
  // pixel otherwise, both in the image's own format.
  const int64_t thousandths = detail::reducedThousandths(Angle);
  if (thousandths == 0) return;
  auto rotated = detail::newRotationBitmap(*Bitmap);
  // The quotient lies between -3 and 3, and turnRows brings negative values into range: -90
  // degrees gives -1, which is turned as 3 quarters.
  if (thousandths % 90000 == 0) {
    detail::turnBitmap(*Bitmap, *rotated, static_cast<int32_t>(thousandths / 90000));
  } else {
    detail::ProgressSteps progress(OnProgress, Sender, true);
    // The reduced angle is passed on, so 450.5 degrees is sampled as 90.5. The background is
    // converted first, because each uncovered pixel is a copy of its bytes.
    detail::nearestRotate(*Bitmap, *rotated, detail::convertedPixel(format, Background),
                          static_cast<double>(thousandths) / 1000, progress);
  }
  detail::takeRotated(*Bitmap, std::move(rotated));
}

}  // namespace varnexa
