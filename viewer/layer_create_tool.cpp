/*
 * Turns a mouse drag, or a single press in stamp mode, into a new layer whose box follows the
 * pointer. A press records two client points, the first accepted move inserts the layer, later
 * moves reshape it, and the release goes through Enact, which keeps the layer or cancels it. The
 * ruler mode uses the same path with a temporary text layer that the release removes again. The
 * box is held in client coordinates and converted to bitmap pixels by the Sel functions. Event
 * handlers can free the view and this tool with it, so the alive token is tested after calls that
 * may fire them.
 */
#include "viewer/layer_create_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "procfront/proc_component.h"
#include "viewer/layer_tools_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The interaction hint of a layer being created.
constexpr int32_t kLayerCreateHintOp = 114;
// Moves of this many client pixels or fewer since the last accepted one are
// dropped.
constexpr int32_t kLayerCreateMoveStep = 2;
// The smallest box kept (bitmap pixels).
constexpr int32_t kLayerCreateMinSize = 5;
// The X of the stamp step (no real mouse position).
constexpr int32_t kLayerCreateStampX = -999;

int32_t layerCreateRound(double Value) { return static_cast<int32_t>(Round(Value)); }

}  // namespace

TVXLayerCreateInteraction::TVXLayerCreateInteraction(TVarnexaView* Owner) : TVXUserInteraction(Owner) {}

// ---- the box -----------------------------------------------------------------------------

int32_t TVXLayerCreateInteraction::SelX() {
  return Owner()->XScr2Bmp(layerCreateRound(std::min(fScreenPt1.X, fScreenPt2.X)));
}

int32_t TVXLayerCreateInteraction::SelY() {
  return Owner()->YScr2Bmp(layerCreateRound(std::min(fScreenPt1.Y, fScreenPt2.Y)));
}

// Width of the dragged box in bitmap pixels, cut down to the aspect ratio when one applies.
// Together with SelHeight it gives the largest box of that ratio inside the drag: 200 x 50 dragged
// with ratio 2 gives min(200, 100) = 100 here and min(50, 100) = 50 there.
int32_t TVXLayerCreateInteraction::SelWidth() {
  TVarnexaView* view = Owner();
  const int32_t w = std::abs(view->XScr2Bmp(layerCreateRound(fScreenPt2.X)) - view->XScr2Bmp(layerCreateRound(fScreenPt1.X)));
  const double r = creationAspectRatio();
  if (r == 0) return w;
  const int32_t h = std::abs(view->YScr2Bmp(layerCreateRound(fScreenPt2.Y)) - view->YScr2Bmp(layerCreateRound(fScreenPt1.Y)));
  return std::min(w, layerCreateRound(h * r));
}

int32_t TVXLayerCreateInteraction::SelHeight() {
  TVarnexaView* view = Owner();
  const int32_t h = std::abs(view->YScr2Bmp(layerCreateRound(fScreenPt2.Y)) - view->YScr2Bmp(layerCreateRound(fScreenPt1.Y)));
  const double r = creationAspectRatio();
  if (r == 0) return h;
  const int32_t w = std::abs(view->XScr2Bmp(layerCreateRound(fScreenPt2.X)) - view->XScr2Bmp(layerCreateRound(fScreenPt1.X)));
  return std::min(h, layerCreateRound(w / r));
}

// Width divided by height to hold during creation, or 0 for a free box, which callers must test
// before dividing by it. Until the layer is inserted there is no layer to ask, so the first box
// depends on the view's setting and the Alt state alone, with ratio 1.
double TVXLayerCreateInteraction::creationAspectRatio() {
  TVarnexaView* view = Owner();
  double preferred = 0;
  bool locked = false, isLine = false;
  if (TVXLayer* layer = fCreatingLayerIdx >= 0 ? view->Layer(fCreatingLayerIdx) : nullptr) {
    preferred = layer->PreferredAspectRatio();
    locked = layer->AspectRatioLocked();
    isLine = layer->Kind() == vxlkLine;
  }
  const bool altKey = GetKeyState(VK_MENU) < 0 || view->ShiftKeyLock().Contains(vxssAlt_MaintainAR);
  // A ratio locked on the layer itself wins over the view's setting, which is not consulted then.
  bool keep = locked;
  if (!keep) {
    switch (view->LayersResizeAspectRatio()) {
      case vxarALTKey: keep = altKey; break;
      case vxarAlways:
      case vxarAlwaysOnCornerGrip: keep = true; break;
      case vxarLayerDefaultOnCornerGrip: keep = preferred != 0 || altKey; break;
      case vxarDisabled: keep = false; break;
    }
  }
  // A line must be free to take any slope, so this comes last and overrides even a locked ratio.
  if (isLine) keep = false;
  if (!keep) return 0;
  return preferred != 0 ? preferred : 1.0;
}

// Stretches or shrinks the drag to the fixed width and height, each of which counts only when
// above 0. The fixed sizes are bitmap pixels and the zoom is a percentage, so a width of 200 at
// zoom 50 spans 100 client pixels. A positive fLockAspectRatio switches this off.
void TVXLayerCreateInteraction::applyFixedSize() {
  if (fLockAspectRatio > 0) return;
  TVarnexaView* view = Owner();
  const bool leftwards = fScreenPt2.X < fScreenPt1.X, upwards = fScreenPt2.Y < fScreenPt1.Y;
  if (fLockWidth > 0) {
    const double lw = layerCreateRound(fLockWidth * view->ZoomX() / 100);
    if (std::abs(fScreenPt2.X - fScreenPt1.X) != lw) {
      // Dragging left keeps the pointer as the left edge and shifts the start point; otherwise the
      // start point stays and the end point moves. With a span of 100, a press at 300 and a
      // pointer at 250 give 350 and 250.
      if (leftwards)
        fScreenPt1.X = fScreenPt2.X + lw;
      else
        fScreenPt2.X = fScreenPt1.X + lw;
    }
  }
  if (fLockHeight > 0) {
    const double lh = layerCreateRound(fLockHeight * view->ZoomY() / 100);
    if (std::abs(fScreenPt2.Y - fScreenPt1.Y) != lh) {
      if (upwards)
        fScreenPt1.Y = fScreenPt2.Y + lh;
      else
        fScreenPt2.Y = fScreenPt1.Y + lh;
    }
  }
}

// Writes a box in bitmap pixels back to the two client points. The drag direction is read before
// the points are overwritten and restored by the swaps, because the clamping and the fixed size
// depend on which point is the start. The far edges are rounded as X + W and Y + H, not as
// separately rounded sizes.
void TVXLayerCreateInteraction::setSel(double X, double Y, double W, double H) {
  TVarnexaView* view = Owner();
  const bool leftwards = fScreenPt2.X < fScreenPt1.X, upwards = fScreenPt2.Y < fScreenPt1.Y;
  const int32_t x = layerCreateRound(X), y = layerCreateRound(Y);
  const int32_t x2 = layerCreateRound(X + W), y2 = layerCreateRound(Y + H);
  fScreenPt1 = TDPoint{double(view->XBmp2Scr(x)), double(view->YBmp2Scr(y))};
  fScreenPt2 = TDPoint{double(view->XBmp2Scr(x2)), double(view->YBmp2Scr(y2))};
  if (leftwards) std::swap(fScreenPt1.X, fScreenPt2.X);
  if (upwards) std::swap(fScreenPt1.Y, fScreenPt2.Y);
}

int32_t TVXLayerCreateInteraction::CreatingLayerIndex() const noexcept {
  return Enabled() && fCreatingLayer ? fCreatingLayerIdx : -1;
}

// ---- press, move, release, keys ------------------------------------------------------------

void TVXLayerCreateInteraction::SetRulerMode(bool Value) {
  if (Value == fRulerMode) return;
  // Must run before the flag changes: Cancel then still sees the ruler mode and sends no
  // vxiLayerCreateCanceled for a measuring layer.
  if (fRulerMode && fCreatingLayer) Cancel();
  fRulerMode = Value;
}

void TVXLayerCreateInteraction::SetEnabled(bool Value) {
  if (!Value && Enabled() && fRulerMode && fCreatingLayer) Cancel();
  TVXUserInteraction::SetEnabled(Value);
}

// Starts a creation without inserting a layer yet; a plain click therefore reaches Enact with an
// empty box. False means the press was not taken, and no creation is under way then.
bool TVXLayerCreateInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Shift;
  fCreatingLayer = false;
  fCreatingLayerIdx = -1;
  fLastMousePos = TPoint{-1, -1};
  if (Button != mbLeft) return false;
  TVarnexaView* view = Owner();
  const TVXMouseInteractLayers ml = view->MouseInteractLayers();
  if (ml.Contains(mlResizeLayers) || ml.Contains(mlMoveLayers) || ml.Contains(mlEditLayerPoints)) {
    // The view moves or resizes what is under the mouse.
    int32_t gripLayer = -1;
    if (view->FindLayerAt(X, Y, true) >= 0) return false;
    if (view->FindGripOfAnySelLayer(X, Y, gripLayer, true) != vxNone) return false;
  }
  TVXLayer* layer0 = nullptr;
  // A normal layer bounded by layer 0 has to start on it; the ruler may start elsewhere. The right
  // and bottom edges count as inside: with layer 0 at 0 and 800 wide, a press at 800 is accepted
  // and one at 801 is not.
  if (!fRulerMode && detail::layerToolBoundedByLayer0(*view, layer0)) {
    const int32_t bx = view->XScr2Bmp(X), by = view->YScr2Bmp(Y);
    if (bx < layer0->PosX() || bx > layer0->PosX() + layer0->Width() || by < layer0->PosY() ||
        by > layer0->PosY() + layer0->Height())
      return false;
  }
  fCreatingLayer = true;
  fScreenPt1 = fScreenPt2 = TDPoint{double(X), double(Y)};
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (!fRulerMode) {
    view->DoLayerNotify(-1, vxlBeginCreating);
    if (!*alive) return true;
    DoInteractionNotify(vxiLayerCreateStart, 0);
    if (!*alive) return true;
  }
  // Stamp mode needs no drag: this one artificial move inserts, places and enacts the layer. The
  // flag is tested again because a handler above may have cancelled the creation.
  if (view->LayerOptions().Contains(loStampMode) && fCreatingLayer)
    (void)MouseMoveExclusive(TShiftState(), kLayerCreateStampX, 0, false);
  return true;
}

// Adds the layer for the current box and leaves its index in fCreatingLayerIdx. The size is taken
// before the insertion, while no layer ratio can affect it. Callers must check the alive token
// afterwards.
void TVXLayerCreateInteraction::insertLayer() {
  TVarnexaView* view = Owner();
  const bool saveUndo = !fRulerMode && view->Proc()->AutoUndo() && view->LayerOptions().Contains(loAutoUndoChangesByUser);
  const int32_t index = view->LayersCount();
  // Remembered so that endCreation clears the undo when this layer is removed again.
  fSavedUndo = saveUndo;
  // The view may put the layer elsewhere (never below the background); the
  // tool follows the index it answers.
  const int32_t selWidth = SelWidth(), selHeight = SelHeight();
  // An image layer's bitmap is emptied at once: it is made of one pixel
  // rather than of the box, which at a small zoom can be tens of thousands
  // of pixels wide, and given the box's size afterwards.
  const bool image = fLayerKind == vxlkImage;
  fCreatingLayerIdx = view->LayersInsertEx(index, fLayerKind, SelX(), SelY(), image && selWidth > 0 ? 1 : selWidth,
                                           image && selHeight > 0 ? 1 : selHeight, nullptr, true, saveUndo, true, true);
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr) return;
  if (image) {
    if (TVXBitmap* bmp = layer->Bitmap()) bmp->Clear();
    if (selWidth > 0) layer->SetWidth(selWidth);
    if (selHeight > 0) layer->SetHeight(selHeight);
  }
  if (fRulerMode) {
    if (auto* text = dynamic_cast<TVXTextLayer*>(layer)) {
      // Converts a size meant for the screen into bitmap pixels, so the ruler looks alike at
      // different zooms. At DPI scale 1 and zoom 50, s is 2: the border becomes 4 and the font
      // height 36. At zoom 400, s is 0.25 and the lower limits of 1 and 5 apply. The tiny minimum
      // zoom avoids a division by zero.
      const double s = VXGetDPIScale(view) * 100 / std::max(view->ZoomX(), 1e-9);
      text->SetIsRuler(true);
      text->SetRulerUnits(VXGetGlobalSettings()->DefaultMeasureUnit);
      text->SetTransparency(192);
      text->SetFillColor(clWhite);
      text->SetBorderColor(clRed);
      text->SetBorderWidth(std::max(1, layerCreateRound(2 * s)));
      if (TFont* font = text->Font()) {
        font->SetColor(clRed);
        font->SetHeight(std::max(5, static_cast<int32_t>(Trunc(18 * s))));
      }
      text->SetTextOverflow(vxoShrink);
      text->SetWordWrap(false);
      text->SetAlignment(vxjCenter);
      text->SetLayout(vxlCenter);
      text->SetBorderShape(view->MouseInteract().Contains(miMeasureEllipse) ? vxsEllipse : vxsRectangle);
    }
    // A ruler layer is not announced as a new layer, so the view's handlers do not take it for a
    // user's layer.
    return;
  }
  const std::shared_ptr<bool> alive = view->AliveToken();
  view->DoNewLayer(fCreatingLayerIdx, fLayerKind);
  if (!*alive) return;
  view->DoLayerNotify(fCreatingLayerIdx, vxlNewLayer);
}

// Does one step of the creation: updates the end point, inserts the layer if needed, computes and
// clamps the box, lets the handlers adjust it, then applies it to the layer. Handlers run between
// these stages, so the layer pointer is fetched again after them rather than kept.
bool TVXLayerCreateInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  (void)Shift;
  if (!fCreatingLayer) return false;
  TVarnexaView* view = Owner();
  const bool stamp = view->LayerOptions().Contains(loStampMode);
  if (!stamp) {
    // Dropped only when both axes moved that little: a drag along one axis
    // (a horizontal line) must still get through.
    if (std::abs(X - fLastMousePos.X) <= kLayerCreateMoveStep && std::abs(Y - fLastMousePos.Y) <= kLayerCreateMoveStep)
      return false;
    // Stored for accepted moves alone, so a slow drag in steps of one pixel still adds up and gets
    // through.
    fLastMousePos = TPoint{X, Y};
    if (!Captured) return true;
  } else if (X != kLayerCreateStampX) {
    // In stamp mode real mouse moves are ignored; the artificial one from the press does all the
    // work.
    return false;
  }
  const std::shared_ptr<bool> alive = view->AliveToken();
  detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
  if (!stamp) {
    fScreenPt2 = TDPoint{double(X), double(Y)};
    applyFixedSize();
  }
  if (fCreatingLayerIdx < 0) {
    insertLayer();
    if (!*alive) return true;
  }
  const int32_t index = fCreatingLayerIdx;
  if (!fRulerMode) {
    view->DoLayerNotify(index, vxlCreating);
    if (!*alive) return true;
  }
  TVXLayer* layer = view->Layer(fCreatingLayerIdx);
  // A handler may have removed the layer.
  if (layer == nullptr || fCreatingLayerIdx < 0) return true;
  double posX, posY, w, h;
  // A stamped layer keeps its own size and is centred on the pressed point: 100 pixels wide and
  // pressed at 300, it starts at 250.
  if (stamp) {
    w = layer->Width();
    h = layer->Height();
    posX = SelX() - w / 2;
    posY = SelY() - h / 2;
  } else {
    posX = SelX();
    posY = SelY();
    w = SelWidth();
    h = SelHeight();
  }
  TVXLayer* layer0 = nullptr;
  if (!fRulerMode && detail::layerToolBoundedByLayer0(*view, layer0)) {
    const double l0x = layer0->PosX(), l0y = layer0->PosY(), l0w = layer0->Width(), l0h = layer0->Height();
    // Cuts the box at layer 0 while the opposite edge stays put. Dragged left to -20 with width
    // 120 and layer 0 starting at 0, it becomes 0 with width 100. Dragged right from 750 with
    // width 100 and layer 0 ending at 800, the width becomes 50.
    if (fScreenPt2.X < fScreenPt1.X && posX < l0x) {
      w = posX + w - l0x;
      posX = l0x;
    } else if (posX + w > l0x + l0w) {
      w = l0x + l0w - posX;
    }
    if (fScreenPt2.Y < fScreenPt1.Y && posY < l0y) {
      h = posY + h - l0y;
      posY = l0y;
    } else if (posY + h > l0y + l0h) {
      h = l0y + l0h - posY;
    }
  }
  if (!fRulerMode && view->OnLayerMoveSize) {
    view->OnLayerMoveSize(this, index, vxlCreating, posX, posY, w, h);
    if (!*alive) return true;
    // Brings the points in line with the box after clamping and the handler, so that the size hint
    // and the size test in Enact use the same box as the layer.
    setSel(posX, posY, w, h);
  }
  if (!fRulerMode) {
    const int32_t sw = SelWidth(), sh = SelHeight();
    if (sw > 0 && sh > 0) {
      view->SetInteractionHintEx(kLayerCreateHintOp, std::to_string(sw) + " x " + std::to_string(sh), X, Y,
                                 "0000 x 0000", false);
      if (!*alive) return true;
    }
  }
  layer = view->Layer(fCreatingLayerIdx);
  if (layer == nullptr || fCreatingLayerIdx < 0) return true;
  if (fLayerKind == vxlkShape && layer->AspectRatioLocked())
    // Takes the shape's preferred ratio as the one to keep; the box is set
    // right after.
    layer->RestoreAspectRatio(true);
  else
    layer->RecordAspectRatio();
  layer->SetPosX(layerCreateRound(posX));
  layer->SetPosY(layerCreateRound(posY));
  // A flat drag such as a horizontal line has a zero side, so each side is raised to at least one
  // pixel.
  layer->SetWidth(layerCreateRound(std::max(w, 1.0)));
  layer->SetHeight(layerCreateRound(std::max(h, 1.0)));
  if (fRulerMode && view->OnMeasure) {
    if (auto* text = dynamic_cast<TVXTextLayer*>(layer)) {
      // The units go through a local variable so that a choice made by the handler can be stored
      // on the layer afterwards.
      TVXUnits units = text->RulerUnits();
      view->OnMeasure(view, text->BorderShape() == vxsEllipse ? vxmEllipseArea : vxmRectArea, text,
                      text->RulerValue(), units);
      if (!*alive) return true;
      // The handler may have removed the layer.
      if (view->IndexOfLayer(text) >= 0) text->SetRulerUnits(units);
    }
  }
  if (fRulerMode)
    DoInteractionNotify(vxiMeasuringArea, 0);
  else
    DoInteractionNotify(vxiLayerCreating, index);
  if (!*alive) return true;
  if (stamp)
    (void)Enact();
  else
    Refresh();
  return true;
}

void TVXLayerCreateInteraction::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift, (void)X, (void)Y;
  // A measurement lasts as long as the button is held, so its layer is removed here instead of
  // enacted.
  if (fRulerMode)
    Cancel();
  else if (fCreatingLayer)
    (void)Enact();
}

void TVXLayerCreateInteraction::VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
  (void)KeyData;
  if (!KeyDown || !Owner()->LayerOptions().Contains(loKeyboardShortcuts)) return;
  if (VKey == uint32_t(VK_ESCAPE) || VKey == uint32_t(VK_DELETE)) Cancel();
}

bool TVXLayerCreateInteraction::NeedBackBufferUpdate() { return fCreatingLayer && fCreatingLayerIdx >= 0; }

bool TVXLayerCreateInteraction::NeedLayerBox(int32_t LayerIndex) {
  return !fRulerMode && fCreatingLayerIdx >= 0 && LayerIndex == fCreatingLayerIdx;
}

// ---- enact, cancel, reset ------------------------------------------------------------------

bool TVXLayerCreateInteraction::Enact() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  const TVXLayerOptions options = view->LayerOptions();
  const bool stamp = options.Contains(loStampMode);
  bool largeEnough = stamp;
  if (!largeEnough) {
    const int32_t sw = SelWidth(), sh = SelHeight();
    // Lines and angles need one long side, other layers need both: 40 x 0 is enough for a line,
    // while a 40 x 3 shape is cancelled.
    if (fLayerKind == vxlkLine || fLayerKind == vxlkAngle)
      largeEnough = sw >= kLayerCreateMinSize || sh >= kLayerCreateMinSize;
    else
      largeEnough = sw >= kLayerCreateMinSize && sh >= kLayerCreateMinSize;
  }
  if (fRulerMode || !fCreatingLayer || !largeEnough) {
    Cancel();
    if (!*alive) return false;
    // A click without a drag selects the background.
    if (options.Contains(loAllowMultiSelect)) {
      for (int32_t i = 0; i < view->LayersCount(); ++i)
        if (TVXLayer* l = view->Layer(i)) l->SetSelected(false);
      view->DoLayerNotify(view->LayersCurrent(), vxlDeselected);
      if (!*alive) return false;
    }
    if (view->SetLayersCurrentEx(0, true, false, true)) {
      if (!*alive) return false;
      view->DoLayerNotify(view->LayersCurrent(), vxlSelected);
    }
    return false;
  }
  detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
  std::string fileName;
  if (fLayerKind == vxlkImage && options.Contains(loAutoPromptForImage)) {
    Application()->ProcessMessages();
    if (!*alive) return false;
    fileName = view->IO()->ExecuteOpenDialog("", "", false, 0, "", "", "", -1, -1, vxsfImagesOnly);
    if (!*alive) return false;
    // Without a chosen file the image layer has no content to show, so the creation is undone.
    if (fileName.empty()) {
      Cancel();
      return false;
    }
  }
  if (fCreatingLayerIdx >= 0 && !fileName.empty()) {
    view->SetLayersCurrent(fCreatingLayerIdx);
    if (!*alive) return false;
    // A failed load leaves the layer, sized below.
    (void)view->IO()->LoadFromFile(fileName, true);
    if (!*alive) return false;
    if (TVXLayer* layer = view->CurrentLayer()) {
      // A layer still under two pixels on either side gets the bitmap's size, limited to half the
      // client area: a 3000 x 400 bitmap in a 1000 x 800 client gives 500 x 400. Without a bitmap
      // both sides are set to 0.
      if (layer->Width() < 2 || layer->Height() < 2) {
        TVXBitmap* bmp = view->GetVXBitmap();
        const int32_t bw = bmp != nullptr ? bmp->Width() : 0, bh = bmp != nullptr ? bmp->Height() : 0;
        layer->SetWidth(std::min(bw, view->GetClientWidth() / 2));
        layer->SetHeight(std::min(bh, view->GetClientHeight() / 2));
      }
      layer->RestoreAspectRatio(true);
      // The load can change the layer's size, so the stamp has to be centred on the pressed point
      // again.
      if (stamp) {
        layer->SetPosX(SelX() - layer->Width() / 2);
        layer->SetPosY(SelY() - layer->Height() / 2);
      }
    }
  }
  view->Update();
  // Must come before endCreation, which removes the layer whose index it finds here. Clearing it
  // keeps the finished layer and its undo, while the flag, hint and cursor are still reset.
  fCreatingLayerIdx = -1;
  endCreation();
  const int32_t current = view->LayersCurrent();
  view->DoLayerNotify(current, vxlCreated);
  if (!*alive) return true;
  DoInteractionNotify(vxiLayerCreateEnacted, current);
  if (!*alive) return true;
  if (fLayerKind == vxlkText && options.Contains(loAutoTextEditing)) {
    Application()->ProcessMessages();
    if (!*alive) return true;
    view->LayersActivateTextEditor(view->LayersCurrent());
  }
  return true;
}

// Abandons the creation and removes its layer if one was inserted. Whether to notify is decided
// first because endCreation clears the index; a press that never produced a layer ends without a
// notification.
void TVXLayerCreateInteraction::Cancel() {
  const bool notify = fCreatingLayerIdx >= 0 && !fRulerMode;
  const std::shared_ptr<bool> alive = Owner()->AliveToken();
  endCreation();
  if (*alive && notify) DoInteractionNotify(vxiLayerCreateCanceled, 0);
}

void TVXLayerCreateInteraction::Reset() {
  if (fCreatingLayer) Cancel();
}

// Shared clean-up of Enact and Cancel: removes the layer still recorded as being created, then
// resets the hint, the view and the cursor.
void TVXLayerCreateInteraction::endCreation() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  fCreatingLayer = false;
  const int32_t index = fCreatingLayerIdx;
  // Cleared before the removal, so a handler that calls Cancel again during it finds no layer to
  // remove a second time.
  fCreatingLayerIdx = -1;
  if (index >= 0 && index < view->LayersCount()) {
    detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
    if (fSavedUndo) view->Proc()->ClearUndo();
    view->LayersRemoveEx(index, false, false, false, true);
    if (!*alive) return;
  }
  fSavedUndo = false;
  view->SetInteractionHint("", 0, 0, "", false);
  if (!*alive) return;
  Refresh();
  RestoreToolCursor();
}

}  // namespace varnexa
