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
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// The view's private messages besides those of the front end (io_viewer.h).
constexpr uint32_t kMsgAfterUpdate = 8025;

// True when the update may run in this component state: empty, designing,
// free notification or both of these.
bool updatableState(TComponentState State) {
  // State is passed by value, so the two flags are dropped from a copy. A flag that remains after
  // that makes the comparison false, and Update then returns at once.
  State.Exclude(csDesigning);
  State.Exclude(csFreeNotification);
  return State == TComponentState();
}

// Whether a debugger traces this process (Linux: TracerPid in the status file).
bool runningUnderDebugger() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // "TracerPid:" has ten characters, so the number starts at offset 10 and atoi skips the blank
  // before it. A value of 0 means that nobody traces. If the file can't be opened, the loop ends
  // at once and the answer is false.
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
  // A kind without a case ends here, so the caller gets a printable name and no null pointer.
  return "Layer";
}

// The alpha the masked drawing gives a layer: its own alpha (255 without)
// limited by the mask layer's grey value at the same canvas point; 0 where
// the mask does not reach.
std::unique_ptr<TVXBitmap> combinedMaskAlpha(TVXLayer* Layer, TVXBitmap* Bitmap, TVXLayer* MaskLayer) {
  TVXBitmap* mask = MaskLayer->GetBitmap();
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  auto alpha = TVXBitmap::CreateAsAlphaChannel(w, h, vxMemory);
  // With no mask, an empty one or one that is not 8-bit grey, the channel goes back as it was
  // created. The layer's own alpha is not copied into it.
  if (!mask || mask->IsEmpty() || mask->GetPixelFormat() != vx8g || w <= 0 || h <= 0) return alpha;
  TVXBitmap* own = Bitmap->AlphaChannelOpt();
  // An alpha channel of another size than its bitmap is not read.
  if (own && (own->Width() != w || own->Height() != h)) own = nullptr;
  const double lx = Layer->PosXD(), ly = Layer->PosYD();
  const double lw = std::max(Layer->WidthD(), 1.0), lh = std::max(Layer->HeightD(), 1.0);
  const double mx = MaskLayer->PosXD(), my = MaskLayer->PosYD();
  // The mask's sizes are divisors below, and holding them at 1 or more keeps a flat or empty mask
  // layer from dividing by zero.
  const double mw = std::max(MaskLayer->WidthD(), 1.0), mh = std::max(MaskLayer->HeightD(), 1.0);
  const int32_t maskW = mask->Width(), maskH = mask->Height();
  for (int32_t y = 0; y < h; ++y) {
    auto* out = static_cast<uint8_t*>(alpha->GetScanLine(y));
    const auto* ownRow = own ? static_cast<const uint8_t*>(own->GetScanLine(y)) : nullptr;
    // Rows are sampled at their centres. A layer at 10, 200 high on the canvas with a bitmap of
    // 100 rows puts row 0 at 10 + 0.5 * 200 / 100 = 11. For a mask at 0, 50 high with 25 rows,
    // that is floor(11 * 25 / 50) = row 5.
    const double cy = ly + (y + 0.5) * lh / h;
    // The floor matters left of and above the mask: -0.3 becomes -1 and is rejected, where a plain
    // cast would give 0 and smear the mask's first row or column outwards.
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
      // The smaller value wins, so the mask can only make the layer more transparent: own alpha
      // 200 under mask 80 gives 80, and own alpha 50 under mask 80 stays 50.
      out[x] = std::min(a, m);
    }
  }
  // The channel now holds arbitrary values, so it must not pass as fully opaque with code that
  // asks Full().
  alpha->SetFull(false);
  return alpha;
}

}  // namespace

// ---- locks ------------------------------------------------------------------------------

void TVarnexaView::LockUpdate() { ++fImpl->paint.updateLocked; }

// Releases one lock without updating. The count stops at 0: if a surplus call took it to -1, the
// next LockUpdate would only bring it back to 0 and lock nothing.
void TVarnexaView::UnlockUpdateEx() {
  if (fImpl->paint.updateLocked > 0) --fImpl->paint.updateLocked;
}

// Nested locks need as many unlocks before the update runs. A call without a lock finds the count
// at 0 and updates as well.
void TVarnexaView::UnlockUpdate() {
  UnlockUpdateEx();
  if (fImpl->paint.updateLocked == 0) Update();
}

// Update still runs under this lock and keeps the geometry current. It is Paint that leaves out
// PaintRect, the grid overlays and the rulers while the count is above 0.
void TVarnexaView::LockPaint() { ++fImpl->paint.lockPaint; }

// Returns the number of locks still held. At 0 it runs a full Update, which marks the back buffer
// stale and asks for the repaint that was held back.
int32_t TVarnexaView::UnlockPaint() {
  auto& paint = fImpl->paint;
  if (paint.lockPaint > 0) --paint.lockPaint;
  if (paint.lockPaint == 0) Update();
  return paint.lockPaint;
}

// Drops one lock without calling Update, so the caller has to bring about the repaint.
int32_t TVarnexaView::NPUnlockPaint() {
  if (fImpl->paint.lockPaint > 0) --fImpl->paint.lockPaint;
  return fImpl->paint.lockPaint;
}

// ---- update ------------------------------------------------------------------------------

void TVarnexaView::UpdateNoPaint() {
  // The flag suppresses only the Invalidate at the end of Update; all the geometry work is still
  // done. It must be cleared on both ways out, or later updates would stop asking for a repaint.
  fImpl->paint.blockPaint = true;
  try {
    Update();
  } catch (...) {
    fImpl->paint.blockPaint = false;
    throw;
  }
  fImpl->paint.blockPaint = false;
}

bool TVarnexaView::InsideUpdate() const noexcept { return fImpl->paint.insideUpdate; }

// Brings the derived state in line with the image, the layers and the client size. Layer caches,
// canvas rectangle and auto fit come first, then the scroll position that depends on them, then
// the conversion tables. Nothing is painted here: the method marks the back buffer stale and
// invalidates the window, and the next Paint does the rendering.
void TVarnexaView::Update() {
  auto& image = fImpl->image;
  auto& sel = fImpl->sel;
  if (fImpl->paint.updateLocked > 0 || designerBlank() || !updatableState(ComponentState())) return;
  if (fImpl->layers.pendingChange) {
    // Cleared before the call, so that an Update raised from inside ImageChange does not run it a
    // second time.
    fImpl->layers.pendingChange = false;
    ImageChange(3);
  }
  WaitForImageReady();
  // While this is set, WM_SIZE does not start an update of its own. Scroll bars that come or go
  // below change the client size and would otherwise lead straight back in.
  fImpl->paint.insideUpdate = true;
  // From here on this runs on every way out, the early return without a window and exceptions
  // included. It puts the update reason back to the default, so a caller must set fUpdateReason
  // right before its Update call.
  struct Finally {
    TVarnexaView* view;
    ~Finally() {
      if (view->HandleAllocated()) view->fImpl->postAfterUpdate();
      view->fUpdateReason = vxurDefault;
      view->fImpl->paint.insideUpdate = false;
    }
  } finally{this};

  if (fImpl->paint.needUpdateLiveBackground && BackgroundStyle() == vxbsBlurredImage) fImpl->updateLiveBackground();
  // The layers' cached masks are rebuilt lazily by the layers themselves.
  for (auto& layer : fImpl->layers.list) layer->Update();
  fImpl->paint.maskCache = -1;
  UpdateCanvasRect();
  fImpl->applyAutoFit();

  if (VXBitmapValid()) {
    const int32_t w = image.bitmap->Width(), h = image.bitmap->Height();
    // The selection mask must match the bitmap pixel for pixel, and it is looked at again only
    // after the bitmap's size has changed.
    if (w != fImpl->paint.bitmapWidth || h != fImpl->paint.bitmapHeight) {
      fImpl->paint.bitmapWidth = w;
      fImpl->paint.bitmapHeight = h;
      if (sel.mask && (sel.mask->Width() != w || sel.mask->Height() != h)) {
        // An active selection is scaled along with the image. Without one the mask's content does
        // not matter, and new storage is enough.
        if (sel.selected)
          sel.mask->Resize(w, h);
        else
          sel.mask->AllocateBits(w, h, sel.maskDepth);
      }
    }
    if (image.bitmap->HasAlphaChannel()) {
      TVXBitmap* alpha = image.bitmap->AlphaChannel();
      // An alpha channel of the wrong size is replaced by an opaque one and its old content is
      // lost. Left as it was, it would make PaintToEx return without drawing anything.
      if (alpha->Width() != w || alpha->Height() != h) {
        if (alpha->Allocate(w, h, vx8g)) alpha->Fill(255.0);
      }
    }
  }
  // Without a window there is nothing to scroll or invalidate, so an update ends here with the
  // canvas rectangle and the fit already done.
  if (!HandleAllocated()) return;

  if (HasParentWindow() && !designerBlank()) {
    // The size is noted before the scroll bars are touched, so that the comparison further down
    // can tell whether they changed it.
    const int32_t cw = TControl::ClientWidth(), ch = TControl::ClientHeight();
    int32_t mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    bool clamped = false;
    // The inner max keeps the bounds in order, as std::clamp requires. A position of 500 with a
    // maximum of 320 becomes 320, and with a maximum of -40 it becomes 0.
    const int32_t vx = std::clamp(fImpl->scroll.viewX, 0, std::max(mx, 0));
    const int32_t vy = std::clamp(fImpl->scroll.viewY, 0, std::max(my, 0));
    if (vx != fImpl->scroll.viewX) {
      // DoViewChanging gets the new position while the old one is still stored. DoViewChange
      // follows once, after both axes are settled.
      DoViewChanging(0, vx);
      fImpl->scroll.viewX = vx;
      clamped = true;
    }
    if (vy != fImpl->scroll.viewY) {
      DoViewChanging(1, vy);
      fImpl->scroll.viewY = vy;
      clamped = true;
    }
    if (clamped) DoViewChange(0);
    try {
      fImpl->updateScrollBars();
    } catch (...) {
      // A scroll-bar failure does not stop the update.
    }
    // A scroll bar that appeared or vanished changed the client area, so the fit and the scroll
    // limits were worked out for the wrong size. One nested Update repeats them;
    // updateInsideUpdate stops it from nesting further, as the bars could otherwise switch on and
    // off without end.
    if ((TControl::ClientWidth() != cw || TControl::ClientHeight() != ch) && !fImpl->paint.updateInsideUpdate) {
      fImpl->paint.updateInsideUpdate = true;
      try {
        Update();
      } catch (...) {
        fImpl->paint.updateInsideUpdate = false;
        throw;
      }
      fImpl->paint.updateInsideUpdate = false;
      // The nested run cleared this flag when it ended, but the outer update is still under way.
      fImpl->paint.insideUpdate = true;
    }
  }
  CalcExtents();
  // The conversions are right before the next paint, too.
  CalcViewRectangles();
  UpdateZoomTables();
  // The rulers and the navigation buttons follow the new geometry.
  if (fImpl->rulerParams) fImpl->rulerParams->Update(false);
  if (!ShowButtons().Empty()) ButtonParams()->Reset();
  fImpl->paint.updateBackBuffer = true;
  // Makes the next Paint ignore the clip box and render the whole client area. Only the part that
  // is painted gets rendered into the back buffer, so a small clip would leave old geometry around
  // it.
  fImpl->paint.fullUpdateRequest = true;
  // When the repaint is blocked here, the two flags above stay set, and the next paint from
  // whatever cause does the full work.
  if (HasParentWindow() && !fImpl->paint.blockPaint && fImpl->paint.updateInvalidate) Invalidate();
  if (fImpl->links.navigator && fImpl->links.navigator->LockPaintCount() == 0) {
    // A complete navigator update is needed only when the image itself may have changed. For other
    // reasons, such as a resize, UpdateNavigator alone has to do. A navigator whose painting is
    // locked gets neither.
    if (fUpdateReason == vxurDefault || fUpdateReason == vxurIO) fImpl->links.navigator->Update();
    UpdateNavigator();
  }
}

// The message is posted and not sent, so UpdateAutoToolbar runs from the message loop once the
// update has finished. Callers check HandleAllocated first.
void TVarnexaView::Impl::postAfterUpdate() { PostMessage(owner->Handle(), kMsgAfterUpdate, 0, 0); }

void TVarnexaView::Impl::updateLiveBackground() {
  // Cleared up front, so a missing source or a failure is not tried again on each paint. The next
  // size message sets it again.
  paint.needUpdateLiveBackground = false;
  if (!paint.liveBackground) paint.liveBackground = std::make_unique<TVXBitmap>();
  paint.liveBackground->FreeImage(true);
  // The blurred picture comes from the lowest layer. Without a usable one the method leaves an
  // empty bitmap behind.
  TVXBitmap* source = layers.list.empty() ? nullptr : layers.list.front()->GetBitmap();
  if (!source || source->IsEmpty() || owner->Width() <= 0 || owner->Height() <= 0) return;
  try {
    if (!paint.liveBackground->Allocate(owner->Width(), owner->Height(), vx24RGB)) return;
    const TRGB c = VXColorToRGB(owner->fBackground);
    // The image is drawn into the fitted rectangle only, so the area around it needs a defined
    // colour before the blur mixes the two.
    paint.liveBackground->Fill(TRGBA{c.b, c.g, c.r, 255});
    const TRect r = VXFitRectInArea(source->Width(), source->Height(), owner->Width(), owner->Height(), 0, 0, true,
                                    true, true, true, 0, false);
    source->RenderToTVXBitmapEx(paint.liveBackground.get(), r.Left, r.Top, r.Width(), r.Height(), 0, 0, source->Width(),
                                source->Height(), false, 255, rfFastLinear, vxlNormal, 1.0);
    VXGaussianBlur(paint.liveBackground.get(), owner, 8.0, TVXProgressEvent());
  } catch (...) {
    // A half-drawn background is dropped and the error ends here, so the update or paint that
    // asked for it carries on.
    paint.liveBackground->FreeImage(true);
  }
}

// ---- window messages ---------------------------------------------------------------------

void TVarnexaView::WndProc(TMessage& Message) {
  auto& links = fImpl->links;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // The paint covers everything: erasing would only flicker.
      Message.Result = 0;
      return;
    case WM_SIZE:
      TVXView::WndProc(Message);
      // During an update the size change is dealt with by Update itself, which compares the client
      // size before and after the scroll bars.
      if (!fImpl->paint.insideUpdate) fImpl->handleSizeMessage();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TVXView::WndProc(Message);
      if (HandleAllocated()) fImpl->postAfterUpdate();
      Invalidate();
      return;
    case WM_TIMER:
      // Timer messages end here and are not handed on to the base class.
      fImpl->handleTimer(uintptr_t(Message.WParam));
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      TVXView::WndProc(Message);
      fImpl->handleScrollMessage(Message, Message.Msg == WM_HSCROLL);
      return;
    case WM_LBUTTONDBLCLK: {
      // The handlers called below may destroy the view. The local copy keeps the flag readable
      // after that, and once it is false no member of the view may be touched. The other cases
      // that use the token follow the same rule.
      const std::shared_ptr<bool> alive = links.aliveToken;
      TVXView::WndProc(Message);
      if (!*alive) return;
      // The low word is x and the high word y, both signed: 0x0014FFFB gives x = -5 and y = 20.
      // Without the 16-bit cast a point left of the client area would turn into a large positive
      // x.
      HandleDblClick(int16_t(uint16_t(Message.LParam & 0xFFFF)), int16_t(uint16_t((Message.LParam >> 16) & 0xFFFF)),
                     (Message.WParam & MK_SHIFT) != 0);
      return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      // Every key reaches the enabled tools, then the application.
      const std::shared_ptr<bool> alive = links.aliveToken;
      const bool down = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
      const auto vkey = uint32_t(Message.WParam), keyData = uint32_t(Message.LParam);
      auto& list = fImpl->tools.userInteractions;
      // The loop goes by index and reads the size anew each round, because a tool may change the
      // list while it handles the key. The alive check has to come before the next access, since
      // the list belongs to the view.
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Enabled()) list[i]->VirtualKey(vkey, keyData, down);
        if (!*alive) return;
      }
      if (OnVirtualKey) {
        // A copy is called, so a handler that replaces OnVirtualKey or destroys the view does not
        // pull away the function that is running.
        const TVXVirtualKeyEvent handler = OnVirtualKey;
        handler(this, vkey, keyData, down);
        if (!*alive) return;
      }
      TVXView::WndProc(Message);
      return;
    }
    case CM_MOUSELEAVE: {
      const std::shared_ptr<bool> alive = links.aliveToken;
      TVXView::WndProc(Message);
      if (!*alive) return;
      auto& list = fImpl->tools.userInteractions;
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Enabled()) list[i]->MouseLeave();
        if (!*alive) return;
      }
      // The zone cursor's last drawing goes with the pointer.
      TRect& zone = fImpl->tools.zoneCursorRect;
      if (zone.Right > zone.Left && zone.Bottom > zone.Top) {
        // The rectangle is joined with whatever is already pending and both go out together. It is
        // then emptied, so a second leave message has nothing to do.
        AddToPendingInvalidateRect(zone, false);
        zone = TRect{0, 0, 0, 0};
        InvalidatePendingRect();
      }
      return;
    }
    case CM_WANTSPECIALKEY:
      TVXView::WndProc(Message);
      fImpl->handleWantSpecialKey(Message);
      return;
    case CM_PARENTFONTCHANGED: {
      const std::shared_ptr<bool> alive = links.aliveToken;
      TVXView::WndProc(Message);
      // The rulers take the new font.
      if (*alive && fImpl->rulerParams && fImpl->rulerParams->ParentFont()) fImpl->rulerParams->Update(true);
      return;
    }
    case WM_POINTERUPDATE: {
      const std::shared_ptr<bool> alive = links.aliveToken;
      TVXView::WndProc(Message);
      if (*alive) fImpl->handlePointerUpdate(Message);
      return;
    }
    case WM_GESTURENOTIFY: {
      const std::shared_ptr<bool> alive = links.aliveToken;
      TVXView::WndProc(Message);
      if (*alive) fImpl->handleGestureNotify(Message);
      return;
    }
    case WM_GESTURE:
      fImpl->handleGesture(Message);
      return;
    case kIOMsgUpdate: Update(); return;
    case kMsgRestartPlayback:
      if (fImpl->timers.playing) fImpl->startPlayTimer();
      return;
    case kMsgAfterUpdate:
      UpdateAutoToolbar();
      return;
    case kIOMsgDShowNewFrame:
      fImpl->handleDShowNewFrame(Message);
      return;
    case kIOMsgDShowEvent:
      fImpl->handleDShowEvent(Message);
      return;
    case kIOMsgMediaFoundation:
      fImpl->handleMediaFoundationNotify(Message);
      return;
    case kIOMsgProgress:
      // The sender passed to the handler is the attached io object if there is one, otherwise the
      // view. The finish and image-loaded cases choose it the same way.
      if (links.onProgress)
        links.onProgress(links.io ? static_cast<TObject*>(links.io) : this, int32_t(Message.WParam));
      return;
    case kIOMsgFinishWork:
      if (links.onFinishWork) links.onFinishWork(links.io ? static_cast<TObject*>(links.io) : this);
      return;
    case kIOMsgImageLoaded:
      // The load is at its end: what it left for the view is taken first.
      if (links.io && links.io->hasViewerHandOvers()) {
        WaitForImageReady();
        // Hand-overs are run only when no asynchronous work is left after the wait. They come
        // before OnImageLoaded, so that the handler finds their result in the view.
        if (links.io->AsyncRunning() == 0) links.io->runViewerHandOvers();
      }
      if (OnImageLoaded) OnImageLoaded(links.io ? static_cast<TObject*>(links.io) : this);
      return;
    default: TVXView::WndProc(Message);
  }
}

void TVarnexaView::Impl::handleSizeMessage() {
  // The running transition is ended before the geometry changes. The blurred background was
  // rendered for the old control size and has to be made again. The update reason keeps an
  // attached navigator from a complete update of its own.
  owner->AbortTransition();
  paint.needUpdateLiveBackground = true;
  owner->fUpdateReason = vxurComponentStuffChanged;
  owner->Update();
}

// ---- paint ------------------------------------------------------------------------------

TVXDisplayGridKind TVarnexaView::EffectiveDisplayGridKind() {
  // An explicit choice wins. In automatic mode the first match counts: either axis at the minimum
  // zoom gives the pixel grid, then any shown ruler gives ruler guides, and otherwise guide lines
  // are used. With a minimum of 400, a zoom of 400 by 100 is enough for the pixel grid.
  if (fImpl->paint.gridKind != vxdgAuto) return fImpl->paint.gridKind;
  const int32_t minZoom = VXGetGlobalSettings()->MinZoomDisplayGrid;
  if (fImpl->zoom.x >= minZoom || fImpl->zoom.y >= minZoom) return vxdgPixelGrid;
  if (!fImpl->tools.showRulers.Empty()) return vxdgRulerGuides;
  return vxdgGuideLines;
}

void TVarnexaView::SetDisplayGridKind(TVXDisplayGridKind Value) {
  fImpl->paint.gridKind = Value;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVarnexaView::SetDisplayGridLyr(int32_t Value) {
  // Values above -1 name a layer and PaintToEx limits them to the last one. With -1 the grid
  // follows the current layer.
  fImpl->paint.gridLyr = Value;
  Update();
}

// Runs one paint cycle on the window's canvas. PaintRect brings the picture from the back buffer,
// then the overlays, the user's handlers, the version line, the rulers and the hint are drawn
// straight onto the canvas, each over what came before. They are not part of the back buffer and
// have to be drawn again each time.
void TVarnexaView::Paint() {
  auto& scroll = fImpl->scroll;
  auto& tools = fImpl->tools;
  auto& links = fImpl->links;
  if (!HandleAllocated()) return;
  const int32_t cw = TControl::ClientWidth(), ch = TControl::ClientHeight();
  if ((!HasParentWindow() || cw == 0 || ch == 0) && !fImpl->paint.displayOptions.Contains(vxdoPaintWhenOffScreen))
    return;
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  if (designerBlank()) {
    VXDrawBackground(canvas, nullptr, BackgroundStyle(), fBackground, BackgroundColor2(), 0, 0, cw, ch, 0, 0, 0, 0,
                     ChessboardSize(), ChessboardBrushStyle(), GradientEndColor(), Wallpaper(), WallpaperStyle(),
                     nullptr, true, this, true);
  } else {
    try {
      if (fImpl->paint.lockPaint == 0) {
        TRect rc{0, 0, cw, ch};
        if (!fImpl->paint.fullUpdateRequest) {
          TRect clip;
          // A clip box narrows the work to what the system wants repainted. If the call fails with
          // 0 or the box is empty at the far edges, the whole client area is taken.
          if (GetClipBox(canvas->Handle(), &clip) != 0 && clip.Right != 0 && clip.Bottom != 0) rc = clip;
        }
        // The ruler strips are cut away, since the rulers paint themselves later. With a client
        // width of 800 and a left ruler of 20, a full repaint covers 20 to 800.
        rc.Left = std::max(rc.Left, RulerAreaLeft());
        rc.Top = std::max(rc.Top, RulerAreaTop());
        rc.Right = std::min(rc.Right, cw - RulerAreaRight());
        rc.Bottom = std::min(rc.Bottom, ch - RulerAreaBottom());
        PaintRect(rc);
        // The pixel grid has no case here because PaintToEx already drew it into the back buffer.
        switch (EffectiveDisplayGridKind()) {
          case vxdgGuideLines:
            PaintGuideLines(canvas, scroll.extX, scroll.extY, scroll.offX, scroll.offY, cw, ch);
            break;
          case vxdgRulerGuides:
            if (fImpl->rulerParams) {
              TVXViewRulerParams* rp = fImpl->rulerParams.get();
              TVXBitmap* image = OwnBitmap();
              // One description serves both axes: Horizontal selects the left and right ruler
              // areas with the widths, or the top and bottom ones with the heights. Without a
              // bitmap the extent is 0.
              auto guideAxis = [&](TVXRuler* Ruler, bool Horizontal, bool Shown) {
                RulerGuideAxis a;
                a.DotPerUnit = Ruler->DotPerUnit();
                a.ViewPos = Ruler->ViewPos();
                a.Inverted = Ruler->Inverted();
                // A hidden ruler gives no lines.
                a.LabelFrequency = Shown ? Ruler->LabelFrequency() : 0;
                a.MinLabelSpacing = Ruler->MinLabelSpacing();
                a.DisplayNegativeValues = Ruler->DisplayNegativeValues() != vxnvNever;
                a.NearRulerArea = Horizontal ? RulerAreaLeft() : RulerAreaTop();
                a.FarRulerArea = Horizontal ? RulerAreaRight() : RulerAreaBottom();
                a.ClientExtent = Horizontal ? cw : ch;
                a.BitmapExtent = image ? (Horizontal ? image->Width() : image->Height()) : 0;
                return a;
              };
              PaintRulerGuides(canvas, guideAxis(rp->HorzRuler(), true, tools.showRulers.Contains(rdHorizontal)),
                               guideAxis(rp->VertRuler(), false, tools.showRulers.Contains(rdVertical)));
            }
            break;
          default: break;
        }
        fImpl->paintZoneCursorOverlay();
        if (OnDrawCanvas) OnDrawCanvas(this, canvas, TRect{0, 0, cw, ch});
        if (links.isNavigator && links.navigatorFrame.Right > links.navigatorFrame.Left) {
          // The frame of the attached view's visible area, in bitmap pixels.
          TBrushStyle oldBrush = canvas->Brush()->Style();
          // A clear brush makes Rectangle draw just the outline, so the picture inside the frame
          // stays visible.
          canvas->Brush()->SetStyle(bsClear);
          canvas->Pen()->SetColor(fImpl->sel.color1);
          canvas->Pen()->SetWidth(1);
          canvas->Pen()->SetMode(pmCopy);
          canvas->Pen()->SetStyle(psSolid);
          canvas->Rectangle(XBmp2Scr(links.navigatorFrame.Left, false), YBmp2Scr(links.navigatorFrame.Top, false),
                            XBmp2Scr(links.navigatorFrame.Right, false),
                            YBmp2Scr(links.navigatorFrame.Bottom, false));
          canvas->Brush()->SetStyle(oldBrush == bsClear ? bsSolid : oldBrush);
        }
      }
      // An exception above skips this line, so after a failure the request stays and the next
      // paint again takes the whole area.
      fImpl->paint.fullUpdateRequest = false;
      if (fImpl->sel.selected || !fImpl->sel.vectorized->IsEmpty()) DrawSelection(false);
      if (OnPaint) OnPaint(this);
    } catch (...) {
      // A failing layer, tool or handler never breaks the paint cycle.
    }
  }
  if (DrawVersion()) fImpl->drawVersionLine();
  // The rulers come after the picture and the version line, and they are held back by the paint
  // lock like the image.
  if (fImpl->paint.lockPaint == 0 && fImpl->rulerParams) fImpl->rulerParams->Paint(canvas);
  if (!tools.hint.empty() && tools.enableInteractionHints) {
    TFont* font = canvas->Font();
    font->SetColor(clInfoText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clInfoBk);
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetMode(pmCopy);
    canvas->Pen()->SetStyle(psSolid);
    // The box is at least as wide as hintMinText, so it keeps its size while a short text changes.
    // With a hint of 40 pixels and a minimum of 60, tw is 60, the box is 68 wide and the text
    // starts at x + 4 + 10.
    const int32_t tw = std::max(canvas->TextWidth(tools.hint), canvas->TextWidth(tools.hintMinText));
    const int32_t th = canvas->TextHeight(tools.hint);
    const int32_t w = tw + 8, h = th + 4;
    int32_t x = tools.hintX, y = tools.hintY;
    // The stored position is the centre of the box in this mode, and its top left corner
    // otherwise.
    if (tools.hintCenter) {
      x -= w / 2;
      y -= h / 2;
    }
    canvas->Rectangle(x, y, x + w, y + h);
    canvas->TextOut(x + 4 + (tw - canvas->TextWidth(tools.hint)) / 2, y + 2, tools.hint);
  }
  // This is done once: the first paint with automatic cursors applies the cursor, then the flag is
  // gone.
  if (tools.autoCursors && tools.firstCursor) {
    tools.firstCursor = false;
    SetCursor(Cursor());
  }
}

void TVarnexaView::Impl::drawVersionLine() {
  TCanvas* canvas = owner->Canvas();
  TFont* font = canvas->Font();
  font->SetName("Arial");
  font->SetSize(13);
  font->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  // The version alone: a build date would make two builds of one source differ.
  std::vector<std::string> lines{" Varnexa " + owner->VarnexaVersion() + " "};
  // This is asked on each call, so the extra line comes and goes as a debugger attaches or leaves.
  if (runningUnderDebugger()) {
    const int32_t percent = int32_t(Round(zoom.x));
    if (owner->LayersCount() > 1) {
      TVXLayer* layer = owner->CurrentLayer();
      lines.push_back(
          Format(" Debugging: Layer %d (%s) of %d (%d%%) ",
                 {layers.current, layer ? layerKindName(layer->Kind()) : "", owner->LayersCount(), percent}));
    } else {
      const int32_t w = owner->VXBitmapValid() ? image.bitmap->Width() : 0,
                    h = owner->VXBitmapValid() ? image.bitmap->Height() : 0;
      lines.push_back(Format(" Debugging: Image %d x %d (%d%%) ", {w, h, percent}));
    }
  }
  int32_t y = owner->TControl::ClientHeight() - owner->RulerAreaBottom();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    y -= canvas->TextHeight(*it);
    canvas->TextOut(owner->TControl::ClientWidth() - owner->RulerAreaRight() - canvas->TextWidth(*it), y, *it);
  }
}

void TVarnexaView::Impl::paintZoneCursorOverlay() {
  if (tools.currentZoneCursor == vxcsDefault) return;
  TPoint pt{0, 0};
  if (!GetCursorPos(pt)) return;
  // GetCursorPos gives screen coordinates, while the canvas and the area below are in client
  // coordinates.
  pt = owner->ScreenToClient(pt);
  ZoneCursorArea area;
  area.ClientWidth = owner->TControl::ClientWidth();
  area.ClientHeight = owner->TControl::ClientHeight();
  area.ImageArea = TRect{owner->RulerAreaLeft(), owner->RulerAreaTop(), area.ClientWidth - owner->RulerAreaRight(),
                         area.ClientHeight - owner->RulerAreaBottom()};
  area.CloneTool = tools.mouseInteractGeneral.Contains(miCloneTool);
  // The cursor's size is kept in image pixels and the zoom is a percentage, so 50 pixels at a zoom
  // of 200 come out as 100 on screen.
  const int32_t sx = int32_t(Round(tools.currentZoneCursorWidth * zoom.x / 100));
  const int32_t sy = int32_t(Round(tools.currentZoneCursorHeight * zoom.y / 100));
  // zoneCursorRect is the rectangle that WndProc invalidates when the mouse leaves the view.
  PaintZoneCursor(owner->Canvas(), tools.currentZoneCursor, pt, sx, sy, true, tools.zoneCursorRect, area);
}

// Renders into the back buffer only when it is stale, then copies rc to the window. A repaint that
// changes nothing therefore costs just the copy. The tools get their turn at three points: before
// the rendering decision, on the back buffer and on the window's canvas.
void TVarnexaView::PaintRect(const TRect& rc) {
  auto& paint = fImpl->paint;
  if (!HasParentWindow() && !paint.displayOptions.Contains(vxdoPaintWhenOffScreen)) return;
  if (ToolsNeedBackBufferUpdate()) paint.updateBackBuffer = true;
  fImpl->markOuterLive();
  const int32_t cw = std::max(TControl::ClientWidth(), 0), ch = std::max(TControl::ClientHeight(), 0);
  if (cw == 0 || ch == 0) return;
  // New storage holds no picture, so a changed client size always forces a rendering. If the
  // allocation fails, nothing is painted this time.
  if (paint.backBuffer->Width() != cw || paint.backBuffer->Height() != ch) {
    if (!paint.backBuffer->Allocate(cw, ch, vx24RGB)) return;
    paint.updateBackBuffer = true;
  }
  if (paint.updateBackBuffer) {
    // Cleared first: a new request raised while rendering stays pending.
    paint.updateBackBuffer = false;
    TRect r = rc;
    try {
      PaintToEx(paint.backBuffer.get(), &r, true, true);
      if (OnDrawBackBuffer) OnDrawBackBuffer(this);
      if (fImpl->mouse.dragSelectingLayers) {
        const TRect band = fImpl->layerSelectionBand();
        paint.backBuffer->Rectangle(band.Left, band.Top, band.Right, band.Bottom, TColor(0x85664F), 1, 255,
                                    TColor(0x85664F), 128);
      }
    } catch (...) {
      // The request was cleared too early if the rendering failed. It is set again so that the
      // next paint retries, and the exception goes on to the handler in Paint.
      paint.updateBackBuffer = true;
      throw;
    }
  }
  fImpl->fillBitmapInfoHeader();
  // Called on each paint that gets this far, also when the buffer was not rendered anew.
  ToolsPaintBackBuffer();
  // Cutting off the rulers can turn the rectangle inside out: a clip of 0 to 15 beside a left
  // ruler of 20 becomes 20 to 15 with a width of -5. The test below then skips the copy.
  const int32_t w = std::min(rc.Width(), cw), h = std::min(rc.Height(), ch);
  // A tool that answers true here takes over the drawing of the area, and the normal copy is left
  // out.
  if (w > 0 && h > 0 && !ToolsPaintRectExclusive(Canvas())) fImpl->blit(rc, w, h);
  fImpl->paintVideoWindow();
  if (fImpl->sel.polySelecting && !fImpl->sel.lassoSelecting) fImpl->drawPolygonRubberBand(Canvas());
  ToolsPaintRect(Canvas());
  paint.oldHandle = Handle();
}

// While the front end's capture graph renders video into this window and
// is not stopped, the video follows the image: the part of the frame that
// matches the shown part of the image goes where the image is on screen, drawn
// over the blitted image.
void TVarnexaView::Impl::paintVideoWindow() {
  if (links.io == nullptr) return;
  IVXIODirectShow* graph = links.io->CaptureGraph();
  if (graph == nullptr || !graph->RenderVideo() || graph->GraphStopped()) return;
  int32_t videoWidth = 0;
  int32_t videoHeight = 0;
  graph->GetVideoRenderNativeSize(videoWidth, videoHeight);
  if (!owner->VXBitmapValid()) return;
  int32_t xDst = 0, yDst = 0, dxDst = 0, dyDst = 0, xSrc = 0, ySrc = 0, dxSrc = 0, dySrc = 0;
  owner->GetRenderRectangles(xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc);
  // The shown rectangle is in the layers' canvas, of this size.
  const int32_t imageWidth = layers.rect.width;
  const int32_t imageHeight = layers.rect.height;
  // The image sizes are divisors in toVideo, and a video without a size has no part to show.
  if (videoWidth <= 0 || videoHeight <= 0 || imageWidth <= 0 || imageHeight <= 0) return;
  if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
  // The product is formed in 64 bits before the division. For an image 800 wide and a video 1600
  // wide, xSrc 100 with dxSrc 400 gives a source from 200 to 1000. Both edges are scaled from
  // their own position, so neighbouring parts meet without a rounding gap.
  auto toVideo = [](int32_t Value, int32_t VideoExtent, int32_t ImageExtent) {
    return int32_t(int64_t(Value) * VideoExtent / ImageExtent);
  };
  const TRect source{toVideo(xSrc, videoWidth, imageWidth), toVideo(ySrc, videoHeight, imageHeight),
                     toVideo(xSrc + dxSrc, videoWidth, imageWidth), toVideo(ySrc + dySrc, videoHeight, imageHeight)};
  graph->SetVideoRenderRect(source, TRect{xDst, yDst, xDst + dxDst, yDst + dyDst});
  if (TCanvas* canvas = owner->Canvas()) graph->RepaintVideo(owner->Handle(), canvas->Handle());
}

void TVarnexaView::Impl::fillBitmapInfoHeader() {
  paint.bitmapInfo256 = Impl::PaintState::BitmapInfo256();
  BITMAPINFOHEADER& h = paint.bitmapInfo256.Header;
  h.biSize = 40;
  h.biWidth = paint.backBuffer->Width();
  // A positive height declares the rows as bottom-up, which is the layout that blit checks for
  // before it uses this header.
  h.biHeight = paint.backBuffer->Height();
  h.biPlanes = 1;
  h.biCompression = 0;
  if (paint.backBuffer->GetPixelFormat() == vx1g) {
    h.biBitCount = 1;
    paint.bitmapInfo256.Colors[1] = TRGBQuad{255, 255, 255, 0};
  } else {
    h.biBitCount = 24;
  }
}

void TVarnexaView::Impl::blit(const TRect& rc, int32_t w, int32_t h) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TCanvas* canvas = owner->Canvas();
  HDC dc = canvas->Handle();
  // DrawDib is used on request or on displays of 8 bits and less, but not in a remote session. A
  // buffer that fails the layout test falls through to the GDI calls below.
  if ((paint.useDrawDibDraw || settings->SystemColors <= 8) && !settings->IsRemoteSession) {
    // DrawDib reads the rows bottom-up from the last scan line: only a
    // buffer whose rows lie that way in one block can go that path.
    const int32_t rows = paint.backBuffer->Height();
    auto* last = static_cast<uint8_t*>(paint.backBuffer->GetScanLine(rows - 1));
    auto* first = static_cast<uint8_t*>(paint.backBuffer->GetScanLine(0));
    // In the required layout the last row lies lowest in memory. With 3 rows of 300 bytes the
    // first row must start exactly 600 bytes after the last.
    if (last && first && first == last + int64_t(rows - 1) * paint.backBuffer->GetRowLen()) {
      VXDrawDibDraw(reinterpret_cast<HDRAWDIB>(paint.hDrawDib), dc, rc.Left, rc.Top, w, h,
                    &paint.bitmapInfo256.Header, last, rc.Left, rc.Top, w, h, 0);
      return;
    }
  }
  TCanvas* source = paint.backBuffer->Canvas();
  if (!source) return;
  if (settings->SystemColors < 24 && !settings->IsRemoteSession) {
    // Source and target have the same size, so nothing is scaled. StretchBlt is used because the
    // HALFTONE mode has an effect on it and none on BitBlt.
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, rc.Left, rc.Top, w, h, source->Handle(), rc.Left, rc.Top, w, h, SRCCOPY);
    return;
  }
  // The navigator's shaded blit (vxnoMarkOuter) belongs to the navigator
  // services; it draws the plain picture until they add it.
  BitBlt(dc, rc.Left, rc.Top, w, h, source->Handle(), rc.Left, rc.Top, SRCCOPY);
}

// ---- PaintToEx ------------------------------------------------------------------------------

void TVarnexaView::Impl::paintBackground(TVXBitmap* ABitmap, const TRect* UpdRect, bool LayerOpaque) {
  if (LayerOpaque) return;
  TCanvas* canvas = ABitmap->Canvas();
  if (!canvas) return;
  const TRect all{0, 0, ABitmap->Width(), ABitmap->Height()};
  const TRect clip = UpdRect ? *UpdRect : all;
  // The background is laid out for the whole bitmap and merely clipped to the update rectangle, so
  // patterns and gradients line up with the parts that are not repainted.
  HRGN region = CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom);
  SelectClipRgn(canvas->Handle(), region);
  try {
    if (owner->OnDrawBackground) {
      // A handler replaces the built-in background completely. It gets the rectangle that needs
      // drawing and works under the same clip.
      owner->OnDrawBackground(owner, canvas, clip);
    } else {
      if (paint.needUpdateLiveBackground && owner->BackgroundStyle() == vxbsBlurredImage) updateLiveBackground();
      // The colours go through the style mapping (elements 0 and 2: the
      // background and the gradient end).
      VXDrawBackground(canvas, ABitmap->VclBitmap(), owner->BackgroundStyle(),
                       VXGetStyleColor(owner, 0, owner->fBackground, false, true), owner->BackgroundColor2(), 0, 0,
                       all.Right, all.Bottom, scroll.offX, scroll.offY, scroll.offX + scroll.zzww,
                       scroll.offY + scroll.zzhh, owner->ChessboardSize(), owner->ChessboardBrushStyle(),
                       VXGetStyleColor(owner, 2, owner->GradientEndColor(), false, true), owner->Wallpaper(),
                       owner->WallpaperStyle(), paint.liveBackground.get(), true, owner, owner->designerBlank());
    }
  } catch (...) {
    // The clip has to go before the layers are drawn on the same canvas. SelectClipRgn works with
    // a copy of the region, so the handle is still ours to delete, on this path and on the normal
    // one.
    SelectClipRgn(canvas->Handle(), nullptr);
    DeleteObject(region);
    throw;
  }
  SelectClipRgn(canvas->Handle(), nullptr);
  DeleteObject(region);
}

// Composes the picture from bottom to top: the background just before the first drawn layer, the
// layers in list order, the soft crop, then the gadgets, the selection and the pixel grid. The
// geometry is worked out again first, so a caller need not have run Update. The early returns
// leave the target bitmap as it was, without even a background.
void TVarnexaView::PaintToEx(TVXBitmap* ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets) {
  auto& zoom = fImpl->zoom;
  auto& scroll = fImpl->scroll;
  auto& paint = fImpl->paint;
  if (!ABitmap) return;
  UpdateCanvasRect();
  CalcViewRectangles();
  UpdateZoomTables();
  if (designerBlank()) return;
  if (LayersCount() <= 1 && (fImpl->layers.rect.width == 0 || fImpl->layers.rect.height == 0)) return;
  // An alpha channel of another size cannot be read with the bitmap's coordinates, so nothing is
  // drawn. Update replaces such a channel with an opaque one.
  if (VXBitmapValid() && fImpl->image.bitmap->HasAlphaChannel()) {
    TVXBitmap* alpha = fImpl->image.bitmap->AlphaChannelOpt();
    if (alpha && (alpha->Width() != fImpl->image.bitmap->Width() || alpha->Height() != fImpl->image.bitmap->Height()))
      return;
  }
  const TVXLayerFastDrawingEffects fastEffects = VXGetGlobalSettings()->LayerFastDrawingEffects;
  // Stays true until a layer has really been drawn; skipped layers do not count. It decides when
  // the background is painted.
  bool first = true;
  // The soft crop shades round layer 0's drawn place, known only when it was
  // drawn in this pass.
  bool layer0Painted = false;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* layer = fImpl->layers.list[size_t(i)].get();
    if (!layer->Visible() || i == fImpl->layers.editingLayer) continue;
    TVXBitmap* layerBitmap = layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
    // A layer is left out only when both sides are too small: with a limit of 10, a bitmap of 5 by
    // 200 is still drawn.
    if (layerBitmap && layerBitmap->Width() < fImpl->layers.minBitmapSize &&
        layerBitmap->Height() < fImpl->layers.minBitmapSize)
      continue;
    // A mask layer right above masks this one.
    TVXLayer* maskLayer = nullptr;
    // Only unrotated image layers are masked, since combinedMaskAlpha maps points between upright
    // boxes. Fast drawing may leave the masks out when the settings say so.
    if (i + 1 < LayersCount() && fImpl->layers.list[size_t(i + 1)]->IsMask() && !layer->IsMask() &&
        layer->Rotate() == 0 && layerBitmap && !(fastEffects.Contains(vxleNoMasks) && LayersFastDrawingActive()))
      maskLayer = fImpl->layers.list[size_t(i + 1)].get();
    // vxsfAlphaBlend's temporary mask is the layer's own full box (all 255):
    // it leaves the layer's alpha as it is, so no mask is built for it.
    std::unique_ptr<TVXBitmap> ownAlpha;
    bool masked = false;
    if (maskLayer) {
      // The combined channel must be built before the detach, because it reads the layer's own
      // alpha. ownAlpha then holds that channel until the layer is drawn.
      std::unique_ptr<TVXBitmap> combined = combinedMaskAlpha(layer, layerBitmap, maskLayer);
      ownAlpha = layerBitmap->DetachAlphaChannel(false);
      layerBitmap->ReplaceAlphaChannel(std::move(combined));
      masked = true;
    }
    try {
      if (first && drawBackground) {
        // The background is hidden only by an opaque layer 0 covering the
        // whole destination at the origin.
        const bool covers = i == 0 && !masked && layerBitmap && scroll.offX <= 0 && scroll.offY <= 0 &&
                            scroll.rx >= ABitmap->Width() && scroll.ry >= ABitmap->Height() && layer->Rotate() == 0 &&
                            layer->PosX() == 0 && layer->PosY() == 0 &&
                            (!layerBitmap->HasAlphaChannel() || !fImpl->image.enableAlphaChannel ||
                             layerBitmap->AlphaChannelOpt()->Full());
        fImpl->paintBackground(ABitmap, UpdRect, covers);
      }
      // At 100 percent and original size one image pixel meets one screen pixel, and resampling
      // would only cost time.
      TResampleFilter filter = zoom.actualFilter;
      if (zoom.x == 100 && zoom.y == 100 && layer->Width() == layer->OriginalWidth() &&
          layer->Height() == layer->OriginalHeight())
        filter = rfNone;
      // A background image at its natural place and size reads the view's
      // tables; other layers make their own.
      std::vector<int32_t> xTable, yTable;
      if (i == 0 && fImpl->layers.rect.x == 0 && fImpl->layers.rect.y == 0 && layerBitmap && layer->PosX() == 0 &&
          layer->PosY() == 0 && layer->Rotate() == 0 && layer->Width() == layerBitmap->Width() &&
          layer->Height() == layerBitmap->Height()) {
        xTable = fImpl->tables.xScr2Bmp;
        yTable = fImpl->tables.yScr2Bmp;
      }
      // The solid-background argument can be true only for the lowest drawn layer; the ones above
      // it have other layers beneath them.
      layer->PaintTo(ABitmap, i, xTable, yTable, UpdRect, scroll.offX, scroll.offY, scroll.rx, scroll.ry, scroll.o1x,
                     scroll.o1y, scroll.o2x, scroll.o2y, fImpl->image.enableAlphaChannel,
                     BackgroundStyle() == vxbsSolid && first, filter,
                     fImpl->layers.rotationUseFilterOnPreview ? fImpl->layers.rotationFilter : vxrNone, false);
      if (i == 0) layer0Painted = true;
      AfterLayerPaint(i, ABitmap, UpdRect);
      // The shade outside the current layer follows right after it.
      if (drawGadgets && i == fImpl->layers.current && layer->DrawOuter()) DrawLayerOuter(ABitmap, i);
      // The handler runs before the alpha is restored, so for a masked layer it sees the combined
      // channel.
      if (OnDrawLayer) OnDrawLayer(this, ABitmap, i);
    } catch (...) {
      // The layer must get its own alpha back on this path as well, or the mask would stay in the
      // image for good.
      if (masked) layerBitmap->ReplaceAlphaChannel(std::move(ownAlpha));
      throw;
    }
    if (masked) layerBitmap->ReplaceAlphaChannel(std::move(ownAlpha));
    first = false;
  }
  if ((paint.softCrop == vxsfGrid || paint.softCrop == vxsfAdd) && layer0Painted &&
      ABitmap->GetPixelFormat() == vx24RGB) {
    const TVXDrawingInfo& di = fImpl->layers.list.front()->DrawingInfo();
    ApplySoftCrop(ABitmap, paint.softCrop, paint.softCropValue, TRect{di.XDst, di.YDst, di.WidthDst, di.HeightDst});
  }
  // With every layer hidden or skipped the background has not been drawn yet, and there is nothing
  // that could cover it.
  if (first && drawBackground) fImpl->paintBackground(ABitmap, UpdRect, false);
  if (drawGadgets) fImpl->paintLayerGadgets(ABitmap);
  // With drawGadgets the selection overlay and the pixel grid follow here.
  if (drawGadgets) fImpl->paintSelectionOverlay(ABitmap);
  if (drawGadgets && EffectiveDisplayGridKind() == vxdgPixelGrid) {
    // A grid layer of 7 with three layers gives index 2.
    const int32_t index = paint.gridLyr > -1 ? std::min(paint.gridLyr, LayersCount() - 1) : fImpl->layers.current;
    TVXLayer* layer = Layer(index);
    const int32_t minZoom = VXGetGlobalSettings()->MinZoomDisplayGrid;
    // The zoom limit is tested here again because an explicitly chosen pixel grid skips the test
    // in EffectiveDisplayGridKind.
    if (layer && layer->Visible() && (zoom.x >= minZoom || zoom.y >= minZoom) &&
        (ABitmap->Width() > 1 || ABitmap->Height() > 1)) {
      const TVXDrawingInfo& di = layer->DrawingInfo();
      PixelGridParams p;
      p.DestX = di.XDst;
      p.DestY = di.YDst;
      p.DestWidth = di.WidthDst;
      p.DestHeight = di.HeightDst;
      p.SrcWidth = di.WidthSrc;
      p.SrcHeight = di.HeightSrc;
      p.HighlightedPixel = paint.highlightedPixel;
      p.HighlightedPixelColor = paint.highlightedPixelColor;
      // The lambda holds a bare layer pointer, which is sound only because PaintPixelGrid is
      // called right away and the list does not change in between.
      p.Bmp2Scr = [layer](int32_t bx, int32_t by) { return TPoint{layer->ConvXBmp2Scr(bx), layer->ConvYBmp2Scr(by)}; };
      if (TCanvas* canvas = ABitmap->Canvas()) PaintPixelGrid(canvas, p);
    }
  }
}

// Empty step that PaintToEx calls after each drawn layer, before the outer shade and OnDrawLayer.
void TVarnexaView::AfterLayerPaint(int32_t, TVXBitmap*, const TRect*) {}

// Copies the image area out of the back buffer as the last rendering left it, gadgets included;
// nothing is rendered for the call. With offX 30 and rx 400, columns 30 to 430 go to 0 to 400.
void TVarnexaView::DrawTo(TCanvas* ACanvas) {
  auto& scroll = fImpl->scroll;
  if (!ACanvas) return;
  TCanvas* source = fImpl->paint.backBuffer->Canvas();
  if (!source) return;
  ACanvas->CopyRect(TRect{0, 0, scroll.rx, scroll.ry}, source,
                    TRect{scroll.offX, scroll.offY, scroll.offX + scroll.rx, scroll.offY + scroll.ry});
}

// ---- partial repaints ---------------------------------------------------------------------

void TVarnexaView::AddToPendingInvalidateRect(const TRect& rclip, bool Reset) {
  if (Reset) {
    fImpl->paint.pendingInvalidateRect = TRect{0, 0, 0, 0};
    return;
  }
  // A rectangle whose left and right are both 0 counts as empty, here and in the two tests of the
  // pending one.
  if (rclip.Left == 0 && rclip.Right == 0) return;
  TRect& p = fImpl->paint.pendingInvalidateRect;
  if (p.Left == 0 && p.Right == 0) {
    p = rclip;
    return;
  }
  // The pending area is one bounding box, so it also covers the gap between two distant parts:
  // (10, 10, 20, 20) and (50, 5, 60, 15) become (10, 5, 60, 20).
  p = TRect{std::min(p.Left, rclip.Left), std::min(p.Top, rclip.Top), std::max(p.Right, rclip.Right),
            std::max(p.Bottom, rclip.Bottom)};
}

void TVarnexaView::InvalidatePendingRect() {
  const TRect p = fImpl->paint.pendingInvalidateRect;
  // The back buffer is not marked stale here, so unless something else has done so, the area is
  // just copied again. The pending rectangle is emptied even without a window, so it does not turn
  // up in a later one.
  if (!(p.Left == 0 && p.Right == 0) && HandleAllocated()) InvalidateRect(Handle(), &p, false);
  fImpl->paint.pendingInvalidateRect = TRect{0, 0, 0, 0};
}

// For changed content: the back buffer is marked stale even when there is no window yet. With
// UpdateNow the paint happens before the call returns, otherwise it waits for the message loop.
void TVarnexaView::UpdateRect(const TRect& rclip, bool UpdateNow) {
  fImpl->paint.updateBackBuffer = true;
  if (!HandleAllocated()) return;
  InvalidateRect(Handle(), &rclip, false);
  if (UpdateNow) UpdateWindow(Handle());
}

void TVarnexaView::RepaintRulers() {
  // The two ruler rectangles, without erasing.
  if (!fImpl->rulerParams || !HandleAllocated()) return;
  // A ruler with an empty rectangle is passed over. The back buffer stays valid, as the rulers are
  // drawn straight onto the window.
  for (const TRect& r : {fImpl->rulerParams->HorzRulerRect(), fImpl->rulerParams->VertRulerRect()})
    if (r.Right > r.Left && r.Bottom > r.Top) InvalidateRect(Handle(), &r, false);
}

// ---- fast drawing ---------------------------------------------------------------------------

void TVarnexaView::Impl::paintLayerGadgets(TVXBitmap* ABitmap) {
  const TVXMouseInteractLayers mi = tools.mouseInteractLayers;
  TVXLayer* current = owner->CurrentLayer();
  const bool currentEditsPoints = current && current->SupportsFeature(vxlfPointEditing);
  const bool currentMovesCentre = current && current->SupportsFeature(vxlfMoveRotationCenter);
  const bool interacts = mi.Contains(mlMoveLayers) || mi.Contains(mlResizeLayers) || mi.Contains(mlRotateLayers);
  for (int32_t i = 0; i < owner->LayersCount(); ++i) {
    TVXLayer* layer = layers.list[size_t(i)].get();
    if (!layer->VisibleBox()) continue;
    // An unselected layer gets at most its box, and never any grips.
    if (!layer->Selected()) {
      if (layers.drawBox) owner->DrawLayerBox(ABitmap->Canvas(), i);
      continue;
    }
    if (interacts || owner->ToolsNeedLayerBox(i) || layers.drawBox) owner->DrawLayerBox(ABitmap->Canvas(), i);
    // Locked layers cannot be resized or rotated and show no grips for it. While points are edited
    // on a layer that supports this, the grips make way for the point handles.
    const bool gripsAllowed = !layer->Locked() && !(mi.Contains(mlEditLayerPoints) && currentEditsPoints);
    if (mi.Contains(mlRotateLayers) && gripsAllowed) owner->DrawLayerRotationGrip(ABitmap, i);
    if (mi.Contains(mlResizeLayers) && gripsAllowed) owner->DrawLayerGrips(ABitmap, i);
    // The centre is offered only while rotating without moving, when a drag on it cannot be meant
    // to move the layer.
    if (mi.Contains(mlRotateLayers) && !mi.Contains(mlMoveLayers) && currentMovesCentre)
      owner->DrawLayerRotationCenter(ABitmap, i);
  }
}

bool TVarnexaView::LayersFastDrawingActive() {
  bool result = false;
  switch (fImpl->layers.fastDrawing) {
    case vxfFast: result = true; break;
    case vxfNormal: result = false; break;
    case vxfDelayed:
      // Moving, resizing or rotating layers with the mouse and the
      // layer-points tool belong to the mouse tools (not built yet).
      result = fImpl->paint.viewStable > 0;
      break;
  }
  // Any measuring tool forces normal drawing, even when fast drawing is set permanently. PaintToEx
  // then keeps the layer masks.
  if (result && (fImpl->tools.mouseInteractGeneral.Contains(miMeasureLength) ||
                 fImpl->tools.mouseInteractGeneral.Contains(miMeasureRect) ||
                 fImpl->tools.mouseInteractGeneral.Contains(miMeasureEllipse) ||
                 fImpl->tools.mouseInteractGeneral.Contains(miMeasureAngle)))
    result = false;
  return result;
}

// ---- simple properties --------------------------------------------------------------

int32_t TVarnexaView::LockUpdateCount() const noexcept {
  return fImpl->paint.updateLocked;
}

int32_t TVarnexaView::LockPaintCount() const noexcept {
  // Another view that has this one as its navigator reads the count in Update and leaves it alone
  // while it is above 0.
  return fImpl->paint.lockPaint;
}

TVXBitmap* TVarnexaView::BackBuffer() const noexcept {
  // The view keeps ownership. PaintRect allocates the bitmap anew when the client size changes, so
  // pointers to its rows do not outlast a resize.
  return fImpl->paint.backBuffer.get();
}

TRect TVarnexaView::PendingInvalidateRect() const noexcept {
  return fImpl->paint.pendingInvalidateRect;
}

void TVarnexaView::SetUpdateBackBuffer() noexcept {
  // Only sets the flag. The rendering waits for the next PaintRect, and the caller has to
  // invalidate the window if it should come soon.
  fImpl->paint.updateBackBuffer = true;
}

bool TVarnexaView::UseDrawDibDraw() const noexcept {
  return fImpl->paint.useDrawDibDraw;
}

void TVarnexaView::SetUseDrawDibDraw(bool Value) noexcept {
  // Read by blit at the next paint; no repaint is started here.
  fImpl->paint.useDrawDibDraw = Value;
}

TVXDisplayOptions TVarnexaView::DisplayOptions() const noexcept {
  return fImpl->paint.displayOptions;
}

void TVarnexaView::SetDisplayOptions(TVXDisplayOptions Value) noexcept {
  fImpl->paint.displayOptions = Value;
}

TVXDisplayGridKind TVarnexaView::DisplayGridKind() const noexcept {
  // The stored choice, which may be vxdgAuto. EffectiveDisplayGridKind resolves it to the kind
  // that is drawn.
  return fImpl->paint.gridKind;
}

int32_t TVarnexaView::DisplayGridLyr() const noexcept {
  return fImpl->paint.gridLyr;
}

TPoint TVarnexaView::HighlightedPixel() const noexcept {
  return fImpl->paint.highlightedPixel;
}

TColor TVarnexaView::HighlightedPixelColor() const noexcept {
  return fImpl->paint.highlightedPixelColor;
}

TVXSoftCropMode TVarnexaView::SoftCrop() const noexcept {
  // PaintToEx acts on vxsfGrid and vxsfAdd, and only on a 24-bit target in which layer 0 was
  // drawn.
  return fImpl->paint.softCrop;
}

int32_t TVarnexaView::SoftCropValue() const noexcept {
  return fImpl->paint.softCropValue;
}
}  // namespace varnexa
