// New layers made from what the view shows or can reach: the selected
// area, the selection's outlines, the clipboard, a file, the edge of a
// region of like colours, a line of text and the alpha channel; and the
// other way, an image into another layer's alpha channel.

#include <algorithm>
#include <climits>
#include <memory>
#include <span>
#include <vector>

#include "layers/polyline_layer.h"
#include "platform/gui/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "processing/contours.h"
#include "processing/region_growing.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Turns picture content into layers and, the other way, writes one image into another layer's
// alpha channel. Bitmap sources end up in a new image layer, while selections and wand regions
// become lists of points that go through insertOutlineLayer. The code relies on an insert making
// the new layer current and then works on CurrentLayer, so whatever it needs from the source layer
// has to be read before the insert. The outline and file methods answer -1 when there was nothing
// to make a layer from.
constexpr const char* kImageLayersOnlyText = "Method only supported for image layers";
// The two separator values outline lists use between outlines.
constexpr int32_t kOutlineBreakX = 0xFFFFF;

// X alone marks a separator and Y is ignored, so a real point must not have either value as its X.
bool isOutlineBreak(const TPoint& P) { return P.X == kContourSeparator || P.X == kOutlineBreakX; }

// A polyline layer at Index over the bounds of Outline (bitmap pixels of a
// layer at OX, OY), its points spread over 0..1000 of the layer's box on
// each axis. Returns the index it landed at.
int32_t insertOutlineLayer(TVarnexaView& View, int32_t Index, const std::vector<TPoint>& Outline, int32_t OX,
                           int32_t OY, const TRect& Bounds, bool ClosePolygon) {
  // The layer is inserted without a size and gets its box from the bounds, moved by the source
  // layer's position.
  View.LayersInsert(Index, vxlkPolyline, -1, -1, 0, 0);
  TVXLayer* layer = View.CurrentLayer();
  const int64_t w = int64_t{Bounds.Right} - Bounds.Left, h = int64_t{Bounds.Bottom} - Bounds.Top;
  layer->SetPosX(OX + Bounds.Left);
  layer->SetPosY(OY + Bounds.Top);
  layer->SetWidth(int32_t(w));
  layer->SetHeight(int32_t(h));
  std::vector<TPoint> range;
  // Points become thousandths of the box, so they scale with the layer: with bounds from 20 to 70,
  // an X of 45 gives 25 * 1000 / 50 = 500. A flat axis yields 0 instead of a division by zero.
  range.reserve(Outline.size());
  for (const TPoint& p : Outline)
    range.push_back({w > 0 ? int32_t((int64_t{p.X} - Bounds.Left) * 1000 / w) : 0,
                     h > 0 ? int32_t((int64_t{p.Y} - Bounds.Top) * 1000 / h) : 0});
  if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer))
    polyline->SetPoints(std::span<const TPoint>(range), ClosePolygon, vxpbRange);
  return View.LayersCurrent();
}

// The box starts inside out so that the first real point sets all four sides. With no real point
// it stays that way, and its hugely negative Right fails the callers' test for at least 1.
TRect outlineBounds(const std::vector<TPoint>& Outline) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const TPoint& p : Outline) {
    if (isOutlineBreak(p)) continue;
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

}  // namespace

int32_t TVarnexaView::LayersCreateFromSelection(int32_t idx) {
  LockUpdate();
  try {
    if (!VXBitmapValid()) throw EVXException(kImageLayersOnlyText);
    TVXLayer* source = CurrentLayer();
    const double w = source->Width(), h = source->Height();
    const double ow = std::max(source->OriginalWidth(), 1), oh = std::max(source->OriginalHeight(), 1);
    auto copy = std::make_unique<TVXBitmap>();
    int64_t x = source->PosX(), y = source->PosY();
    if (Selected()) {
      CopySelectionToBitmap(copy.get(), !EnableAlphaChannel());
      // The selection is in bitmap pixels, but the layer may be shown at another size. For a
      // bitmap 200 wide shown 100 wide, a left edge of 50 adds 25 to the position, and sx of 0.5
      // later shrinks a copy 80 wide to 40.
      x += Round(SelX1() * w / ow);
      y += Round(SelY1() * h / oh);
    } else {
      copy->Assign(GetVXBitmap());
    }
    const double sx = w / ow, sy = h / oh;
    if (idx == -1) idx = LayersCount();
    // The layer takes the bitmap over once the insert has made it.
    TVXBitmap* raw = copy.release();
    // After a failed insert the bitmap may or may not belong to a layer already. It is deleted
    // only if no image layer holds it, which avoids freeing it twice.
    try {
      LayersInsert(idx, raw, int32_t(x), int32_t(y), false);
    } catch (...) {
      bool taken = false;
      for (int32_t i = 0; i < LayersCount(); ++i)
        if (GetLayer(i)->Kind() == vxlkImage && GetLayer(i)->GetBitmap() == raw) taken = true;
      if (!taken) delete raw;
      throw;
    }
    TVXLayer* layer = CurrentLayer();
    layer->SetPosX(int32_t(x));
    layer->SetPosY(int32_t(y));
    layer->SetWidth(int32_t(Round(layer->Width() * sx)));
    layer->SetHeight(int32_t(Round(layer->Height() * sy)));
    Deselect();
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  return LayersCurrent();
}

int32_t TVarnexaView::LayersCreatePolylineFromSelection(int32_t idx, bool ClosePolygon) {
  TVXMask* mask = SelectionMask();
  if (!mask || !Selected() || mask->IsEmpty()) return -1;
  const std::vector<TPoint> points = VXTraceContour(mask, mask->X1(), mask->Y1(), mask->X2(), mask->Y2(), 4);
  if (points.size() < 2) return -1;
  // Read before the loop, because each insert changes the current layer and later outlines still
  // need the source's position.
  TVXLayer* source = CurrentLayer();
  const int32_t ox = source->PosX(), oy = source->PosY();
  int32_t result = -1;
  std::vector<TPoint> outline;
  for (size_t i = 0; i < points.size(); ++i) {
    const bool last = i + 1 == points.size();
    if (!isOutlineBreak(points[i]) && !last) {
      outline.push_back(points[i]);
      continue;
    }
    if (outline.size() >= 2) {
      const TRect b = outlineBounds(outline);
      // An outline is dropped only when both sides are under 3: 2 by 2 goes, 2 by 40 stays.
      const bool tooSmall = b.Right - b.Left < 3 && b.Bottom - b.Top < 3;
      if (b.Right >= 1 && b.Bottom >= 1 && !tooSmall) {
        result = insertOutlineLayer(*this, idx == -1 ? LayersCount() : idx, outline, ox, oy, b, ClosePolygon);
        // With a given index the next outline goes just above this one; with -1 each is appended.
        // The result is the index of the last one inserted.
        if (idx > -1) ++idx;
      }
    }
    outline.clear();
  }
  Deselect();
  return result;
}

int32_t TVarnexaView::LayersCreateFromClipboard() { return Proc()->PasteFromClipboard_Layer(); }

int32_t TVarnexaView::LayersCreateFromFile(const std::string& FileName, int32_t idx) {
  std::string name = FileName;
  if (name.empty()) name = IO()->ExecuteOpenDialog(std::string(), -1, -1, false, vxsfImagesOnly);
  if (name.empty()) return -1;
  if (idx == -1) idx = LayersCount();
  // The layer comes first because the load works on the current layer. A failed or aborted load
  // ends in the catch, which removes the layer again, so the caller gets -1 rather than an
  // exception.
  LayersInsert(idx, vxlkImage, -1, -1, 0, 0);
  int32_t result = LayersCurrent();
  try {
    if (!IO()->LoadFromFile(name, true) || IO()->Aborting()) throw EVXException("Load Error");
    SyncCurrentLayerBitmap();
  } catch (...) {
    LayersRemoveEx(result, false, false, false, true);
    result = -1;
  }
  return result;
}

int32_t TVarnexaView::LayersCreateFromEdge(int32_t x, int32_t y, int32_t Tolerance, bool MaxFilter, int32_t idx) {
  WaitForImageReady();
  // Client area coordinates are converted first, since the region is grown in bitmap pixels.
  if (SelectionBase() == vxsbClientArea) {
    x = XScr2Bmp(x, true);
    y = YScr2Bmp(y, true);
  }
  TVXBitmap* bitmap = GetVXBitmap();
  if (!bitmap) return -1;
  std::vector<TPoint> outline;
  VXMagicWandRegion(bitmap, x, y, MaxFilter, Tolerance, 0, outline);
  if (outline.empty()) return -1;
  const TRect b = outlineBounds(outline);
  if (b.Right < 1 || b.Bottom < 1) return -1;
  TVXLayer* source = CurrentLayer();
  const int32_t result = insertOutlineLayer(*this, idx == -1 ? LayersCount() : idx, outline, source->PosX(),
                                            source->PosY(), b, true);
  Update();
  return result;
}

int32_t TVarnexaView::LayersCreateFromText(const std::string& Text, const std::string& sFontName, int32_t iFontSize,
                                           TColor cFontColor, TFontStyles Style, bool bAddShadow,
                                           int32_t iBlurRadius, int32_t iShadowOffset, int32_t Angle,
                                           bool bAntiAlias) {
  // Turned text is drawn without smoothing so that its background can be
  // keyed out by colour; bAntiAlias does not change that.
  (void)bAntiAlias;
  LockPaint();
  int32_t result = -1;
  try {
    result = LayersAdd(vxlkImage, -1, -1, 0, 0);
    TVXBitmap* bitmap = CurrentLayer()->GetBitmap();
    if (!bitmap->Allocate(1, 1, vx24RGB)) throw EVXException("Cannot allocate the text layer");
    SyncCurrentLayerBitmap();
    TVarnexaProc* proc = Proc();
    if (Angle == 0) {
      bitmap->AlphaChannel()->Fill(0.0);
      proc->TextOut(0, 0, Text, sFontName, iFontSize, cFontColor, Style, 0, true, true);
    } else {
      // The view's background is only borrowed: it is put back on success and on an exception
      // alike.
      const TColor background = Background();
      SetBackground(clWhite);
      try {
        bitmap->Fill(TRGBA{255, 255, 255, 255});
        proc->TextOut(0, 0, Text, sFontName, iFontSize, cFontColor, Style, Angle, false, true);
        GetVXBitmap()->SetTransparentColors(clWhite, clWhite, 0);
      } catch (...) {
        SetBackground(background);
        throw;
      }
      SetBackground(background);
    }
    // The shadow is added before the crop, so that the border is measured around text and shadow
    // together.
    if (bAddShadow) proc->AddSoftShadow(iBlurRadius, iShadowOffset, iShadowOffset, true, clBlack, 100, 128);
    proc->CropTransparentBorder();
  } catch (...) {
    (void)UnlockPaint();
    throw;
  }
  (void)UnlockPaint();
  return result;
}

int32_t TVarnexaView::LayersCreateFromAlpha() {
  if (!VXBitmapValid()) throw EVXException(kImageLayersOnlyText);
  return LayersAdd(GetVXBitmap()->AlphaChannel(), -1, -1, true);
}

void TVarnexaView::LayersCopyToAlpha(int32_t DestLayer) {
  if (!VXBitmapValid()) throw EVXException(kImageLayersOnlyText);
  TVXLayer* dest = GetLayer(DestLayer);
  if (dest->Kind() != vxlkImage) throw EVXException(kImageLayersOnlyText);
  TVXBitmap* destBitmap = dest->GetBitmap();
  const int32_t w = destBitmap->Width(), h = destBitmap->Height();
  TVXBitmap* alpha = destBitmap->AlphaChannel();
  alpha->AssignImage(GetVXBitmap());
  // The channel has to match its own bitmap, not the source, so it is brought back to w by h from
  // the top left corner with 0 as the fill value.
  alpha->Resize(w, h, 0.0, 255, vxhLeft, vxvTop);
  (void)alpha->SetPixelFormat(vx8g);
  Update();
}

}  // namespace varnexa
