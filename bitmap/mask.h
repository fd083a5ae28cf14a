#pragma once
// TVXMask, the selection mask: one value per pixel saying how much of it is
// selected, as a 1-bit plane (selected or not) or an 8-bit plane (0 none,
// 255 fully). Besides the plane it keeps the inclusive bounding box of the
// selection and a flag telling that every value is at its maximum.
//
// Rows of the plane are stored bottom-up and padded to 32-bit words; in a
// 1-bit plane the most significant bit of a byte is its leftmost pixel. The
// plane is allocated, zero-filled, by the first operation that reads or
// writes values, so an untouched mask costs no plane memory.
//
// No operation raises errors of its own: coordinates outside the mask are
// ignored or clipped, and depths other than 1 and 8 make operations do
// nothing. One thread at a time.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TVXBitmap;

class VARNEXA_API TVXMask : public TObject, public IVXMask {
public:
  // X1 of an empty bounding box.
  static constexpr int32_t kEmptyBox = std::numeric_limits<int32_t>::max();

  TVXMask();
  ~TVXMask() override;
  TVXMask(const TVXMask&) = delete;
  TVXMask& operator=(const TVXMask&) = delete;

  // ---- life and size -----------------------------------------------------------

  // New size and depth (1 or 8), no plane yet, empty box, Full false.
  void AllocateBits(int32_t width, int32_t height, int32_t bitsperpixel);
  // Releases the plane and the stretch cache; the size becomes 0 while the
  // box and Full stay as they are.
  void FreeBits();
  // Keeps the top-left part of the plane; the box is held inside the new
  // size.
  void Resize(int32_t NewWidth, int32_t NewHeight);
  // A nearest-neighbour copy at another size, owned by the caller.
  std::unique_ptr<TVXMask> CreateResampledMask(int32_t NewWidth, int32_t NewHeight);
  // Size, depth, plane, box and Full of Source; nullptr does nothing.
  void Assign(TVXMask* Source);
  // The pixels of Source as mask values, the box covering the whole mask.
  // With AdaptSource Source is first brought to this mask's size and depth.
  // Least form of that adaptation: nearest-neighbour sampling of a copy
  // converted by SetPixelFormat, until the geometry operations provide
  // Resample.
  void Assign(TVXBitmap* Source, bool AdaptSource);

  // ---- single values -----------------------------------------------------------

  // Ignored outside the mask. A 1-bit mask is set by any non-zero Alpha.
  void SetPixel(int32_t x, int32_t y, int32_t Alpha) override;
  // 0 outside the mask. A set pixel of a 1-bit mask gives its bit left in
  // place in its byte (128 for x mod 8 = 0 ... 1 for 7): test for non-zero.
  int32_t GetPixel(int32_t x, int32_t y) override;
  // False, without allocating, while the mask has no plane.
  bool IsPointInside(int32_t x, int32_t y);
  // Row Row of the plane; no range check.
  uint8_t* GetScanLine(int32_t Row);

  // ---- whole plane -------------------------------------------------------------

  // Every byte of the plane becomes the low byte of Alpha (so 255 selects
  // all of a 1-bit mask); the box is left alone.
  void Fill(int32_t Alpha);
  // Clears the plane (when there is one) and the box.
  void Empty();
  bool IsEmpty() const noexcept { return fX1 == kEmptyBox; }
  // The box becomes the smallest rectangle holding every non-zero value.
  void SyncRect();
  // Full := every value at its maximum.
  void SyncFull();
  // Unselected pixels get MaxVal, selected ones 0; nothing for an empty mask.
  void Negative(int32_t MaxVal);
  // Clears what lies in the box but outside the inclusive rectangle.
  void Intersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Limits the mask by a vx8g or vx8p plane placed at (ox, oy): a 1-bit
  // mask is cleared where the source is 0, an 8-bit mask keeps the smaller
  // value. Other source formats do nothing.
  void CombineWithAlpha(TVXBitmap* SourceAlpha, int32_t ox, int32_t oy, bool SynchronizeBoundingRect);
  // Moves the selected content by (ox, oy). With CutSel the part that would
  // leave the mask is cut off; without it the offsets are limited so that
  // the box stays inside, and the caller sees the limited values.
  void TranslateBitmap(int32_t& ox, int32_t& oy, bool CutSel);

  // ---- shapes (inclusive coordinates; Alpha 0 clears, any other value sets
  //      a 1-bit mask and is stored as its low byte in an 8-bit one) --------------

  void SetRectangle(const TRect& Rect, int32_t Alpha);
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Alpha);
  // Half-axes Width div 2 and Height div 2: 2a + 1 columns, 2b + 1 rows.
  void SetEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, int32_t Alpha);
  // One or more polygons, separated by a point whose x is kPolygonBreak;
  // with Alphas, polygon i takes Alphas[i] instead of Alpha. Right and
  // bottom boundaries are not painted.
  void DrawPolygon(int32_t Alpha, const int32_t* Alphas, const TPoint* SelPoly, int32_t SelPolyCount);
  void DrawPolygon(int32_t Alpha, const TPoint* SelPoly, int32_t SelPolyCount);
  static constexpr int32_t kPolygonBreak = 0xFFFFF;

  // ---- masked copies (the box chooses the pixels; "dstonlymask" means Dest
  //      holds only the box, so mask (x, y) is Dest (x - X1, y - Y1), and
  //      "srconlymask" the same for Source). Positions outside either
  //      bitmap are skipped. ----------------------------------------------------------

  // 24-bit or 1-bit platform bitmaps of the same format.
  void CopyBitmap(TBitmap* Dest, TBitmap* Source, bool dstonlymask, bool srconlymask);
  void CopyVXBitmap(TVXBitmap* Dest, TVXBitmap* Source, bool dstonlymask, bool srconlymask, bool UseAlphaChannel);
  // Dest's alpha channel (created when missing) takes Source's alpha (255
  // without one) where the mask is set, limited by an 8-bit mask's value,
  // and 0 elsewhere in the box.
  void CopyVXBitmapAlpha(TVXBitmap* Dest, TVXBitmap* Source, bool dstonlymask, bool srconlymask);

  // ---- drawing (a mask rectangle mapped onto a destination rectangle) -------------

  // The animated two-colour outline; actualRect, when given, receives the
  // rectangle the outline occupies.
  void DrawOutline(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                   int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AniCounter, TColor Color1, TColor Color2,
                   TRect* actualRect);
  // Shades the unselected pixels of a 24-bit platform bitmap towards Color
  // by AlphaBlend / 255; AlphaBlend -1 draws a grey checkerboard instead.
  void DrawOuter(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                 int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AlphaBlend, TColor Color);
  // Inverts the canvas under the selected pixels of a 1-bit mask.
  void InvertCanvas(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                    int32_t yMask, int32_t dxMask, int32_t dyMask);

  // ---- properties ----------------------------------------------------------------

  int32_t Width() const noexcept { return fWidth; }
  int32_t Height() const noexcept { return fHeight; }
  int32_t BitsPerPixel() const noexcept { return fBitsPerPixel; }
  int64_t Rowlen() const noexcept { return fRowlen; }
  // The plane, allocated when missing.
  uint8_t* Bits();
  bool HasBits() const noexcept { return fBits != nullptr; }

  int32_t X1() const noexcept { return fX1; }
  int32_t Y1() const noexcept { return fY1; }
  int32_t X2() const noexcept { return fX2; }
  int32_t Y2() const noexcept { return fY2; }
  void SetX1(int32_t Value) noexcept { fX1 = Value; }
  void SetY1(int32_t Value) noexcept { fY1 = Value; }
  void SetX2(int32_t Value) noexcept { fX2 = Value; }
  void SetY2(int32_t Value) noexcept { fY2 = Value; }
  bool Full() const noexcept { return fFull; }
  void SetFull(bool Value) noexcept { fFull = Value; }

private:
  void CheckBits();
  // Paints row y from x1 to x2 (clipped); the number of pixels painted.
  int32_t FillSpan(int32_t Alpha, int32_t x1, int32_t x2, int32_t y);
  void FillPolygonPart(int32_t Alpha, const TPoint* Points, int32_t Count);
  // The scaled copy of a mask rectangle into the stretch cache.
  void VXStretchMaskBits(int32_t xMask, int32_t yMask, int32_t dxMask, int32_t dyMask);

  void emptyBox() noexcept;
  void clipBoxToMask() noexcept;
  uint8_t* stretchRow(int32_t Row) noexcept;
  void makeStretchCache(int32_t w, int32_t h);

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitsPerPixel = 0;
  int64_t fRowlen = 0;
  std::unique_ptr<uint8_t[]> fBits;
  int32_t fX1 = kEmptyBox;
  int32_t fY1 = kEmptyBox;
  int32_t fX2 = 0;
  int32_t fY2 = 0;
  // Stretch cache of the drawing routines, bottom-up like the plane.
  std::vector<uint8_t> fStretchBits;
  int64_t fStretchRowlen = 0;
  int32_t fStretchWidth = 0;
  int32_t fStretchHeight = 0;
  bool fFull = false;
  // DrawOutline paints each outline pixel through it.
  std::unique_ptr<TBitmap> fPixelBitmap;
};

}  // namespace varnexa
