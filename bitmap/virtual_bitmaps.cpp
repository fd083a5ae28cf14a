// The rotated and the clipped views of a bitmap.

#include "bitmap/virtual_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "bitmap/packed_dib.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr int kVirtualBitmapsFixedShift = 16;
constexpr double kVirtualBitmapsFixedOne = 1 << kVirtualBitmapsFixedShift;

// 16 fraction bits: 1.5 becomes 98304.
int64_t toFixed(double Value) { return std::llround(Value * kVirtualBitmapsFixedOne); }

// Nearest integer of a fixed-point value, halves to the even neighbour.
int64_t roundFixed(int64_t Value) {
  // Halves go to even: 2.5 gives 2 and 3.5 gives 4. For -0.5 the shift floors to -1 with a
  // fraction of exactly half, and as -1 is odd the result is 0.
  constexpr int64_t half = int64_t{1} << (kVirtualBitmapsFixedShift - 1);
  constexpr int64_t mask = (int64_t{1} << kVirtualBitmapsFixedShift) - 1;
  const int64_t whole = Value >> kVirtualBitmapsFixedShift;  // floor
  const int64_t fraction = Value & mask;
  return (fraction > half || (fraction == half && (whole & 1) != 0)) ? whole + 1 : whole;
}

// Copies the values as they stand when the view is built, with all four channel offsets whatever
// the pixel format.
void copyLevelSettings(TVXBitmap& Source, TVXBitmap& View) {
  View.SetContrast(Source.Contrast());
  for (int32_t i = 0; i < 4; ++i) View.SetChannelOffset(i, Source.GetChannelOffset(i));
  View.SetBlackValue(Source.BlackValue());
  View.SetWhiteValue(Source.WhiteValue());
}

}  // namespace

// ---- rotated view ------------------------------------------------------------------

TVXVirtualRotatedBitmap::TVXVirtualRotatedBitmap(TVXBitmap* Source, double Rotation, TColor Background,
                                                 bool FreeSourceOnDestroy)
    : fSource(Source),
      fSourceWidth(0),
      fSourceHeight(0),
      fSourcePixelFormat(vxnull),
      fFreeSourceOnDestroy(FreeSourceOnDestroy),
      fRotation(Rotation),
      fRotationRad(std::numbers::pi * Rotation / 180) {
  if (!Source) throw EVXException("A rotated view needs a source bitmap");
  // A NaN angle would make the view's size NaN, which the limit comparison further down would let
  // through.
  if (!std::isfinite(Rotation)) throw EVXException("Invalid rotation angle of a rotated view");
  OnRenderVirtualPixel = [this](TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval) {
    RenderVirtualPixel(Sender, SrcX, SrcY, outval);
  };
  fSourceWidth = Source->GetWidth();
  fSourceHeight = Source->GetHeight();
  fSourcePixelFormat = Source->GetPixelFormat();

  const double c = std::cos(fRotationRad);
  const double s = std::sin(fRotationRad);
  // Size of the upright box around the turned source: 400 x 300 becomes 300 x 400 at 90 degrees
  // and 495 x 495 at 45 degrees.
  const double viewWidth = std::fabs(c * fSourceWidth) + std::fabs(s * fSourceHeight);
  const double viewHeight = std::fabs(s * fSourceWidth) + std::fabs(c * fSourceHeight);
  constexpr double limit = std::numeric_limits<int32_t>::max();
  // Compared as doubles, because converting an out-of-range double to int32_t is undefined.
  if (viewWidth > limit || viewHeight > limit) throw EVXException("A rotated view of this size is too large");
  const auto width = static_cast<int32_t>(Round(viewWidth));
  const auto height = static_cast<int32_t>(Round(viewHeight));
  SetWidth(width);
  SetHeight(height);

  SetIsAlpha(Source->IsAlpha());
  // An alpha source gives an 8-bit gray view; a source of any other format is shown as 24-bit
  // colour, so its pixels are converted when read.
  const TVXPixelFormat format = IsAlpha() ? vx8g : vx24RGB;
  SetPixelFormat(format);
  SetBitCount(VXBitsPerPixelOf(format));
  SetRowLen(VXCalcRowLen(width, VXBitsPerPixelOf(format), 8));
  SetChannelCount(VXChannelsPerPixelOf(format));

  fBackgroundRGB = VXColorToRGB(Background);
  // An alpha view takes the lowest byte of Background as its level, not a weighted gray of the
  // colour.
  fBackgroundGray = static_cast<uint8_t>(static_cast<uint32_t>(Background) & 0xFF);
  copyLevelSettings(*Source, *this);

  // The middle of n pixel indices is (n - 1) / 2, so 4 columns turn about 1.5. Both centres are
  // needed, since the view and the source differ in size.
  const double cxS = (fSourceWidth - 1) / 2.0;
  const double cyS = (fSourceHeight - 1) / 2.0;
  const double cxD = (width - 1) / 2.0;
  const double cyD = (height - 1) / 2.0;
  fArx1.resize(static_cast<size_t>(width));
  fArx2.resize(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    // The tables split the mapping from view to source into a column part and a row part, leaving
    // one addition or subtraction per coordinate for each pixel. The source centre is included in
    // the column part only, so it is not added twice.
    fArx1[static_cast<size_t>(x)] = toFixed((x - cxD) * c + cxS);
    fArx2[static_cast<size_t>(x)] = toFixed((x - cxD) * s + cyS);
  }
  fAry1.resize(static_cast<size_t>(height));
  fAry2.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    fAry1[static_cast<size_t>(y)] = toFixed((y - cyD) * s);
    fAry2[static_cast<size_t>(y)] = toFixed((y - cyD) * c);
  }
  SetModified(false);
  // Taken over last, so that a constructor that raises leaves the source
  // with the caller.
  if (FreeSourceOnDestroy) fOwnedSource.reset(Source);
}

TVXVirtualRotatedBitmap::~TVXVirtualRotatedBitmap() { fOwnedSource.reset(); }

// Writes one byte to outval for a vx8g view and three for vx24RGB; in any other format outval
// stays untouched.
void TVXVirtualRotatedBitmap::RenderVirtualPixel(TObject* /*Sender*/, int32_t SrcX, int32_t SrcY, void* outval) {
  auto* out = static_cast<uint8_t*>(outval);
  const TVXPixelFormat viewFormat = GetPixelFormat();
  if (!out || (viewFormat != vx24RGB && viewFormat != vx8g)) return;
  const bool grayView = viewFormat == vx8g;

  // A column or row the tables do not cover (the view's size was changed
  // after construction) shows the background.
  if (SrcX >= 0 && SrcY >= 0 && static_cast<size_t>(SrcX) < fArx1.size() && static_cast<size_t>(SrcY) < fAry1.size()) {
    const auto x = static_cast<size_t>(SrcX);
    const auto y = static_cast<size_t>(SrcY);
    // Example for a 3 x 2 source at 90 degrees, a 2 x 3 view: for view pixel (0, 0) the column
    // parts are 1 and 0 and the row parts -1 and 0, so sx = 2 and sy = 0, the source's top right
    // pixel.
    const int64_t sx = roundFixed(fArx1[x] - fAry1[y]);
    const int64_t sy = roundFixed(fArx2[x] + fAry2[y]);
    // Tested against the size at construction, for which the tables were made; positions outside
    // it are the corners the turned source does not cover and fall through to the background.
    if (sx >= 0 && sy >= 0 && sx < fSourceWidth && sy < fSourceHeight) {
      const auto col = static_cast<int32_t>(sx);
      const auto row = static_cast<int32_t>(sy);
      const TVXPixelFormat sourceFormat = fSource->GetPixelFormat();
      // The source is read where it still holds the pixel; a source that
      // shrank since gives black there.
      const bool inside = col < fSource->GetWidth() && row < fSource->GetHeight();
      if (grayView) {
        if (sourceFormat == vx8g) {
          const auto* line = inside ? static_cast<const uint8_t*>(fSource->GetScanLine(row)) : nullptr;
          *out = line ? line[col] : 0;
        } else {
          *out = GrayWeights::Current().Byte(fSource->GetPixels(col, row));
        }
        return;
      }
      // Matching 24-bit pixels are copied straight from the row; other formats go through
      // GetPixels, which delivers a TRGB.
      if (sourceFormat == vx24RGB) {
        const auto* line = inside ? static_cast<const uint8_t*>(fSource->GetScanLine(row)) : nullptr;
        if (line)
          std::memcpy(out, line + 3 * static_cast<int64_t>(col), 3);
        else
          std::memset(out, 0, 3);
      } else {
        const TRGB pixel = fSource->GetPixels(col, row);
        std::memcpy(out, &pixel, 3);
      }
      return;
    }
  }
  if (grayView)
    *out = fBackgroundGray;
  else
    std::memcpy(out, &fBackgroundRGB, 3);
}

// ---- clipped view ------------------------------------------------------------------

TVXVirtualClippedBitmap::TVXVirtualClippedBitmap(TVXBitmap* Source, const TRect& Rect, bool FreeSourceOnDestroy)
    : fSource(Source), fRect(Rect), fFreeSourceOnDestroy(FreeSourceOnDestroy) {
  if (!Source) throw EVXException("A clipped view needs a source bitmap");
  OnRenderVirtualPixel = [this](TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval) {
    RenderVirtualPixel(Sender, SrcX, SrcY, outval);
  };
  // Only the part of the rectangle the source holds is shown.
  const int32_t sourceWidth = Source->GetWidth();
  const int32_t sourceHeight = Source->GetHeight();
  // Right and Bottom are inclusive, hence the - 1: columns 90..109 of a source 100 wide become
  // 90..99, a width of 10.
  fRect.Left = std::max(Rect.Left, 0);
  fRect.Top = std::max(Rect.Top, 0);
  fRect.Right = std::min(Rect.Right, sourceWidth - 1);
  fRect.Bottom = std::min(Rect.Bottom, sourceHeight - 1);
  // Worked out in 64 bits, because a rectangle far outside the source could overflow a 32-bit
  // difference.
  int64_t width = int64_t{fRect.Right} - fRect.Left + 1;
  int64_t height = int64_t{fRect.Bottom} - fRect.Top + 1;
  if (width <= 0 || height <= 0) {
    width = 0;
    height = 0;
    // An empty result gets one fixed form, Right = Left - 1 and Bottom = Top - 1, which matches
    // the width and height of 0.
    fRect = TRect{fRect.Left, fRect.Top, fRect.Left - 1, fRect.Top - 1};
  }
  SetWidth(static_cast<int32_t>(width));
  SetHeight(static_cast<int32_t>(height));

  SetPixelFormat(Source->GetPixelFormat());
  SetIsAlpha(Source->IsAlpha());
  const int32_t bitCount = Source->GetBitCount();
  SetBitCount(bitCount);
  SetRowLen(width > 0 ? VXCalcRowLen(static_cast<int32_t>(width), bitCount, Source->BitAlignment()) : 0);
  SetChannelCount(Source->ChannelCount());
  copyLevelSettings(*Source, *this);
  // Distance in bits from the start of a source row to the view's first pixel: Left = 5 gives 120
  // at 24 bits, which is 15 whole bytes, but 5 at 1 bit, which lies inside a byte.
  fBitOffset = static_cast<int64_t>(fRect.Left) * bitCount;
  SetModified(false);
  if (FreeSourceOnDestroy) fOwnedSource.reset(Source);
}

TVXVirtualClippedBitmap::~TVXVirtualClippedBitmap() {
  // The alpha view points at the alpha channel of the source, so it goes before the source may be
  // deleted.
  fAlphaChannel.reset();
  fOwnedSource.reset();
}

// Nothing to compute per pixel: the view's rows come from the source through GetScanLine,
// GetSegment and GetRow.
void TVXVirtualClippedBitmap::RenderVirtualPixel(TObject* /*Sender*/, int32_t /*SrcX*/, int32_t /*SrcY*/,
                                                 void* /*outval*/) {}

// The source still holds the rectangle at the depth the view was made with.
bool TVXVirtualClippedBitmap::sourceHoldsRect() {
  // Asked on each row access, since the source may be resized or change depth after the view was
  // made; fBitOffset would then point at the wrong place. Left and Top need no test, as they do
  // not exceed Right and Bottom in a view that is not empty.
  return !IsEmpty() && fSource->GetBitCount() == GetBitCount() && fRect.Right < fSource->GetWidth() &&
         fRect.Bottom < fSource->GetHeight();
}

// On a byte boundary the result points into the source row, so writes reach the source. Otherwise
// it points at fShiftedRow, a single buffer that the next shifted row overwrites, and writes to it
// stay there.
uint8_t* TVXVirtualClippedBitmap::offsetRow(uint8_t* SourceRow) {
  if (!SourceRow) return nullptr;
  if (fBitOffset % 8 == 0) return SourceRow + fBitOffset / 8;
  // A 1-bit row starting inside a byte: a copy moved to bit 0.
  const int64_t bits = static_cast<int64_t>(GetWidth()) * GetBitCount();
  const int64_t sourceBytes = fSource->GetRowLen();
  // VXCopyBitRun is given 32-bit counts, so larger values are refused before the casts.
  if (bits > std::numeric_limits<int32_t>::max() || fBitOffset > std::numeric_limits<int32_t>::max()) return nullptr;
  // Large enough for the view's declared row length and for the bits copied, and zeroed so that
  // padding does not keep bits of an earlier row.
  fShiftedRow.assign(static_cast<size_t>(std::max<int64_t>(GetRowLen(), (bits + 7) / 8)), 0);
  VXCopyBitRun(fShiftedRow.data(), SourceRow, 0, static_cast<int32_t>(fBitOffset), static_cast<int32_t>(bits),
               static_cast<int32_t>(std::min<int64_t>(sourceBytes, std::numeric_limits<int32_t>::max())));
  return fShiftedRow.data();
}

void* TVXVirtualClippedBitmap::GetScanLine(int32_t Row) {
  if (Row < 0 || Row >= GetHeight() || !sourceHoldsRect()) return nullptr;
  return offsetRow(static_cast<uint8_t*>(fSource->GetScanLine(Row + fRect.Top)));
}

void* TVXVirtualClippedBitmap::GetSegment(int32_t Row, int32_t Col, int32_t Width) {
  if (Row < 0 || Row >= GetHeight() || Col < 0 || Col >= GetWidth() || !sourceHoldsRect()) return nullptr;
  // Below 8 bits a segment starts at its row, as for any bitmap.
  if (GetBitCount() < 8) return GetScanLine(Row);
  // The source applies the column itself, so fBitOffset is not added here.
  return fSource->GetSegment(Row + fRect.Top, Col + fRect.Left, Width);
}

void* TVXVirtualClippedBitmap::GetRow(int32_t Row) {
  if (Row < 0 || Row >= GetHeight() || !sourceHoldsRect()) return nullptr;
  // A shifted copy is not a mapping of the source: nothing to keep.
  if (fBitOffset % 8 != 0) return GetScanLine(Row);
  return offsetRow(static_cast<uint8_t*>(fSource->GetRow(Row + fRect.Top)));
}

void TVXVirtualClippedBitmap::FreeRow(int32_t Row) {
  // Mirrors the test in GetRow: a shifted row was never obtained through the source's GetRow, so
  // there is nothing to give back.
  if (Row < 0 || Row >= GetHeight() || fBitOffset % 8 != 0) return;
  fSource->FreeRow(Row + fRect.Top);
}

// The palette functions ask the source on each call, so the view keeps no palette of its own.
void* TVXVirtualClippedBitmap::GetPaletteBuffer() { return fSource->GetPaletteBuffer(); }

TRGB TVXVirtualClippedBitmap::GetPalette(int32_t index) { return fSource->GetPalette(index); }

int32_t TVXVirtualClippedBitmap::GetPaletteLen() { return fSource->GetPaletteLen(); }

int32_t TVXVirtualClippedBitmap::GetPaletteUsed() { return fSource->GetPaletteUsed(); }

TVXBitmap* TVXVirtualClippedBitmap::GetAlphaChannel() {
  if (!fAlphaChannel) {
    TVXBitmap* sourceAlpha = fSource->GetAlphaChannel();
    if (!sourceAlpha) return nullptr;
    // Made on the first request with the already clipped rectangle. The false leaves the source's
    // alpha channel with its owner; the view owns only this wrapper.
    fAlphaChannel = std::make_unique<TVXVirtualClippedBitmap>(sourceAlpha, fRect, false);
  }
  return fAlphaChannel.get();
}

// Null until GetAlphaChannel has made the alpha view, even when the source has an alpha channel.
TVXBitmap* TVXVirtualClippedBitmap::GetAlphaChannelOpt() { return fAlphaChannel.get(); }

}  // namespace varnexa
