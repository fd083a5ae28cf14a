#pragma once
// Views of another bitmap that own no pixels: a rotated view, whose pixels are
// computed one at a time, and a clipped view, whose rows are the source's
// rows with an offset. Both read the source on every access, so the source
// must outlive the view unless the view was handed it (FreeSourceOnDestroy).
// Both copy the source's level settings (Contrast, channel offsets,
// BlackValue, WhiteValue) so that they render like it.

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// The source turned by Rotation degrees about its centre (positive turns the
// picture counter-clockwise on screen), on a canvas just large enough for the
// turned image. A view of an alpha channel (Source's IsAlpha) is vx8g, any
// other view vx24RGB; pixels that fall outside the source take Background
// (its lowest byte in an alpha view). The view is fixed at construction:
// later changes of the source's size are not followed.
class VARNEXA_API TVXVirtualRotatedBitmap : public TVXBitmap {
 public:
  // EVXException for a missing source or an angle that is not finite, and
  // when the turned size does not fit an Integer; the source is then not
  // taken over.
  TVXVirtualRotatedBitmap(TVXBitmap* Source, double Rotation, TColor Background, bool FreeSourceOnDestroy);
  ~TVXVirtualRotatedBitmap() override;

  // The pixel (SrcX, SrcY) of the view, written to outval in the view's
  // format: 3 bytes for vx24RGB, 1 for vx8g.
  void RenderVirtualPixel(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval);

 private:
  TVXBitmap* fSource;
  int32_t fSourceWidth;
  int32_t fSourceHeight;
  TVXPixelFormat fSourcePixelFormat;
  bool fFreeSourceOnDestroy;
  double fRotation;
  double fRotationRad;
  TRGB fBackgroundRGB{};
  uint8_t fBackgroundGray = 0;
  // Column and row terms of the source column (1) and source row (2), in
  // fixed point with kFixedShift fractional bits: the sum of a column term
  // and a row term is rounded once, so the view of an unturned or quarter-
  // turned image is exact.
  std::vector<int64_t> fArx1, fArx2;
  std::vector<int64_t> fAry1, fAry2;
  // Holds the source when it was handed over.
  std::unique_ptr<TVXBitmap> fOwnedSource;
};

// The inclusive rectangle Rect of the source presented as a bitmap of its
// own: rows and palette are the source's, seen from the rectangle's corner.
// The rectangle is limited to the source's size at construction, so no row
// address ever lies outside the source; a rectangle that misses the source
// gives an empty view. Rows of a 1-bit source whose rectangle does not start
// on a byte are served as shifted copies (reading them is exact; writes to
// them do not reach the source).
class VARNEXA_API TVXVirtualClippedBitmap : public TVXBitmap {
 public:
  // EVXException for a missing source; the source is then not taken over.
  TVXVirtualClippedBitmap(TVXBitmap* Source, const TRect& Rect, bool FreeSourceOnDestroy);
  ~TVXVirtualClippedBitmap() override;

  // nullptr outside the view, and when the source no longer holds the
  // rectangle (it shrank or changed its depth).
  void* GetScanLine(int32_t Row) override;
  void* GetSegment(int32_t Row, int32_t Col, int32_t Width) override;
  // The source's GetRow, with the same column offset as GetScanLine.
  void* GetRow(int32_t Row) override;
  void FreeRow(int32_t Row) override;
  void* GetPaletteBuffer() override;
  TRGB GetPalette(int32_t index) override;
  int32_t GetPaletteLen() override;
  int32_t GetPaletteUsed() override;
  // A clipped view of the source's alpha channel (created when the source
  // has none), made on the first call and owned by this view; nullptr when
  // the source is itself an alpha channel.
  TVXBitmap* GetAlphaChannel() override;
  // The alpha view once GetAlphaChannel has made it, otherwise nullptr.
  TVXBitmap* GetAlphaChannelOpt() override;

  // Does nothing: it only makes the view virtual, so that it never gets
  // storage of its own.
  void RenderVirtualPixel(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval);

  // The rectangle shown, limited to the source (Right and Bottom inclusive).
  const TRect& Rect() const noexcept { return fRect; }
  // The bitmap shown.
  TVXBitmap* Source() const noexcept { return fSource; }

 private:
  bool sourceHoldsRect();
  uint8_t* offsetRow(uint8_t* SourceRow);

  TVXBitmap* fSource;
  TRect fRect;
  bool fFreeSourceOnDestroy;
  std::unique_ptr<TVXVirtualClippedBitmap> fAlphaChannel;
  // Bit offset of the rectangle's first column in a source row.
  int64_t fBitOffset = 0;
  std::vector<uint8_t> fShiftedRow;
  std::unique_ptr<TVXBitmap> fOwnedSource;
};

}  // namespace varnexa
