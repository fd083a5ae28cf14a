// TVarnexaView update and paint road: the locks, Update, the window
// messages, Paint, PaintRect and its blit, PaintToEx with the per-layer
// loop, the background, partial repaints and DrawTo.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/colour_spaces.h"
#include "foundation/drawdib_calls.h"
#include "foundation/fitting.h"
#include "foundation/settings_types.h"
#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "processing/gaussian_blur.h"
#include "viewer/view_background.h"
#include "viewer/view_overlays.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The view's private messages besides those of the front end (io_viewer.h).
constexpr uint32_t kMsgAfterUpdate = 8025;

// True when the update may run in this component state: empty, designing,
// free notification or both of these.
bool updatableState(TComponentState State) {
  State.Exclude(csDesigning);
  State.Exclude(csFreeNotification);
  return State == TComponentState();
}

// The build date shown by the version line.
constexpr const char* kBuildDate = VARNEXA_VIEW_BUILD_DATE;

// Whether a debugger traces this process (Linux: TracerPid in the status file).
bool runningUnderDebugger() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

const char* layerKindName(TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkImage: return "Image";
    case vxlkShape: return "Shape";
    case vxlkLine: return "Line";
    case vxlkPolyline: return "Polyline";
    case vxlkText: return "Text";
    case vxlkAngle: return "Angle";
  }
  return "Layer";
}

// The alpha the masked drawing gives a layer: its own alpha (255 without)
// limited by the mask layer's grey value at the same canvas point; 0 where
// the mask does not reach.
std::unique_ptr<TVXBitmap> combinedMaskAlpha(TVXLayer* Layer, TVXBitmap* Bitmap, TVXLayer* MaskLayer) {
  TVXBitmap* mask = MaskLayer->GetBitmap();
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  auto alpha = TVXBitmap::CreateAsAlphaChannel(w, h, vxMemory);
  if (!mask || mask->IsEmpty() || mask->GetPixelFormat() != vx8g || w <= 0 || h <= 0) return alpha;
  TVXBitmap* own = Bitmap->AlphaChannelOpt();
  // An alpha channel of another size than its bitmap is not read.
  if (own && (own->Width() != w || own->Height() != h)) own = nullptr;
  const double lx = Layer->PosXD(), ly = Layer->PosYD();
  const double lw = std::max(Layer->WidthD(), 1.0), lh = std::max(Layer->HeightD(), 1.0);
  const double mx = MaskLayer->PosXD(), my = MaskLayer->PosYD();
  const double mw = std::max(MaskLayer->WidthD(), 1.0), mh = std::max(MaskLayer->HeightD(), 1.0);
  const int32_t maskW = mask->Width(), maskH = mask->Height();
  for (int32_t y = 0; y < h; ++y) {
    auto* out = static_cast<uint8_t*>(alpha->GetScanLine(y));
    const auto* ownRow = own ? static_cast<const uint8_t*>(own->GetScanLine(y)) : nullptr;
    const double cy = ly + (y + 0.5) * lh / h;
    const int64_t sy = int64_t(std::floor((cy - my) * maskH / mh));
    const auto* maskRow =
        sy >= 0 && sy < maskH ? static_cast<const uint8_t*>(mask->GetScanLine(int32_t(sy))) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t m = 0;
      if (maskRow) {
        const double cx = lx + (x + 0.5) * lw / w;
        const int64_t sx = int64_t(std::floor((cx - mx) * maskW / mw));
        if (sx >= 0 && sx < maskW) m = maskRow[sx];
      }
      const uint8_t a = ownRow ? ownRow[x] : 255;
      out[x] = std::min(a, m);
    }
  }
  alpha->SetFull(false);
  return alpha;
}

}  // namespace

// ---- locks ------------------------------------------------------------------------------

void TVarnexaView::LockUpdate() { ++fUpdateLocked; }

void TVarnexaView::UnlockUpdateEx() {
  if (fUpdateLocked > 0) --fUpdateLocked;
}

void TVarnexaView::UnlockUpdate() {
  UnlockUpdateEx();
  if (fUpdateLocked == 0) Update();
}

void TVarnexaView::LockPaint() { ++fLockPaint; }

int32_t TVarnexaView::UnlockPaint() {
  if (fLockPaint > 0) --fLockPaint;
  if (fLockPaint == 0) Update();
  return fLockPaint;
}

int32_t TVarnexaView::NPUnlockPaint() {
  if (fLockPaint > 0) --fLockPaint;
  return fLockPaint;
}

// ---- update ------------------------------------------------------------------------------

void TVarnexaView::UpdateNoPaint() {
  fBlockPaint = true;
  try {
    Update();
  } catch (...) {
    fBlockPaint = false;
    throw;
  }
  fBlockPaint = false;
}

void TVarnexaView::Update() {
  if (fUpdateLocked > 0 || designerBlank() || !updatableState(ComponentState())) return;
  if (fPendingLayersChange) {
    fPendingLayersChange = false;
    ImageChange(3);
  }
  WaitForImageReady();
  fInsideUpdate = true;
  struct Finally {
    TVarnexaView* view;
    ~Finally() {
      if (view->HandleAllocated()) view->postAfterUpdate();
      view->fUpdateReason = vxurDefault;
      view->fInsideUpdate = false;
    }
  } finally{this};

  if (fNeedUpdateLiveBackground && BackgroundStyle() == vxbsBlurredImage) updateLiveBackground();
  // The layers' cached masks are rebuilt lazily by the layers themselves.
  for (auto& layer : fLayers) layer->Update();
  fUpdate_MaskCache = -1;
  UpdateCanvasRect();
  applyAutoFit();

  if (VXBitmapValid()) {
    const int32_t w = fVXBitmap->Width(), h = fVXBitmap->Height();
    if (w != fBitmapWidth || h != fBitmapHeight) {
      fBitmapWidth = w;
      fBitmapHeight = h;
      if (fSelectionMask && (fSelectionMask->Width() != w || fSelectionMask->Height() != h)) {
        if (fSelected)
          fSelectionMask->Resize(w, h);
        else
          fSelectionMask->AllocateBits(w, h, fSelectionMaskDepth);
      }
    }
    if (fVXBitmap->HasAlphaChannel()) {
      TVXBitmap* alpha = fVXBitmap->AlphaChannel();
      if (alpha->Width() != w || alpha->Height() != h) {
        if (alpha->Allocate(w, h, vx8g)) alpha->Fill(255.0);
      }
    }
  }
  if (!HandleAllocated()) return;

  if (HasParentWindow() && !designerBlank()) {
    const int32_t cw = TControl::ClientWidth(), ch = TControl::ClientHeight();
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    bool clamped = false;
    const int32_t vx = std::clamp(fViewX, 0, std::max(mx, 0));
    const int32_t vy = std::clamp(fViewY, 0, std::max(my, 0));
    if (vx != fViewX) {
      DoViewChanging(0, vx);
      fViewX = vx;
      clamped = true;
    }
    if (vy != fViewY) {
      DoViewChanging(1, vy);
      fViewY = vy;
      clamped = true;
    }
    if (clamped) DoViewChange(0);
    try {
      updateScrollBars();
    } catch (...) {
      // A scroll-bar failure does not stop the update.
    }
    if ((TControl::ClientWidth() != cw || TControl::ClientHeight() != ch) && !fUpdateInsideUpdate) {
      fUpdateInsideUpdate = true;
      try {
        Update();
      } catch (...) {
        fUpdateInsideUpdate = false;
        throw;
      }
      fUpdateInsideUpdate = false;
      fInsideUpdate = true;
    }
  }
  CalcExtents();
  // The conversions are right before the next paint, too.
  CalcViewRectangles();
  UpdateZoomTables();
  // The rulers and the navigation buttons follow the geometry once they
  // exist (incomplete: not built yet).
  fUpdateBackBuffer = true;
  fFullUpdateRequest = true;
  if (HasParentWindow() && !fBlockPaint && fUpdateInvalidate) Invalidate();
  if (fNavigator && fNavigator->LockPaintCount() == 0) {
    if (fUpdateReason == vxurDefault || fUpdateReason == vxurIO) fNavigator->Update();
    UpdateNavigator();
  }
}

void TVarnexaView::postAfterUpdate() { PostMessage(Handle(), kMsgAfterUpdate, 0, 0); }

void TVarnexaView::updateLiveBackground() {
  fNeedUpdateLiveBackground = false;
  if (!fLiveBackground) fLiveBackground = std::make_unique<TVXBitmap>();
  fLiveBackground->FreeImage(true);
  TVXBitmap* source = fLayers.empty() ? nullptr : fLayers.front()->GetBitmap();
  if (!source || source->IsEmpty() || Width() <= 0 || Height() <= 0) return;
  try {
    if (!fLiveBackground->Allocate(Width(), Height(), vx24RGB)) return;
    const TRGB c = VXColorToRGB(fBackground);
    fLiveBackground->Fill(TRGBA{c.b, c.g, c.r, 255});
    const TRect r = VXFitRectInArea(source->Width(), source->Height(), Width(), Height(), 0, 0, true, true, true,
                                    true, 0, false);
    source->RenderToTVXBitmapEx(fLiveBackground.get(), r.Left, r.Top, r.Width(), r.Height(), 0, 0, source->Width(),
                                source->Height(), false, 255, rfFastLinear, vxlNormal, 1.0);
    VXGaussianBlur(fLiveBackground.get(), this, 8.0, TVXProgressEvent());
  } catch (...) {
    fLiveBackground->FreeImage(true);
  }
}

// ---- window messages ---------------------------------------------------------------------

void TVarnexaView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // The paint covers everything: erasing would only flicker.
      Message.Result = 0;
      return;
    case WM_SIZE:
      TVXView::WndProc(Message);
      if (!fInsideUpdate) handleSizeMessage();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TVXView::WndProc(Message);
      if (HandleAllocated()) postAfterUpdate();
      Invalidate();
      return;
    case WM_TIMER: handleTimer(uintptr_t(Message.WParam)); return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      TVXView::WndProc(Message);
      handleScrollMessage(Message, Message.Msg == WM_HSCROLL);
      return;
    case CM_MOUSELEAVE:
      TVXView::WndProc(Message);
      for (auto& ui : fUserInteractions)
        if (ui->Enabled()) ui->MouseLeave();
      return;
    case kIOMsgUpdate: Update(); return;
    case kMsgRestartPlayback:
      if (fPlaying) startPlayTimer();
      return;
    case kMsgAfterUpdate:
      // The hover toolbar is re-placed here once it exists (incomplete).
      return;
    case kIOMsgDShowNewFrame: handleDShowNewFrame(Message); return;
    case kIOMsgDShowEvent: handleDShowEvent(Message); return;
    case kIOMsgMediaFoundation: handleMediaFoundationNotify(Message); return;
    case kIOMsgProgress:
      if (fOnProgress) fOnProgress(fVarnexaIO ? static_cast<TObject*>(fVarnexaIO) : this, int32_t(Message.WParam));
      return;
    case kIOMsgFinishWork:
      if (fOnFinishWork) fOnFinishWork(fVarnexaIO ? static_cast<TObject*>(fVarnexaIO) : this);
      return;
    case kIOMsgImageLoaded:
      // The load is at its end: what it left for the view is taken first.
      if (fVarnexaIO && fVarnexaIO->hasViewerHandOvers()) {
        WaitForImageReady();
        if (fVarnexaIO->AsyncRunning() == 0) fVarnexaIO->runViewerHandOvers();
      }
      if (OnImageLoaded) OnImageLoaded(fVarnexaIO ? static_cast<TObject*>(fVarnexaIO) : this);
      return;
    default: TVXView::WndProc(Message);
  }
}

void TVarnexaView::handleSizeMessage() {
  AbortTransition();
  fNeedUpdateLiveBackground = true;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

// ---- paint ------------------------------------------------------------------------------

TVXDisplayGridKind TVarnexaView::EffectiveDisplayGridKind() {
  if (fDisplayGridKind != vxdgAuto) return fDisplayGridKind;
  const int32_t minZoom = VXGetGlobalSettings()->MinZoomDisplayGrid;
  if (fZoomX >= minZoom || fZoomY >= minZoom) return vxdgPixelGrid;
  if (!fShowRulers.Empty()) return vxdgRulerGuides;
  return vxdgGuideLines;
}

void TVarnexaView::SetDisplayGridKind(TVXDisplayGridKind Value) {
  fDisplayGridKind = Value;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVarnexaView::SetDisplayGridLyr(int32_t Value) {
  fDisplayGridLyr = Value;
  Update();
}

void TVarnexaView::Paint() {
  if (!HandleAllocated()) return;
  const int32_t cw = TControl::ClientWidth(), ch = TControl::ClientHeight();
  if ((!HasParentWindow() || cw == 0 || ch == 0) && !fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return;
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  if (designerBlank()) {
    VXDrawBackground(canvas, nullptr, BackgroundStyle(), fBackground, BackgroundColor2(), 0, 0, cw, ch, 0, 0, 0, 0,
                     ChessboardSize(), ChessboardBrushStyle(), GradientEndColor(), Wallpaper(), WallpaperStyle(),
                     nullptr, true, this, true);
  } else {
    try {
      if (fLockPaint == 0) {
        TRect rc{0, 0, cw, ch};
        if (!fFullUpdateRequest) {
          TRect clip;
          if (GetClipBox(canvas->Handle(), &clip) != 0 && clip.Right != 0 && clip.Bottom != 0) rc = clip;
        }
        rc.Left = std::max(rc.Left, RulerAreaLeft());
        rc.Top = std::max(rc.Top, RulerAreaTop());
        rc.Right = std::min(rc.Right, cw - RulerAreaRight());
        rc.Bottom = std::min(rc.Bottom, ch - RulerAreaBottom());
        PaintRect(rc);
        switch (EffectiveDisplayGridKind()) {
          case vxdgGuideLines: PaintGuideLines(canvas, fExtX, fExtY, fOffX, fOffY, cw, ch); break;
          // The ruler guides need the rulers (incomplete: not built yet).
          default: break;
        }
        paintZoneCursorOverlay();
        if (OnDrawCanvas) OnDrawCanvas(this, canvas, TRect{0, 0, cw, ch});
        if (fIsNavigator && fNavigatorActualRect.Right > fNavigatorActualRect.Left) {
          // The frame of the attached view's visible area, in bitmap pixels.
          TBrushStyle oldBrush = canvas->Brush()->Style();
          canvas->Brush()->SetStyle(bsClear);
          canvas->Pen()->SetColor(fSelColor1);
          canvas->Pen()->SetWidth(1);
          canvas->Pen()->SetMode(pmCopy);
          canvas->Pen()->SetStyle(psSolid);
          canvas->Rectangle(XBmp2Scr(fNavigatorActualRect.Left, false), YBmp2Scr(fNavigatorActualRect.Top, false),
                            XBmp2Scr(fNavigatorActualRect.Right, false),
                            YBmp2Scr(fNavigatorActualRect.Bottom, false));
          canvas->Brush()->SetStyle(oldBrush == bsClear ? bsSolid : oldBrush);
        }
      }
      fFullUpdateRequest = false;
      if (fSelected || !fVectorizedSelection->IsEmpty()) DrawSelection(false);
      if (OnPaint) OnPaint(this);
    } catch (...) {
      // A failing layer, tool or handler never breaks the paint cycle.
    }
  }
  if (DrawVersion()) drawVersionLine();
  // The rulers paint here once they exist (incomplete).
  if (!fInteractionHint.empty() && fEnableInteractionHints) {
    TFont* font = canvas->Font();
    font->SetColor(clInfoText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clInfoBk);
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Pen()->SetStyle(psSolid);
    const int32_t tw = std::max(canvas->TextWidth(fInteractionHint), canvas->TextWidth(fInteractionHintMinText));
    const int32_t th = canvas->TextHeight(fInteractionHint);
    const int32_t w = tw + 8, h = th + 4;
    int32_t x = fInteractionHintX, y = fInteractionHintY;
    if (fInteractionHintCenter) {
      x -= w / 2;
      y -= h / 2;
    }
    canvas->Rectangle(x, y, x + w, y + h);
    canvas->TextOut(x + 4 + (tw - canvas->TextWidth(fInteractionHint)) / 2, y + 2, fInteractionHint);
  }
  if (fAutoCursors && fFirstCursor) {
    fFirstCursor = false;
    SetCursor(Cursor());
  }
}

void TVarnexaView::drawVersionLine() {
  TCanvas* canvas = Canvas();
  TFont* font = canvas->Font();
  font->SetName("Arial");
  font->SetSize(13);
  font->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  std::vector<std::string> lines{" Varnexa " + VarnexaVersion() + " (" + kBuildDate + ") "};
  if (runningUnderDebugger()) {
    const int32_t zoom = int32_t(Round(fZoomX));
    if (LayersCount() > 1) {
      TVXLayer* layer = CurrentLayer();
      lines.push_back(Format(" Debugging: Layer %d (%s) of %d (%d%%) ",
                             {fLayersCurrent, layer ? layerKindName(layer->Kind()) : "", LayersCount(), zoom}));
    } else {
      const int32_t w = VXBitmapValid() ? fVXBitmap->Width() : 0, h = VXBitmapValid() ? fVXBitmap->Height() : 0;
      lines.push_back(Format(" Debugging: Image %d x %d (%d%%) ", {w, h, zoom}));
    }
  }
  int32_t y = TControl::ClientHeight() - RulerAreaBottom();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    y -= canvas->TextHeight(*it);
    canvas->TextOut(TControl::ClientWidth() - RulerAreaRight() - canvas->TextWidth(*it), y, *it);
  }
}

void TVarnexaView::paintZoneCursorOverlay() {
  if (fCurrentZoneCursor == vxcsDefault) return;
  TPoint pt{0, 0};
  if (!GetCursorPos(pt)) return;
  pt = ScreenToClient(pt);
  ZoneCursorArea area;
  area.ClientWidth = TControl::ClientWidth();
  area.ClientHeight = TControl::ClientHeight();
  area.ImageArea = TRect{RulerAreaLeft(), RulerAreaTop(), area.ClientWidth - RulerAreaRight(),
                         area.ClientHeight - RulerAreaBottom()};
  area.CloneTool = fMouseInteractGeneral.Contains(miCloneTool);
  const int32_t sx = int32_t(Round(fCurrentZoneCursorWidth * fZoomX / 100));
  const int32_t sy = int32_t(Round(fCurrentZoneCursorHeight * fZoomY / 100));
  PaintZoneCursor(Canvas(), fCurrentZoneCursor, pt, sx, sy, true, fZoneCursorRect, area);
}

void TVarnexaView::PaintRect(const TRect& rc) {
  if (!HasParentWindow() && !fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return;
  if (ToolsNeedBackBufferUpdate()) fUpdateBackBuffer = true;
  markOuterLive();
  const int32_t cw = std::max(TControl::ClientWidth(), 0), ch = std::max(TControl::ClientHeight(), 0);
  if (cw == 0 || ch == 0) return;
  if (fBackBuffer->Width() != cw || fBackBuffer->Height() != ch) {
    if (!fBackBuffer->Allocate(cw, ch, vx24RGB)) return;
    fUpdateBackBuffer = true;
  }
  if (fUpdateBackBuffer) {
    // Cleared first: a new request raised while rendering stays pending.
    fUpdateBackBuffer = false;
    TRect r = rc;
    try {
      PaintToEx(fBackBuffer.get(), &r, true, true);
      if (OnDrawBackBuffer) OnDrawBackBuffer(this);
    } catch (...) {
      fUpdateBackBuffer = true;
      throw;
    }
  }
  fillBitmapInfoHeader();
  ToolsPaintBackBuffer();
  const int32_t w = std::min(rc.Width(), cw), h = std::min(rc.Height(), ch);
  if (w > 0 && h > 0 && !ToolsPaintRectExclusive(Canvas())) blit(rc, w, h);
  if (fPolySelecting && !fLassoSelecting) drawPolygonRubberBand(Canvas());
  ToolsPaintRect(Canvas());
  fOldHandle = Handle();
}

void TVarnexaView::fillBitmapInfoHeader() {
  fBitmapInfoHeader256 = BitmapInfo256();
  BITMAPINFOHEADER& h = fBitmapInfoHeader256.Header;
  h.biSize = 40;
  h.biWidth = fBackBuffer->Width();
  h.biHeight = fBackBuffer->Height();
  h.biPlanes = 1;
  h.biCompression = 0;
  if (fBackBuffer->GetPixelFormat() == vx1g) {
    h.biBitCount = 1;
    fBitmapInfoHeader256.Colors[1] = TRGBQuad{255, 255, 255, 0};
  } else {
    h.biBitCount = 24;
  }
}

void TVarnexaView::blit(const TRect& rc, int32_t w, int32_t h) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TCanvas* canvas = Canvas();
  HDC dc = canvas->Handle();
  if ((fUseDrawDibDraw || settings->SystemColors <= 8) && !settings->IsRemoteSession) {
    // DrawDib reads the rows bottom-up from the last scan line: only a
    // buffer whose rows lie that way in one block can go that path.
    const int32_t rows = fBackBuffer->Height();
    auto* last = static_cast<uint8_t*>(fBackBuffer->GetScanLine(rows - 1));
    auto* first = static_cast<uint8_t*>(fBackBuffer->GetScanLine(0));
    if (last && first && first == last + int64_t(rows - 1) * fBackBuffer->GetRowLen()) {
      VXDrawDibDraw(reinterpret_cast<HDRAWDIB>(fHDrawDib), dc, rc.Left, rc.Top, w, h,
                    &fBitmapInfoHeader256.Header, last, rc.Left, rc.Top, w, h, 0);
      return;
    }
  }
  TCanvas* source = fBackBuffer->Canvas();
  if (!source) return;
  if (settings->SystemColors < 24 && !settings->IsRemoteSession) {
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, rc.Left, rc.Top, w, h, source->Handle(), rc.Left, rc.Top, w, h, SRCCOPY);
    return;
  }
  // The navigator's shaded blit (vxnoMarkOuter) belongs to the navigator
  // services; it draws the plain picture until they add it.
  BitBlt(dc, rc.Left, rc.Top, w, h, source->Handle(), rc.Left, rc.Top, SRCCOPY);
}

// ---- PaintToEx ------------------------------------------------------------------------------

void TVarnexaView::paintBackground(TVXBitmap* ABitmap, const TRect* UpdRect, bool LayerOpaque) {
  if (LayerOpaque) return;
  TCanvas* canvas = ABitmap->Canvas();
  if (!canvas) return;
  const TRect all{0, 0, ABitmap->Width(), ABitmap->Height()};
  const TRect clip = UpdRect ? *UpdRect : all;
  HRGN region = CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom);
  SelectClipRgn(canvas->Handle(), region);
  try {
    if (OnDrawBackground) {
      OnDrawBackground(this, canvas, clip);
    } else {
      if (fNeedUpdateLiveBackground && BackgroundStyle() == vxbsBlurredImage) updateLiveBackground();
      // The colours go through the style mapping (elements 0 and 2: the
      // background and the gradient end).
      VXDrawBackground(canvas, ABitmap->VclBitmap(), BackgroundStyle(),
                       VXGetStyleColor(this, 0, fBackground, false, true), BackgroundColor2(), 0, 0, all.Right,
                       all.Bottom, fOffX, fOffY, fOffX + fZZWW, fOffY + fZZHH, ChessboardSize(),
                       ChessboardBrushStyle(), VXGetStyleColor(this, 2, GradientEndColor(), false, true),
                       Wallpaper(), WallpaperStyle(),
                       fLiveBackground.get(), true, this, designerBlank());
    }
  } catch (...) {
    SelectClipRgn(canvas->Handle(), nullptr);
    DeleteObject(region);
    throw;
  }
  SelectClipRgn(canvas->Handle(), nullptr);
  DeleteObject(region);
}

void TVarnexaView::PaintToEx(TVXBitmap* ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets) {
  if (!ABitmap) return;
  UpdateCanvasRect();
  CalcViewRectangles();
  UpdateZoomTables();
  if (designerBlank()) return;
  if (LayersCount() <= 1 && (fLayersRect.width == 0 || fLayersRect.height == 0)) return;
  if (VXBitmapValid() && fVXBitmap->HasAlphaChannel()) {
    TVXBitmap* alpha = fVXBitmap->AlphaChannelOpt();
    if (alpha && (alpha->Width() != fVXBitmap->Width() || alpha->Height() != fVXBitmap->Height())) return;
  }
  const TVXLayerFastDrawingEffects fastEffects = VXGetGlobalSettings()->LayerFastDrawingEffects;
  bool first = true;
  // The soft crop shades round layer 0's drawn place, known only when it was
  // drawn in this pass.
  bool layer0Painted = false;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* layer = fLayers[size_t(i)].get();
    if (!layer->Visible() || i == fLayersEditingLayer) continue;
    TVXBitmap* layerBitmap = layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
    if (layerBitmap && layerBitmap->Width() < fMinBitmapSize && layerBitmap->Height() < fMinBitmapSize) continue;
    // A mask layer right above masks this one.
    TVXLayer* maskLayer = nullptr;
    if (i + 1 < LayersCount() && fLayers[size_t(i + 1)]->IsMask() && !layer->IsMask() && layer->Rotate() == 0 &&
        layerBitmap && !(fastEffects.Contains(vxleNoMasks) && LayersFastDrawingActive()))
      maskLayer = fLayers[size_t(i + 1)].get();
    // vxsfAlphaBlend's temporary mask is the layer's own full box (all 255):
    // it leaves the layer's alpha as it is, so no mask is built for it.
    std::unique_ptr<TVXBitmap> ownAlpha;
    bool masked = false;
    if (maskLayer) {
      std::unique_ptr<TVXBitmap> combined = combinedMaskAlpha(layer, layerBitmap, maskLayer);
      ownAlpha = layerBitmap->DetachAlphaChannel(false);
      layerBitmap->ReplaceAlphaChannel(std::move(combined));
      masked = true;
    }
    try {
      if (first && drawBackground) {
        // The background is hidden only by an opaque layer 0 covering the
        // whole destination at the origin.
        const bool covers = i == 0 && !masked && layerBitmap && fOffX <= 0 && fOffY <= 0 &&
                            frx >= ABitmap->Width() && fry >= ABitmap->Height() && layer->Rotate() == 0 &&
                            layer->PosX() == 0 && layer->PosY() == 0 &&
                            (!layerBitmap->HasAlphaChannel() || !fEnableAlphaChannel ||
                             layerBitmap->AlphaChannelOpt()->Full());
        paintBackground(ABitmap, UpdRect, covers);
      }
      TResampleFilter filter = fActualZoomFilter;
      if (fZoomX == 100 && fZoomY == 100 && layer->Width() == layer->OriginalWidth() &&
          layer->Height() == layer->OriginalHeight())
        filter = rfNone;
      // A background image at its natural place and size reads the view's
      // tables; other layers make their own.
      std::vector<int32_t> xTable, yTable;
      if (i == 0 && fLayersRect.x == 0 && fLayersRect.y == 0 && layerBitmap && layer->PosX() == 0 &&
          layer->PosY() == 0 && layer->Rotate() == 0 && layer->Width() == layerBitmap->Width() &&
          layer->Height() == layerBitmap->Height()) {
        xTable = fXScr2Bmp;
        yTable = fYScr2Bmp;
      }
      layer->PaintTo(ABitmap, i, xTable, yTable, UpdRect, fOffX, fOffY, frx, fry, fo1x, fo1y, fo2x, fo2y,
                     fEnableAlphaChannel, BackgroundStyle() == vxbsSolid && first, filter,
                     fLayersRotationUseFilterOnPreview ? fLayersRotationFilter : vxrNone, false);
      if (i == 0) layer0Painted = true;
      AfterLayerPaint(i, ABitmap, UpdRect);
      // The shade outside the current layer follows right after it.
      if (drawGadgets && i == fLayersCurrent && layer->DrawOuter()) DrawLayerOuter(ABitmap, i);
      if (OnDrawLayer) OnDrawLayer(this, ABitmap, i);
    } catch (...) {
      if (masked) layerBitmap->ReplaceAlphaChannel(std::move(ownAlpha));
      throw;
    }
    if (masked) layerBitmap->ReplaceAlphaChannel(std::move(ownAlpha));
    first = false;
  }
  if ((fSoftCrop == vxsfGrid || fSoftCrop == vxsfAdd) && layer0Painted && ABitmap->GetPixelFormat() == vx24RGB) {
    const TVXDrawingInfo& di = fLayers.front()->DrawingInfo();
    ApplySoftCrop(ABitmap, fSoftCrop, fSoftCropValue, TRect{di.XDst, di.YDst, di.WidthDst, di.HeightDst});
  }
  if (first && drawBackground) paintBackground(ABitmap, UpdRect, false);
  if (drawGadgets) paintLayerGadgets(ABitmap);
  // With drawGadgets the selection overlay and the pixel grid follow here.
  if (drawGadgets) paintSelectionOverlay(ABitmap);
  if (drawGadgets && EffectiveDisplayGridKind() == vxdgPixelGrid) {
    const int32_t index = fDisplayGridLyr > -1 ? std::min(fDisplayGridLyr, LayersCount() - 1) : fLayersCurrent;
    TVXLayer* layer = Layer(index);
    const int32_t minZoom = VXGetGlobalSettings()->MinZoomDisplayGrid;
    if (layer && layer->Visible() && (fZoomX >= minZoom || fZoomY >= minZoom) &&
        (ABitmap->Width() > 1 || ABitmap->Height() > 1)) {
      const TVXDrawingInfo& di = layer->DrawingInfo();
      PixelGridParams p;
      p.DestX = di.XDst;
      p.DestY = di.YDst;
      p.DestWidth = di.WidthDst;
      p.DestHeight = di.HeightDst;
      p.SrcWidth = di.WidthSrc;
      p.SrcHeight = di.HeightSrc;
      p.HighlightedPixel = fHighlightedPixel;
      p.HighlightedPixelColor = fHighlightedPixelColor;
      p.Bmp2Scr = [layer](int32_t bx, int32_t by) { return TPoint{layer->ConvXBmp2Scr(bx), layer->ConvYBmp2Scr(by)}; };
      if (TCanvas* canvas = ABitmap->Canvas()) PaintPixelGrid(canvas, p);
    }
  }
}

void TVarnexaView::AfterLayerPaint(int32_t, TVXBitmap*, const TRect*) {}

void TVarnexaView::DrawTo(TCanvas* ACanvas) {
  if (!ACanvas) return;
  TCanvas* source = fBackBuffer->Canvas();
  if (!source) return;
  ACanvas->CopyRect(TRect{0, 0, frx, fry}, source, TRect{fOffX, fOffY, fOffX + frx, fOffY + fry});
}

// ---- partial repaints ---------------------------------------------------------------------

void TVarnexaView::AddToPendingInvalidateRect(const TRect& rclip, bool Reset) {
  if (Reset) {
    fPendingInvalidateRect = TRect{0, 0, 0, 0};
    return;
  }
  if (rclip.Left == 0 && rclip.Right == 0) return;
  TRect& p = fPendingInvalidateRect;
  if (p.Left == 0 && p.Right == 0) {
    p = rclip;
    return;
  }
  p = TRect{std::min(p.Left, rclip.Left), std::min(p.Top, rclip.Top), std::max(p.Right, rclip.Right),
            std::max(p.Bottom, rclip.Bottom)};
}

void TVarnexaView::InvalidatePendingRect() {
  const TRect p = fPendingInvalidateRect;
  if (!(p.Left == 0 && p.Right == 0) && HandleAllocated()) InvalidateRect(Handle(), &p, false);
  fPendingInvalidateRect = TRect{0, 0, 0, 0};
}

void TVarnexaView::UpdateRect(const TRect& rclip, bool UpdateNow) {
  fUpdateBackBuffer = true;
  if (!HandleAllocated()) return;
  InvalidateRect(Handle(), &rclip, false);
  if (UpdateNow) UpdateWindow(Handle());
}

void TVarnexaView::RepaintRulers() {
  // The rulers are not built (incomplete): with no ruler there is nothing
  // to repaint.
}

// ---- fast drawing ---------------------------------------------------------------------------

void TVarnexaView::paintLayerGadgets(TVXBitmap* ABitmap) {
  const TVXMouseInteractLayers mi = fMouseInteractLayers;
  TVXLayer* current = CurrentLayer();
  const bool currentEditsPoints = current && current->SupportsFeature(vxlfPointEditing);
  const bool currentMovesCentre = current && current->SupportsFeature(vxlfMoveRotationCenter);
  const bool interacts = mi.Contains(mlMoveLayers) || mi.Contains(mlResizeLayers) || mi.Contains(mlRotateLayers);
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* layer = fLayers[size_t(i)].get();
    if (!layer->VisibleBox()) continue;
    if (!layer->Selected()) {
      if (fLayersDrawBox) DrawLayerBox(ABitmap->Canvas(), i);
      continue;
    }
    if (interacts || ToolsNeedLayerBox(i) || fLayersDrawBox) DrawLayerBox(ABitmap->Canvas(), i);
    const bool gripsAllowed = !layer->Locked() && !(mi.Contains(mlEditLayerPoints) && currentEditsPoints);
    if (mi.Contains(mlRotateLayers) && gripsAllowed) DrawLayerRotationGrip(ABitmap, i);
    if (mi.Contains(mlResizeLayers) && gripsAllowed) DrawLayerGrips(ABitmap, i);
    if (mi.Contains(mlRotateLayers) && !mi.Contains(mlMoveLayers) && currentMovesCentre)
      DrawLayerRotationCenter(ABitmap, i);
  }
}

bool TVarnexaView::LayersFastDrawingActive() {
  bool result = false;
  switch (fLayersFastDrawing) {
    case vxfFast: result = true; break;
    case vxfNormal: result = false; break;
    case vxfDelayed:
      // Moving, resizing or rotating layers with the mouse and the
      // layer-points tool belong to the mouse tools (not built yet).
      result = fViewStable > 0;
      break;
  }
  if (result && (fMouseInteractGeneral.Contains(miMeasureLength) || fMouseInteractGeneral.Contains(miMeasureRect) ||
                 fMouseInteractGeneral.Contains(miMeasureEllipse) || fMouseInteractGeneral.Contains(miMeasureAngle)))
    result = false;
  return result;
}

}  // namespace varnexa
