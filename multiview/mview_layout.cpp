// Where every thumbnail of the grid lies: the three cell sizes, the gaps and
// text rows, the columns, the grid's origin, the per-image positions and the
// hit tests. Integer divisions truncate toward zero; cell rectangles are
// inclusive (right = left + width - 1).

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bitmap/virtual_image_list.h"
#include "foundation/plane_geometry.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "multiview/mview_caches.h"
#include "multiview/mview_animation.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// A text row's height is measured on this sample.
constexpr const char* kLaySampleText = "Wg";
// Marks a top or bottom row height that is measured when first needed.
constexpr int32_t kLayMeasureAgain = -13;
// A gap above this already holds its text row.
constexpr int32_t kLayGapHoldsText = 12;
// Sizes, borders and gaps are kept within this, and grid coordinates within
// kLayMaxCoord, so that no sum or product of them overflows.
constexpr int32_t kLayMaxSize = 65536;
// Half the positive int32_t range. UpdateThumbCoords clamps positions to this and then adds one
// outer cell to the extent, and that sum still fits in 32 bits.
constexpr int64_t kLayMaxCoord = int64_t(1) << 30;

// Negative values stay negative: a gap below zero means "take another gap", and a thumbnail size
// below zero means "derive it".
int32_t layClampSize(int32_t Value) { return std::clamp(Value, -kLayMaxSize, kLayMaxSize); }

// The thumbnail box scaled by the zoom, kept within the size limit.
int32_t layScaled(int32_t Size, double Scale) {
  // The test is written as !(v > 0) so that NaN gives 0 as well as zero and negative sizes. The
  // fraction is dropped: 75 at a scale of 1.25 is 93.75 and becomes 93.
  const double v = Size * Scale;
  if (!(v > 0)) return 0;
  return v >= kLayMaxSize ? kLayMaxSize : int32_t(Trunc(v));
}

}  // namespace

// ---- scale and sizes ---------------------------------------------------------------------------

double TVXCustomMView::GetDPIZoomFactor() {
  if (VXGetGlobalSettings()->AutoScale != vxdsEnabled) return 1.0;
  return VXGetDPIScale(this);
}

// The zoom is rounded before the comparison, so 100.3 does not count as zoomed. For the one class
// named here the neutral zoom is 33.
bool TVXCustomMView::IsZoomed() {
  const int64_t base = ClassName() == "TVarnexaLayerMView" ? 33 : 100;
  return Round(fZoom) != base;
}

// Without a set width, the control's width is shared among the columns, once with and once without
// room for a scroll bar. Example with no borders: width 420, a scroll bar of 16 and 4 columns give
// 104 or 100. Ten images make 3 rows of 78, which is 234; a control 300 high fits them and yields
// 104, one 200 high yields 100. The result is at least 50.
int32_t TVXCustomMView::effectiveThumbWidth() {
  if (fThumbWidth > 0) return fThumbWidth;
  const int32_t c = std::max(1, fGridWidth);
  const int32_t wScroll = (Width() - 4 - VXGetGlobalSettings()->VScrollWidth - 2 * fHorizBorder) / c;
  const int32_t wNoScroll = (Width() - 4 - 2 * fHorizBorder) / c;
  const int64_t rows = (int64_t(GetUnfilteredCount()) + c - 1) / c;
  const int32_t h = fThumbHeight > 0 ? fThumbHeight : int32_t(Round(wNoScroll * 0.75));
  const bool fits = int64_t(Height() - fVertBorder - 4) > int64_t(h + fVertBorder) * rows;
  const int32_t w = fits && !ScrollBarsAlwaysVisible() ? wNoScroll : wScroll;
  return std::max(50, w);
}

// A missing height is three quarters of the width. effectiveThumbWidth does its own 0.75 estimate
// instead of calling this method, since the two would otherwise call each other without end.
int32_t TVXCustomMView::effectiveThumbHeight() {
  if (fThumbHeight > 0) return fThumbHeight;
  return int32_t(Round(effectiveThumbWidth() * 0.75));
}

// A negative gap inherits. A horizontal one tries the left gap first, then both kinds take the
// first non-negative of upper, left, bottom and right, or 0 if there is none. With an upper gap of
// 5 and the others at -1, a right gap of -1 resolves to 5.
int32_t TVXCustomMView::ResolveGap(int32_t Value, bool Horizontal) const noexcept {
  if (Value >= 0) return Value;
  if (Horizontal) Value = fLeftGap;
  for (int32_t next : {fUpperGap, fLeftGap, fBottomGap, fRightGap}) {
    if (Value >= 0) break;
    Value = next;
  }
  return Value < 0 ? 0 : Value;
}

// Measures just the rows that are marked as unknown. The top and bottom rows use kLayMeasureAgain
// as their mark, while the info row counts as unknown at 0 or below.
void TVXCustomMView::measureTextHeights() {
  const bool top = fTopTextHeight == kLayMeasureAgain;
  const bool bottom = fBottomTextHeight == kLayMeasureAgain;
  const bool info = fInfoTextHeight <= 0;
  if (!top && !bottom && !info) return;
  // The bitmap is needed for its canvas alone, as text can't be measured without one; nothing is
  // drawn on it.
  TBitmap scratch(1, 1);
  TCanvas* canvas = scratch.Canvas();
  auto rowHeight = [&](TFont* Font) {
    canvas->Font()->Assign(Font);
    return canvas->TextHeight(kLaySampleText) + fTextMargin + 2;
  };
  if (top) fTopTextHeight = rowHeight(fTopTextFont.get());
  if (bottom) fBottomTextHeight = rowHeight(fBottomTextFont.get());
  if (info) fInfoTextHeight = rowHeight(fInfoTextFont.get());
}

// Marks the row of the changed font for measuring. The new height is worked out by
// measureTextHeights when a layout next asks for it.
void TVXCustomMView::fontChanged(TObject* Sender) {
  if (Sender == fTopTextFont.get()) fTopTextHeight = kLayMeasureAgain;
  if (Sender == fBottomTextFont.get()) fBottomTextHeight = kLayMeasureAgain;
  if (Sender == fInfoTextFont.get()) fInfoTextHeight = 0;
  UpdateEx(true);
}

// The three sizes nest: image, then cell, then outer, which is the step from one cell to the next.
// With a 120 x 90 box at scale 1, gaps of 5, borders of 8 and no text or padding, the image is 110
// x 80, the cell 120 x 90 and the outer size 128 x 98. Large gaps can make the image size zero or
// negative.
TPoint TVXCustomMView::ThumbSizeInfo(TVXThumbSizeType Data) {
  const double scale = fZoom * GetDPIZoomFactor() / 100.0;
  int32_t width = layScaled(effectiveThumbWidth(), scale);
  int32_t height = layScaled(effectiveThumbHeight(), scale);
  if (Data == itsImage) {
    width -= ResolveGap(fLeftGap, true) + ResolveGap(fRightGap, true);
    int32_t top = ResolveGap(fUpperGap, false);
    int32_t bottom = ResolveGap(fBottomGap, false);
    // Text rows take height from the image only when the text does not stand in a block beside the
    // thumbnail.
    if (fShowText && CalcTextBlockWidth() == 0) {
      measureTextHeights();
      if (fUpperGap <= kLayGapHoldsText) top += std::max(0, fTopTextHeight);
      if (fBottomGap <= kLayGapHoldsText) bottom += std::max(0, fBottomTextHeight);
    }
    height -= top + bottom;
    return TPoint{width, height};
  }
  width += CalcTextBlockWidth();
  if (Data == itsOuter) {
    width += horizontalSpacing();
    height += fVertBorder;
  }
  return TPoint{width, height};
}

// Spreads the unused width evenly over the gaps between and around the columns. With a client
// width of 500, a border of 10 and cells 100 wide, 4 columns use 440 of 490; the spare 50 is split
// into 5 shares, so the spacing becomes 20.
int32_t TVXCustomMView::horizontalSpacing() {
  int32_t spacing = fHorizBorder;
  if (!fThumbnailOptionsEx.Contains(vxtxAutoPadThumbnailColumns) || fStyle == vxmsFilenames ||
      fActualColumns == 1 || fGridWidth == 0) {
    return spacing;
  }
  // This has to ask for itsCell: itsOuter calls horizontalSpacing and would recurse.
  const int32_t w = ThumbSizeInfo(itsCell).X + fHorizBorder;
  if (w <= 0) return spacing;
  int32_t n = fActualColumns;
  // -1 stands for "as many as fit", so the count is worked out here. Without a parent it stays -1
  // and no padding is added.
  if (n == -1 && Parent() != nullptr) n = (ClientWidth() - fHorizBorder) / w;
  // More columns than fit (a fixed GridWidth) get no share rather than
  // overlapping cells.
  if (1 < n && n <= GetUnfilteredCount()) spacing += std::max(0, (ClientWidth() - fHorizBorder - w * n) / (n + 1));
  return spacing;
}

// Width of the text beside the thumbnail, 0 for styles without it. A set width wins, then the
// style decides, and the result is capped by the room left. With a client width of 400, a
// thumbnail of 100 and borders of 10, the default of 300 is cut to 280.
int32_t TVXCustomMView::CalcTextBlockWidth() {
  if (fStyle != vxmsFlatAndWide && fStyle != vxmsColumns && fStyle != vxmsFilenames) return 0;
  const double scale = fZoom * GetDPIZoomFactor() / 100.0;
  // The box is scaled here again because ThumbSizeInfo calls this method, so asking it for the
  // size would recurse.
  const int32_t W = layScaled(effectiveThumbWidth(), scale);
  const int32_t H = layScaled(effectiveThumbHeight(), scale);
  const int32_t available = (Parent() != nullptr ? ClientWidth() : Width()) - W - 2 * fHorizBorder;
  int32_t result;
  if (fTextBlockWidth >= 0)
    result = fTextBlockWidth;
  else if (fStyle == vxmsColumns)
    result = int32_t(std::min<int64_t>(int64_t(GetTextColumnWidths(vxmtpTop)) + GetTextColumnWidths(vxmtpBottom) +
                                           GetTextColumnWidths(vxmtpInfo),
                                       kLayMaxSize));
  else if (fActualColumns == 1)
    result = available;
  else if (fStyle == vxmsFilenames)
    result = 12 * H;
  else
    result = 3 * W;
  // A control narrower than its thumbnail leaves no room for a text block.
  return std::max(0, std::min(result, available));
}

int32_t TVXCustomMView::CalcHeaderHeight() {
  if (fStyle != vxmsColumns) return 0;
  if (fInfoTextHeight <= 0) measureTextHeights();
  if (fInfoTextHeight <= 0) return 0;
  return ResolveGap(fUpperGap, false) + fInfoTextHeight + ResolveGap(fBottomGap, false) + 2;
}

// ---- columns, rows and origin ---------------------------------------------------------------------

int32_t TVXCustomMView::CalcGridWidth() {
  // A positive fGridWidth is a fixed column count, 0 puts all shown images in one row, and a
  // negative one fits as many columns as the width allows.
  if (fDisplayMode == mdSingle) return 1;
  if (fGridWidth > 0) return fGridWidth;
  if (fGridWidth == 0) {
    int32_t shown = 0;
    for (int32_t i = 0; i < GetImageCount(); ++i)
      if (!entry(i)->Filtered) ++shown;
    // At least 1 even for an empty or fully filtered list, since callers divide by the column
    // count.
    return std::max(1, shown);
  }
  const int32_t outer = ThumbSizeInfo(itsOuter).X;
  if (outer <= 0) return 1;
  // The left border is taken off first because an outer cell includes just one spacing. A client
  // width of 500, a border of 10 and outer cells of 120 give 490 / 120 = 4 columns.
  return std::max(1, (ClientWidth() - fHorizBorder) / outer);
}

// Rows are rounded up: 10 images in 4 columns make 13 / 4 = 3. The count comes from the last
// UpdateThumbCoords run, so it is stale until that has run after a change.
int32_t TVXCustomMView::CalcGridHeight() {
  if (fDisplayMode == mdSingle) return 1;
  const int32_t cols = CalcGridWidth();
  return std::max(1, (fLaidOutCount + cols - 1) / cols);
}

// The offset of the first cell before the borders are applied. UpdateThumbCoords raises it to at
// least the border, which matters where a single centred column wider than the control gives a
// negative value.
TPoint TVXCustomMView::CalcGridOrigin() {
  int32_t ox = 0, oy = 0;
  const bool grid = fDisplayMode == mdGrid;
  const bool centred = grid && fThumbnailOptionsEx.Contains(vxtxCenterThumbnailColumn);
  if (centred || (grid && IsRightToLeftLayout())) {
    const int32_t outer = ThumbSizeInfo(itsOuter).X;
    const int32_t n = fActualColumns == -1 ? CalcGridWidth() : fActualColumns;
    if (centred) {
      if (fActualColumns == 1)
        ox = (ClientWidth() - outer) / 2;
      else if (fActualColumns != 0)
        ox = std::max(0, (ClientWidth() - outer * n) / 2);
    } else {
      // Right-to-left columns hug the right edge.
      ox = std::max(0, ClientWidth() - outer * n);
    }
  }
  const int32_t header = CalcHeaderHeight();
  oy = header > 0 ? header + 4 : 0;
  // A centred single row is placed in the middle of the height, and this replaces the offset below
  // the header.
  if (centred && fActualColumns == 0) oy = (ClientHeight() - ThumbSizeInfo(itsCell).Y) / 2;
  return TPoint{ox, oy};
}

void TVXCustomMView::SetRightToLeftLayout(bool Value) {
  if (Value == fRightToLeftLayout) return;
  fRightToLeftLayout = Value;
  UpdateEx(true);
}

// ---- positions ----------------------------------------------------------------------------------

void TVXCustomMView::UpdateThumbCoords() {
  // Set before any size is asked for, because horizontalSpacing, CalcTextBlockWidth and
  // CalcGridOrigin read it. At a total scale of 100 it keeps the markers -1 and 0; at other scales
  // it holds the resolved count.
  fActualColumns = fGridWidth;
  if (fZoom * GetDPIZoomFactor() != 100.0) fActualColumns = CalcGridWidth();
  const int32_t cols = CalcGridWidth();
  fExtentX = 0;
  fExtentY = 0;
  fLaidOutCount = 0;
  const TPoint outer = ThumbSizeInfo(itsOuter);
  const TPoint cell = ThumbSizeInfo(itsCell);
  const TPoint origin = CalcGridOrigin();
  const int32_t left = fThumbnailOptionsEx.Contains(vxtxCenterThumbnailColumn)
                           ? std::max(origin.X, horizontalSpacing())
                           : std::max(origin.X, fHorizBorder);
  const int32_t topMargin = std::max(origin.Y, fVertBorder);
  const bool single = fDisplayMode == mdSingle;
  const bool centreSingle = single && fThumbnailOptionsEx.Contains(vxtxCenterSingleFrame) && Parent() != nullptr;
  int32_t row = 0, col = 0;
  for (int32_t i = 0; i < GetImageCount(); ++i) {
    TVXImageInfo* info = entry(i);
    if (info->Filtered) {
      // A filtered image takes no cell, so the next shown one moves up into its place. Its X and Y
      // keep their old values and must not be used.
      info->Row = -1;
      info->Col = -1;
      continue;
    }
    // Right-to-left layout mirrors the column: with 4 columns, column 0 is drawn at place 3.
    // Products are 64-bit so that they can be clamped before they are narrowed.
    int64_t x = int64_t(outer.X) * (IsRightToLeftLayout() ? cols - col - 1 : col);
    int64_t y = int64_t(outer.Y) * row;
    if (!single) {
      x += left;
      y += topMargin;
    } else if (centreSingle) {
      // The maximum with the current position keeps the top left corner in view when the cell is
      // larger than the control.
      x = std::max<int64_t>(x, (ClientWidth() - cell.X) / 2);
      y = std::max<int64_t>(y, (ClientHeight() - cell.Y) / 2);
    }
    info->X = int32_t(std::clamp(x, -kLayMaxCoord, kLayMaxCoord));
    info->Y = int32_t(std::clamp(y, -kLayMaxCoord, kLayMaxCoord));
    info->Row = row;
    info->Col = col;
    ++fLaidOutCount;
    fExtentX = std::max(fExtentX, info->X);
    fExtentY = std::max(fExtentY, info->Y);
    ++col;
    // In single mode neither row nor column advances, so every shown frame lies at the same
    // position.
    if (single || col >= cols) {
      col = 0;
      if (!single) ++row;
    }
  }
  // The extents held the largest left and top positions; adding one outer cell turns them into the
  // far edges. An empty list still gets the extent of one cell.
  fExtentX += outer.X;
  fExtentY += outer.Y;
}

// ---- hit tests ----------------------------------------------------------------------------------

int32_t TVXCustomMView::ImageAtGridPos(int32_t row, int32_t col) {
  // Turns a cell number into an image index by counting shown images. With 5 images of which
  // number 1 is filtered, and 2 columns, row 1 and column 0 are cell 2 and hold image 3. Cell 6
  // lies two past the 4 shown, so the answer is 5 + 2 = 7.
  const int32_t target = CalcGridWidth() * row + col;
  if (target < 0) return target;
  int32_t shown = 0;
  for (int32_t i = 0; i < GetImageCount(); ++i) {
    if (entry(i)->Filtered) continue;
    if (shown == target) return i;
    ++shown;
  }
  // Past the last shown image: keep the distance beyond the end, so that a
  // filtered list never answers an image for an empty cell.
  return GetImageCount() + (target - shown);
}

int32_t TVXCustomMView::ImageAtPosEx(int32_t x, int32_t y, bool ViewRelative, bool checkBounds) {
  // An empty list has no frame to show.
  if (fDisplayMode == mdSingle) return validIndex(fVisibleFrame) ? fVisibleFrame : -1;
  // While an animation exists it decides what lies at a position, since the grid positions are not
  // consulted.
  if (fAnimation != nullptr) return fAnimation->FindImageAt(x, y);
  if (y < CalcHeaderHeight()) return -1;
  const int32_t gx = ViewRelative ? x + fViewX : x;
  const int32_t gy = ViewRelative ? y + fViewY : y;
  const TPoint origin = CalcGridOrigin();
  const TPoint outer = ThumbSizeInfo(itsOuter);
  if (outer.X <= 0 || outer.Y <= 0) return -1;
  const int32_t cols = CalcGridWidth();
  // Division truncates toward zero, so a point less than one cell left of the origin still lands
  // in column 0. With the origin at 40 and a step of 120, x = 10 gives -30 / 120 = 0. Only
  // checkBounds rejects such a point.
  int32_t col = std::min((gx - origin.X) / outer.X, cols - 1);
  int32_t row = std::min((gy - origin.Y) / outer.Y, CalcGridHeight() - 1);
  // Undoes the mirroring of UpdateThumbCoords; the two formulas must stay the same.
  if (IsRightToLeftLayout()) col = cols - col - 1;
  if (fActualColumns == 0) row = 0;
  int32_t idx = ImageAtGridPos(row, col);
  // Past the end there is no image, except with region selection, where the last image stands in.
  // If that one is filtered, the check below still answers -1.
  if (idx >= GetImageCount()) idx = fMultiSelectionOptions.Contains(vxmoRegion) ? GetImageCount() - 1 : -1;
  if (idx < 0) return -1;
  const TVXImageInfo* info = entry(idx);
  if (info->Filtered) return -1;
  // The row and column were found with the outer size, which includes the spacing. This compares
  // with the cell itself, so a point in the gap between two thumbnails is a miss.
  if (checkBounds) {
    const TPoint cell = ThumbSizeInfo(itsCell);
    const int32_t left = info->X - (ViewRelative ? fViewX : 0);
    const int32_t top = info->Y - (ViewRelative ? fViewY : 0);
    if (!VXPointInRect(x, y, left, top, left + cell.X - 1, top + cell.Y - 1)) return -1;
  }
  return idx;
}

int32_t TVXCustomMView::DoImageAtPos(int32_t x, int32_t y, bool ViewRelative, bool checkBounds) {
  int32_t idx = ImageAtPosEx(x, y, ViewRelative, checkBounds);
  // The handler is also called for a miss, with -1. ImageAtPos goes straight to ImageAtPosEx and
  // does not raise this event.
  if (OnImageAtPos) OnImageAtPos(this, idx, x, y);
  return idx;
}

int32_t TVXCustomMView::ImageAtPos(int32_t x, int32_t y, bool checkBounds) {
  return ImageAtPosEx(x, y, true, checkBounds);
}

int32_t TVXCustomMView::InsertingPoint(int32_t x, int32_t y) {
  const TPoint origin = CalcGridOrigin();
  const TPoint outer = ThumbSizeInfo(itsOuter);
  if (outer.X <= 0 || outer.Y <= 0) return 0;
  int32_t col = (fViewX + x - origin.X) / outer.X;
  const int32_t row = (fViewY + y - origin.Y) / outer.Y;
  const int32_t n = CalcGridWidth();
  // A column equal to the count is allowed and means "after the last in this row", which is the
  // start of the next: with 4 columns, row 1 and column 4 give place 8.
  if (n > 0 && col > n) col = n;
  const int64_t place = int64_t(row) * n + col;
  return int32_t(std::clamp<int64_t>(place, 0, GetImageCount()));
}

// Rect is relative to the view, so the scroll position is taken off the stored coordinates first.
bool TVXCustomMView::IsVisibleInRect(int32_t idx, const TRect& Rect) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->Filtered) return false;
  const TPoint cell = ThumbSizeInfo(itsCell);
  const int32_t left = info->X - fViewX, top = info->Y - fViewY;
  return VXSegmentBoundsIntersectRect(left, top, left + cell.X - 1, top + cell.Y - 1, Rect.Left, Rect.Top, Rect.Right,
                                      Rect.Bottom);
}

bool TVXCustomMView::IsVisible(int32_t idx) { return IsVisibleInRect(idx, TRect{0, 0, Width() - 1, Height() - 1}); }


// ---- layout properties -----------------------------------------------------------------------------

void TVXCustomMView::SetHorizBorder(int32_t Value) {
  // Clamped before the comparison, so a value beyond the limit that ends up at the current one
  // causes no new layout.
  Value = layClampSize(Value);
  if (Value == fHorizBorder) return;
  fHorizBorder = Value;
  UpdateEx(true, false);
}

void TVXCustomMView::SetVertBorder(int32_t Value) {
  Value = layClampSize(Value);
  if (Value == fVertBorder) return;
  fVertBorder = Value;
  UpdateEx(true, false);
}

void TVXCustomMView::SetUpperGap(int32_t Value) {
  fUpperGap = layClampSize(Value);
  // The gaps change the itsImage box, but cached icons are found by type and extension alone.
  // Without clearing, an icon stored for the old box would still be returned.
  if (fIconCache) fIconCache->Clear();
  UpdateEx(true, false);
}

void TVXCustomMView::SetBottomGap(int32_t Value) {
  fBottomGap = layClampSize(Value);
  if (fIconCache) fIconCache->Clear();
  UpdateEx(true, false);
}

void TVXCustomMView::SetLeftGap(int32_t Value) {
  fLeftGap = layClampSize(Value);
  if (fIconCache) fIconCache->Clear();
  UpdateEx(true, false);
}

void TVXCustomMView::SetRightGap(int32_t Value) {
  fRightGap = layClampSize(Value);
  if (fIconCache) fIconCache->Clear();
  UpdateEx(true, false);
}

void TVXCustomMView::SetSideGap(int32_t Value) {
  fLeftGap = layClampSize(Value);
  fRightGap = fLeftGap;
  if (fIconCache) fIconCache->Clear();
  UpdateEx(true, false);
}

void TVXCustomMView::SetTextMargin(int32_t Value) {
  fTextMargin = std::clamp(Value, 0, kLayMaxSize);
  // Both row heights include the margin, so they are marked for measuring again.
  fTopTextHeight = kLayMeasureAgain;
  fBottomTextHeight = kLayMeasureAgain;
  UpdateEx(true, false);
}

void TVXCustomMView::SetTextBlockWidth(int32_t Value) {
  // A negative value selects the automatic width in CalcTextBlockWidth, while 0 means no block at
  // all.
  fTextBlockWidth = layClampSize(Value);
  UpdateEx(true, false);
}

void TVXCustomMView::SetThumbWidth(int32_t Value) {
  // Zero or less makes effectiveThumbWidth derive the width from the control.
  fThumbWidth = layClampSize(Value);
  ResetThumbCache();
  UpdateEx(true, false);
}

void TVXCustomMView::SetThumbHeight(int32_t Value) {
  fThumbHeight = layClampSize(Value);
  ResetThumbCache();
  UpdateEx(true, false);
}

void TVXCustomMView::SetGridWidth(int32_t Value) {
  // -1 is the lowest meaningful value, so anything below it is also taken as "fit the width".
  Value = std::clamp(Value, -1, kLayMaxSize);
  if (Value == fGridWidth) return;
  fGridWidth = Value;
  fActualColumns = Value;
  UpdateEx(true, false);
}

void TVXCustomMView::SetThumbnailOptionsEx(TVXMThumbnailOptionsEx Value) {
  const TVXMThumbnailOptionsEx old = fThumbnailOptionsEx;
  if (old.Contains(vxtxOnlyShowIcons) != Value.Contains(vxtxOnlyShowIcons)) {
    // Thumbnails that can be fetched again (from their file or identifier)
    // give their stored image back; an image that exists only here stays.
    giveBackLentImage();
    TVXVirtualImageList* store = fImageList->imageList();
    for (int32_t i = 0; i < GetImageCount(); ++i) {
      TVXImageInfo* info = entry(i);
      if (info->Image != nullptr && (!info->FileName.empty() || info->ID >= 0) && store != nullptr) {
        store->Delete(info->Image);
        // Cleared together with the deletion, so the entry no longer points at an image the store
        // has given up.
        info->Image = nullptr;
      }
    }
    ResetThumbCache();
  }
  // Stored before UpdateEx so that the layout reads the new options.
  fThumbnailOptionsEx = Value;
  for (TVXMThumbnailOptionsExItems item : {vxtxCenterThumbnailColumn, vxtxFillWithImgBackground,
                                           vxtxAutoPadThumbnailColumns, vxtxCenterSingleFrame}) {
    if (old.Contains(item) != Value.Contains(item)) {
      UpdateEx(true, false);
      // One update covers all four options, however many of them changed.
      break;
    }
  }
}

// With SetImageSize the given size is that of the image area, and the space taken by gaps and text
// rows is added. At scale 1, a box of 120 x 90 with an image of 110 x 80 and a request for 200 x
// 150 give a box of 210 x 160.
void TVXCustomMView::SetThumbnailSize(int32_t Width, int32_t Height, bool SetImageSize) {
  if (SetImageSize && Width > 0 && Height > 0) {
    const double scale = fZoom * GetDPIZoomFactor() / 100.0;
    const TPoint image = ThumbSizeInfo(itsImage);
    const int32_t boxW = layScaled(effectiveThumbWidth(), scale);
    const int32_t boxH = layScaled(effectiveThumbHeight(), scale);
    fThumbWidth = layClampSize(layClampSize(Width) + (boxW - image.X));
    fThumbHeight = layClampSize(layClampSize(Height) + (boxH - image.Y));
  } else {
    fThumbWidth = layClampSize(Width);
    fThumbHeight = layClampSize(Height);
  }
  ResetThumbCache();
  UpdateEx(true, false);
}

void TVXCustomMView::SetZoom(double Value) {
  if (Value == 0 || !std::isfinite(Value)) return;
  // A negative value is a wanted thumbnail height in pixels: -180 with a height of 90 becomes a
  // zoom of 200.
  if (Value < 0) Value = std::fabs(Value) / effectiveThumbHeight() * 100.0;
  // Beyond this every thumbnail is at its size limit anyway.
  Value = std::min(Value, 100000.0);
  const double old = fZoom;
  // The view position follows the zoom. It is applied after the new layout:
  // clamped to the old scroll limits a zoom-in would lose it.
  auto follow = [&](int32_t View) {
    // Goes back to unzoomed coordinates and then to the new zoom: a view position of 300 at 100
    // becomes 600 at 200.
    const double v = View / (old / 100.0) * (Value / 100.0);
    return int32_t(Round(std::clamp(v, 0.0, double(kLayMaxCoord))));
  };
  const int32_t vx = follow(fViewX), vy = follow(fViewY);
  fZoom = Value;
  // Needs the new fZoom, as CalcGridWidth measures the cells with it.
  fActualColumns = Value != 100 ? CalcGridWidth() : fGridWidth;
  ResetThumbCache();
  UpdateEx(true, false);
  SetViewXY(vx, vy);
}

}  // namespace varnexa
