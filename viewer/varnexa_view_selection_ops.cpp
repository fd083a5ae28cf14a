// Operations of TVarnexaView on the selection and on the selected pixels:
// inversion, feathering, anti-aliasing, alpha, pasting into the selection,
// copying it out (AssignSelTo and friends), recolouring, grip styles.

#include <algorithm>
#include <memory>

#include "bitmap/platform_bitmap_copies.h"
#include "foundation/definitions.h"
#include "foundation/fitting.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "processing/gaussian_blur.h"
#include "procfront/resample_front.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/stretch.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

// Edits the viewer's selection mask and moves pixels between the image and other bitmaps through
// it. The mask operations end alike: the mask's bounds are recomputed, the outline is refreshed,
// the back buffer is flagged as stale and the selection is repainted. Recolouring and copying walk
// the mask box X1..X2, Y1..Y2, whose ends are inclusive, and test the pixels inside it. The
// platform bitmap overloads settle the pixel format first and then go through the TVXBitmap
// versions. Some methods throw when the current layer holds no image while others return quietly,
// so callers must know which kind they use.
void TVarnexaView::Impl::requireImageLayer() {
  if (!owner->VXBitmapValid(true)) throw EVXException("Method only supported for image layers");
}

// ---- the mask itself ---------------------------------------------------------------------

void TVarnexaView::InvertSelection() {
  auto& sel = fImpl->sel;
  TVXMask& m = *sel.mask;
  // The mask has to match the image size before the full test and the loop, because both work on
  // the mask's own width and height.
  fImpl->fitMaskToImage();
  m.SyncFull();
  // Inverting a full mask would leave nothing selected, so it ends as a plain deselect and the
  // pixel loop is skipped.
  if (m.Full()) {
    Deselect();
    return;
  }
  // The vector outline describes the old shape, so it is dropped before the mask changes and
  // rebuilt from the new mask by the refresh at the end.
  sel.vectorized->Clear();
  sel.vectorized->NeedsRedraw = true;
  // Every value v becomes Intensity - v; without a selection the whole
  // image becomes selected.
  const int32_t top = m.BitsPerPixel() == 1 ? 1 : sel.intensity;
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x) {
      // A 1-bit mask is reduced to 0 or 1 so that it matches a top of 1. With 8 bits and an
      // intensity of 255, a value of 100 becomes 155. With an intensity of 128, a value of 200
      // would give -72 and is held at 0.
      const int32_t v = m.GetPixel(x, y) != 0 ? (m.BitsPerPixel() == 1 ? 1 : m.GetPixel(x, y)) : 0;
      m.SetPixel(x, y, std::max(top - v, 0));
    }
  // SetPixel is used here without tracking bounds, so the box and the full flag are both
  // recomputed before IsEmpty is asked.
  m.SyncRect();
  m.SyncFull();
  sel.selected = !m.IsEmpty();
  fImpl->showOutline();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

namespace {

// The 8-bit mask's plane as a grey image, borrowed without copying.
bool wrapMask(TVXMask& Mask, TVXBitmap& Grey) {
  // The 32-bit row alignment is set before the memory is attached, so that rows are addressed the
  // way the mask stores them. Writes to Grey land directly in the mask, and Grey must not be used
  // after the mask's memory is released or reallocated.
  return Grey.SetBitAlignment(32) &&
         Grey.EncapsulateMemory(Mask.Bits(), Mask.Width(), Mask.Height(), vx8g, false, vxboBOTTOMLEFT);
}

}  // namespace

void TVarnexaView::MakeSelectionFeather(double radius) {
  TVXMask& m = *fImpl->sel.mask;
  // Feathering needs intermediate values, which a 1-bit mask cannot hold, so anything but an 8-bit
  // mask is left unchanged.
  if (!fImpl->sel.selected || m.BitsPerPixel() != 8 || m.IsEmpty()) return;
  fImpl->sel.vectorized->Clear();
  TVXBitmap grey;
  if (!wrapMask(m, grey)) return;
  // The blur spreads beyond the selected box, so the box is widened by five times the radius: 2.5
  // gives 12 pixels on each side. A radius of 0.1 truncates to 0 and is raised to 1.
  const int32_t g = std::max(static_cast<int32_t>(Trunc(radius * 5.0)), 1);
  // The corners passed are inclusive, hence the clamp to Width - 1 and Height - 1. As grey borrows
  // the mask's plane, no copy back is needed, only the new bounds.
  VXGaussianBlurGrayRect(&grey, std::max(m.X1() - g, 0), std::max(m.Y1() - g, 0),
                         std::min(m.X2() + g, m.Width() - 1), std::min(m.Y2() + g, m.Height() - 1), radius);
  m.SyncRect();
  fImpl->showOutline();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

void TVarnexaView::MakeSelectionAntiAliased(TResampleFilter Filter) {
  TVXMask& m = *fImpl->sel.mask;
  if (!fImpl->sel.selected || m.BitsPerPixel() != 8 || m.IsEmpty()) return;
  fImpl->sel.vectorized->Clear();
  TVXBitmap grey;
  // Unlike the feathering, this works on a separate copy, because resampling changes the bitmap's
  // dimensions and the mask's memory must keep its size.
  if (!grey.Allocate(m.Width(), m.Height(), vx8g)) return;
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x) grey.SetPixels_vx8(x, y, static_cast<uint8_t>(m.GetPixel(x, y)));
  // Doubling without a filter keeps the hard edges, and the filtered halving then averages them
  // into intermediate values. A 100 x 60 mask goes to 200 x 120 and back to 100 x 60.
  VXResampleInPlace(&grey, rfNone, m.Width() * 2, m.Height() * 2, nullptr, this);
  VXResampleInPlace(&grey, Filter, grey.Width() / 2, grey.Height() / 2, nullptr, this);
  for (int32_t y = 0; y < std::min(m.Height(), grey.Height()); ++y)
    for (int32_t x = 0; x < std::min(m.Width(), grey.Width()); ++x) m.SetPixel(x, y, grey.GetPixels_vx8(x, y));
  m.SyncRect();
  fImpl->showOutline();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

// ---- alpha ---------------------------------------------------------------------------

void TVarnexaView::SetSelectedAreaAlpha(int32_t Alpha) {
  // Leaves quietly when the current layer has no valid image, whereas the two recolouring methods
  // below throw.
  if (!VXBitmapValid(true)) return;
  TVXBitmap* alpha = fImpl->image.bitmap->AlphaChannel();
  TVXMask& m = *fImpl->sel.mask;
  // Only the low byte counts: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
  const uint8_t value = static_cast<uint8_t>(Alpha & 0xFF);
  // An empty mask means the whole image here, so the value fills the entire alpha channel.
  if (m.IsEmpty()) {
    alpha->Fill(double(value));
  } else {
    // The mask and the alpha channel may differ in size, so the loop covers only their common
    // area.
    const int32_t w = std::min(m.Width(), alpha->Width()), h = std::min(m.Height(), alpha->Height());
    for (int32_t y = std::max(m.Y1(), 0); y <= std::min(m.Y2(), h - 1); ++y)
      for (int32_t x = std::max(m.X1(), 0); x <= std::min(m.X2(), w - 1); ++x)
        if (m.GetPixel(x, y) != 0) alpha->SetPixels_vx8(x, y, value);
  }
  alpha->SetFull(false);
  Update();
  ImageChange(2);
}

void TVarnexaView::SetAlphaRangePixelsColor(int32_t AlphaMin, int32_t AlphaMax, TRGB color) {
  auto& image = fImpl->image;
  fImpl->requireImageLayer();
  // The selection plays no part here: pixels are chosen by alpha alone. Without an alpha channel
  // there is nothing to compare and the image stays as it is.
  if (!image.bitmap->HasAlphaChannel()) return;
  TVXBitmap* alpha = image.bitmap->AlphaChannel();
  const int32_t w = std::min(image.bitmap->Width(), alpha->Width()),
                h = std::min(image.bitmap->Height(), alpha->Height());
  // Any colour format takes the colour through its RGB accessor.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Both limits are inclusive, so 0 and 10 recolour the alpha values 0 to 10. A minimum above
      // the maximum matches no pixel.
      const int32_t a = alpha->GetPixels_vx8(x, y);
      if (a >= AlphaMin && a <= AlphaMax) image.bitmap->SetPixels(x, y, color);
    }
  Update();
}

void TVarnexaView::SetSelectedPixelsColor(TRGB color) {
  auto& image = fImpl->image;
  fImpl->requireImageLayer();
  // Pixels are written through the 24-bit accessor below, so other formats are left untouched
  // without an error.
  if (image.bitmap->GetPixelFormat() != vx24RGB) return;
  // An empty mask recolours nothing, in contrast to SetSelectedAreaAlpha, which then takes the
  // whole image.
  TVXMask& m = *fImpl->sel.mask;
  if (!m.IsEmpty())
    for (int32_t y = std::max(m.Y1(), 0); y <= std::min(m.Y2(), image.bitmap->Height() - 1); ++y)
      for (int32_t x = std::max(m.X1(), 0); x <= std::min(m.X2(), image.bitmap->Width() - 1); ++x)
        if (m.IsPointInside(x, y)) image.bitmap->SetPixels_vx24RGB(x, y, color);
  Update();
}

// ---- pasting into the selection ------------------------------------------------------------

void TVarnexaView::ApplyBitmapToSelection(TVXBitmap* SrcBitmap, bool MergeAlpha, bool MaintainAspectRatio,
                                          bool CanStretch) {
  if (!SrcBitmap || SrcBitmap->Width() == 0 || SrcBitmap->Height() == 0 || !VXBitmapValid(true)) return;
  TVXMask& m = *fImpl->sel.mask;
  const bool masked = fImpl->sel.selected && !m.IsEmpty();
  // The box ends are inclusive, hence the + 1: X1 = 10 and X2 = 19 give a width of 10.
  int32_t bw = masked ? m.X2() + 1 - m.X1() : fImpl->image.bitmap->Width();
  int32_t bh = masked ? m.Y2() + 1 - m.Y1() : fImpl->image.bitmap->Height();
  if (MaintainAspectRatio) {
    const TSize s = VXFittedSize(SrcBitmap->Width(), SrcBitmap->Height(), bw, bh, CanStretch, false);
    bw = s.cx;
    bh = s.cy;
  }
  if (bw <= 0 || bh <= 0 || !masked) return;  // an empty mask copies nothing
  TVXBitmap stretched;
  // The intermediate bitmap takes the source's pixel format, so the stretch does not have to
  // convert between formats.
  if (!stretched.Allocate(bw, bh, SrcBitmap->GetPixelFormat())) return;
  _VXBmpStretchEx(SrcBitmap, &stretched, nullptr, this);
  // The alpha channel is a bitmap of its own and is stretched separately to the same size,
  // otherwise it would not line up with the stretched pixels.
  if (SrcBitmap->HasAlphaChannel()) {
    TVXBitmap* a = stretched.AlphaChannel();
    _VXBmpStretchEx(SrcBitmap->AlphaChannel(), a, nullptr, this);
    if (MergeAlpha) m.CombineWithAlpha(a, m.X1(), m.Y1(), false);
  }
  stretched.CopyWithMask2(fImpl->image.bitmap, &m);
  Update();
}

void TVarnexaView::ApplyBitmapToSelection(TBitmap* SrcBitmap, bool MaintainAspectRatio, bool CanStretch) {
  if (!SrcBitmap) return;
  // The conversion happens in the caller's own bitmap, which stays 24-bit afterwards; only 1-bit
  // sources keep their format.
  if (SrcBitmap->PixelFormat() != pf1bit) SrcBitmap->SetPixelFormat(pf24bit);
  TVXBitmap wrapped;
  // The wrapper is a local that lives just for this call, so SrcBitmap must stay alive until it
  // returns.
  if (!wrapped.EncapsulateTBitmap(SrcBitmap, false)) return;
  ApplyBitmapToSelection(&wrapped, false, MaintainAspectRatio, CanStretch);
}

// ---- copying the selection out ------------------------------------------------------------

void TVarnexaView::CopySelectionToBitmap(TVXBitmap* DestBitmap, bool FillBackground) {
  auto& image = fImpl->image;
  auto& sel = fImpl->sel;
  fImpl->requireImageLayer();
  if (!DestBitmap) throw EVXException("Invalid Dest");
  if (image.enableAlphaChannel && !FillBackground) (void)image.bitmap->AlphaChannel();
  // A selection still being dragged is closed first. The mask is emptied before EndSelect so that
  // the earlier shape does not remain in it.
  if (sel.resizing || sel.moving >= 0 || sel.rectMoving) {
    sel.mask->Empty();
    EndSelect();
  }
  TVXMask& m = *sel.mask;
  // With nothing selected, DestBitmap is not touched at all; the TBitmap overload recognises this
  // by its result having no size.
  if (m.IsEmpty()) return;
  // Built apart and handed over at the end, so the working bitmap may be
  // its own destination.
  TVXBitmap result;
  const int32_t w = m.X2() - m.X1() + 1, h = m.Y2() - m.Y1() + 1;
  if (!result.Allocate(w, h, image.bitmap->GetPixelFormat()))
    throw EVXException("Cannot allocate the selection bitmap");
  // This decides what surrounds the selection inside its box: the background colour, or the
  // image's own pixels. The masked copy then puts the selected pixels on top.
  if (FillBackground)
    result.Fill(double(fBackground));
  else
    image.bitmap->CopyRectTo(&result, m.X1(), m.Y1(), 0, 0, w, h, false);
  m.CopyVXBitmap(&result, image.bitmap, true, false, false);
  // Alpha is carried over if either side has it, so a destination with an alpha channel gets one
  // that fits the new pixels.
  if (image.bitmap->HasAlphaChannel() || DestBitmap->HasAlphaChannel())
    m.CopyVXBitmapAlpha(&result, image.bitmap, true, false);
  DestBitmap->Assign(&result);
}

void TVarnexaView::CopySelectionToBitmap(TBitmap* DestBitmap, bool FillBackground) {
  fImpl->requireImageLayer();
  if (!DestBitmap) throw EVXException("Invalid Dest");
  if (DestBitmap->PixelFormat() != pf1bit) DestBitmap->SetPixelFormat(pf24bit);
  TVXBitmap result;
  CopySelectionToBitmap(&result, FillBackground);
  if (result.Width() == 0 || result.Height() == 0) return;  // nothing selected: Dest as it was
  // The format is remembered because the copy may replace it; a 1-bit destination is thus turned
  // back to 1-bit at the end.
  const TPixelFormat format = DestBitmap->PixelFormat();
  result.CopyToTBitmap(DestBitmap);
  if (DestBitmap->PixelFormat() != format) DestBitmap->SetPixelFormat(format);
}

void TVarnexaView::AssignSelTo(TPersistent* Dest) {
  fImpl->requireImageLayer();
  // Shared by the TBitmap and TImage targets. The selection is copied out with the background
  // filled in, and an empty mask sends the whole image instead.
  auto toPlatform = [this](TBitmap* bmp) {
    if (!fImpl->sel.mask->IsEmpty())
      CopySelectionToBitmap(bmp, true);
    else if (fImpl->image.legacy)
      VXCopyTBitmap(GetBitmap(), bmp);
    else
      fImpl->image.bitmap->CopyToTBitmap(bmp);
    bmp->SetModified(true);
  };
  // The type of Dest selects the route. A null Dest fails all three casts and ends in the
  // exception.
  if (auto* view = dynamic_cast<TVarnexaView*>(Dest)) {
    TVXBitmap* target = view->fImpl->image.bitmap;
    if (!target) throw EVXException("Invalid Dest");
    if (fImpl->sel.mask->IsEmpty()) {
      // Assigning a view to itself without a selection needs no copy. With a selection, the image
      // is replaced by its selected box, which works because the copy is built apart from its
      // destination.
      if (view != this) target->Assign(fImpl->image.bitmap);
    } else {
      CopySelectionToBitmap(target, true);
    }
    view->SetBackground(fBackground);
    view->Update();
    view->ImageChange(2);
  } else if (auto* bmp = dynamic_cast<TBitmap*>(Dest)) {
    toPlatform(bmp);
  } else if (auto* image = dynamic_cast<TImage*>(Dest)) {
    toPlatform(image->Picture()->Bitmap());
  } else {
    throw EVXException("Invalid Dest");
  }
}

void TVarnexaView::CopyToBitmapWithAlpha(TBitmap* Dest, int32_t DestX, int32_t DestY) {
  auto& image = fImpl->image;
  fImpl->requireImageLayer();
  if (!Dest) throw EVXException("Invalid Dest");
  if (Dest->PixelFormat() != pf24bit) Dest->SetPixelFormat(pf24bit);
  if (!image.bitmap->HasAlphaChannel()) throw EVXException("Bitmap does not have an alpha channel");
  std::vector<int32_t> xlut, ylut;
  const int32_t w = image.bitmap->Width(), h = image.bitmap->Height();
  // Source and destination extents are both w by h, so the whole image is drawn unscaled at DestX,
  // DestY, regardless of the selection. Dest is not resized to make room.
  image.bitmap->RenderToTBitmap(Dest, xlut, ylut, nullptr, DestX, DestY, w, h, 0, 0, w, h, true, false, 255, rfNone,
                             true, vxlNormal, 1.0);
}

// ---- polygon copies -----------------------------------------------------------------------

namespace {

// Runs Copy on the platform form of Bitmap and puts the image back into the
// storage it came from.
template <class Copy>
bool onPlatformForm(TVXBitmap* Bitmap, Copy&& DoCopy) {
  // The storage location is read before the platform bitmap is requested, since that request can
  // move the image. The platform pointer is only for use inside DoCopy, before the location is
  // restored.
  const TVXLocation location = Bitmap->Location();
  TBitmap* platform = Bitmap->VclBitmap();
  if (!platform) return false;
  DoCopy(platform);
  (void)Bitmap->SetLocation(location);
  return true;
}

}  // namespace

void TVarnexaView::CopyFromPolygon(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen,
                                   const TPoint& Position) {
  // Invalid arguments or a missing image make the call do nothing, and the view is refreshed only
  // if the copy really ran.
  if (!Source || !Polygon || PolygonLen <= 0 || !VXBitmapValid(true)) return;
  if (onPlatformForm(fImpl->image.bitmap,
                     [&](TBitmap* own) { VXCopyFromPolygon(Source, Polygon, PolygonLen, own, Position); }))
    Update();
}

void TVarnexaView::CopyToPolygon(TBitmap* Dest, const TPoint* Polygon, int32_t PolygonLen, const TPoint& Position) {
  if (!Dest || !Polygon || PolygonLen <= 0 || !VXBitmapValid(true)) return;
  if (onPlatformForm(fImpl->image.bitmap,
                     [&](TBitmap* own) { VXCopyToPolygon(own, Polygon, PolygonLen, Dest, Position); }))
    Update();
}

// ---- grip styles -----------------------------------------------------------------------

namespace {

TVXGripStyle gripStyleOf(TColor GripColor1, TColor GripColor2, TBrushStyle GripBrushStyle, int32_t GripSize,
                         TVXGripShape Shape) {
  // The first colour becomes the line and the second the fill. gripStyleParts is the exact
  // reverse, so a new style field has to be added to both.
  TVXGripStyle s;
  s.Color = GripColor1;
  s.FillColor = GripColor2;
  s.BrushStyle = GripBrushStyle;
  s.Size = GripSize;
  s.Shape = Shape;
  return s;
}

void gripStyleParts(const TVXGripStyle& s, TColor& GripColor1, TColor& GripColor2, TBrushStyle& GripBrushStyle,
                    int32_t& GripSize, TVXGripShape& Shape) {
  GripColor1 = s.Color;
  GripColor2 = s.FillColor;
  GripBrushStyle = s.BrushStyle;
  GripSize = s.Size;
  Shape = s.Shape;
}

}  // namespace

void TVarnexaView::SetSelectionGripStyle(TColor GripColor1, TColor GripColor2, TBrushStyle GripBrushStyle,
                                         int32_t GripSize, bool ExtendedGrips, TVXGripShape Shape) {
  // Only stores the style; nothing is repainted here, so the change shows at the next paint.
  fImpl->sel.gripStyle = gripStyleOf(GripColor1, GripColor2, GripBrushStyle, GripSize, Shape);
  fImpl->sel.extendedGrips = ExtendedGrips;
}

void TVarnexaView::GetSelectionGripStyle(TColor& GripColor1, TColor& GripColor2, TBrushStyle& GripBrushStyle,
                                         int32_t& GripSize, bool& ExtendedGrips, TVXGripShape& Shape) const {
  gripStyleParts(fImpl->sel.gripStyle, GripColor1, GripColor2, GripBrushStyle, GripSize, Shape);
  ExtendedGrips = fImpl->sel.extendedGrips;
}

void TVarnexaView::SetLayersGripStyle(TColor GripColor1, TColor GripColor2, TBrushStyle GripBrushStyle,
                                      int32_t GripSize, TVXGripShape Shape) {
  // Layer grips keep a style separate from the selection's and have no extended setting.
  fImpl->layers.gripStyle = gripStyleOf(GripColor1, GripColor2, GripBrushStyle, GripSize, Shape);
}

void TVarnexaView::GetLayersGripStyle(TColor& GripColor1, TColor& GripColor2, TBrushStyle& GripBrushStyle,
                                      int32_t& GripSize, TVXGripShape& Shape) const {
  gripStyleParts(fImpl->layers.gripStyle, GripColor1, GripColor2, GripBrushStyle, GripSize, Shape);
}

}  // namespace varnexa
