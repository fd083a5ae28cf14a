// TVarnexaView: construction and destruction, the input/output and
// processing components, the image life cycle, navigation, frame playback
// and the notifications.

#include "viewer/varnexa_view.h"

#include <algorithm>
#include <utility>

#include "foundation/colour_spaces.h"
#include "foundation/ui/vx_edit.h"
#include "foundation/dir_content.h"
#include "foundation/drawdib_calls.h"
#include "foundation/file_routines.h"
#include "foundation/shell_routines.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/timers.h"
#include "viewer/view_cursors.h"

namespace varnexa {

namespace {

// The window timer of frame playback.
constexpr uintptr_t kPlayTimerId = 1;
// Interval of the selection outline animation.
constexpr uint32_t kAnimPolyInterval = 210;

}  // namespace

TVarnexaView::TVarnexaView(TComponent* Owner) : TVXView(Owner) {
  LockUpdate();
  fSelectionOptions = TVXSelectionOptions{vxsoAnimated,   vxsoSizeable,           vxsoMoveable,
                                          vxsoCanScroll,  vxsoAllowMoveByKeyboard, vxsoCircleSizeable};
  fLayerOptions = TVXLayerOptions{loAllowMultiSelect,    loAutoUndoChangesByUser, loAutoPromptForImage,
                                  loAutoFixBorders,      loKeyboardShortcuts,     loResizeOnRotate,
                                  loDragSelection,       loSwapBackgroundProps,   loShowRichTextToolbar,
                                  loAllowReturnsInRichText, loShowRotationGrip,   loCtrlClickToCopy};
  fDisplayOptions = TVXDisplayOptions{vxdoMaintainAROnZoomSelect};
  fAutoCursors = Owner != nullptr;

  fVectorizedSelection = std::make_unique<TVXVectorizedSelection>(nullptr, fSelColor1, fSelColor2,
                                                                   fSelectionOptions.Contains(vxsoAnimated),
                                                                   fSelectionOptions.Contains(vxsoSizeable));
  createOwnBitmapAndLayer();
  fSelectionMask = std::make_unique<TVXMask>();
  fSelectionMask->AllocateBits(1, 1, fSelectionMaskDepth);
  fBackBuffer = std::make_unique<TVXBitmap>();
  (void)fBackBuffer->Allocate(10, 10, vx24RGB);
  fHDrawDib = reinterpret_cast<intptr_t>(VXDrawDibOpen());
  fLayerBoxPen = std::make_unique<TPen>();
  fLayerBoxPen->SetMode(static_cast<TPenMode>(2));
  fLayerBoxPen->SetStyle(static_cast<TPenStyle>(3));
  fLayerBoxPen->SetWidth(1);
  // The mouse tools are not built yet (incomplete): only the settings of
  // the navigation buttons exist, outside the (empty) interaction list.
  fButtonParams = std::make_unique<TVXButtonInteraction>(this);

  if ((Owner != nullptr || Parent() != nullptr) && !designing()) {
    fAnimPolyTimer = std::make_unique<TTimer>(nullptr);
    fAnimPolyTimer->SetEnabled(false);
    fAnimPolyTimer->SetInterval(kAnimPolyInterval);
    fAnimPolyTimer->OnTimer = [this](TObject* Sender) { AnimPolyStep(Sender); };
    fDrawPixelBitmap = std::make_unique<TVXBitmap>();
    if (fDrawPixelBitmap->Allocate(1, 1, vx24RGB))
      fDrawPixelPtr = static_cast<uint8_t*>(fDrawPixelBitmap->GetScanLine(0));
    fAnimPolyTimer->SetEnabled(true);
  }
  if (Owner != nullptr) VXLoadViewerCursors();
  SetCursor(kVXViewerCrossCursor);
  UnlockUpdate();
}

TVarnexaView::~TVarnexaView() {
  *fAliveToken = false;
  // Nothing may update or paint while the parts go.
  ++fUpdateLocked;
  ++fLockPaint;
  // The listeners hear of the end before the owned input/output and
  // processing components go: their callbacks are among them, and a
  // component told by its owner that the view is dying no longer removes
  // its own.
  notifyDestroying();
  // The editor goes while the view is whole: its window is a child of the
  // view's.
  delete fPlainEditor;
  fPlainEditor = nullptr;
  stopPlayTimer();
  fAnimPolyTimer.reset();
  fUserInteractions.clear();
  fButtonParams.reset();
  fPostFrames.clear();
  fSmoothScrollTimer.reset();
  fSmoothZoomTimer.reset();
  try {
    SetNavigator(nullptr, TVXNavigatorOptions());
  } catch (...) {
  }
  delete fVarnexaIO;
  fVarnexaIO = nullptr;
  delete fVarnexaProc;
  fVarnexaProc = nullptr;
  fBackBuffer.reset();
  if (fHDrawDib != 0) VXDrawDibClose(reinterpret_cast<HDRAWDIB>(fHDrawDib));
  fHDrawDib = 0;
  fSelectionMask.reset();
  fVXBitmap = nullptr;
  fLayers.clear();
  fGXScr2Bmp.clear();
  fGYScr2Bmp.clear();
  fGXBmp2Scr.clear();
  fGYBmp2Scr.clear();
  fLayerBoxPen.reset();
  fLiveBackground.reset();
  fDrawPixelBitmap.reset();
  fLegacyTBitmap.reset();
}

void TVarnexaView::createOwnBitmapAndLayer() {
  auto bitmap = std::make_unique<TVXBitmap>();
  (void)bitmap->Allocate(1, 1, vx24RGB);
  TVXBitmap* raw = bitmap.get();
  // The layer takes the bitmap over.
  // The background shows no box and does not move with the mouse; set
  // before the layer joins the view, so that nothing is announced.
  auto layer = std::make_unique<TVXImageLayer>(nullptr, bitmap.release(), true);
  layer->SetVisibleBox(false);
  layer->SetLocked(true);
  layer->SetOwner(this);
  fLayers.push_back(std::move(layer));
  fVXBitmap = raw;
  fVXBitmapValid = true;
  fLayersCurrent = 0;
  fLayersRect = TVXRectangle{0, 0, 1, 1};
}

// ---- components ------------------------------------------------------------------

TVarnexaIO* TVarnexaView::IO() {
  if (!fVarnexaIO) {
    fVarnexaIO = new TVarnexaIO(this);
    fVarnexaIO->SetAttachedVarnexa(this);
    fVarnexaIO->OnProgress = fOnProgress;
    fVarnexaIO->OnFinishWork = fOnFinishWork;
    fVarnexaIO->OnAcquireBitmap = fOnAcquireBitmap;
    fVarnexaIO->OnPrintPage = fOnPrintPage;
  }
  return fVarnexaIO;
}

TVarnexaProc* TVarnexaView::Proc() {
  if (!fVarnexaProc) {
    fVarnexaProc = new TVarnexaProc(this);
    fVarnexaProc->SetAttachedVarnexa(this);
    fVarnexaProc->OnProgress = fOnProgress;
    fVarnexaProc->OnFinishWork = fOnFinishWork;
  }
  return fVarnexaProc;
}

void TVarnexaView::SetOnProgress(TVXProgressEvent Value) {
  fOnProgress = std::move(Value);
  if (fVarnexaIO) fVarnexaIO->OnProgress = fOnProgress;
  if (fVarnexaProc) fVarnexaProc->OnProgress = fOnProgress;
}

void TVarnexaView::SetOnFinishWork(TNotifyEvent Value) {
  fOnFinishWork = std::move(Value);
  if (fVarnexaIO) fVarnexaIO->OnFinishWork = fOnFinishWork;
  if (fVarnexaProc) fVarnexaProc->OnFinishWork = fOnFinishWork;
}

void TVarnexaView::SetOnAcquireBitmap(TVXAcquireBitmapEvent Value) {
  fOnAcquireBitmap = std::move(Value);
  if (fVarnexaIO) fVarnexaIO->OnAcquireBitmap = fOnAcquireBitmap;
}

void TVarnexaView::SetOnPrintPage(TVXPrintPageEvent Value) {
  fOnPrintPage = std::move(Value);
  if (fVarnexaIO) fVarnexaIO->OnPrintPage = fOnPrintPage;
}

void TVarnexaView::Notification(TComponent* AComponent, TOperation Operation) {
  TVXView::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == fVarnexaIO) fVarnexaIO = nullptr;
  if (AComponent == fVarnexaProc) fVarnexaProc = nullptr;
  if (AComponent == fPlainEditor) fPlainEditor = nullptr;
}

// ---- image -------------------------------------------------------------------------

TVXBitmap* TVarnexaView::GetVXBitmap() { return VXBitmapValid() ? fVXBitmap : nullptr; }

// The working bitmap the I/O and processing components work on: the
// current image layer's, or layer 0's while the current layer is of another
// kind (so that an undo of a layer edit also runs from such a layer).
TVXBitmap* TVarnexaView::CurrentImageBitmap() { return fVXBitmap; }

TBitmap* TVarnexaView::GetBitmap() {
  TVXBitmap* bitmap = GetVXBitmap();
  return bitmap ? bitmap->VclBitmap() : nullptr;
}

TBitmap* TVarnexaView::LegacyBitmap() { return fLegacyBitmap ? GetBitmap() : nullptr; }

// In legacy mode the working image lives in a platform bitmap; otherwise in
// the bitmap model's automatic storage.
void TVarnexaView::SetLegacyBitmap(bool Value) {
  if (Value == fLegacyBitmap) return;
  SetLayersCurrent(0);
  fLegacyBitmap = Value;
  if (VXBitmapValid()) (void)fVXBitmap->SetLocation(Value ? vxTBitmap : vxFile);
  CallBitmapChangeEvents(vxctGeneral);
  Update();
}

bool TVarnexaView::LayerHasBitmap() { return GetVXBitmap() != nullptr; }

TVXBitmap* TVarnexaView::GetAlphaChannel() {
  TVXBitmap* bitmap = GetVXBitmap();
  return bitmap ? bitmap->AlphaChannel() : nullptr;
}

bool TVarnexaView::GetHasAlphaChannel() {
  TVXBitmap* bitmap = GetVXBitmap();
  return bitmap && bitmap->HasAlphaChannel();
}

void TVarnexaView::RemoveAlphaChannel(bool Merge) {
  TVXBitmap* bitmap = GetVXBitmap();
  if (!bitmap || !bitmap->HasAlphaChannel()) return;
  bitmap->RemoveAlphaChannel(Merge, fBackground);
  Update();
}

void TVarnexaView::Clear() {
  if (VXBitmapValid()) {
    const TRGB c = VXColorToRGB(fBackground);
    fVXBitmap->Fill(TRGBA{c.b, c.g, c.r, 255});
    if (fVXBitmap->HasAlphaChannel()) fVXBitmap->RemoveAlphaChannel(false, fBackground);
  }
  Update();
  ImageChange(2);
}

void TVarnexaView::Blank() {
  SetPlaying(false);
  AbortTransition();
  if (VXBitmapValid()) (void)fVXBitmap->Allocate(1, 1, vx24RGB);
  Clear();
  fImageSet = false;
}

void TVarnexaView::ClearAll() {
  LockUpdate();
  try {
    LayersClear(true);
    Blank();
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
}

bool TVarnexaView::GetIsEmpty() {
  return !(VXBitmapValid() && (fVXBitmap->GetWidth() >= 2 || fVXBitmap->GetHeight() >= 2));
}

bool TVarnexaView::GetIsEmpty2() {
  if (!VXBitmapValid()) return true;
  if (fImageSet && fLayersCurrent == 0) return false;
  const int64_t pixels = int64_t{fVXBitmap->GetWidth()} * fVXBitmap->GetHeight();
  if (pixels > 1 && fVXBitmap->Modified()) return false;
  return fVXBitmap->IsBlank();
}

void TVarnexaView::ImageChange(int32_t ChangeSource) {
  TVXView::ImageChange(ChangeSource);
  fModified = true;
  if (ChangeSource == 0) fTempDisableAutoFit = false;
  if (OnImageChange) OnImageChange(this);
  if (OnImageChangeEx) OnImageChangeEx(this, ChangeSource);
  ToolsImageChanged();
  fNeedUpdateLiveBackground = true;
  if (fPlaying) {
    // A window timer belongs to the GUI thread: a background load re-arms
    // it through the window.
    if (IsMainThread())
      startPlayTimer();
    else if (HandleAllocated())
      PostMessage(Handle(), kMsgRestartPlayback, 0, 0);
  }
  const TComponentState state = ComponentState();
  if (!fImageSet && fUpdateReason != vxurComponentStuffChanged && fLayersCurrent == 0 &&
      !state.Contains(csLoading) && !state.Contains(csReading) && !state.Contains(csDesigning))
    fImageSet = true;
  CallBitmapChangeEvents(vxctImageChange);
}

void TVarnexaView::ImageEdited() {
  fUpdateReason = vxurImageEdited;
  Update();
  ImageChange(1);
}

void TVarnexaView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TVXView::SetBounds(ALeft, ATop, AWidth, AHeight);
  const TComponentState state = ComponentState();
  if ((state.Contains(csLoading) || state.Contains(csReading) || designerBlank()) && VXBitmapValid() &&
      Width() > 0 && Height() > 0) {
    if (fVXBitmap->Allocate(Width(), Height(), vx24RGB)) fVXBitmap->Fill(TRGBA{255, 255, 255, 255});
    Update();
    fVXBitmap->SetModified(false);
  }
}

void TVarnexaView::SetBackground(TColor Value) {
  if (Value == fBackground) return;
  TVXView::SetBackground(Value);
  fNeedUpdateLiveBackground = true;
  if (designerBlank()) Clear();
  fUpdateReason = vxurComponentStuffChanged;
  Update();
  if (designing()) repaintNow();
}

void TVarnexaView::SetEnableAlphaChannel(bool Value) {
  if (Value == fEnableAlphaChannel) return;
  fEnableAlphaChannel = Value;
  Update();
}

// ---- navigation and playback ---------------------------------------------------------

void TVarnexaView::Seek(TVXIOSeekDestination Destination, bool NavigateLayers) {
  // The navigation-button branch (a click through the button tool when it
  // has a handler) waits for the button tool (incomplete).
  const bool back = Destination == vxioSeekFirst || Destination == vxioSeekPrior;
  if (NavigateLayers && LayersCount() > 1) {
    const int32_t target = back ? fLayersCurrent - 1 : fLayersCurrent + 1;
    if (target >= 0 && target < LayersCount()) {
      SetLayersCurrent(target);
      Update();
    }
    return;
  }
  IO()->Seek(Destination);
}

bool TVarnexaView::CanSeek(TVXIOSeekDestination Destination, bool NavigateLayers) {
  const bool back = Destination == vxioSeekFirst || Destination == vxioSeekPrior;
  if (NavigateLayers && LayersCount() > 1) return back ? fLayersCurrent > 0 : fLayersCurrent < LayersCount() - 1;
  if (!fVarnexaIO) return false;
  const TIOParams* params = fVarnexaIO->Params();
  if (params->ImageCount() <= 1) return false;
  return back ? params->ImageIndex() > 0 : params->ImageIndex() < params->ImageCount() - 1;
}

void TVarnexaView::SetPlaying(bool Value) {
  if (Value == fPlaying) return;
  fPlaying = Value;
  // Frames cached for one playing run are not kept for the next.
  if (fVarnexaIO) fVarnexaIO->freeGifFrameCache();
  if (fPlaying)
    startPlayTimer();
  else
    stopPlayTimer();
}

void TVarnexaView::startPlayTimer() {
  stopPlayTimer();
  if (!fPlaying || !fVarnexaIO) return;
  TIOParams* params = fVarnexaIO->Params();
  if (params->ImageCount() <= 1) return;
  if (fPlaySpeed == 0) fPlaySpeed = 1.0;
  int64_t interval = Round(params->ImageDelayTime() / fPlaySpeed);
  if (interval < 1) interval = 100;
  // A window timer counts in 32 bits.
  interval = std::min<int64_t>(interval, INT32_MAX);
  if (!HasParentWindow()) return;
  if (SetTimer(Handle(), kPlayTimerId, static_cast<uint32_t>(interval)) != 0) {
    fPlayTimer = kPlayTimerId;
    fPlayInterval = static_cast<uint32_t>(interval);
  }
}

void TVarnexaView::stopPlayTimer() {
  if (fPlayTimer != 0 && HandleAllocated()) KillTimer(Handle(), kPlayTimerId);
  fPlayTimer = 0;
  fPlayInterval = 0;
}

void TVarnexaView::handleTimer(uintptr_t Id) {
  if (Id != kPlayTimerId) return;
  stopPlayTimer();
  if (!fPlaying || !fVarnexaIO) return;
  // The image change handlers fired by the seek may free the view.
  const std::shared_ptr<bool> alive = fAliveToken;
  TIOParams* params = fVarnexaIO->Params();
  if (params->ImageIndex() >= params->ImageCount() - 1) {
    fVarnexaIO->Seek(vxioSeekFirst);
    if (!*alive) return;
    if (!fPlayLoop) SetPlaying(false);
  } else {
    fVarnexaIO->Seek(vxioSeekNext);
  }
  if (!*alive || !fVarnexaIO) return;
  if (!fVarnexaIO->Aborting()) startPlayTimer();
}

bool TVarnexaView::AsyncLoading() {
  const bool imageLayer0 = fLayers.empty() || fLayers.front()->Kind() == vxlkImage;
  return fAsyncLoading && !fLegacyBitmap && imageLayer0 && !TransitionRunning() && !fPlaying;
}

void TVarnexaView::SetAsyncLoading(bool Value) {
  if (Value == fAsyncLoading) return;
  WaitForImageReady();
  fAsyncLoading = Value;
}

void TVarnexaView::WaitForImageReady() {
  if (!fAsyncLoading || !fVarnexaIO || fVarnexaIO->IsInsideAsyncThreads()) return;
  // The loaders may hand work to this (the main) thread while it waits.
  while (fVarnexaIO->AsyncRunning() > 0) CheckSynchronize(10);
  // What the ended loads left for this view (the layers a file brought) is
  // taken here, on the view's thread.
  fVarnexaIO->runViewerHandOvers();
}

void TVarnexaView::UpdateFromIO() {
  fUpdateReason = vxurIO;
  Update();
}

void TVarnexaView::ImageLoaded(TObject* Sender) {
  if (OnImageLoaded) OnImageLoaded(Sender);
}

void TVarnexaView::PostIOMessage(uint32_t Msg, intptr_t WParam) {
  if (HandleAllocated()) PostMessage(Handle(), Msg, static_cast<WPARAM>(WParam), 0);
}

int32_t TVarnexaView::ParamsDpiX() { return IO()->Params()->DpiX(); }

int32_t TVarnexaView::ParamsDpiY() { return IO()->Params()->DpiY(); }

bool TVarnexaView::ProcAutoUndo() { return fVarnexaProc && fVarnexaProc->AutoUndo(); }

intptr_t TVarnexaView::RegisterBitmapChange(TVXViewChangeEvent Event) {
  return TVXView::RegisterBitmapChangeEvent(
      [Event = std::move(Event)](TObject* Sender, TVXChangeType Change) {
        if (Event) Event(Sender, Change == vxctDestroying);
      });
}

// ---- notifications -----------------------------------------------------------------------

void TVarnexaView::DoViewChange(int32_t Change) {
  PositionTextEditor();
  // The rulers and the hover toolbar follow the view once they exist
  // (incomplete: not built yet).
  // The handler runs on a copy and may free the view.
  if (OnViewChange) {
    const std::shared_ptr<bool> alive = fAliveToken;
    const TViewChangeEvent handler = OnViewChange;
    handler(this, Change);
    if (!*alive) return;
  }
  if (fNavigator) UpdateNavigator();
}

void TVarnexaView::DoViewChanging(int32_t Change, double newValue) {
  if (OnViewChanging) {
    const TVXViewChangingEvent handler = OnViewChanging;
    handler(this, Change, newValue);
  }
}

// Every event below sees the application's own SelectionBase: the mouse
// handling keeps it in the saved copy while it works in client coordinates.
void TVarnexaView::DoZoomIn(double& NewZoom) {
  std::swap(fSelectionBase, fSelectionBaseSaved);
  try {
    if (OnZoomIn) OnZoomIn(this, NewZoom);
  } catch (...) {
    std::swap(fSelectionBase, fSelectionBaseSaved);
    throw;
  }
  std::swap(fSelectionBase, fSelectionBaseSaved);
}

void TVarnexaView::DoZoomOut(double& NewZoom) {
  std::swap(fSelectionBase, fSelectionBaseSaved);
  try {
    if (OnZoomOut) OnZoomOut(this, NewZoom);
  } catch (...) {
    std::swap(fSelectionBase, fSelectionBaseSaved);
    throw;
  }
  std::swap(fSelectionBase, fSelectionBaseSaved);
}

void TVarnexaView::DoMouseInResizingGrip(TVXGrip Grip) {
  std::swap(fSelectionBase, fSelectionBaseSaved);
  try {
    if (OnMouseInResizingGrip) OnMouseInResizingGrip(this, Grip);
  } catch (...) {
    std::swap(fSelectionBase, fSelectionBaseSaved);
    throw;
  }
  std::swap(fSelectionBase, fSelectionBaseSaved);
}

void TVarnexaView::DoMouseInSel() {
  std::swap(fSelectionBase, fSelectionBaseSaved);
  try {
    if (OnMouseInSel) OnMouseInSel(this);
  } catch (...) {
    std::swap(fSelectionBase, fSelectionBaseSaved);
    throw;
  }
  std::swap(fSelectionBase, fSelectionBaseSaved);
}

// ---- design time -----------------------------------------------------------------------------

void TVarnexaView::RefreshDesignTimeView() {
  if (designing() && DesignTimeView() != dvBlank) ShowDesignPreview(DesignTimeView(), -1);
}

// What the form designer shows of a view (nothing happens outside it): the
// background alone, a demo picture made here, or the first JPEG of the
// user's pictures folder (the demo picture when there is none or it does not
// load).
void TVarnexaView::ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) {
  (void)Count;
  if (!designing()) return;
  if (PreviewMode == dvLivePreview) {
    const std::string folder = VXIncludeTrailingPathDelimiter(VXGetMyPicturesFolder());
    const std::string name = folder.size() > 1 ? VXFindFirstFile(folder + "*.jp*", true, false, false) : "";
    try {
      if (!name.empty() && IO()->LoadFromFile(name) && !IsEmpty()) {
        Update();
        return;
      }
    } catch (const std::exception&) {
      // An unreadable file leaves the demo picture.
    }
    PreviewMode = dvDemoPreview;
  }
  if (PreviewMode == dvBlank || Width() < 2 || Height() < 2 || !fVXBitmap) {
    Blank();
    Invalidate();
    return;
  }
  // A vertical blue gradient with the pack's name and version centred.
  const int32_t w = Width(), h = Height();
  if (!fVXBitmap->Allocate(w, h, vx24RGB)) return;
  for (int32_t y = 0; y < h; ++y) {
    const double t = h > 1 ? double(y) / (h - 1) : 0;
    const TRGB c{uint8_t(Round(230 - 120 * t)), uint8_t(Round(190 - 110 * t)), uint8_t(Round(120 - 90 * t))};
    for (int32_t x = 0; x < w; ++x) fVXBitmap->SetPixels_vx24RGB(x, y, c);
  }
  TCanvas* canvas = fVXBitmap->Canvas();
  canvas->Font()->SetName("Segoe UI Black");
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(clWhite);
  canvas->Font()->SetHeight(-std::clamp(h / 8, 8, 72));
  canvas->Brush()->SetStyle(bsClear);
  const std::string text = "Varnexa " + VXGetGlobalSettings()->VarnexaVersion();
  canvas->TextOut((w - canvas->TextWidth(text)) / 2, (h - canvas->TextHeight(text)) / 2, text);
  fVXBitmap->SetModified(false);
  Update();
  Invalidate();
}

void TVarnexaView::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TVarnexaView*>(Source);
  if (!other) {
    TVXView::Assign(Source);
    return;
  }
  if (other == this) return;
  WaitForImageReady();
  other->WaitForImageReady();
  // The layers above the background, each a new layer of its source's
  // kind assigned from it, then the image, the I/O parameters and the view
  // settings.
  std::vector<std::unique_ptr<TVXLayer>> copies;
  for (size_t i = 1; i < other->fLayers.size(); ++i) {
    TVXLayer* source = other->fLayers[i].get();
    std::unique_ptr<TVXLayer> copy = detail::createLayerOfKind(this, source->Kind());
    if (!copy) continue;
    copy->Assign(source);
    copies.push_back(std::move(copy));
  }
  LockUpdate();
  try {
    TakeLoadedLayers(copies, true);
    // The background layer keeps its bitmap object (the working bitmap)
    // and takes the source's pixels and settings into it.
    fLayers.front()->Assign(other->fLayers.front().get());
    IOParams()->Assign(other->IOParams());
    SetBackground(other->Background());
    fZoomFilter = other->fZoomFilter;
    fActualZoomFilter = other->fActualZoomFilter;
    fImageHorizAlignment = other->fImageHorizAlignment;
    fImageVertAlignment = other->fImageVertAlignment;
    fAutoShrink = other->fAutoShrink;
    fAutoStretch = other->fAutoStretch;
    fEnableAlphaChannel = other->fEnableAlphaChannel;
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  ImageChange(0);
}

void TVarnexaView::SetModified(bool Value) {
  fModified = Value;
  if (!Value && fVXBitmap) fVXBitmap->SetModified(false);
}

// ---- rulers and tools (least) -----------------------------------------------------------------

void TVarnexaView::SetShowRulers(TRulerDirs Value) {
  // Incomplete: the rulers are not built; the value is kept and the ruler
  // areas stay 0.
  fShowRulers = Value;
  Update();
}

void TVarnexaView::SetMouseInteract(TVXMouseInteractGeneral Value) {
  // Incomplete: the mouse tools are not built; the set is kept.
  fMouseInteractGeneral = Value;
}

void TVarnexaView::SetMouseInteractLayers(TVXMouseInteractLayers Value) {
  // Incomplete: the layer mouse tools are not built; the set is kept.
  fMouseInteractLayers = Value;
}

void TVarnexaView::ToolsPaintRect(TCanvas* ACanvas) {
  for (auto& ui : fUserInteractions)
    if (ui->Enabled()) ui->PaintRect(ACanvas);
}

bool TVarnexaView::ToolsPaintRectExclusive(TCanvas* ACanvas) {
  for (auto& ui : fUserInteractions)
    if (ui->Enabled() && ui->PaintRectExclusive(ACanvas)) return true;
  return false;
}

void TVarnexaView::ToolsPaintBackBuffer() {
  for (auto& ui : fUserInteractions)
    if (ui->Enabled()) ui->PaintBackBuffer(fBackBuffer.get());
}

bool TVarnexaView::ToolsNeedBackBufferUpdate() {
  return std::any_of(fUserInteractions.begin(), fUserInteractions.end(),
                     [](const auto& ui) { return ui->Enabled() && ui->NeedBackBufferUpdate(); });
}

bool TVarnexaView::ToolsNeedLayerBox(int32_t LayerIndex) {
  return std::any_of(fUserInteractions.begin(), fUserInteractions.end(),
                     [LayerIndex](const auto& ui) { return ui->Enabled() && ui->NeedLayerBox(LayerIndex); });
}

void TVarnexaView::CancelTools() {
  for (auto& ui : fUserInteractions)
    if (ui->Enabled() && ui->CancelOnModeChange()) ui->Cancel();
}

void TVarnexaView::ToolsImageChanged() {
  for (auto& ui : fUserInteractions)
    if (ui->Enabled()) ui->ImageChanged();
}

}  // namespace varnexa
