// The grid's painting: the back buffer and its copy to the screen, the
// off-screen rendering of the whole grid, the background and one cell
// (background, frame bitmaps, the image from the display cache or an icon,
// the internal border, the text rows, the check box, the border). The
// rendering of an entry's image for its box lives in mview_paint_image.cpp.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/decorations.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/text_measure.h"
#include "multiview/mview_paint_p.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/system_metrics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// A 24-bit platform bitmap of the given size.
void mvpEnsureSize(TBitmap& Bitmap, int32_t Width, int32_t Height) {
  // Each property is set only where it differs, so a bitmap that already has the right format and
  // size passes through untouched.
  if (Bitmap.PixelFormat() != pf24bit) Bitmap.SetPixelFormat(pf24bit);
  if (Bitmap.Width() != Width || Bitmap.Height() != Height) Bitmap.SetSize(Width, Height);
}

// The rubber band's pen and fill (red 79, green 102, blue 133).
constexpr TColor mvpRubberBandColor = 0x0085664F;

// Only these three styles make room for a check box at the left of the cell; GetCheckboxIndent
// returns 0 for the others.
bool mvpIsWideStyle(TVXMStyle Style) {
  return Style == vxmsFlatAndWide || Style == vxmsColumns || Style == vxmsFilenames;
}

}  // namespace

// The state is made on first use. The result is a plain reference, so a caller that runs the
// application's handlers copies fPaintState as well, to keep the object in being should the grid
// go.
TVXCustomMView::PaintState& TVXCustomMView::paintState() {
  if (!fPaintState) fPaintState = std::make_shared<PaintState>();
  return *fPaintState;
}

// Reads fPaintState itself, since a const query must not create the state: before the first paint
// the answer is an empty rectangle. DrawThumbnail clears the rectangles for each cell, so they
// describe the cell drawn last, and a row that was not drawn stays at zeros. The test against
// vxmtpInfo keeps the index inside the array.
TRect TVXCustomMView::LastTextRect(TVXMTextPos Position) const noexcept {
  if (!fPaintState || Position > vxmtpInfo) return TRect{0, 0, 0, 0};
  return fPaintState->TextRects[Position];
}

// ---- the control's painting ---------------------------------------------------------------

void TVXCustomMView::PaintTo(TBitmap* DestBitmap) {
  if (DestBitmap == nullptr || ClientWidth() <= 0 || ClientHeight() <= 0) return;
  mvpEnsureSize(*DestBitmap, ClientWidth(), ClientHeight());
  // Right and bottom lie one past the last pixel here. PaintBackground takes that as the full area
  // and sets no clip region, and PaintToEx limits it to the bitmap.
  PaintToEx(DestBitmap, TRect{0, 0, ClientWidth(), ClientHeight()});
}

// Everything is drawn into the back buffer and reaches the screen in one copy. The two locks
// differ: fLockPaintCount stops even the copy, while fLockUpdateCount skips only the drawing, and
// the buffer is shown as it stands.
void TVXCustomMView::PaintToCanvas(TCanvas* DestCanvas, const TRect& PaintRect) {
  if (DestCanvas == nullptr || fLockPaintCount != 0 || !HandleAllocated()) return;
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  if (!fBackBuffer) fBackBuffer = std::make_unique<TVXBitmap>();
  // The buffer is allocated again only when the client size or the format has changed. Where that
  // fails, nothing is copied to the canvas.
  if (fBackBuffer->Width() != cw || fBackBuffer->Height() != ch || fBackBuffer->PixelFormat() != vx24RGB) {
    if (!fBackBuffer->Allocate(cw, ch, vx24RGB)) return;
  }
  TBitmap* back = fBackBuffer->VclBitmap();
  if (back == nullptr) return;
  if (fLockUpdateCount == 0) {
    // This copy of the shared flag outlives the grid. After each call that can run a handler the
    // flag is tested first, because fDestroying is a member and may be read only while the grid
    // still exists.
    const std::shared_ptr<bool> alive = fAlive;
    if (fAnimation != nullptr) {
      paintAnimation(fBackBuffer.get());
      if (!*alive || fDestroying) return;
    } else {
      PaintToEx(back, PaintRect);
      if (!*alive || fDestroying) return;
      if (fRubberBandVisible) {
        // The band goes on after the cells, so that it lies over them; its fill has an opacity of
        // 128 out of 255 and lets them show through.
        const TRect r = fRubberBand;
        fBackBuffer->Rectangle(r.Left, r.Top, r.Right, r.Bottom, mvpRubberBandColor, 1, 255, mvpRubberBandColor,
                               128);
      }
    }
  }
  // The screen always takes 24 bits here: a plain block copy.
  DestCanvas->Draw(0, 0, back);
}

// The order matters: the background first, then the requests for images, the cells by rising
// index, and the column header last. Handlers may run at several points, and after each of them
// the grid is used again only if it is still alive.
void TVXCustomMView::PaintToEx(TBitmap* DestBitmap, const TRect& PaintRect) {
  if (DestBitmap == nullptr || fImageList == nullptr || fDestroying) return;
  if (DestBitmap->PixelFormat() != pf24bit) DestBitmap->SetPixelFormat(pf24bit);
  RaiseImageCacheLimit();
  // The image rectangles belong to the renderings in the display cache.
  if (fDisplayCache && fDisplayCache->ImageCount() == 0) paintState().ImageRects.clear();
  PaintBackground(DestBitmap, true, PaintRect);

  // The cells about to be drawn are asked for first: loaded at once, or
  // queued for the background (with the look-ahead and OnAllDisplayed).
  const std::shared_ptr<bool> alive = fAlive;
  // Held while the cells are drawn: a handler may free the grid.
  paintState();
  const std::shared_ptr<PaintState> keepState = fPaintState;
  requestPaintedImages(PaintRect);
  // Asking for the images can run the application's handlers, so the grid is tested before its
  // members are read again.
  if (!*alive || fDestroying) return;

  const int32_t imageCount = ImageCount();
  // Single mode draws at most one entry, the one at fVisibleFrame.
  const int32_t count = fDisplayMode == mdSingle ? std::min(imageCount, 1) : imageCount;
  auto* published = dynamic_cast<TVarnexaMView*>(this);
  const bool playing = published != nullptr && published->Playing();
  int32_t start = 0;
  // The inner max keeps the upper bound from dropping below 0 on an empty list, which std::clamp
  // does not allow. With 5 entries and fVisibleFrame at 9, drawing starts at entry 4.
  if (playing || fDisplayMode == mdSingle) start = std::clamp(fVisibleFrame, 0, std::max(0, imageCount - 1));

  // Puts back the value it found instead of false, so a paint nested in another leaves the flag
  // set for the outer one. The flag lives in the state held by keepState and can be written even
  // after a handler has freed the grid.
  struct PaintingFlag {
    explicit PaintingFlag(bool& Flag) : flag(Flag), was(Flag) { Flag = true; }
    ~PaintingFlag() { flag = was; }
    PaintingFlag(const PaintingFlag&) = delete;
    PaintingFlag& operator=(const PaintingFlag&) = delete;
    bool& flag;
    bool was;
  } painting(keepState->Painting);

  // The cells are tested against the paint rectangle clipped to the bitmap.
  const TRect area{std::max(PaintRect.Left, 0), std::max(PaintRect.Top, 0),
                   std::min(PaintRect.Right, DestBitmap->Width() - 1), std::min(PaintRect.Bottom, DestBitmap->Height() - 1)};
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = start + k;
    // While playing, start may be above 0 although count is still the whole list. With 10 entries
    // and a start of 4, the loop ends here at k = 6.
    if (i >= imageCount) break;
    if (OnDrawProgress && count > 1) {
      // The percentage is computed in 64 bits so that k * 100 cannot overflow. With 4 entries the
      // handler sees 0, 25, 50 and 75; 100 is never reported, since k stays below count.
      OnDrawProgress(this, static_cast<int32_t>(int64_t{k} * 100 / count), i);
      if (!*alive) return;
    }
    TVXImageInfo* info = entry(i);
    // A null entry, a filtered one and one outside the area are passed over before any drawing
    // work is done.
    if (info == nullptr || info->Filtered || !IsVisibleInRect(i, area)) continue;
    DrawThumbnail(DestBitmap, info, i, fVisibleSelection && IsSelected(i));
    if (!*alive) return;
  }
  // Drawn after the cells, so that the header covers those scrolled up beneath it.
  if (fStyle == vxmsColumns) PaintColumnHeader(DestBitmap);
}

// The background is computed for the whole client area even when only a part is repainted, and the
// clip region limits what is changed. A gradient or pattern therefore meets the pixels around the
// rectangle without a seam.
void TVXCustomMView::PaintBackground(TBitmap* Dest, bool UseClip, const TRect& PaintRect) {
  if (Dest == nullptr) return;
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  // The rectangle is inclusive: in a client area of 200 x 100, a right of 199 and a bottom of 99
  // already cover everything, and no region is needed.
  if (PaintRect.Left <= 0 && PaintRect.Top <= 0 && PaintRect.Right >= cw - 1 && PaintRect.Bottom >= ch - 1)
    UseClip = false;
  TCanvas* canvas = Dest->Canvas();
  HRGN clip = nullptr;
  if (UseClip) {
    // The rectangle is inclusive; a region excludes its right and bottom.
    clip = CreateRectRgn(PaintRect.Left, PaintRect.Top, PaintRect.Right + 1, PaintRect.Bottom + 1);
    (void)SelectClipRgn(canvas->Handle(), clip);
  }
  VXDrawBackground(canvas, Dest, BackgroundStyle(), VXGetStyleColor(this, 0, Background(), false, true),
                   VXGetStyleColor(this, 0, BackgroundColor2(), false, true), 0, 0, cw, ch, 0, 0, cw, ch,
                   ChessboardSize(), ChessboardBrushStyle(), GradientEndColor(), Wallpaper(), WallpaperStyle(),
                   nullptr, false, this, false);
  // The region is taken off the canvas again, or the cells drawn next would be cut to it. The
  // canvas works with a copy of the region, so the handle is ours to delete.
  if (clip != nullptr) {
    (void)SelectClipRgn(canvas->Handle(), nullptr);
    (void)DeleteObject(clip);
  }
}

// ---- one cell -------------------------------------------------------------------------

int32_t TVXCustomMView::GetCheckboxIndent() {
  // Room is kept only for boxes that are always shown; one that appears under the mouse would
  // otherwise make the cell's contents jump sideways.
  if (fCheckboxes != vxcbAlways || !mvpIsWideStyle(fStyle)) return 0;
  if (fCheckboxPos != vxcpTopLeft && fCheckboxPos != vxcpBottomLeft && fCheckboxPos != vxcpCenterLeft &&
      fCheckboxPos != vxcpAutomatic)
    return 0;
  // The unchecked picture is measured for every entry, so the indent does not change when an entry
  // is checked.
  const TBitmap* box = CheckboxImage(false);
  if (box == nullptr || box->Width() <= 0) return 0;
  // The margin is scaled and truncated first, then taken on both sides: a box 16 wide, a zoom of
  // 1.25 and a margin of 4 give 16 + 2 * 5 = 26.
  return box->Width() + 2 * static_cast<int32_t>(Trunc(GetDPIZoomFactor() * fCheckboxHorzMargin));
}

// The cell's geometry is collected in the PaintState, where paintCellImage, DrawThumbnailText and
// paintCellBorder read it. The numbered steps therefore depend on their order: moving a step that
// changes X, Y, CellW or CellH behind one that uses them would shift parts of the cell against
// each other.
void TVXCustomMView::DrawThumbnail(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, bool Selected) {
  if (Dest == nullptr || Info == nullptr) return;
  // The application's handlers below may free the grid: what the cell's
  // scopes release on the way out is held here, and the drawing stops after
  // a handler that did.
  const std::shared_ptr<bool> alive = fAlive;
  paintState();
  const std::shared_ptr<PaintState> keepState = fPaintState;
  const std::shared_ptr<MViewLoader> keepLoader = fLoader;
  // Locals are destroyed in reverse order, so the lock is released before keepLoader and keepState
  // let go of their objects. It must stay declared after them.
  TCriticalSectionLock loaderGuard(loaderLock());
  PaintState& ps = *keepState;
  TCanvas* canvas = Dest->Canvas();

  // 1. Filter, row heights, text rectangles.
  ps.Filter = fThumbnailDisplayFilter == rfNone ? rfFastLinear : fThumbnailDisplayFilter;
  // The heights are needed further down, where the text rows are added to the gaps above and below
  // the image.
  measureTextHeights();
  // A row that is not drawn this time must not keep the rectangle of the previous cell, which
  // LastTextRect would then return.
  for (TRect& r : ps.TextRects) r = TRect{0, 0, 0, 0};

  // 2. Box geometry. The destination is the painter's only while the cell
  // is drawn.
  struct DestScope {
    // Runs on each way out, the early returns after a handler included. It refers to the state and
    // not to the grid, and a null Dest makes DrawThumbnailText return 0.
    PaintState& state;
    ~DestScope() { state.Dest = nullptr; }
  } destScope{ps};
  ps.Dest = Dest;
  ps.Index = idx;
  ps.Selected = Selected;
  ps.Indent = GetCheckboxIndent();
  ps.Left = ResolveGap(fLeftGap, true);
  ps.Right = ResolveGap(fRightGap, true);
  ps.Top = ResolveGap(fUpperGap, false);
  ps.Bottom = ResolveGap(fBottomGap, false);
  ps.TextBlock = CalcTextBlockWidth();
  if (ps.TextBlock > 0) {
    // With the text beside the image, both gaps become their average and the image box is centred
    // in height: gaps of 4 and 21 turn into 12 each.
    ps.Top = ps.Bottom = (ps.Top + ps.Bottom) / 2;
  } else if (fShowText) {
    // The test looks at the setting itself, the sum is made on the resolved gap. A setting of up
    // to 12 gets the row's height on top of it; above 12 the gap stays as it is and the row is
    // drawn inside it.
    if (fUpperGap <= 12) ps.Top += std::max(0, fTopTextHeight);
    if (fBottomGap <= 12) ps.Bottom += std::max(0, fBottomTextHeight);
  }
  const TPoint cell = ThumbSizeInfo(itsCell);
  ps.CellW = cell.X;
  ps.CellH = cell.Y;
  // Entries are placed in the whole scrolled content: an entry at 500 with the view at 300 is
  // drawn at 200.
  ps.X = Info->X - fViewX;
  ps.Y = Info->Y - fViewY;

  // 3. The application draws first when it wishes.
  if (OnBeforeImageDraw) {
    OnBeforeImageDraw(this, idx, ps.X, ps.Y, canvas);
    if (!*alive || fDestroying) return;
  }

  // 4. Frame bitmaps.
  const bool frames = fThumbnailFrame != nullptr && fThumbnailFrameSelected != nullptr;
  // Both frame pictures must be set. One alone counts as no frame, and the ordinary border is then
  // drawn at the end.
  if (frames) {
    TVXBitmap* frame = Selected ? fThumbnailFrameSelected : fThumbnailFrame;
    // The frame is stretched over the image part of the cell only; a text block at the side stays
    // outside it.
    const int32_t fw = ps.CellW - ps.TextBlock;
    if (fw > 0 && ps.CellH > 0 && frame->Width() > 0 && frame->Height() > 0) {
      frame->RenderToTBitmap(Dest, ps.XLut, ps.YLut, nullptr, ps.X, ps.Y, fw, ps.CellH, 0, 0, frame->Width(),
                             frame->Height(), true, false, 255, ps.Filter, true, vxlNormal, 1.0);
    }
    // From here on the cell is the rectangle inside the frame. Image, texts, check box and
    // background all follow it: a frame rectangle from 10 to 110 leaves a cell 100 wide, moved 10
    // to the right.
    ps.X += fThumbnailFrameRect.Left;
    ps.Y += fThumbnailFrameRect.Top;
    ps.CellW = fThumbnailFrameRect.Right - fThumbnailFrameRect.Left;
    ps.CellH = fThumbnailFrameRect.Bottom - fThumbnailFrameRect.Top;
  }

  // 5. The application may move and resize the cell.
  if (OnBeforeImageDrawEx) {
    // The handler receives the cell as a rectangle starting at 0, 0. If it answers with 10, 5, 90,
    // 85, the cell moves by 10 and 5 and becomes 80 x 80 for the steps that follow.
    TRect thumb{0, 0, ps.CellW, ps.CellH};
    OnBeforeImageDrawEx(this, idx, ps.X, ps.Y, Dest, thumb);
    if (!*alive || fDestroying) return;
    ps.X += thumb.Left;
    ps.Y += thumb.Top;
    ps.CellW = thumb.Right - thumb.Left;
    ps.CellH = thumb.Bottom - thumb.Top;
  }

  // 6. Image box.
  ps.InfoHeight = fShowText && ps.TextBlock == 0 ? std::max(0, fInfoTextHeight) : 0;
  // At least 1 pixel in each direction, because MakeDisplayBitmap refuses an empty box. A cell 150
  // wide without a text block and with gaps of 5 leaves 140.
  ps.BoxW = std::max(1, ps.CellW - ps.TextBlock - ps.Left - ps.Right);
  // The info row lies between the image and the bottom gap, so its height goes off as well: 180 -
  // 19 - 19 - 14 leaves 128.
  ps.BoxH = std::max(1, ps.CellH - ps.Bottom - ps.Top - ps.InfoHeight);

  // 7. Texts.
  std::string topText, infoText, bottomText;
  // Stays 0 as long as the background and the border are to span the full cell width.
  int32_t backWidth = 0;
  if (fShowText) {
    topText = GetDisplayText(idx, vxmtpTop, true, false);
    infoText = GetDisplayText(idx, vxmtpInfo, true, false);
    bottomText = GetDisplayText(idx, vxmtpBottom, true, false);
    // This style has a single row. It shows the bottom text, else the top text, else the info
    // text, and what was found travels on as the bottom text.
    if (fStyle == vxmsFilenames) {
      if (bottomText.empty()) bottomText = topText;
      if (bottomText.empty()) bottomText = infoText;
      topText.clear();
      infoText.clear();
    }
    const bool hasButtons = ThumbButtonsShown(TRect{ps.X, ps.Y, ps.X + ps.CellW, ps.Y + ps.CellH});
    if ((fStyle == vxmsFlatAndWide || fStyle == vxmsFilenames) && !hasButtons && fThumbnailsBorderWidth == 0) {
      // A measuring pass that draws nothing. It has to come before the background fill, which is
      // narrowed to the widest row.
      const int32_t widest = std::max({DrawThumbnailText(topText, fTopTextFont.get(), vxmtpTop, true),
                                       DrawThumbnailText(infoText, fInfoTextFont.get(), vxmtpInfo, true),
                                       DrawThumbnailText(bottomText, fBottomTextFont.get(), vxmtpBottom, true)});
      // Rows as wide as the cell or wider leave the full width in force. Otherwise the indent is
      // added: a widest row of 90 and an indent of 20 give 110.
      if (widest > 0 && widest < ps.CellW) backWidth = widest + ps.Indent;
    }
  }

  // 8. Background colour and style.
  const bool hover = idx == fHoverIndex;
  TColor background = clNone;
  // The first matching case wins: no fill at all, the entry's own background, the hover colour for
  // an unselected cell, the normal colour, then the selected colour, which a disabled grid
  // replaces with a grey. clNone means that nothing is filled.
  if (!fFillThumbnail) {
    background = clNone;
  } else if (fThumbnailOptionsEx.Contains(vxtxFillWithImgBackground)) {
    background = Info->Background;
  } else if (fThumbnailsBackgroundHover != clNone && !Selected && hover && fDisplayMode != mdSingle) {
    background = fThumbnailsBackgroundHover;
  } else if (!Selected) {
    background = fThumbnailsBackground != clNone ? fThumbnailsBackground : Background();
  } else if (Enabled()) {
    background = fThumbnailsBackgroundSelected != clNone ? fThumbnailsBackgroundSelected : Background();
  } else {
    background = cl3DLight;
  }
  // clNone is a mark and not a colour, so it must not go through the style's colour mapping.
  if (background != clNone) background = VXGetStyleColor(this, 0, background, false, true);
  TVXBackgroundStyle backgroundStyle = fThumbnailsBackgroundStyle;

  // 9. Border width and colour.
  int32_t borderWidth = fThumbnailsBorderWidth;
  // A negative width means that the setting is not in use. Without focus, widths of 2 and -1
  // (fSelectionWidth and fSelectionWidthNoFocus) give 2, and widths of 2 and 1 give 1. If neither
  // case applies, the selected cell keeps the normal border width.
  if (Selected && (Focused() || fSelectionWidthNoFocus < 0) && fSelectionWidth >= 0)
    borderWidth = fSelectionWidth;
  else if (Selected && fSelectionWidthNoFocus >= 0)
    borderWidth = fSelectionWidthNoFocus;
  // Left at clNone, the colour suppresses the border in the last step, unless the OnGetColors
  // handler supplies one.
  TColor borderColor = clNone;
  if (borderWidth >= 1 && fDisplayMode != mdSingle) {
    if (!Enabled())
      borderColor = clBtnShadow;
    else
      borderColor = Selected ? fSelectionColor : fThumbnailsBorderColor;
  }

  // 10. The application's colours.
  // The event speaks of brush styles: solid is the solid style, clear
  // paints no background, and any other answer keeps the cell's style.
  if (OnGetColors) {
    TBrushStyle brush = backgroundStyle == vxbsSolid ? bsSolid : bsClear;
    // The brush offered is remembered so that only a changed answer counts. A cell with a gradient
    // is offered as bsClear, and a handler that leaves it alone must not lose the gradient.
    const TBrushStyle asked = brush;
    OnGetColors(this, idx, Selected, hover, background, brush, borderColor, borderWidth);
    if (!*alive || fDestroying) return;
    if (brush != asked && brush == bsSolid) backgroundStyle = vxbsSolid;
    if (brush != asked && brush == bsClear) background = clNone;
  }

  // 11. Background fill.
  const int32_t fillW = backWidth > 0 ? backWidth : ps.CellW;
  if (background != clNone) {
    if (backgroundStyle == vxbsSolid) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(background);
      // Without this, the corner ellipses would get an outline in the pen's colour.
      canvas->Pen()->SetStyle(psClear);
      if (fThumbnailsBorderCurved && fStyle != vxmsACD) {
        // Rounded corners: the rectangle inset by two pixels at each corner
        // plus a 4 x 4 ellipse in each corner.
        const int32_t x1 = ps.X, y1 = ps.Y, x2 = ps.X + fillW + 1, y2 = ps.Y + ps.CellH + 1;
        canvas->FillRect(TRect{x1 + 2, y1, x2 - 2, y2});
        canvas->FillRect(TRect{x1, y1 + 2, x2, y2 - 2});
        canvas->Ellipse(x1, y1, x1 + 4, y1 + 4);
        canvas->Ellipse(x2 - 4, y1, x2, y1 + 4);
        canvas->Ellipse(x1, y2 - 4, x1 + 4, y2);
        canvas->Ellipse(x2 - 4, y2 - 4, x2, y2);
      } else {
        canvas->FillRect(TRect{ps.X, ps.Y, ps.X + fillW + 1, ps.Y + ps.CellH + 1});
      }
      // Puts a visible pen back for whatever draws lines on this canvas next.
      canvas->Pen()->SetStyle(psSolid);
    } else {
      // Other styles are computed over the cell's own rectangle, so a gradient runs its full
      // course within each cell.
      VXDrawBackground(canvas, Dest, backgroundStyle, background, BackgroundColor2(), ps.X, ps.Y, fillW + 1,
                       ps.CellH + 1, ps.X, ps.Y, ps.X + fillW + 1, ps.Y + ps.CellH + 1, ChessboardSize(),
                       ChessboardBrushStyle(), GradientEndColor(), nullptr, vxwoNormal, nullptr, false, this, false);
    }
  }

  // 12-16. The image (or icon); 17. the internal border.
  TRect imageRect{0, 0, 0, 0};
  // Sets imageRect to the area drawn, or leaves it at zeros when there was nothing to draw. It
  // also sets ps.InnerRect, the picture without the shadow around it, measured from imageRect's
  // corner.
  paintCellImage(Dest, Info, idx, imageRect);
  if (imageRect.Right > imageRect.Left && (imageRect.Left != 0 || imageRect.Top != 0) && fThumbnailsInternalBorder &&
      (Info->ItemKind == 0 || Info->ItemKind >= 4)) {
    const TRect inner = ps.InnerRect;
    // Rectangle fills its inside with the brush; a solid one would paint over the image.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(fThumbnailsInternalBorderColor);
    // With imageRect starting at 40 and an inner rectangle from 6 to 106, the line runs from 46 to
    // 146, around the picture and not around its shadow.
    canvas->Rectangle(imageRect.Left + inner.Left, imageRect.Top + inner.Top, imageRect.Left + inner.Right,
                      imageRect.Top + inner.Bottom);
  }

  // 18. Texts.
  if (fShowText) {
    (void)DrawThumbnailText(topText, fTopTextFont.get(), vxmtpTop, false);
    (void)DrawThumbnailText(infoText, fInfoTextFont.get(), vxmtpInfo, false);
    (void)DrawThumbnailText(bottomText, fBottomTextFont.get(), vxmtpBottom, false);
  }

  // 19. The ACD outline of the image.
  if (fStyle == vxmsACD && imageRect.Right > imageRect.Left)
    VXDrawBevel(canvas, imageRect.Left - 1, imageRect.Top - 1, imageRect.Right, imageRect.Bottom, clBtnShadow,
                clBtnShadow);

  // 20. Check box (and buttons).
  paintCheckbox(Dest, Info, idx, TRect{ps.X, ps.Y, ps.X + ps.CellW, ps.Y + ps.CellH}, Selected);
  paintThumbButtons(Dest, idx, TRect{ps.X, ps.Y, ps.X + ps.CellW, ps.Y + ps.CellH});
  // paintThumbButtons runs a handler for each button and returns without a word if the grid has
  // gone, so the test is made here.
  if (!*alive || fDestroying) return;

  // 21. The application's drawing.
  if (OnImageDraw) {
    OnImageDraw(this, idx, ps.X, ps.Y, canvas);
    if (!*alive || fDestroying) return;
  }
  if (OnImageDraw2) {
    // Gets the image's rectangle as well, all zeros if no image or icon was drawn. Both handlers
    // draw over the finished cell, with only the border still to come.
    OnImageDraw2(this, idx, ps.X, ps.Y, imageRect, canvas);
    if (!*alive || fDestroying) return;
  }

  // 22. Border.
  if (borderWidth > 0 && borderColor != clNone && !OnBeforeImageDrawEx && !frames)
    paintCellBorder(Dest, borderColor, borderWidth, backWidth > 0 ? backWidth : ps.CellW + ps.Indent);
}

void TVXCustomMView::paintCellBorder(TBitmap* Dest, TColor Color, int32_t BorderWidth, int32_t BackWidth) {
  PaintState& ps = paintState();
  // Mapped before the comparison below, so a change of style that alters the colour also renews
  // the kept outline.
  const TColor color = VXGetStyleColor(this, 1, Color, false, false);
  if (fThumbnailsBorderCurved && fStyle != vxmsACD) {
    // Every cell of a paint has the same outline: it is drawn anti-aliased
    // once (black on white gives its coverage) and blended from then on.
    const int32_t h = BorderWidth / 2;
    // For a border of 2 around 100 x 80 pixels: h is 1, w and hh are 102 and 82, pad is 4, and the
    // bitmap measures 111 x 91. The padding leaves room for the line's thickness and its soft
    // edge.
    const int32_t w = BackWidth + 2 * h, hh = ps.CellH + 2 * h;
    const int32_t pad = BorderWidth + 2;
    const int32_t sw = w + 2 * pad + 1, sh = hh + 2 * pad + 1;
    // One outline is kept at a time. A cell with another colour, border width or size replaces it,
    // and the next ordinary cell builds its own again.
    if (!ps.Border || ps.BorderColor != color || ps.BorderWidth != BorderWidth || ps.Border->Width() != sw ||
        ps.Border->Height() != sh) {
      // Dropped before the new one is made, so a failure below leaves no outline that would match
      // by mistake.
      ps.Border.reset();
      TBitmap scratch;
      scratch.SetPixelFormat(pf24bit);
      scratch.SetSize(sw, sh);
      scratch.Canvas()->Brush()->SetStyle(bsSolid);
      scratch.Canvas()->Brush()->SetColor(clWhite);
      scratch.Canvas()->FillRect(TRect{0, 0, sw, sh});
      {
        // The block ends this canvas before the scan lines are read.
        TVXCanvas vx(scratch.Canvas(), true, true, &scratch);
        vx.Pen()->SetColor(clBlack);
        vx.Brush()->SetStyle(bsClear);
        vx.Pen()->SetWidth(static_cast<float>(BorderWidth));
        vx.RoundRect(pad, pad, pad + w, pad + hh, 4, 4);
      }
      auto outline = std::make_unique<TVXBitmap>();
      // The whole bitmap has the border's colour; the shape of the line exists only in the alpha
      // channel filled below.
      if (!outline->Allocate(sw, sh, color, 255)) return;
      TVXBitmap* alpha = outline->AlphaChannel();
      if (alpha == nullptr) return;
      for (int32_t y = 0; y < sh; ++y) {
        const auto* src = static_cast<const uint8_t*>(scratch.ScanLine(y));
        auto* dst = static_cast<uint8_t*>(alpha->ScanLine(y));
        // The drawing is pure grey, so one of the three bytes of a pixel is enough. White 255
        // becomes 0 (transparent), black 0 becomes 255, and an edge pixel of 191 becomes 64.
        for (int32_t x = 0; x < sw; ++x) dst[x] = static_cast<uint8_t>(255 - src[3 * x + 1]);
      }
      // The channel was written through its scan lines, so it has to be told that it is no longer
      // opaque throughout.
      alpha->SetFull(false);
      ps.Border = std::move(outline);
      ps.BorderColor = color;
      ps.BorderWidth = BorderWidth;
    }
    // The padding is taken off again: with ps.X at 50, h at 1 and pad at 4, the bitmap starts at
    // 45 and its line at 49, just outside the cell.
    ps.Border->RenderToTBitmap(Dest, ps.XLut, ps.YLut, nullptr, ps.X - h - pad, ps.Y - h - pad, sw, sh, 0, 0, sw, sh,
                               true, false, 255, rfNone, true, vxlNormal, 1.0);
    return;
  }
  // Nested one-pixel frames along whole pixels: smoothing would only smear
  // them over two.
  TCanvas* canvas = Dest->Canvas();
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(color);
  // Each frame lies one pixel further out, so the border grows away from the cell: a width of 3 at
  // ps.X = 50 draws left edges at 50, 49 and 48.
  for (int32_t i = 0; i < BorderWidth; ++i)
    canvas->Rectangle(ps.X - i, ps.Y - i, ps.X + BackWidth + i, ps.Y + ps.CellH + i);
}

// ---- text rows ----------------------------------------------------------------------------

int32_t TVXCustomMView::DrawThumbnailText(const std::string& Text, TFont* Font, TVXMTextPos Position, bool Measure) {
  // One method serves measuring and drawing, so both use the same font, the same available width
  // and the same shortening. It returns the width in pixels, or 0 for a row that cannot be shown.
  if (Text.empty() || Font == nullptr || Position > vxmtpInfo) return 0;
  PaintState& ps = paintState();
  if (ps.Dest == nullptr) return 0;
  TCanvas* canvas = ps.Dest->Canvas();
  // A copy: the scaling, the colours and the handler's changes must not reach the grid's own font.
  TFont font;
  font.Assign(Font);
  // Trunc rounds towards zero: a height of -11 at a zoom of 1.5 becomes -16. A font taken from the
  // parent is not scaled here.
  if (!fParentFont) font.SetHeight(static_cast<int32_t>(Trunc(GetDPIZoomFactor() * Font->Height())));
  TColor color = font.Color();
  if (ps.Selected && fSelectedFontColor != clNone) color = fSelectedFontColor;
  // Comes after the selection colour, so a disabled grid greys its selected cells too.
  if (!Enabled()) color = clGrayText;
  font.SetColor(VXGetStyleColor(this, 0, color, false, true));

  std::string text = Text;
  TBrushStyle brushStyle = fTextBackgroundStyle;
  TColor brushColor = fTextBackgroundColor;
  TVXMTruncSide trunc = fTextTruncSide;
  // The handler is asked only when the row is really drawn, not in the measuring pass. It may
  // change the text, the font copy, the brush and the side that is cut; a text it empties is not
  // drawn at all.
  if (!Measure && OnGetTextEx) {
    DoGetTextEx(ps.Index, Position, text, &font, brushStyle, brushColor, trunc);
    if (text.empty()) return 0;
  }
  canvas->Font()->Assign(&font);
  canvas->Brush()->SetStyle(brushStyle);
  if (brushStyle != bsClear) canvas->Brush()->SetColor(brushColor);

  // Available width.
  int32_t available;
  if (ps.TextBlock <= 0) {
    available = ps.CellW - 2 * fTextMargin - 2;
  } else if (fStyle == vxmsColumns) {
    // The top and bottom columns lose the margin on both sides, the info column only the one at
    // its left.
    available = headerColumnWidth(Position) - fTextMargin - (Position != vxmtpInfo ? fTextMargin : 0);
  } else {
    available = ps.TextBlock - 2 * fTextMargin;
  }
  if (available <= 0) return 0;

  std::string shown;
  VXShortenTextToWidth(text, trunc == vxmtsRight ? 1 : 0, canvas, available, shown);
  const TSize extent = canvas->TextExtent(shown);
  // The width after shortening, so the caller's background fits what will be visible.
  if (Measure) return extent.cx;

  int32_t x, y;
  int32_t rowLeft, rowWidth;
  if (ps.TextBlock <= 0) {
    // Centred within the cell less one pixel at each side: a text of 60 in a cell of 120 starts at
    // 1 + 58 / 2 = 30.
    x = ps.X + 1 + (ps.CellW - extent.cx - 2) / 2;
    rowLeft = ps.X + 1 + fTextMargin;
    rowWidth = available;
    switch (Position) {
      case vxmtpTop: y = ps.Y + fTextMargin; break;
      // Exactly where the image box ends, since BoxH leaves out the bottom gap and the info row.
      case vxmtpInfo: y = ps.Y + ps.CellH - ps.Bottom - ps.InfoHeight; break;
      default: y = ps.Y + ps.CellH - extent.cy - 1 - fTextMargin; break;
    }
  } else {
    // The text block takes the right end of the cell and moves along with the check box indent.
    const int32_t blockLeft = ps.X + ps.Indent + ps.CellW - ps.TextBlock;
    if (fStyle == vxmsColumns) {
      // The columns lie left to right as top, bottom, info.
      int32_t left = blockLeft;
      if (Position == vxmtpBottom || Position == vxmtpInfo) left += headerColumnWidth(vxmtpTop);
      if (Position == vxmtpInfo) left += headerColumnWidth(vxmtpBottom);
      x = left + fTextMargin;
      y = ps.Y + (ps.CellH - extent.cy) / 2;
    } else {
      x = blockLeft + fTextMargin;
      if (fStyle == vxmsFilenames) {
        // The one row of the style sits in the middle of the cell.
        y = ps.Y + (ps.CellH - extent.cy) / 2;
      } else {
        // Three equal slots, from top to bottom the top, info and bottom texts. With a height of
        // 96 and a margin of 3 a slot is 30, and an info row 14 high starts at 3 + 30 + 8 = 41.
        const int32_t third = (ps.CellH - 2 * fTextMargin) / 3;
        const int32_t slot = Position == vxmtpTop ? 0 : Position == vxmtpInfo ? 1 : 2;
        y = ps.Y + fTextMargin + slot * third + (third - extent.cy) / 2;
      }
    }
    rowLeft = x;
    rowWidth = available;
  }

  if (fThumbnailOptionsEx.Contains(vxtxDrawTextFullWidth) && brushStyle != bsClear) {
    // The fill covers the whole available width and has to precede the text.
    canvas->FillRect(TRect{rowLeft, y, rowLeft + rowWidth, y + extent.cy});
    canvas->Brush()->SetStyle(brushStyle);
  }
  canvas->TextOut(x, y, shown);
  const TRect drawn{x, y, x + extent.cx, y + extent.cy};
  if (fStyle == vxmsACD)
    VXDrawBevel(canvas, drawn.Left - 1, drawn.Top - 1, drawn.Right, drawn.Bottom, clBtnShadow, clBtnShadow);
  // Recorded only once the row is drawn; it covers the text alone, without the bevel.
  ps.TextRects[Position] = drawn;
  return extent.cx;
}

// ---- check boxes --------------------------------------------------------------------------

void TVXCustomMView::paintCheckbox(TBitmap* Dest, TVXImageInfo* Info, int32_t idx, const TRect& Cell, bool) {
  if (fCheckboxes == vxcbNone || fLockPaintCount != 0) return;
  const bool checked = Info->Checked;
  // A checked entry always shows its box. An unchecked one shows it only under the mouse, unless
  // boxes are set to be always visible.
  if (!checked && idx != fHoverIndex && fCheckboxes != vxcbAlways) return;
  // The pictures and the place the mouse's hit test uses.
  TBitmap* picture = CheckboxImage(checked);
  if (picture == nullptr) return;
  const TRect r = CheckboxRect(Cell, checked);
  if (r.Right <= 0 || r.Bottom <= 0 || r.Left >= ClientWidth() || r.Top >= ClientHeight()) return;
  Dest->Canvas()->Draw(r.Left, r.Top, picture);
}

void TVXCustomMView::paintThumbButtons(TBitmap* Dest, int32_t idx, const TRect& Cell) {
  if (fThumbButtonCount <= 0 || !fGetButtonEvent || fLockPaintCount != 0 || !ThumbButtonsShown(Cell)) return;
  const std::shared_ptr<bool> alive = fAlive;
  // The handler is held by value: it may replace the grid's own.
  const TVXGetButtonEvent getButton = fGetButtonEvent;
  for (int32_t b = 0; b < fThumbButtonCount; ++b) {
    const TRect r = ThumbButtonRect(Cell, b);
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w <= 0 || h <= 0) continue;
    // Each button gets a fresh bitmap of its own size, so nothing of the previous button remains
    // in it.
    TVXBitmap scratch;
    if (!scratch.Allocate(w, h, vx24RGB)) continue;
    getButton(this, idx, b, &scratch);
    if (!*alive || fDestroying) return;
    // A handler that empties the bitmap leaves this button out; the others still follow.
    if (scratch.IsEmpty()) continue;
    // What the application drew, centred in the button's rectangle.
    scratch.DrawToCanvasWithAlpha(Dest->Canvas(), r.Left + (w - scratch.Width()) / 2,
                                  r.Top + (h - scratch.Height()) / 2, 255, 1.0);
  }
}

// ---- the column header --------------------------------------------------------------------

void TVXCustomMView::paintHeaderColumns(TBitmap* Bitmap, const std::vector<HeaderColumn>& Columns) {
  if (Bitmap == nullptr) return;
  TCanvas* canvas = Bitmap->Canvas();
  const int32_t height = CalcHeaderHeight();
  if (height <= 0) return;
  // The wider of the two, so the band reaches the right edge of a bitmap larger than the client
  // area.
  const int32_t width = std::max(ClientWidth(), Bitmap->Width());
  if (fFillThumbnail) {
    // The same fallback as for an unselected cell, which keeps header and cells alike.
    const TColor band = fThumbnailsBackground != clNone ? fThumbnailsBackground : Background();
    VXDrawBackground(canvas, Bitmap, fThumbnailsBackgroundStyle, VXGetStyleColor(this, 0, band, false, true),
                     BackgroundColor2(), 0, 0, width, height, 0, 0, width, height, ChessboardSize(),
                     ChessboardBrushStyle(), GradientEndColor(), nullptr, vxwoNormal, nullptr, false, this, false);
  }
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->MoveTo(0, height - 1);
  canvas->LineTo(width, height - 1);
  // Columns are indexed by text position.
  for (size_t k = 0; k < Columns.size() && k < 3; ++k) {
    const HeaderColumn& column = Columns[k];
    if (!column.Drawn) continue;
    // Called before the caption is written, so the caption lies on top of whatever it draws.
    DrawColumnHeaderExtra(canvas, column.Rect, static_cast<TVXMTextPos>(k));
    TFont font;
    font.Assign(fInfoTextFont.get());
    if (!Enabled()) font.SetColor(clGrayText);
    canvas->Font()->Assign(&font);
    canvas->Brush()->SetStyle(fTextBackgroundStyle);
    if (fTextBackgroundStyle != bsClear) canvas->Brush()->SetColor(fTextBackgroundColor);
    const int32_t th = canvas->TextHeight(column.Caption);
    canvas->TextOut(column.Rect.Left, column.Rect.Top + (column.Rect.Bottom - column.Rect.Top - th) / 2,
                    column.Caption);
    // The boundary after the column.
    canvas->MoveTo(column.Rect.Right, 2);
    // The line starts and stops 2 pixels short of the band's edges and so does not touch the line
    // along the bottom.
    canvas->LineTo(column.Rect.Right, height - 2);
  }
}

}  // namespace varnexa
