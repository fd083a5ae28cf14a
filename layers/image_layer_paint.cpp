// TVXImageLayer: painting into the viewer's back buffer.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_bitmaps.h"
#include "foundation/point_rotation.h"
#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/resample_front.h"
#include "procfront/rotation.h"

namespace varnexa {

namespace {

bool fastEffectBit(TVXLayerFastDrawingEffect Bit) {
  return VXGetGlobalSettings()->LayerFastDrawingEffects.Contains(Bit);
}

// Puts the box fields back when the paint ends, whichever way it ends.
class BoxRestorer {
 public:
  BoxRestorer(double& W, double& H, double& X, double& Y) : w_(W), h_(H), x_(X), y_(Y), saved_{W, H, X, Y} {}
  BoxRestorer(const BoxRestorer&) = delete;
  BoxRestorer& operator=(const BoxRestorer&) = delete;
  ~BoxRestorer() {
    w_ = saved_[0];
    h_ = saved_[1];
    x_ = saved_[2];
    y_ = saved_[3];
  }

 private:
  double& w_;
  double& h_;
  double& x_;
  double& y_;
  std::array<double, 4> saved_;
};

// An opaque ellipse inscribed in (0, 0)-(w - 1, h - 1) on an alpha channel
// cleared to transparent: a pixel belongs to it when its centre does.
void fillEllipseAlpha(TVXBitmap& Alpha) {
  const int32_t w = Alpha.Width(), h = Alpha.Height();
  Alpha.Fill(0.0);
  Alpha.SetFull(false);
  const double rx = std::max(0.5, (w - 1) / 2.0), ry = std::max(0.5, (h - 1) / 2.0);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  for (int32_t y = 0; y < h; ++y) {
    const double dy = (y - cy) / ry;
    if (dy * dy > 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    const int32_t x1 = std::max(0, static_cast<int32_t>(std::ceil(cx - half - 1e-9)));
    const int32_t x2 = std::min(w - 1, static_cast<int32_t>(std::floor(cx + half + 1e-9)));
    for (int32_t x = x1; x <= x2; ++x) Alpha.SetPixels(x, y, TRGB{255, 255, 255});
  }
}

}  // namespace

void TVXImageLayer::magnify(TVXBitmap* DstBitmap, TVXBitmap* S, TResampleFilter Filter, bool ResizingLayer) {
  if (!ResizingLayer) {
    if (fResizedWidth > 0) (void)S->SetWidth(Width());
    if (fResizedHeight > 0) (void)S->SetHeight(Height());
  }
  if (S->IsEmpty()) return;
  const double zx = fOwner->ZoomX() / 100, zy = fOwner->ZoomY() / 100;
  const double rate = Magnify.Rate;
  int32_t sw = static_cast<int32_t>(Trunc(S->Width() / (rate / zx)));
  int32_t sh = static_cast<int32_t>(Trunc(S->Height() / (rate / zy)));
  const int32_t cx = fOwner->XBmp2Scr(PosX()) + static_cast<int32_t>(Trunc(S->Width() * zx / 2));
  const int32_t cy = fOwner->YBmp2Scr(PosY()) + static_cast<int32_t>(Trunc(S->Height() * zy / 2));
  const TRect r{cx - sw / 2, cy - sh / 2, cx + sw - sw / 2, cy + sh - sh / 2};

  if (Magnify.Source == vxmCanvas) {
    if (DstBitmap && !DstBitmap->IsEmpty()) {
      (void)S->SetLocation(vxTBitmap);
      TCanvas* dst = S->Canvas();
      TCanvas* src = DstBitmap->Canvas();
      if (dst && src) dst->CopyRect(TRect{0, 0, S->Width(), S->Height()}, src, r);
    }
  } else {
    (void)S->SetPixelFormat(vx24RGB);
    const int32_t x1 = fOwner->XScr2Bmp(r.Left), y1 = fOwner->YScr2Bmp(r.Top);
    const int32_t x2 = fOwner->XScr2Bmp(r.Right), y2 = fOwner->YScr2Bmp(r.Bottom);
    sw = x2 - x1 + 1;
    sh = y2 - y1 + 1;
    TVXLayer* layer0 = fOwner->LayersCount() > 0 ? fOwner->Layer(0) : nullptr;
    TVXBitmap* b0 = layer0 && layer0 != this ? layer0->GetBitmap() : nullptr;
    // Only a rectangle wholly inside the background image is shown; one
    // that leaves it keeps what the magnifier showed before.
    if (b0 && !b0->IsEmpty() && x1 >= 0 && y1 >= 0 && x2 < b0->Width() && y2 < b0->Height() && sw < b0->Width() &&
        sh < b0->Height()) {
      S->Fill(0.0);
      b0->RenderToTVXBitmapEx(S, 0, 0, S->Width(), S->Height(), x1, y1, sw, sh, false, 255, Filter, vxlNormal, 1.0);
    }
  }

  TVXBitmap* alpha = S->AlphaChannel();
  if (!alpha) return;
  if (Magnify.Style == vxmRectangle) {
    alpha->Fill(255.0);
    alpha->SetFull(true);
  } else {
    fillEllipseAlpha(*alpha);
  }
}

void TVXImageLayer::PaintTo(TVXBitmap* DstBitmap, int32_t LyrIdx, std::vector<int32_t>& XLUT,
                            std::vector<int32_t>& YLUT, const TRect* UpdRect, int32_t xDst, int32_t yDst,
                            int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                            bool EnableAlpha, bool SolidBackground, TResampleFilter Filter,
                            TVXAntialiasMode RotationFilter, bool ResizingLayer) {
  if (!DstBitmap) return;
  if (fOriginalAspectRatio == 0) RecordAspectRatio();
  if (FastDrawingActive()) {
    if (fastEffectBit(vxleNoImageFilters)) Filter = rfNone;
    if (fastEffectBit(vxleNoRotationFilter)) RotationFilter = vxrNone;
  }
  const double zoomX = fOwner ? fOwner->ZoomX() : 100.0;
  const int32_t framePen = static_cast<int32_t>(Round(fBorderWidth * zoomX / 100));

  // A background image at its natural place and size goes straight in.
  if (LyrIdx == 0 && fResizedWidth == 0 && fResizedHeight == 0 && PosX() == 0 && PosY() == 0 && Rotate() == 0 &&
      !SoftShadow->Enabled && !InnerGlow->Enabled && !(fOwner && fOwner->HasBeforeDrawLayerHandler())) {
    DrawRenderedBitmap(DstBitmap, LyrIdx, fState.Bitmap.get(), false, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc,
                       dxSrc, dySrc, EnableAlpha, SolidBackground, Filter);
    fClientAreaBox = TRect{xDst, yDst, xDst + dxDst, yDst + dyDst};
    fDrawingInfo = TVXDrawingInfo{xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};
    drawFrame(DstBitmap, xDst, yDst, dxDst, dyDst, framePen);
    return;
  }
  if (fState.Bitmap->IsEmpty()) {
    CalcClientAreaBox(true);
    return;
  }

  // The box describes the turned picture while it is drawn; every way out
  // of here puts the layer's own values back.
  BoxRestorer restorer(fResizedWidth, fResizedHeight, fPosX, fPosY);
  TVXBitmap* S = fState.Bitmap.get();
  bool frameDrawn = false;
  std::unique_ptr<TVXBitmap> temp;       // resized copy with the frame
  std::unique_ptr<TVXBitmap> tempAlpha;  // opaque alpha for a picture without one
  std::unique_ptr<TVXBitmap> rotated;
  bool sIsView = false;

  // A copy at the drawn size with the frame drawn in, so that it turns or
  // casts its shadow with the picture.
  auto sizedCopy = [&](int32_t W, int32_t H) {
    temp = std::make_unique<TVXBitmap>();
    if (!temp->Allocate(W, H, fState.Bitmap->PixelFormat())) throw EVXException("Cannot allocate the layer bitmap");
    VXResampleInto(fState.Bitmap.get(), temp.get(), rfNone, TVXProgressEvent{}, nullptr);
    drawFrame(temp.get(), 0, 0, W, H, framePen);
    frameDrawn = true;
    S = temp.get();
  };

  const double angle = Rotate();
  if (angle != 0) {
    // Everything from the current box and rotation, nothing kept from an
    // earlier paint.
    const int32_t W = Width(), H = Height();
    const int32_t px = PosX(), py = PosY();
    if (fState.Bitmap->Width() != W || fState.Bitmap->Height() != H || fBorderWidth >= 1) sizedCopy(W, H);
    TVXBitmap* sAlpha = S->HasAlphaChannel() ? S->AlphaChannel() : nullptr;
    if (!sAlpha) {
      tempAlpha = TVXBitmap::CreateAsAlphaChannel(S->Width(), S->Height(), vxMemory);
      if (!tempAlpha || tempAlpha->IsEmpty()) throw EVXException("Cannot allocate the layer bitmap");
      sAlpha = tempAlpha.get();
    }
    if (RotationFilter == vxrBilinear || RotationFilter == vxrBicubic) {
      rotated = std::make_unique<TVXBitmap>();
      VXRotateInterpolatedTo(S, rotated.get(), clBlack, angle, RotationFilter, TVXProgressEvent{}, nullptr);
      auto rotatedAlpha = std::make_unique<TVXBitmap>();
      VXRotateInterpolated8BitTo(sAlpha, rotatedAlpha.get(), 0, angle, RotationFilter);
      rotatedAlpha->SetIsAlpha(true);
      // The channel must cover the picture exactly, whatever size each
      // engine chose for its canvas.
      if (rotatedAlpha->Width() != rotated->Width() || rotatedAlpha->Height() != rotated->Height())
        rotatedAlpha->Resize(rotated->Width(), rotated->Height(), 0.0, int32_t{0}, vxhLeft, vxvTop);
      rotated->ReplaceAlphaChannel(std::move(rotatedAlpha));
      temp.reset();
      tempAlpha.reset();
      if (rotated->HasAlphaChannel()) rotated->AlphaChannel()->SyncFull();
    } else {
      const bool ownsSource = temp != nullptr;
      auto view = std::make_unique<TVXVirtualRotatedBitmap>(S, angle, TColor(0), ownsSource);
      if (ownsSource) (void)temp.release();
      auto alphaView = std::make_unique<TVXVirtualRotatedBitmap>(sAlpha, angle, TColor(0), false);
      alphaView->SetIsAlpha(true);
      alphaView->SetFull(false);
      view->ReplaceAlphaChannel(std::move(alphaView));
      rotated = std::move(view);
      sIsView = true;
    }
    S = rotated.get();
    fResizedWidth = S->Width();
    fResizedHeight = S->Height();

    std::array<TPoint, 4> pts{TPoint{0, 0}, TPoint{W, 0}, TPoint{W, H}, TPoint{0, H}};
    VXRotatePoints(pts, 4, angle, static_cast<int32_t>(Trunc(W * fRotateCenterX)),
                   static_cast<int32_t>(Trunc(H * fRotateCenterY)));
    int32_t minX = pts[0].X, minY = pts[0].Y;
    for (const TPoint& p : pts) {
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
    }
    fPosX = double(px) + minX;
    fPosY = double(py) + minY;
    for (TPoint& p : pts) {
      p.X = fOwner ? fOwner->XBmp2Scr(p.X + px) : p.X + px;
      p.Y = fOwner ? fOwner->YBmp2Scr(p.Y + py) : p.Y + py;
    }
    RotatedClientAreaPts = pts;
  } else if (SoftShadow->Enabled) {
    // The shadow is computed from a picture that has its final size.
    const int32_t W = Width(), H = Height();
    if (fState.Bitmap->Width() != W || fState.Bitmap->Height() != H || fBorderWidth > 0) sizedCopy(W, H);
  }

  if (fOwner && LyrIdx > 0 && Magnify.Enabled && Magnify.Rate >= 1 && !sIsView)
    magnify(DstBitmap, S, Filter, ResizingLayer);

  DoBeforeDrawLayer(S);
  CalcClientAreaBox(true);
  CalcDrawingInfo(S->Width(), S->Height());
  const TVXDrawingInfo di = fDrawingInfo;
  std::vector<int32_t> xl, yl;
  // A copy or an interpolated turn belongs to this paint and may be changed
  // by the effects; the layer's bitmap and a rotated view may not.
  const bool sIsPrivate = S != fState.Bitmap.get() && !sIsView;
  DrawRenderedBitmap(DstBitmap, LyrIdx, S, sIsPrivate, xl, yl, UpdRect, di.XDst, di.YDst, di.WidthDst, di.HeightDst,
                     di.XSrc, di.YSrc, di.WidthSrc, di.HeightSrc, EnableAlpha, SolidBackground, Filter);
  if (!frameDrawn) drawFrame(DstBitmap, di.XDst, di.YDst, di.WidthDst, di.HeightDst, framePen);
}

}  // namespace varnexa
