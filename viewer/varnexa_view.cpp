// TVarnexaView: construction and destruction, the input/output and
// processing components, the image life cycle, navigation, frame playback
// and the notifications.

#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

#include <algorithm>
#include <memory>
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
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/timers.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/crop_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/layer_points_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/view_cursors.h"

namespace varnexa {

namespace {

// The window timer of frame playback.
constexpr uintptr_t kPlayTimerId = 1;
// Interval of the selection outline animation.
constexpr uint32_t kAnimPolyInterval = 210;

}  // namespace

// Builds the parts in the order they depend on each other, with updates locked from the first step
// to the last so that no update works on a half-built view. The option sets come first because
// later parts are made from them.
TVarnexaView::TVarnexaView(TComponent* Owner) : TVXView(Owner), fImpl(std::make_unique<Impl>(*this)) {
  LockUpdate();
  fImpl->sel.options = TVXSelectionOptions{vxsoAnimated,   vxsoSizeable,           vxsoMoveable,
                                          vxsoCanScroll,  vxsoAllowMoveByKeyboard, vxsoCircleSizeable};
  fImpl->layers.options = TVXLayerOptions{loAllowMultiSelect,    loAutoUndoChangesByUser, loAutoPromptForImage,
                                  loAutoFixBorders,      loKeyboardShortcuts,     loResizeOnRotate,
                                  loDragSelection,       loSwapBackgroundProps,   loShowRichTextToolbar,
                                  loAllowReturnsInRichText, loShowRotationGrip,   loCtrlClickToCopy};
  fImpl->paint.displayOptions = TVXDisplayOptions{vxdoMaintainAROnZoomSelect};
  fImpl->tools.autoCursors = Owner != nullptr;

  // The outline object is handed the animated and sizeable flags as they stand at this moment, so
  // sel.options must already be filled in.
  fImpl->sel.vectorized = std::make_unique<TVXVectorizedSelection>(nullptr, fImpl->sel.color1, fImpl->sel.color2,
                                                                   fImpl->sel.options.Contains(vxsoAnimated),
                                                                   fImpl->sel.options.Contains(vxsoSizeable));
  fImpl->createOwnBitmapAndLayer();
  fImpl->sel.mask = std::make_unique<TVXMask>();
  // The mask and the back buffer below start at token sizes, 1 x 1 and 10 x 10, so that both
  // objects exist with storage before the first real update.
  fImpl->sel.mask->AllocateBits(1, 1, fImpl->sel.maskDepth);
  fImpl->paint.backBuffer = std::make_unique<TVXBitmap>();
  (void)fImpl->paint.backBuffer->Allocate(10, 10, vx24RGB);
  fImpl->paint.hDrawDib = reinterpret_cast<intptr_t>(VXDrawDibOpen());
  fImpl->layers.boxPen = std::make_unique<TPen>();
  // pmNot inverts the pixels under the box, so the pen needs no colour of its own and drawing the
  // same line twice restores the picture. The dotted style needs width 1, since the platform draws
  // wider pens of this kind solid.
  fImpl->layers.boxPen->SetMode(pmNot);
  fImpl->layers.boxPen->SetStyle(psDot);
  fImpl->layers.boxPen->SetWidth(1);
  // The mouse tools, one of each, in dispatch order.
  // 0: layer creation.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXLayerCreateInteraction>(this));

  // 1: layer points.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXLayerPointsInteraction>(this));

  // 2: crop.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXCropToolInteraction>(this));

  // 3: brush.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXBrushToolInteraction>(this));

  // 4, 5: retouch and clone.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXRetouchToolInteraction>(this));
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXCloneToolInteraction>(this));

  // 6: rotate.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXRotateToolInteraction>(this));

  // 7: fill and colour picker.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXFillToolInteraction>(this));

  // 8: navigation buttons.
  fImpl->tools.userInteractions.push_back(std::make_unique<TVXButtonInteraction>(this));

  // The selection animation and the one-pixel bitmap exist only in a running program and only for
  // a view with an owner or a parent. In other views these members stay null, and code that uses
  // them has to allow for that.
  if ((Owner != nullptr || Parent() != nullptr) && !designing()) {
    fImpl->timers.animPoly = std::make_unique<TTimer>(nullptr);
    // The timer stays off until its handler and the one-pixel bitmap are in place; it is switched
    // on as the last step of this block.
    fImpl->timers.animPoly->SetEnabled(false);
    fImpl->timers.animPoly->SetInterval(kAnimPolyInterval);
    fImpl->timers.animPoly->OnTimer = [this](TObject* Sender) { AnimPolyStep(Sender); };
    fImpl->paint.drawPixelBitmap = std::make_unique<TVXBitmap>();
    // drawPixelPtr points into the bitmap's own storage. It is good only as long as
    // drawPixelBitmap lives and is not allocated again, and it is left unset when the allocation
    // fails.
    if (fImpl->paint.drawPixelBitmap->Allocate(1, 1, vx24RGB))
      fImpl->paint.drawPixelPtr = static_cast<uint8_t*>(fImpl->paint.drawPixelBitmap->GetScanLine(0));
    fImpl->timers.animPoly->SetEnabled(true);
  }
  if (Owner != nullptr) loadViewerCursors();
  SetCursor(kVXViewerCrossCursor);
  // This comes late in construction, which is one reason why DoViewChange, SetShowRulers and the
  // ruler area methods test rulerParams for null.
  fImpl->rulerParams = std::make_unique<TVXViewRulerParams>(this);
  fImpl->input.gestures = std::make_unique<TVXViewerGestures>();
  UnlockUpdate();
}

// Takes the view apart in a fixed order: first the alive token is cleared, so that callers holding
// a copy stop touching the view, then updates and painting are locked, listeners are told, and
// timers and tools go before the components and bitmaps they work with.
TVarnexaView::~TVarnexaView() {
  auto& layers = fImpl->layers;
  auto& tables = fImpl->tables;
  auto& timers = fImpl->timers;
  auto& links = fImpl->links;
  *links.aliveToken = false;
  // Nothing may update or paint while the parts go.
  ++fImpl->paint.updateLocked;
  ++fImpl->paint.lockPaint;
  // The listeners hear of the end before the owned input/output and
  // processing components go: their callbacks are among them, and a
  // component told by its owner that the view is dying no longer removes
  // its own.
  notifyDestroying();
  // The editor goes while the view is whole: its window is a child of the
  // view's.
  delete layers.plainEditor;
  // Pointers are cleared straight after each delete, because Notification and the accessors judge
  // by them whether the part still exists.
  layers.plainEditor = nullptr;
  delete layers.richEditor;
  layers.richEditor = nullptr;
  // The playback timer belongs to the window, so it is killed here while the view still has its
  // handle.
  fImpl->stopPlayTimer();
  fImpl->rulerParams.reset();
  // A run still going ends here: its timer must not reach the view again.
  fImpl->transition.engine.reset();
  fImpl->input.gestures.reset();
  fImpl->menus.toolbar.reset();
  fImpl->menus.contextMenu.reset();
  timers.animPoly.reset();
  fImpl->tools.userInteractions.clear();
  timers.postFrames.clear();
  timers.smoothScroll.reset();
  timers.smoothZoom.reset();
  // Unlinking the navigator can throw, and an exception that leaves a destructor ends the program,
  // so it is swallowed and the rest of the teardown goes on.
  try {
    SetNavigator(nullptr, TVXNavigatorOptions());
  } catch (...) {
  }
  delete links.io;
  links.io = nullptr;
  delete links.proc;
  links.proc = nullptr;
  fImpl->paint.backBuffer.reset();
  // The handle is kept as an integer, with 0 meaning that none was opened; only a real one is
  // closed.
  if (fImpl->paint.hDrawDib != 0) VXDrawDibClose(reinterpret_cast<HDRAWDIB>(fImpl->paint.hDrawDib));
  fImpl->paint.hDrawDib = 0;
  fImpl->sel.mask.reset();
  // This pointer owns nothing: the bitmap belongs to an image layer. It is dropped before the
  // layer list is cleared so that it never points at a freed bitmap.
  fImpl->image.bitmap = nullptr;
  layers.list.clear();
  tables.gxScr2Bmp.clear();
  tables.gyScr2Bmp.clear();
  tables.gxBmp2Scr.clear();
  tables.gyBmp2Scr.clear();
  layers.boxPen.reset();
  fImpl->paint.liveBackground.reset();
  fImpl->paint.drawPixelBitmap.reset();
  fImpl->image.legacyBitmap.reset();
}

// Makes layer 0, the background, around a single black pixel. Other code counts on it: Assign, for
// one, takes the front of the layer list without testing for an empty list.
void TVarnexaView::Impl::createOwnBitmapAndLayer() {
  auto bitmap = std::make_unique<TVXBitmap>();
  if (bitmap->Allocate(1, 1, vx24RGB)) bitmap->Fill(0.0);
  // The plain pointer is taken before release() empties the unique_ptr. It becomes image.bitmap, a
  // second, non-owning way to the bitmap that the layer owns, so the two must be kept in step.
  TVXBitmap* raw = bitmap.get();
  // The layer takes the bitmap over.
  // The background shows no box and does not move with the mouse; set
  // before the layer joins the view, so that nothing is announced.
  auto layer = std::make_unique<TVXImageLayer>(nullptr, bitmap.release(), true);
  layer->SetVisibleBox(false);
  layer->SetLocked(true);
  layer->SetOwner(owner);
  layers.list.push_back(std::move(layer));
  image.bitmap = raw;
  image.bitmapValid = true;
  layers.current = 0;
  layers.rect = TVXRectangle{0, 0, 1, 1};
}

// ---- components ------------------------------------------------------------------

TVarnexaIO* TVarnexaView::IO() {
  auto& links = fImpl->links;
  // The component is made on first use. Handlers set before that wait in links and are copied in
  // here; once it exists, the SetOn methods pass later changes on. An event added to one side has
  // to be added to the other as well.
  if (!links.io) {
    links.io = new TVarnexaIO(this);
    links.io->SetAttachedVarnexa(this);
    links.io->OnProgress = links.onProgress;
    links.io->OnFinishWork = links.onFinishWork;
    links.io->OnAcquireBitmap = links.onAcquireBitmap;
    links.io->OnPrintPage = links.onPrintPage;
  }
  return links.io;
}

// Works like IO(), made on first use with the stored handlers copied in, but carries the undo
// handlers in place of the bitmap and printing ones.
TVarnexaProc* TVarnexaView::Proc() {
  auto& links = fImpl->links;
  if (!links.proc) {
    links.proc = new TVarnexaProc(this);
    links.proc->SetAttachedVarnexa(this);
    links.proc->OnProgress = links.onProgress;
    links.proc->OnFinishWork = links.onFinishWork;
    links.proc->OnSaveUndo = links.onSaveUndo;
    links.proc->OnUndoRedo = links.onUndoRedo;
  }
  return links.proc;
}

TVXSaveUndoEvent TVarnexaView::GetOnSaveUndo() const { return fImpl->links.onSaveUndo; }

// The handler is stored first and forwarded only to a component that exists, so setting an event
// never creates one. Proc() picks the stored copy up later.
void TVarnexaView::SetOnSaveUndo(TVXSaveUndoEvent Value) {
  auto& links = fImpl->links;
  links.onSaveUndo = std::move(Value);
  if (links.proc) links.proc->OnSaveUndo = links.onSaveUndo;
}

UndoRedoHook TVarnexaView::GetOnUndoRedo() const { return fImpl->links.onUndoRedo; }

void TVarnexaView::SetOnUndoRedo(UndoRedoHook Value) {
  auto& links = fImpl->links;
  links.onUndoRedo = std::move(Value);
  if (links.proc) links.proc->OnUndoRedo = links.onUndoRedo;
}

// Progress and the end of work are reported by both components, so this setter and SetOnFinishWork
// forward to each one that exists.
void TVarnexaView::SetOnProgress(TVXProgressEvent Value) {
  auto& links = fImpl->links;
  links.onProgress = std::move(Value);
  if (links.io) links.io->OnProgress = links.onProgress;
  if (links.proc) links.proc->OnProgress = links.onProgress;
}

void TVarnexaView::SetOnFinishWork(TNotifyEvent Value) {
  auto& links = fImpl->links;
  links.onFinishWork = std::move(Value);
  if (links.io) links.io->OnFinishWork = links.onFinishWork;
  if (links.proc) links.proc->OnFinishWork = links.onFinishWork;
}

void TVarnexaView::SetOnAcquireBitmap(TVXAcquireBitmapEvent Value) {
  auto& links = fImpl->links;
  links.onAcquireBitmap = std::move(Value);
  if (links.io) links.io->OnAcquireBitmap = links.onAcquireBitmap;
}

void TVarnexaView::SetOnPrintPage(TVXPrintPageEvent Value) {
  auto& links = fImpl->links;
  links.onPrintPage = std::move(Value);
  if (links.io) links.io->OnPrintPage = links.onPrintPage;
}

// Forgets a part that is removed from outside the view, so that no pointer to it is left behind.
// For the two components this also means that the next IO() or Proc() call makes a new one.
void TVarnexaView::Notification(TComponent* AComponent, TOperation Operation) {
  auto& links = fImpl->links;
  TVXView::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == links.io) links.io = nullptr;
  if (AComponent == links.proc) links.proc = nullptr;
  if (AComponent == fImpl->layers.plainEditor) fImpl->layers.plainEditor = nullptr;
  if (AComponent == fImpl->layers.richEditor) fImpl->layers.richEditor = nullptr;
}

// ---- image -------------------------------------------------------------------------

TVXBitmap* TVarnexaView::GetVXBitmap() { return VXBitmapValid() ? fImpl->image.bitmap : nullptr; }

// The working bitmap the I/O and processing components work on: the
// current image layer's, or layer 0's while the current layer is of another
// kind (so that an undo of a layer edit also runs from such a layer).
TVXBitmap* TVarnexaView::CurrentImageBitmap() { return fImpl->image.bitmap; }

// Null when there is no valid bitmap, so callers have to test the result.
TBitmap* TVarnexaView::GetBitmap() {
  TVXBitmap* bitmap = GetVXBitmap();
  return bitmap ? bitmap->VclBitmap() : nullptr;
}

// Gives the platform bitmap in legacy mode only; in the other mode the answer is null even though
// an image is there.
TBitmap* TVarnexaView::LegacyBitmap() { return fImpl->image.legacy ? GetBitmap() : nullptr; }

// In legacy mode the working image lives in a platform bitmap; otherwise in
// the bitmap model's automatic storage.
void TVarnexaView::SetLegacyBitmap(bool Value) {
  if (Value == fImpl->image.legacy) return;
  // Layer 0 is made current before the switch, so that image.bitmap stands for the background and
  // it is the background whose storage moves.
  SetLayersCurrent(0);
  fImpl->image.legacy = Value;
  if (VXBitmapValid()) (void)fImpl->image.bitmap->SetLocation(Value ? vxTBitmap : vxFile);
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

// Fills the image with the background colour and keeps its size. The update and the change
// notification go out even when there is no valid bitmap to fill.
void TVarnexaView::Clear() {
  if (VXBitmapValid()) {
    const TRGB c = VXColorToRGB(fBackground);
    // The fill value takes blue first, then green and red, with full opacity.
    fImpl->image.bitmap->Fill(TRGBA{c.b, c.g, c.r, 255});
    // The alpha channel is dropped without merging: the pixels already hold one plain colour, so
    // there is nothing left to blend.
    if (fImpl->image.bitmap->HasAlphaChannel()) fImpl->image.bitmap->RemoveAlphaChannel(false, fBackground);
  }
  Update();
  ImageChange(2);
}

// Goes back to the state of a view without an image. Playback and a running transition are ended
// first, as both would otherwise go on working with an image that is being replaced.
void TVarnexaView::Blank() {
  SetPlaying(false);
  AbortTransition();
  // One black pixel, as a new image of the platform is: storage is not
  // cleared by Allocate.
  if (VXBitmapValid() && fImpl->image.bitmap->Allocate(1, 1, vx24RGB)) fImpl->image.bitmap->Fill(0.0);
  Clear();
  // This has to follow Clear: the ImageChange call in there can set the flag to true again.
  fImpl->image.imageSet = false;
}

void TVarnexaView::ClearAll() {
  LockUpdate();
  try {
    // The layers go first and Blank then works on the background that is left. The lock is
    // released on both ways out, since a lock left behind would keep the view from updating.
    LayersClear(true);
    Blank();
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
}

// Counts an image as empty only when both sides are below 2 pixels: 1 x 1 is empty, 1 x 2 is not.
bool TVarnexaView::GetIsEmpty() {
  return !(VXBitmapValid() && (fImpl->image.bitmap->GetWidth() >= 2 || fImpl->image.bitmap->GetHeight() >= 2));
}

// A finer test than GetIsEmpty, which looks at the size alone. An image marked as set counts as
// content while layer 0 is current, even at 1 x 1; a larger bitmap counts once it is modified;
// otherwise the pixels themselves decide through IsBlank.
bool TVarnexaView::GetIsEmpty2() {
  auto& image = fImpl->image;
  if (!VXBitmapValid()) return true;
  if (image.imageSet && fImpl->layers.current == 0) return false;
  // The product is formed in 64 bits: 50000 x 50000 is 2,500,000,000 pixels, more than a 32-bit
  // signed number holds.
  const int64_t pixels = int64_t{image.bitmap->GetWidth()} * image.bitmap->GetHeight();
  if (pixels > 1 && image.bitmap->Modified()) return false;
  return image.bitmap->IsBlank();
}

// Every image change passes through here: it marks the view modified, runs the application's
// handlers, informs the tools, re-arms playback and tells the registered listeners last. The
// source tells the handlers apart what happened; in this code Assign sends 0, ImageEdited 1 and
// Clear 2.
void TVarnexaView::ImageChange(int32_t ChangeSource) {
  TVXView::ImageChange(ChangeSource);
  fImpl->image.modified = true;
  // Only a change with source 0 lifts the temporary stop on automatic fitting; an edit or a clear
  // leaves the current zoom behaviour alone.
  if (ChangeSource == 0) fImpl->zoom.tempDisableAutoFit = false;
  // A handler may free the view: nothing of it is touched afterwards.
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnImageChange) {
    // The handler runs from a local copy, so it stays alive while it runs even if it replaces the
    // event or frees the view.
    const TNotifyEvent handler = OnImageChange;
    handler(this);
    if (!*alive) return;
  }
  if (OnImageChangeEx) {
    const auto handler = OnImageChangeEx;
    handler(this, ChangeSource);
    if (!*alive) return;
  }
  ToolsImageChanged();
  if (!*alive) return;
  fImpl->paint.needUpdateLiveBackground = true;
  // Playback is re-armed on each change because startPlayTimer reads the delay of the image that
  // is current now, and frames can differ in theirs.
  if (fImpl->timers.playing) {
    // A window timer belongs to the GUI thread: a background load re-arms
    // it through the window.
    if (IsMainThread())
      fImpl->startPlayTimer();
    else if (HandleAllocated())
      PostMessage(Handle(), kMsgRestartPlayback, 0, 0);
  }
  // The image counts as set only after a change that hits layer 0 and does not come from loading
  // the form, the designer or a change of mere component settings. Blank relies on being able to
  // clear the flag afterwards.
  const TComponentState state = ComponentState();
  if (!fImpl->image.imageSet && fUpdateReason != vxurComponentStuffChanged && fImpl->layers.current == 0 &&
      !state.Contains(csLoading) && !state.Contains(csReading) && !state.Contains(csDesigning))
    fImpl->image.imageSet = true;
  CallBitmapChangeEvents(vxctImageChange);
}

void TVarnexaView::ImageEdited() {
  // The reason is stored before Update, because the member is how Update and ImageChange learn
  // what caused the call.
  fUpdateReason = vxurImageEdited;
  Update();
  ImageChange(1);
}

void TVarnexaView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TVXView::SetBounds(ALeft, ATop, AWidth, AHeight);
  const TComponentState state = ComponentState();
  // While a form is being loaded, or for an empty view in the designer, the bitmap is a white
  // placeholder that follows the control's size. Clearing its modified flag keeps this from
  // counting as an edit of the image.
  if ((state.Contains(csLoading) || state.Contains(csReading) || designerBlank()) && VXBitmapValid() &&
      Width() > 0 && Height() > 0) {
    if (fImpl->image.bitmap->Allocate(Width(), Height(), vx24RGB)) fImpl->image.bitmap->Fill(TRGBA{255, 255, 255, 255});
    Update();
    fImpl->image.bitmap->SetModified(false);
  }
}

void TVarnexaView::SetBackground(TColor Value) {
  if (Value == fBackground) return;
  // The inherited setter stores the colour first; Clear below reads fBackground and would
  // otherwise fill with the old one.
  TVXView::SetBackground(Value);
  fImpl->paint.needUpdateLiveBackground = true;
  if (designerBlank()) Clear();
  fUpdateReason = vxurComponentStuffChanged;
  Update();
  if (designing()) repaintNow();
}

void TVarnexaView::SetEnableAlphaChannel(bool Value) {
  if (Value == fImpl->image.enableAlphaChannel) return;
  fImpl->image.enableAlphaChannel = Value;
  Update();
}

// ---- navigation and playback ---------------------------------------------------------

void TVarnexaView::Seek(TVXIOSeekDestination Destination, bool NavigateLayers) {
  const bool back = Destination == vxioSeekFirst || Destination == vxioSeekPrior;
  // An application that takes over the navigation buttons takes over
  // seeking too: the seek becomes a left click on the button.
  TVXButtonInteraction* buttons = ButtonParams();
  if (buttons != nullptr && (buttons->OnButtonClick || buttons->OnButtonClick2)) {
    TShiftState shift;
    // The two buttons know only previous and next, so Shift carries the difference: a seek to the
    // first image becomes a Shift click on the previous button, a seek to the prior one a plain
    // click.
    if (Destination == vxioSeekFirst || Destination == vxioSeekLast) shift.Include(ssShift);
    buttons->ClickButton(back ? vxbtPrevious : vxbtNext, mbLeft, shift);
    return;
  }
  // With several layers the seek moves the layer selection and never falls through to the images.
  // With 3 layers and layer 2 current, next gives target 3, which is out of range, and nothing
  // happens.
  if (NavigateLayers && LayersCount() > 1) {
    int32_t target = back ? fImpl->layers.current - 1 : fImpl->layers.current + 1;
    if (target >= 0 && target < LayersCount()) LayersSelectEx(target, false);
    return;
  }
  IO()->Seek(Destination);
}

// Follows the same order of choice as Seek: the application's buttons, then the layers, then the
// images. A change to one of the two methods needs the same change in the other.
bool TVarnexaView::CanSeek(TVXIOSeekDestination Destination, bool NavigateLayers) {
  const bool back = Destination == vxioSeekFirst || Destination == vxioSeekPrior;
  TVXButtonInteraction* buttons = ButtonParams();
  if (buttons != nullptr && (buttons->OnButtonClick || buttons->OnButtonClick2))
    return buttons->GetButtonState(back ? vxbtPrevious : vxbtNext) == 2;
  if (NavigateLayers && LayersCount() > 1)
    return back ? fImpl->layers.current > 0 : fImpl->layers.current < LayersCount() - 1;
  // No component means no images to move through. It is tested directly because IO() would create
  // one just to answer the question.
  if (!fImpl->links.io) return false;
  const TIOParams* params = fImpl->links.io->Params();
  if (params->ImageCount() <= 1) return false;
  // With 3 images and index 2, going back is possible and going forward is not, since 2 is not
  // below 3 - 1.
  return back ? params->ImageIndex() > 0 : params->ImageIndex() < params->ImageCount() - 1;
}

void TVarnexaView::SetPlaying(bool Value) {
  if (Value == fImpl->timers.playing) return;
  // The flag changes before the timer calls, because startPlayTimer does nothing while it is
  // false.
  fImpl->timers.playing = Value;
  // Frames cached for one playing run are not kept for the next.
  if (fImpl->links.io) fImpl->links.io->freeGifFrameCache();
  if (fImpl->timers.playing)
    fImpl->startPlayTimer();
  else
    fImpl->stopPlayTimer();
}

// Arms the timer for the current frame, replacing one that runs, so there is never more than one.
// It quietly does nothing when the view is not playing, has no input/output component, holds fewer
// than two images or has no parent window.
void TVarnexaView::Impl::startPlayTimer() {
  stopPlayTimer();
  if (!timers.playing || !links.io) return;
  TIOParams* params = links.io->Params();
  if (params->ImageCount() <= 1) return;
  // A speed of 0 would divide by zero, so it is replaced by normal speed, and the stored property
  // changes with it.
  if (timers.playSpeed == 0) timers.playSpeed = 1.0;
  // A delay of 100 at speed 2.0 gives 50. A delay of 0 gives 0, which the next line turns into
  // 100, so frames without a delay still play at a steady pace.
  int64_t interval = Round(params->ImageDelayTime() / timers.playSpeed);
  if (interval < 1) interval = 100;
  // A window timer counts in 32 bits.
  interval = std::min<int64_t>(interval, INT32_MAX);
  // Tested before the handle is asked for, since the view's window cannot be made without a
  // parent.
  if (!owner->HasParentWindow()) return;
  // The id and the interval are recorded only when the timer was really set, so stopPlayTimer and
  // PlayInterval do not report one that failed.
  if (SetTimer(owner->Handle(), kPlayTimerId, static_cast<uint32_t>(interval)) != 0) {
    timers.playTimer = kPlayTimerId;
    timers.playInterval = static_cast<uint32_t>(interval);
  }
}

// May be called at any time, also with no timer running. HandleAllocated keeps it from creating a
// window merely to kill a timer in it.
void TVarnexaView::Impl::stopPlayTimer() {
  if (timers.playTimer != 0 && owner->HandleAllocated()) KillTimer(owner->Handle(), kPlayTimerId);
  timers.playTimer = 0;
  timers.playInterval = 0;
}

void TVarnexaView::Impl::handleTimer(uintptr_t Id) {
  if (Id != kPlayTimerId) return;
  // Each tick serves one frame: the timer is stopped before the seek and armed again afterwards.
  // Ticks therefore do not pile up behind a slow load, and every frame gets its own delay.
  stopPlayTimer();
  if (!timers.playing || !links.io) return;
  // The image change handlers fired by the seek may free the view.
  const std::shared_ptr<bool> alive = links.aliveToken;
  TIOParams* params = links.io->Params();
  // With 3 images the index runs 0, 1, 2; the tick at 2 goes back to the first image. Without
  // looping, playback ends there, showing the first image, and the startPlayTimer call below finds
  // playing false and returns.
  if (params->ImageIndex() >= params->ImageCount() - 1) {
    links.io->Seek(vxioSeekFirst);
    if (!*alive) return;
    if (!timers.playLoop) owner->SetPlaying(false);
  } else {
    links.io->Seek(vxioSeekNext);
  }
  // The token is tested first because links is part of the view's own data and is gone with it.
  // The handlers may also have removed the component.
  if (!*alive || !links.io) return;
  if (!links.io->Aborting()) startPlayTimer();
}

// Answers whether a load would run in the background now, which is narrower than the stored
// setting: legacy mode, a background layer of another kind, a running transition or playback each
// turn it off. It can thus be false right after SetAsyncLoading(true).
bool TVarnexaView::AsyncLoading() {
  const bool imageLayer0 = fImpl->layers.list.empty() || fImpl->layers.list.front()->Kind() == vxlkImage;
  return fImpl->links.asyncLoading && !fImpl->image.legacy && imageLayer0 && !TransitionRunning() &&
         !fImpl->timers.playing;
}

void TVarnexaView::SetAsyncLoading(bool Value) {
  if (Value == fImpl->links.asyncLoading) return;
  // Running loads are waited for before the flag changes, because WaitForImageReady returns at
  // once when the flag is already false.
  WaitForImageReady();
  fImpl->links.asyncLoading = Value;
}

void TVarnexaView::WaitForImageReady() {
  auto& links = fImpl->links;
  // A loader thread that waited here would be waiting for its own end and never return, so calls
  // from inside those threads leave at once.
  if (!links.asyncLoading || !links.io || links.io->IsInsideAsyncThreads()) return;
  // The loaders may hand work to this (the main) thread while it waits.
  while (links.io->AsyncRunning() > 0) CheckSynchronize(10);
  // What the ended loads left for this view (the layers a file brought) is
  // taken here, on the view's thread.
  links.io->runViewerHandOvers();
}

void TVarnexaView::UpdateFromIO() {
  fUpdateReason = vxurIO;
  Update();
}

void TVarnexaView::ImageLoaded(TObject* Sender) {
  if (OnImageLoaded) OnImageLoaded(Sender);
}

void TVarnexaView::PostIOMessage(uint32_t Msg, intptr_t WParam) {
  // Without a window the message is dropped. Posting, unlike sending, does not wait for the view's
  // thread to handle it.
  if (HandleAllocated()) PostMessage(Handle(), Msg, static_cast<WPARAM>(WParam), 0);
}

// Goes through IO(), so merely asking for the resolution creates the component. ProcAutoUndo below
// does not do this for the processing component and answers false while there is none.
int32_t TVarnexaView::ParamsDpiX() { return IO()->Params()->DpiX(); }

int32_t TVarnexaView::ParamsDpiY() { return IO()->Params()->DpiY(); }

bool TVarnexaView::ProcAutoUndo() { return fImpl->links.proc && fImpl->links.proc->AutoUndo(); }

intptr_t TVarnexaView::RegisterBitmapChange(TVXViewChangeEvent Event) {
  // Wraps a two-state callback in the general change event: the flag is true for vxctDestroying
  // and false for any other kind of change. An empty callback is accepted and ignored.
  return TVXView::RegisterBitmapChangeEvent(
      [Event = std::move(Event)](TObject* Sender, TVXChangeType Change) {
        if (Event) Event(Sender, Change == vxctDestroying);
      });
}

// ---- notifications -----------------------------------------------------------------------

void TVarnexaView::DoViewChange(int32_t Change) {
  // Rulers and the text editor are brought into line before the handler runs, so the application
  // sees them in their new places; the navigator and the toolbar follow only if the view survived
  // the handler.
  if (fImpl->rulerParams) fImpl->rulerParams->Update(false);
  PositionTextEditor();
  // The handler runs on a copy and may free the view.
  if (OnViewChange) {
    const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
    const TViewChangeEvent handler = OnViewChange;
    handler(this, Change);
    if (!*alive) return;
  }
  if (fImpl->links.navigator) UpdateNavigator();
  // The hover toolbar follows the zoom and the scroll.
  UpdateAutoToolbar();
}

void TVarnexaView::DoViewChanging(int32_t Change, double newValue) {
  if (OnViewChanging) {
    // The copy keeps the handler alive during the call, and nothing of the view is used after it.
    const TVXViewChangingEvent handler = OnViewChanging;
    handler(this, Change, newValue);
  }
}

// Every event below sees the application's own SelectionBase: the mouse
// handling keeps it in the saved copy while it works in client coordinates.
void TVarnexaView::DoZoomIn(double& NewZoom) {
  if (!OnZoomIn) return;
  // The handler may free the view: it runs as a copy, and nothing of the
  // view is touched after it then.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  const TVXZoomEvent handler = OnZoomIn;
  auto& sel = fImpl->sel;
  // Swapping is its own inverse, so the same line after the call puts both values back. It is
  // repeated in the catch block, since a throwing handler would otherwise leave the selection in
  // the wrong coordinates.
  std::swap(sel.base, sel.baseSaved);
  try {
    handler(this, NewZoom);
  } catch (...) {
    if (*alive) std::swap(sel.base, sel.baseSaved);
    throw;
  }
  if (*alive) std::swap(sel.base, sel.baseSaved);
}

// Mirrors DoZoomIn with the other event; a change to the swapping or the alive test belongs in
// both.
void TVarnexaView::DoZoomOut(double& NewZoom) {
  if (!OnZoomOut) return;
  // The handler may free the view: it runs as a copy, and nothing of the
  // view is touched after it then.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  const TVXZoomEvent handler = OnZoomOut;
  auto& sel = fImpl->sel;
  std::swap(sel.base, sel.baseSaved);
  try {
    handler(this, NewZoom);
  } catch (...) {
    if (*alive) std::swap(sel.base, sel.baseSaved);
    throw;
  }
  if (*alive) std::swap(sel.base, sel.baseSaved);
}

void TVarnexaView::DoMouseInResizingGrip(TVXGrip Grip) {
  auto& sel = fImpl->sel;
  std::swap(sel.base, sel.baseSaved);
  try {
    if (OnMouseInResizingGrip) OnMouseInResizingGrip(this, Grip);
  } catch (...) {
    std::swap(sel.base, sel.baseSaved);
    throw;
  }
  std::swap(sel.base, sel.baseSaved);
}

void TVarnexaView::DoMouseInSel() {
  auto& sel = fImpl->sel;
  std::swap(sel.base, sel.baseSaved);
  try {
    if (OnMouseInSel) OnMouseInSel(this);
  } catch (...) {
    std::swap(sel.base, sel.baseSaved);
    throw;
  }
  std::swap(sel.base, sel.baseSaved);
}

// ---- design time -----------------------------------------------------------------------------

void TVarnexaView::RefreshDesignTimeView() {
  // A blank design view has no picture to make again, so only the preview modes are refreshed.
  if (designing() && DesignTimeView() != dvBlank) ShowDesignPreview(DesignTimeView(), -1);
}

// What the form designer shows of a view (nothing happens outside it): the
// background alone, a demo picture made here, or the first JPEG of the
// user's pictures folder (the demo picture when there is none or it does not
// load).
void TVarnexaView::ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) {
  auto& image = fImpl->image;
  (void)Count;
  if (!designing()) return;
  if (PreviewMode == dvLivePreview) {
    const std::string folder = VXIncludeTrailingPathDelimiter(VXGetMyPicturesFolder());
    // A folder of at most one character can be no more than the added delimiter, meaning that no
    // pictures folder was found, and is not searched.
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
  // Below 2 pixels a side there is no room for a gradient and text, so the view is blanked
  // instead. A failed live preview arrives here as dvDemoPreview.
  if (PreviewMode == dvBlank || Width() < 2 || Height() < 2 || !image.bitmap) {
    Blank();
    Invalidate();
    return;
  }
  // A vertical blue gradient with the pack's name and version centred.
  const int32_t w = Width(), h = Height();
  if (!image.bitmap->Allocate(w, h, vx24RGB)) return;
  for (int32_t y = 0; y < h; ++y) {
    // t runs from 0 in the top row to 1 in the bottom row, taking the first component from 230 to
    // 110, the second from 190 to 80 and the third from 120 to 30. A height of 1 would divide by
    // zero, hence the test.
    const double t = h > 1 ? double(y) / (h - 1) : 0;
    const TRGB c{uint8_t(Round(230 - 120 * t)), uint8_t(Round(190 - 110 * t)), uint8_t(Round(120 - 90 * t))};
    for (int32_t x = 0; x < w; ++x) image.bitmap->SetPixels_vx24RGB(x, y, c);
  }
  TCanvas* canvas = image.bitmap->Canvas();
  canvas->Font()->SetName("Segoe UI Black");
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(clWhite);
  // The text is an eighth of the height, held between 8 and 72: a height of 400 gives 50, 40 gives
  // 8 and 800 gives 72. The minus sign asks the platform for character height without the extra
  // line spacing.
  canvas->Font()->SetHeight(-std::clamp(h / 8, 8, 72));
  canvas->Brush()->SetStyle(bsClear);
  const std::string text = "Varnexa " + VXGetGlobalSettings()->VarnexaVersion();
  canvas->TextOut((w - canvas->TextWidth(text)) / 2, (h - canvas->TextHeight(text)) / 2, text);
  // Drawing the demo picture marked the bitmap as modified; it is no edit by the user, so the mark
  // is taken off.
  image.bitmap->SetModified(false);
  Update();
  Invalidate();
}

// Copies another view's layers, image, I/O parameters and settings. Sources of other classes go to
// the inherited method, and assigning a view to itself does nothing. Both views first finish their
// background loads, so that neither changes during the copy.
void TVarnexaView::Assign(TPersistent* Source) {
  auto& zoom = fImpl->zoom;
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
  // Starts at 1 because the background is assigned separately below. The copies are made before
  // anything in this view changes, so a failure here leaves it as it was, and the unique_ptrs free
  // the layers made so far.
  for (size_t i = 1; i < other->fImpl->layers.list.size(); ++i) {
    TVXLayer* source = other->fImpl->layers.list[i].get();
    std::unique_ptr<TVXLayer> copy = detail::createLayerOfKind(this, source->Kind());
    // A kind for which no layer can be made is left out, so this view can end up with fewer layers
    // than the source.
    if (!copy) continue;
    copy->Assign(source);
    copies.push_back(std::move(copy));
  }
  LockUpdate();
  try {
    TakeLoadedLayers(copies, true);
    // The background layer keeps its bitmap object (the working bitmap)
    // and takes the source's pixels and settings into it.
    fImpl->layers.list.front()->Assign(other->fImpl->layers.list.front().get());
    IOParams()->Assign(other->IOParams());
    SetBackground(other->Background());
    // The zoom settings are written straight to the fields, past their setters, so that they do
    // not each start an update of their own inside the lock.
    zoom.filter = other->fImpl->zoom.filter;
    zoom.actualFilter = other->fImpl->zoom.actualFilter;
    zoom.horizAlignment = other->fImpl->zoom.horizAlignment;
    zoom.vertAlignment = other->fImpl->zoom.vertAlignment;
    zoom.autoShrink = other->fImpl->zoom.autoShrink;
    zoom.autoStretch = other->fImpl->zoom.autoStretch;
    fImpl->image.enableAlphaChannel = other->fImpl->image.enableAlphaChannel;
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  // The notification waits until the lock is released and everything is copied, so handlers see
  // the finished view.
  ImageChange(0);
}

void TVarnexaView::SetModified(bool Value) {
  fImpl->image.modified = Value;
  // Modified() is true when either the view or its bitmap is marked, so clearing has to reach
  // both. Setting marks the view alone, which is enough for the answer to be true.
  if (!Value && fImpl->image.bitmap) fImpl->image.bitmap->SetModified(false);
}

// ---- rulers and tools (least) -----------------------------------------------------------------

void TVarnexaView::SetShowRulers(TRulerDirs Value) {
  if (Value == fImpl->tools.showRulers) return;
  fImpl->tools.showRulers = Value;
  fUpdateReason = vxurComponentStuffChanged;
  if (fImpl->rulerParams) fImpl->rulerParams->Update(false);
  Update();
}

TVXViewRulerParams* TVarnexaView::RulerParams() const noexcept { return fImpl->rulerParams.get(); }

// This and the three methods below answer 0 while there are no ruler parameters, as during
// construction and after the destructor has released them.
int32_t TVarnexaView::RulerAreaLeft() const noexcept {
  return fImpl->rulerParams ? fImpl->rulerParams->RulerAreaLeft() : 0;
}

int32_t TVarnexaView::RulerAreaTop() const noexcept {
  return fImpl->rulerParams ? fImpl->rulerParams->RulerAreaTop() : 0;
}

int32_t TVarnexaView::RulerAreaRight() const noexcept {
  return fImpl->rulerParams ? fImpl->rulerParams->RulerAreaRight() : 0;
}

int32_t TVarnexaView::RulerAreaBottom() const noexcept {
  return fImpl->rulerParams ? fImpl->rulerParams->RulerAreaBottom() : 0;
}

void TVarnexaView::ToolsPaintRect(TCanvas* ACanvas) {
  for (auto& ui : fImpl->tools.userInteractions)
    if (ui->Enabled()) ui->PaintRect(ACanvas);
}

// The first enabled tool that paints the window ends the search, so the order of the list decides
// when several could.
bool TVarnexaView::ToolsPaintRectExclusive(TCanvas* ACanvas) {
  for (auto& ui : fImpl->tools.userInteractions)
    if (ui->Enabled() && ui->PaintRectExclusive(ACanvas)) return true;
  return false;
}

void TVarnexaView::ToolsPaintBackBuffer() {
  for (auto& ui : fImpl->tools.userInteractions)
    if (ui->Enabled()) ui->PaintBackBuffer(fImpl->paint.backBuffer.get());
}

// Polling stops at the first tool that answers true. Tools further down may not be asked in that
// round, so they must not count on the call to keep their own state current.
bool TVarnexaView::ToolsNeedBackBufferUpdate() {
  return std::any_of(fImpl->tools.userInteractions.begin(), fImpl->tools.userInteractions.end(),
                     [](const auto& ui) { return ui->Enabled() && ui->NeedBackBufferUpdate(); });
}

bool TVarnexaView::ToolsNeedLayerBox(int32_t LayerIndex) {
  return std::any_of(fImpl->tools.userInteractions.begin(), fImpl->tools.userInteractions.end(),
                     [LayerIndex](const auto& ui) { return ui->Enabled() && ui->NeedLayerBox(LayerIndex); });
}

void TVarnexaView::CancelTools() {
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  auto& list = fImpl->tools.userInteractions;
  // Cancel may run code that frees the view, and the list goes with it. The token is therefore
  // tested after each tool, before the loop reads the list's size again.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->Enabled() && list[i]->CancelOnModeChange()) list[i]->Cancel();
    if (!*alive) return;
  }
}

// Disabled tools are passed over, so a tool enabled later has not heard of the changes made in the
// meantime.
void TVarnexaView::ToolsImageChanged() {
  for (auto& ui : fImpl->tools.userInteractions)
    if (ui->Enabled()) ui->ImageChanged();
}

// ---- simple properties --------------------------------------------------------------

bool TVarnexaView::IOCreated() const noexcept {
  // Answers without creating the component, unlike a call of IO() with a test of its result.
  return fImpl->links.io != nullptr;
}

bool TVarnexaView::ProcCreated() const noexcept {
  return fImpl->links.proc != nullptr;
}

TVXProgressEvent TVarnexaView::GetOnProgress() const {
  return fImpl->links.onProgress;
}

TNotifyEvent TVarnexaView::GetOnFinishWork() const {
  return fImpl->links.onFinishWork;
}

TVXAcquireBitmapEvent TVarnexaView::GetOnAcquireBitmap() const {
  return fImpl->links.onAcquireBitmap;
}

TVXPrintPageEvent TVarnexaView::GetOnPrintPage() const {
  return fImpl->links.onPrintPage;
}

TVarnexaView* TVarnexaView::Navigator() const noexcept {
  return fImpl->links.navigator;
}

// The token is shared, so a copy outlives the view, whose destructor sets the value to false. Take
// the copy before calling code that may free the view, and test it before touching a member again.
std::shared_ptr<bool> TVarnexaView::AliveToken() const noexcept {
  return fImpl->links.aliveToken;
}

bool TVarnexaView::IsNavigator() const noexcept {
  return fImpl->links.isNavigator;
}

TRect TVarnexaView::NavigatorFrame() const noexcept {
  return fImpl->links.navigatorFrame;
}

TVarnexaView* TVarnexaView::NavigatorSource() const noexcept {
  return fImpl->links.navigatorSource;
}

// Gives the working bitmap without the validity test that GetVXBitmap makes.
TVXBitmap* TVarnexaView::OwnBitmap() const noexcept {
  return fImpl->image.bitmap;
}

bool TVarnexaView::VXBitmapValid() {
  return fImpl->image.bitmapValid && fImpl->image.bitmap != nullptr;
}

bool TVarnexaView::ImageSet() const noexcept {
  return fImpl->image.imageSet;
}

// Sets the mark directly, for an image that does not pass the conditions in ImageChange; Blank
// takes it away again.
void TVarnexaView::MarkImageSet() noexcept { fImpl->image.imageSet = true; }

bool TVarnexaView::Modified() const noexcept {
  return fImpl->image.modified || (fImpl->image.bitmap && fImpl->image.bitmap->Modified());
}

bool TVarnexaView::GetLegacyBitmap() {
  return fImpl->image.legacy;
}

bool TVarnexaView::EnableAlphaChannel() {
  return fImpl->image.enableAlphaChannel;
}

double TVarnexaView::ScaleX() const noexcept {
  return fImpl->image.scaleX;
}

double TVarnexaView::ScaleY() const noexcept {
  return fImpl->image.scaleY;
}

bool TVarnexaView::ShowLegacyWarning() const noexcept {
  return fImpl->image.showLegacyWarning;
}

bool TVarnexaView::IsPlaying() {
  return fImpl->timers.playing;
}

// Null in the designer and in views made with neither owner nor parent, and again during
// destruction.
TTimer* TVarnexaView::AnimPolyTimer() const noexcept {
  return fImpl->timers.animPoly.get();
}

bool TVarnexaView::Playing() const noexcept {
  return fImpl->timers.playing;
}

bool TVarnexaView::PlayLoop() const noexcept {
  return fImpl->timers.playLoop;
}

// The flag is read when the last image is reached, so a change during playback counts from the
// next time round.
void TVarnexaView::SetPlayLoop(bool Value) noexcept {
  fImpl->timers.playLoop = Value;
}

double TVarnexaView::PlaySpeed() const noexcept {
  return fImpl->timers.playSpeed;
}

// Only stores the value: a running timer keeps its interval, and the new speed counts when the
// next frame is armed. There 0 becomes 1.0, and a negative speed, giving an interval below 1, ends
// up at 100.
void TVarnexaView::SetPlaySpeed(double Value) noexcept {
  fImpl->timers.playSpeed = Value;
}

// This is 0 whenever no timer is armed, which includes the time in which a tick is loading the
// next frame.
uint32_t TVarnexaView::PlayInterval() const noexcept {
  return fImpl->timers.playInterval;
}

int32_t TVarnexaView::SmoothScrollValue() const noexcept {
  return fImpl->timers.smoothScrollValue;
}

// Negative values are stored as 0, so -5 reads back as 0; SetSmoothZoomValue does the same.
void TVarnexaView::SetSmoothScrollValue(int32_t Value) noexcept {
  fImpl->timers.smoothScrollValue = Value < 0 ? 0 : Value;
}

int32_t TVarnexaView::SmoothZoomValue() const noexcept {
  return fImpl->timers.smoothZoomValue;
}

void TVarnexaView::SetSmoothZoomValue(int32_t Value) noexcept {
  fImpl->timers.smoothZoomValue = Value < 0 ? 0 : Value;
}

int32_t TVarnexaView::DelayTimer() const noexcept {
  return fImpl->timers.delayTimer;
}

// The constructor makes neither this timer nor the zoom one, so callers have to be ready for null.
TTimer* TVarnexaView::SmoothScrollTimer() const noexcept {
  return fImpl->timers.smoothScroll.get();
}

TTimer* TVarnexaView::SmoothZoomTimer() const noexcept {
  return fImpl->timers.smoothZoom.get();
}
}  // namespace varnexa
