// TVXMask: life, size, single values and whole-plane operations.

#include "bitmap/mask.h"

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/mask_p.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

// A new mask has size and depth 0 and no plane, so SetPixel ignores every coordinate until
// AllocateBits gives it a size.
TVXMask::TVXMask() {
  fPixelBitmap = std::make_unique<TBitmap>();
  fPixelBitmap->SetPixelFormat(pf24bit);
  fPixelBitmap->SetSize(1, 1);
}

TVXMask::~TVXMask() {
  fPixelBitmap.reset();
  FreeBits();
}

// ---- life and size -------------------------------------------------------------

void TVXMask::AllocateBits(int32_t width, int32_t height, int32_t bitsperpixel) {
  // Has to come first: FreeBits zeroes the size fields set below, and dropping the old plane makes
  // CheckBits build the next one for the new size.
  FreeBits();
  fWidth = std::max(width, 0);
  fHeight = std::max(height, 0);
  fBitsPerPixel = bitsperpixel;
  // Rows are padded to 32 bits, so a width of 10 takes 12 bytes at 8 bits per pixel and 4 bytes at
  // 1 bit.
  fRowlen = std::max<int64_t>(VXCalcRowLen(fWidth, std::max(bitsperpixel, 0), 32), 0);
  emptyBox();
  fFull = false;
}

void TVXMask::FreeBits() {
  fStretchBits.clear();
  fStretchBits.shrink_to_fit();
  fStretchRowlen = 0;
  fStretchWidth = 0;
  fStretchHeight = 0;
  fBits.reset();
  fWidth = 0;
  fHeight = 0;
  fBitsPerPixel = 0;
  fRowlen = 0;
}

void TVXMask::CheckBits() {
  // An existing plane is kept whatever the size fields say, so code that changes the size must
  // also drop or replace the plane, as AllocateBits and Resize do.
  if (fBits) return;
  // The size comes from fHeight and fRowlen, which must be set before the first access. The
  // trailing () of the allocation zero-fills the plane, so a fresh one reads as nothing selected.
  const int64_t size = int64_t{fHeight} * fRowlen;
  detail::checkMemoryRequest(size);
  // One byte at least, so that a sizeless mask also counts as allocated.
  fBits.reset(new uint8_t[static_cast<size_t>(std::max<int64_t>(size, 1))]());
}

uint8_t* TVXMask::Bits() {
  CheckBits();
  return fBits.get();
}

// Row 0 is the top row but lies last in memory: with a height of 4 it starts at 3 * fRowlen, and
// row 3 starts at 0. Calling this allocates a missing plane, even when the caller only wants to
// read.
uint8_t* TVXMask::GetScanLine(int32_t Row) {
  CheckBits();
  return fBits.get() + (int64_t{fHeight} - Row - 1) * fRowlen;
}

// The values are chosen so that plain min/max growth works from the empty state: a first pixel at
// x = 5 gives min(kEmptyBox, 5) = 5 and max(0, 5) = 5. IsEmpty looks at fX1 alone.
void TVXMask::emptyBox() noexcept {
  fX1 = kEmptyBox;
  fY1 = kEmptyBox;
  fX2 = 0;
  fY2 = 0;
}

// Only for a box that holds something: clamping the kEmptyBox marker would turn an empty box into
// a real one. The inner max keeps the upper limit at 0 or more for a sizeless mask, since
// std::clamp needs its limits in order.
void TVXMask::clipBoxToMask() noexcept {
  fX1 = std::clamp(fX1, 0, std::max(fWidth - 1, 0));
  fX2 = std::clamp(fX2, 0, std::max(fWidth - 1, 0));
  fY1 = std::clamp(fY1, 0, std::max(fHeight - 1, 0));
  fY2 = std::clamp(fY2, 0, std::max(fHeight - 1, 0));
}

void TVXMask::Resize(int32_t NewWidth, int32_t NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == fWidth && NewHeight == fHeight) return;
  const int64_t newRowlen = std::max<int64_t>(VXCalcRowLen(NewWidth, std::max(fBitsPerPixel, 0), 32), 0);
  // Without a plane only the size fields change, and the first later access allocates at the new
  // size.
  if (fBits) {
    const int64_t size = int64_t{NewHeight} * newRowlen;
    detail::checkMemoryRequest(size);
    std::unique_ptr<uint8_t[]> plane(new uint8_t[static_cast<size_t>(std::max<int64_t>(size, 1))]());
    const int32_t rows = std::min(fHeight, NewHeight);
    const int64_t bytes = std::min(fRowlen, newRowlen);
    for (int32_t y = 0; y < rows; ++y) {
      // Source and target rows are both bottom-up but count from different heights, so each row is
      // moved separately. GetScanLine still works with the old height and row length here, which
      // is why the size fields are updated only after this loop.
      std::memcpy(plane.get() + (int64_t{NewHeight} - y - 1) * newRowlen, GetScanLine(y),
                  static_cast<size_t>(bytes));
    }
    fBits = std::move(plane);
  }
  fRowlen = newRowlen;
  fWidth = NewWidth;
  fHeight = NewHeight;
  // The cached scaled copy was made from the old plane and must not outlive it.
  fStretchBits.clear();
  fStretchWidth = fStretchHeight = 0;
  if (fX1 < fX2) {
    fX1 = std::min(fX1, fWidth - 1);
    fY1 = std::min(fY1, fHeight - 1);
    fX2 = std::min(fX2, fWidth - 1);
    fY2 = std::min(fY2, fHeight - 1);
  }
}

std::unique_ptr<TVXMask> TVXMask::CreateResampledMask(int32_t NewWidth, int32_t NewHeight) {
  auto result = std::make_unique<TVXMask>();
  result->AllocateBits(NewWidth, NewHeight, fBitsPerPixel);
  if (NewWidth <= 0 || NewHeight <= 0) return result;
  // Source pixels per new pixel; the early return above keeps the divisors from being zero.
  const double rx = static_cast<double>(fWidth) / NewWidth;
  const double ry = static_cast<double>(fHeight) / NewHeight;
  if (fWidth > 0 && fHeight > 0 && (fBitsPerPixel == 1 || fBitsPerPixel == 8)) {
    // The source column of each new column is worked out once and reused for every row. Going from
    // width 4 to 8, rx is 0.5 and x = 5 reads column 2; the min stops rounding from reaching one
    // past the last column.
    std::vector<int32_t> columns(static_cast<size_t>(NewWidth));
    for (int32_t x = 0; x < NewWidth; ++x)
      columns[static_cast<size_t>(x)] = static_cast<int32_t>(std::min<int64_t>(Trunc(x * rx), fWidth - 1));
    for (int32_t y = 0; y < NewHeight; ++y) {
      const uint8_t* src = GetScanLine(static_cast<int32_t>(std::min<int64_t>(Trunc(y * ry), fHeight - 1)));
      uint8_t* dst = result->GetScanLine(y);
      for (int32_t x = 0; x < NewWidth; ++x) {
        const int32_t sx = columns[static_cast<size_t>(x)];
        if (fBitsPerPixel == 8)
          dst[x] = src[sx];
        else
          detail::putBit(dst, x, detail::getBit(src, sx));
      }
    }
  }
  if (!IsEmpty()) {
    result->fX1 = static_cast<int32_t>(Trunc(fX1 / rx));
    result->fY1 = static_cast<int32_t>(Trunc(fY1 / ry));
    result->fX2 = static_cast<int32_t>(Trunc(fX2 / rx));
    result->fY2 = static_cast<int32_t>(Trunc(fY2 / ry));
  }
  // Sampling copies values without mixing them, so a plane entirely at its maximum stays so at the
  // new size.
  result->fFull = fFull;
  return result;
}

void TVXMask::Assign(TVXMask* Source) {
  // Self-assignment must stop here, because AllocateBits would free the very plane that is to be
  // copied.
  if (Source == nullptr || Source == this) return;
  AllocateBits(Source->fWidth, Source->fHeight, Source->fBitsPerPixel);
  // A source without a plane leaves this mask without one too. Otherwise equal width, height and
  // depth give equal row lengths, so one block copy covers the plane.
  if (Source->fBits) {
    CheckBits();
    std::memcpy(fBits.get(), Source->fBits.get(), static_cast<size_t>(int64_t{fHeight} * fRowlen));
  }
  fX1 = Source->fX1;
  fY1 = Source->fY1;
  fX2 = Source->fX2;
  fY2 = Source->fY2;
  fFull = Source->fFull;
}

// Any conversion is done on a memory copy, so Source keeps its format. The temporary owns that
// copy and must live until CopyToTVXMask has read it through chosen. Each early return on a failed
// conversion or allocation happens before this mask is touched.
void TVXMask::Assign(TVXBitmap* Source, bool AdaptSource) {
  if (Source == nullptr) return;
  std::unique_ptr<TVXBitmap> temporary;
  TVXBitmap* chosen = Source;
  if (AdaptSource) {
    const TVXPixelFormat format = fBitsPerPixel == 1 ? vx1g : vx8g;
    TVXBitmap converted;
    converted.SetLocation(vxMemory);
    converted.AssignEx(Source, false);
    if (converted.PixelFormat() != format && !converted.SetPixelFormat(format)) return;
    temporary = std::make_unique<TVXBitmap>();
    temporary->SetLocation(vxMemory);
    if (!temporary->Allocate(fWidth, fHeight, format)) return;
    const int32_t sw = converted.Width();
    const int32_t sh = converted.Height();
    if (sw > 0 && sh > 0 && fWidth > 0 && fHeight > 0) {
      const double rx = static_cast<double>(sw) / fWidth;
      const double ry = static_cast<double>(sh) / fHeight;
      for (int32_t y = 0; y < fHeight; ++y) {
        // Nearest neighbour again: a source 50 rows high on a mask of 100 gives ry = 0.5, so mask
        // row 7 reads source row 3.
        const auto sy = static_cast<int32_t>(std::min<int64_t>(Trunc(y * ry), sh - 1));
        for (int32_t x = 0; x < fWidth; ++x) {
          const auto sx = static_cast<int32_t>(std::min<int64_t>(Trunc(x * rx), sw - 1));
          if (format == vx1g)
            temporary->SetPixels_vx1g(x, y, converted.GetPixels_vx1g(sx, sy));
          else
            temporary->SetPixels_vx8(x, y, converted.GetPixels_vx8(sx, sy));
        }
      }
    }
    chosen = temporary.get();
  } else if (Source->PixelFormat() != vx1g && Source->PixelFormat() != vx8g && Source->PixelFormat() != vx24RGB) {
    // Only vx1g, vx8g and vx24RGB are handed over directly; every other format goes through a vx8g
    // copy.
    temporary = std::make_unique<TVXBitmap>();
    temporary->SetLocation(vxMemory);
    temporary->AssignEx(Source, false);
    if (!temporary->SetPixelFormat(vx8g)) return;
    chosen = temporary.get();
  }
  chosen->CopyToTVXMask(this);
  // The box covers the mask even where the values are 0; SyncRect narrows it to the selected
  // pixels.
  fX1 = 0;
  fY1 = 0;
  fX2 = fWidth - 1;
  fY2 = fHeight - 1;
}

// ---- single values -----------------------------------------------------------------

void TVXMask::SetPixel(int32_t x, int32_t y, int32_t Alpha) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
  // The box only grows here. With a box of columns 2 to 4, setting x = 7 makes it 2 to 7, and
  // clearing x = 7 again leaves it at 7 until SyncRect runs.
  if (Alpha != 0) {
    fX1 = std::min(fX1, x);
    fY1 = std::min(fY1, y);
    fX2 = std::max(fX2, x);
    fY2 = std::max(fY2, y);
    clipBoxToMask();
  }
  if (fBitsPerPixel == 1) {
    // Full can only be lost here. Setting the last missing pixel does not raise it; that takes
    // SyncFull.
    if (fFull && Alpha == 0) fFull = false;
    detail::putBit(GetScanLine(y), x, Alpha != 0);
  } else if (fBitsPerPixel == 8) {
    if (fFull && Alpha != 255) fFull = false;
    GetScanLine(y)[x] = static_cast<uint8_t>(Alpha);
  }
}

int32_t TVXMask::GetPixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
  // For x = 10 this reads byte 1 and tests 0x20, so a selected pixel returns 32.
  if (fBitsPerPixel == 1) return GetScanLine(y)[x >> 3] & (0x80 >> (x & 7));
  if (fBitsPerPixel == 8) return GetScanLine(y)[x];
  return 0;
}

bool TVXMask::IsPointInside(int32_t x, int32_t y) { return fBits != nullptr && GetPixel(x, y) != 0; }

// ---- whole plane ------------------------------------------------------------------

void TVXMask::Fill(int32_t Alpha) {
  CheckBits();
  std::memset(fBits.get(), static_cast<uint8_t>(Alpha), static_cast<size_t>(int64_t{fHeight} * fRowlen));
  // A byte of a 1-bit plane holds eight pixels, so only 255 selects them all; an Alpha of 1 would
  // set just every eighth column.
  fFull = (fBitsPerPixel == 8 || fBitsPerPixel == 1) && static_cast<uint8_t>(Alpha) == 255;
}

void TVXMask::Empty() {
  // A missing plane already counts as all zero, so none is allocated just to be cleared.
  if (fBits) Fill(0);
  emptyBox();
}

void TVXMask::SyncRect() {
  emptyBox();
  // A mask without columns holds no bit, however many rows it claims.
  if ((fBitsPerPixel != 1 && fBitsPerPixel != 8) || fWidth <= 0) return;
  bool found = false;
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* row = GetScanLine(y);
    for (int32_t x = 0; x < fWidth; ++x) {
      const bool set = fBitsPerPixel == 8 ? row[x] != 0 : detail::getBit(row, x);
      if (!set) continue;
      // Rows are scanned downwards, so the first hit fixes fY1 for good and each later hit can
      // simply store its row in fY2. Columns still need min and max, as a lower row may reach
      // further to either side.
      if (!found) {
        fX1 = fX2 = x;
        fY1 = fY2 = y;
        found = true;
      } else {
        fX1 = std::min(fX1, x);
        fX2 = std::max(fX2, x);
        fY2 = y;
      }
    }
  }
}

void TVXMask::SyncFull() {
  // With no pixels there is none below the maximum, so a sizeless mask counts as full.
  if (fWidth == 0 || fHeight == 0) {
    fFull = true;
    return;
  }
  if (fBitsPerPixel != 1 && fBitsPerPixel != 8) return;
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* row = GetScanLine(y);
    if (fBitsPerPixel == 8) {
      for (int32_t x = 0; x < fWidth; ++x) {
        if (row[x] != 255) {
          fFull = false;
          return;
        }
      }
    } else {
      // Whole bytes are compared at once and the rest bit by bit: at width 20 two bytes are
      // compared, then pixels 16 to 19. Testing the third byte whole would let padding bits decide
      // the result.
      const int32_t whole = fWidth / 8;
      for (int32_t i = 0; i < whole; ++i) {
        if (row[i] != 255) {
          fFull = false;
          return;
        }
      }
      for (int32_t x = whole * 8; x < fWidth; ++x) {
        if (!detail::getBit(row, x)) {
          fFull = false;
          return;
        }
      }
    }
  }
  fFull = true;
}

void TVXMask::Negative(int32_t MaxVal) {
  if (IsEmpty()) return;
  // The box is reset first because SetPixel can only widen it; it then grows around the newly
  // selected pixels alone. The scan covers the whole mask, since the new selection lies largely
  // outside the old box.
  fFull = false;
  emptyBox();
  for (int32_t y = 0; y < fHeight; ++y) {
    for (int32_t x = 0; x < fWidth; ++x) {
      if (GetPixel(x, y) == 0) {
        SetPixel(x, y, MaxVal);
        fX1 = std::min(fX1, x);
        fY1 = std::min(fY1, y);
        fX2 = std::max(fX2, x);
        fY2 = std::max(fY2, y);
      } else {
        SetPixel(x, y, 0);
      }
    }
  }
}

void TVXMask::Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!IsEmpty() && (fBitsPerPixel == 1 || fBitsPerPixel == 8)) {
    // Only the box is visited, so it must already enclose the selection; after Fill, which leaves
    // the box alone, SyncRect has to run first. The limits are clipped because the box setters
    // accept any value.
    const int32_t bx2 = std::min(fX2, fWidth - 1);
    const int32_t by2 = std::min(fY2, fHeight - 1);
    for (int32_t y = std::max(fY1, 0); y <= by2; ++y) {
      uint8_t* row = GetScanLine(y);
      for (int32_t x = std::max(fX1, 0); x <= bx2; ++x) {
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
        if (fBitsPerPixel == 8)
          row[x] = 0;
        else
          detail::putBit(row, x, false);
      }
    }
  }
  // Clearing may have emptied the edges of the box or the whole mask, so box and Full are both
  // measured again from the plane.
  SyncRect();
  SyncFull();
}

void TVXMask::CombineWithAlpha(TVXBitmap* SourceAlpha, int32_t ox, int32_t oy, bool SynchronizeBoundingRect) {
  if (SourceAlpha == nullptr) return;
  if (SourceAlpha->PixelFormat() != vx8g && SourceAlpha->PixelFormat() != vx8p) return;
  if (fBitsPerPixel == 1 || fBitsPerPixel == 8) {
    const int32_t sw = SourceAlpha->Width();
    const int32_t sh = SourceAlpha->Height();
    // Only the source pixels that land inside the mask.
    const int64_t xFrom = std::max<int64_t>(0, -int64_t{ox});
    // With a mask 10 wide and a source 8 wide, ox = 5 uses source columns 0 to 4, and ox = -3
    // starts at column 3. Mask pixels the source does not cover keep their values.
    const int64_t xTo = std::min<int64_t>(sw, int64_t{fWidth} - ox);
    const int64_t yFrom = std::max<int64_t>(0, -int64_t{oy});
    const int64_t yTo = std::min<int64_t>(sh, int64_t{fHeight} - oy);
    for (int64_t y = yFrom; y < yTo; ++y) {
      const auto* src = static_cast<const uint8_t*>(SourceAlpha->ScanLine(static_cast<int32_t>(y)));
      if (src == nullptr) continue;
      uint8_t* row = GetScanLine(static_cast<int32_t>(y + oy));
      for (int64_t x = xFrom; x < xTo; ++x) {
        const int64_t mx = x + ox;
        if (fBitsPerPixel == 1) {
          if (src[x] == 0) detail::putBit(row, mx, false);
        } else {
          row[mx] = std::min(row[mx], src[x]);
        }
      }
    }
  }
  // Without this step the old box stays and may be larger than what is left selected.
  if (SynchronizeBoundingRect) SyncRect();
  SyncFull();
}

void TVXMask::TranslateBitmap(int32_t& ox, int32_t& oy, bool CutSel) {
  // An empty box may merely be out of date, for example after Fill, so the plane is searched
  // before giving up.
  if (IsEmpty()) SyncRect();
  if (IsEmpty()) return;
  if (CutSel) {
    // Trims the box at its old position so that what remains lands inside. With ox = -5 and X1 = 2
    // the left edge would land at -3, so X1 becomes 5 and lands on 0; at width 100 with ox = 10,
    // X2 = 95 becomes 89 and lands on 99.
    if (int64_t{ox} + fX1 < 0) fX1 += static_cast<int32_t>(-(int64_t{ox} + fX1));
    if (int64_t{oy} + fY1 < 0) fY1 += static_cast<int32_t>(-(int64_t{oy} + fY1));
    if (int64_t{ox} + fX2 >= fWidth) fX2 -= static_cast<int32_t>(int64_t{ox} + fX2 - fWidth + 1);
    if (int64_t{oy} + fY2 >= fHeight) fY2 -= static_cast<int32_t>(int64_t{oy} + fY2 - fHeight + 1);
  } else {
    // Here the offset gives way instead of the box: X1 = 2 turns ox = -5 into -2, and at width 100
    // X2 = 95 turns ox = 10 into 4.
    if (int64_t{ox} + fX1 < 0) ox = -fX1;
    if (int64_t{ox} + fX2 >= fWidth) ox = fWidth - 1 - fX2;
    if (int64_t{oy} + fY1 < 0) oy = -fY1;
    if (int64_t{oy} + fY2 >= fHeight) oy = fHeight - 1 - fY2;
  }
  if (ox == 0 && oy == 0) return;
  if (fBitsPerPixel == 1) {
    const int32_t boxWidth = fX2 - fX1 + 1;
    const int32_t boxHeight = fY2 - fY1 + 1;
    // Trimming can use up the whole box, which means that all of the selection left the mask.
    if (boxWidth <= 0 || boxHeight <= 0) {
      Empty();
      return;
    }
    // Old and new positions may overlap, so the box is first lifted into a buffer, each row
    // starting at bit 0. Only then can the plane be cleared and the rows written back at their new
    // place.
    const int64_t tempRowlen = VXCalcRowLen(boxWidth, 1, 8);
    std::vector<uint8_t> temp(static_cast<size_t>(tempRowlen * boxHeight));
    for (int32_t k = 0; k < boxHeight; ++k) {
      const int32_t y = fY1 + k;
      if (y < 0 || y >= fHeight) continue;
      detail::copyBitRun(temp.data() + k * tempRowlen, GetScanLine(y), 0, fX1, boxWidth);
    }
    // Clears the whole plane, so values that lay outside the box do not survive the move; Full is
    // reset as well.
    Fill(0);
    for (int32_t k = 0; k < boxHeight; ++k) {
      const int64_t y = int64_t{fY1} + oy + k;
      if (y < 0 || y >= fHeight) continue;
      detail::copyBitRun(GetScanLine(static_cast<int32_t>(y)), temp.data() + k * tempRowlen, fX1 + ox, 0, boxWidth);
    }
  } else if (fBitsPerPixel == 8) {
    const size_t size = static_cast<size_t>(int64_t{fHeight} * fRowlen);
    // The plane is read directly on the next line, without GetScanLine, so it has to exist by now.
    CheckBits();
    std::vector<uint8_t> saved(fBits.get(), fBits.get() + size);
    Fill(0);
    // Finds rows in the saved copy by the same bottom-up rule as GetScanLine.
    const auto savedRow = [&](int32_t y) { return saved.data() + (int64_t{fHeight} - y - 1) * fRowlen; };
    for (int32_t y = std::max(fY1, 0); y <= std::min(fY2, fHeight - 1); ++y) {
      const int64_t ty = int64_t{y} + oy;
      if (ty < 0 || ty >= fHeight) continue;
      const uint8_t* src = savedRow(y);
      uint8_t* dst = GetScanLine(static_cast<int32_t>(ty));
      for (int32_t x = std::max(fX1, 0); x <= std::min(fX2, fWidth - 1); ++x) {
        const int64_t tx = int64_t{x} + ox;
        if (tx >= 0 && tx < fWidth) dst[tx] = src[x];
      }
    }
  }
  // The box follows its content, and clipping keeps it within the mask.
  fX1 += ox;
  fY1 += oy;
  fX2 += ox;
  fY2 += oy;
  clipBoxToMask();
}

}  // namespace varnexa
