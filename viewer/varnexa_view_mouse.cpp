// TVarnexaView: the mouse. The mode sets and their reconciling, the press,
// move and release handlers (zoom, scroll, selection drawing, layer moves)
// and the dispatch to the mouse tools (exclusive phase first, shared phase
// after the view's own handling).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "bitmap/mask.h"
#include "foundation/fitting.h"
#include "foundation/point_rotation.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "layers/layer.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/crop_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/layer_points_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {

namespace {

// These cursor numbers are passed to SetTempCursor by the press, hover and release code below.
// hoverCursors compares tools.baseCursor with the two plain cross values to choose the plus or
// minus variant, so a new cross cursor needs its own case there.
constexpr TCursor kMouseHandCursor = 1782;
constexpr TCursor kMouseMoveCursor = 1790;
constexpr TCursor kMouseBusyCursor = -11;
constexpr TCursor kMouseCrossCursor = 1785;
constexpr TCursor kMouseCrossPlusCursor = 1791;
constexpr TCursor kMouseCrossMinusCursor = 1792;
constexpr TCursor kMouseCross2Cursor = 1793;
constexpr TCursor kMouseCross2PlusCursor = 1794;
// A drag outside the image scrolls at most this many steps per move; the
// view's limits end it sooner.
constexpr int32_t kMouseMaxAutoScrollSteps = 100000;

// The cursor of a selection or layer grip, 0 for none.
TCursor mouseGripCursor(TVXGrip Grip) {
  // Opposite grips share a cursor because they resize along the same line. A result of 0 means the
  // grip does not resize, which covers vxNone and the rotation grips; callers test for 0 and then
  // go on to their next choice of cursor.
  switch (Grip) {
    case vxTopLeft:
    case vxBottomRight:
      return 1786;
    case vxTopRight:
    case vxBottomLeft:
      return 1788;
    case vxLeftSide:
    case vxRightSide:
      return 1789;
    case vxTopSide:
    case vxBottomSide:
      return 1787;
    default:
      return 0;
  }
}

// The direction from Centre to (X, Y) on screen in degrees, counter-
// clockwise as seen (screen rows run down), as the layers' rotation goes:
// the rotation grip of an unrotated layer lies below it, at -90.
double mouseAngleFrom(const TPoint& Centre, int32_t X, int32_t Y) {
  // A mouse exactly on the centre has no direction, so 0 is returned. Otherwise Centre.Y - Y flips
  // the screen's downward rows: with the centre at (100, 100), a mouse at (150, 50) gives
  // atan2(50, 50), which is 45 degrees, and one at (100, 150) gives -90.
  if (X == Centre.X && Y == Centre.Y) return 0;
  return std::atan2(double(Centre.Y - Y), double(X - Centre.X)) * 180 / std::numbers::pi;
}

int32_t mouseRound(double v) { return static_cast<int32_t>(Round(v)); }

// These tests compare enumerator ranges, so they depend on the declaration order of the enums. An
// item inserted between the two ends of a range joins that group, and with it the exclusivity
// rules of SetMouseInteractEx.
bool mouseIsCreationItem(TVXMouseInteractLayerItems i) {
  return i >= mlCreateImageLayers && i <= mlClickCreateAngleLayers;
}
bool mouseIsDragCreationItem(TVXMouseInteractLayerItems i) {
  return i >= mlCreateImageLayers && i <= mlCreateTextLayers;
}
bool mouseIsClickCreationItem(TVXMouseInteractLayerItems i) {
  return i >= mlClickCreateLineLayers && i <= mlClickCreateAngleLayers;
}
// Of the general items that pass this test, SetMouseInteractEx lets one survive. Scrolling is
// named apart because it lies outside the range from miSelect to miRetouchTool.
bool mouseIsExclusiveGeneralItem(TVXMouseInteractItems i) {
  return i == miScroll || (i >= miSelect && i <= miRetouchTool);
}
bool mouseIsSelectionItem(TVXMouseInteractItems i) {
  return i == miSelect || i == miSelectPolygon || i == miSelectCircle || i == miSelectZoom || i == miSelectMagicWand ||
         i == miSelectLasso || i == miSelectChromaKey;
}
bool mouseIsToolItem(TVXMouseInteractItems i) {
  return (i >= miCropTool && i <= miAlphaFill) || i == miColorPicker || i == miRetouchTool;
}

// Keeps only the general items that may stay on beside an exclusive or layer item. The rest of the
// set is dropped, so the caller has to put its chosen item back afterwards, as SetMouseInteractEx
// does with Include.
TVXMouseInteractGeneral mouseCombinable(TVXMouseInteractGeneral g) {
  TVXMouseInteractGeneral r;
  for (TVXMouseInteractItems i : {miZoom, miMovingScroll, miSmoothZoom})
    if (g.Contains(i)) r.Include(i);
  return r;
}

// The drag and click variants of a creation item make the same kind of layer. Items without a case
// here fall to vxlkText, so a new creation item for another kind needs its own label.
TVXLayerKind mouseLayerKindOf(TVXMouseInteractLayerItems i) {
  switch (i) {
    case mlCreateImageLayers:
      return vxlkImage;
    case mlCreateShapeLayers:
      return vxlkShape;
    case mlCreateLineLayers:
    case mlClickCreateLineLayers:
      return vxlkLine;
    case mlCreatePolylineLayers:
    case mlClickCreatePolylineLayers:
    case mlDrawCreatePolylineLayers:
      return vxlkPolyline;
    case mlCreateAngleLayers:
    case mlClickCreateAngleLayers:
      return vxlkAngle;
    default:
      return vxlkText;
  }
}

// Sets SelectionBase to the client area for the duration of a handler and
// puts the application's value back, also when the handler throws.
// A handler that freed the view leaves nothing to put back.
class MouseSelectionBaseScope {
public:
  // Saved is held by reference and read only in the destructor. A value that changes in
  // sel.baseSaved while the handler runs is therefore the one put back, which fireSelectionEvent
  // relies on.
  MouseSelectionBaseScope(TVXSelectionBase& Base, const TVXSelectionBase& Saved, std::shared_ptr<bool> Alive)
      : fBase(Base), fSaved(Saved), fAlive(std::move(Alive)) {
    fBase = vxsbClientArea;
  }
  // The flag is tested first because fBase and fSaved refer to fields inside the view. The shared
  // pointer is a copy of its own, so the flag can still be read when those fields are gone.
  ~MouseSelectionBaseScope() {
    if (*fAlive) fBase = fSaved;
  }
  // Copying is disabled since a second scope over the same fields would restore the base twice,
  // the first time while the handler is still running.
  MouseSelectionBaseScope(const MouseSelectionBaseScope&) = delete;
  MouseSelectionBaseScope& operator=(const MouseSelectionBaseScope&) = delete;

private:
  TVXSelectionBase& fBase;
  const TVXSelectionBase& fSaved;
  std::shared_ptr<bool> fAlive;
};

}  // namespace

// ---- the dispatch -----------------------------------------------------------------------
// The list is walked by index and re-read at each step; a tool whose handler
// freed the view (an application handler clearing it) ends the walk there.

bool TVarnexaView::Impl::toolsMouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The token is copied before any tool runs, because reaching it through links after a handler
  // freed the view would read released memory. The same goes for list, which is a reference into
  // the view; the test of the flag must come before the loop looks at its size again.
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->Enabled()) continue;
    // The first enabled tool that takes the press ends the walk, so the order of the list is the
    // order of precedence. True is returned without a look at the alive flag; the caller has to
    // test its own copy before it touches the view.
    if (list[i]->MouseDownExclusive(Button, Shift, X, Y)) return true;
    if (!*alive) return false;
  }
  return false;
}

// The shared phase has no result and does not stop at a tool that reacted: each enabled tool gets
// the press, including the one that took it in the exclusive phase. Only the loss of the view ends
// the walk early.
void TVarnexaView::Impl::toolsMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->Enabled()) list[i]->MouseDown(Button, Shift, X, Y);
    if (!*alive) return;
  }
}

// Captured tells the tools whether a button is held, as MouseMove works it out from leftHeld and
// rightHeld. The walk follows the same rules as the exclusive press: the first taker wins and the
// alive flag is tested after each refusal.
bool TVarnexaView::Impl::toolsMouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->Enabled()) continue;
    if (list[i]->MouseMoveExclusive(Shift, X, Y, Captured)) return true;
    if (!*alive) return false;
  }
  return false;
}

void TVarnexaView::Impl::toolsMouseMove(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->Enabled()) list[i]->MouseMove(Shift, X, Y, Captured);
    if (!*alive) return;
  }
}

bool TVarnexaView::Impl::toolsMouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->Enabled()) continue;
    if (list[i]->MouseUpExclusive(Button, Shift, X, Y)) return true;
    if (!*alive) return false;
  }
  return false;
}

void TVarnexaView::Impl::toolsMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->Enabled()) list[i]->MouseUp(Button, Shift, X, Y);
    if (!*alive) return;
  }
}

bool TVarnexaView::Impl::toolsDoubleClickExclusive() {
  const std::shared_ptr<bool> alive = links.aliveToken;
  auto& list = tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->Enabled()) continue;
    if (list[i]->DoubleClickExclusive()) return true;
    if (!*alive) return false;
  }
  return false;
}

// Unlike the exclusive walks this one does not stop at the first success: each enabled tool is
// asked to enact, and the result tells whether at least one did. The result is noted before the
// alive test, so a tool that enacted and freed the view still counts.
bool TVarnexaView::EnactCurrentTool() {
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  bool any = false;
  auto& list = fImpl->tools.userInteractions;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->Enabled() && list[i]->Enact()) any = true;
    if (!*alive) break;
  }
  return any;
}

// ---- modifiers and small helpers ----------------------------------------------------------

bool TVarnexaView::Impl::shiftLike(TShiftState Shift) const noexcept {
  // The lock set stands in for a held key, so an application can turn the modifier on without the
  // keyboard. Callers that use this for adding to the selection also test enableShiftKey, which
  // this helper leaves out.
  return Shift.Contains(ssShift) || tools.shiftKeyLock.Contains(vxssShift_AddToSel);
}

bool TVarnexaView::Impl::ctrlLike(TShiftState Shift) const noexcept {
  return Shift.Contains(ssCtrl) || tools.shiftKeyLock.Contains(vxssCtrl_SubFromSel);
}

bool TVarnexaView::Impl::altLike(TShiftState Shift) const noexcept {
  return Shift.Contains(ssAlt) || tools.shiftKeyLock.Contains(vxssAlt_MaintainAR);
}

int32_t TVarnexaView::Impl::clampToImageX(int32_t X) {
  // The valid columns run from offX to offX + extX - 1: with an offset of 10 and an extent of 100,
  // that is 10 to 109. The inner max covers an extent of 0, where the upper bound would be 9,
  // below the lower one, and std::clamp requires ordered bounds.
  return std::clamp(X, scroll.offX, std::max(scroll.offX, scroll.offX + scroll.extX - 1));
}

int32_t TVarnexaView::Impl::clampToImageY(int32_t Y) {
  return std::clamp(Y, scroll.offY, std::max(scroll.offY, scroll.offY + scroll.extY - 1));
}

void TVarnexaView::Impl::fireSelectionEvent(const TNotifyEvent& Event) {
  if (!Event) return;
  // The handler is called through a copy, so it can replace or clear the event, or free the view
  // that holds it, without destroying the function object that is running.
  const TNotifyEvent handler = Event;
  const std::shared_ptr<bool> alive = links.aliveToken;
  // The mouse handlers work with the base set to the client area. The swap gives the application
  // its own value during the event, and the swap back moves whatever is then in sel.base to
  // baseSaved, where MouseSelectionBaseScope picks it up. A plain save and restore would lose a
  // base changed by the handler.
  std::swap(sel.base, sel.baseSaved);
  try {
    handler(owner);
  } catch (...) {
    // The swap is undone on the way out of an exception too. Otherwise the scope in the calling
    // handler would copy the client area value over the application's base.
    if (*alive) std::swap(sel.base, sel.baseSaved);
    throw;
  }
  if (*alive) std::swap(sel.base, sel.baseSaved);
}

bool TVarnexaView::IsPointInsideSelection(int32_t x, int32_t y) {
  // Points in bitmap coordinates go straight to the mask; for the other bases they are converted
  // from the screen first. Inside the mouse handlers the base is the client area, so client
  // coordinates can be passed as they are.
  if (fImpl->sel.base != vxsbBitmap) {
    x = XScr2Bmp(x, true);
    y = YScr2Bmp(y, true);
  }
  return fImpl->sel.mask->IsPointInside(x, y);
}

void TVarnexaView::SetMovingLayer(int32_t idx) noexcept { fImpl->mouse.movingLayer = idx; }

int32_t TVarnexaView::MovingLayer() const noexcept { return fImpl->mouse.movingLayer; }

bool TVarnexaView::RotatingLayerAlternate() const noexcept { return fImpl->mouse.rotatingLayerAlternate; }

// Takes the distance the view has moved and subtracts it from the remembered mouse points, which
// keeps them on the same image spot. After a scroll of 10 to the right, a point noted at client
// column 50 belongs to the image at column 40.
void TVarnexaView::ShiftInteractionPoints(int32_t dx, int32_t dy) {
  auto& m = fImpl->mouse;
  m.mmoveX -= dx;
  m.predX -= dx;
  m.predLX -= dx;
  m.mmoveY -= dy;
  m.predY -= dy;
  m.predLY -= dy;
}

// ---- the mode sets ------------------------------------------------------------------------

void TVarnexaView::SetMouseInteract(TVXMouseInteractGeneral Value) {
  // An unchanged set returns here, so it does not cancel a running tool or an unfinished polygon.
  // The last argument of SetMouseInteractEx tells which set the caller changed; when the two
  // conflict, that set wins.
  if (Value == fImpl->tools.mouseInteractGeneral) return;
  SetMouseInteractEx(Value, fImpl->tools.mouseInteractLayers, false);
}

void TVarnexaView::SetMouseInteractLayers(TVXMouseInteractLayers Value) {
  if (Value == fImpl->tools.mouseInteractLayers) return;
  SetMouseInteractEx(fImpl->tools.mouseInteractGeneral, Value, true);
}

void TVarnexaView::RestorePrevMouseInteractions() {
  // The layer set is copied first because SetMouseInteract goes through SetMouseInteractEx, which
  // overwrites prevLayers in its step 9. Reading it after that call could bring back the
  // reconciled set instead of the remembered one.
  const TVXMouseInteractLayers layers = fImpl->mouse.prevLayers;
  SetMouseInteract(fImpl->mouse.prevGeneral);
  SetMouseInteractLayers(layers);
}

void TVarnexaView::SetMouseInteractEx(TVXMouseInteractGeneral General, TVXMouseInteractLayers Layers,
                                      bool LayersChanged) {
  auto& tools = fImpl->tools;
  auto& sel = fImpl->sel;
  // Both current sets are copied before CancelTools runs. The later steps compare against them to
  // find the newly added item and to see whether layer rotation is being left.
  const TVXMouseInteractGeneral curGeneral = tools.mouseInteractGeneral;
  const TVXMouseInteractLayers curLayers = tools.mouseInteractLayers;
  // 1. Running tools and an unfinished polygon selection end.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  CancelTools();
  if (!*alive) return;
  // The unfinished polygon is closed without its last point, and the mask is emptied before
  // EndSelect. The test uses the current set, not the requested one, because it is the mode being
  // left that owns the polygon.
  if (sel.polySelecting && curGeneral.Contains(miSelectPolygon)) {
    DelLastSelPoint();
    sel.mask->Empty();
    EndSelect();
    sel.polySelecting = false;
    Invalidate();
  }
  // 2.
  SetCurrentZoneCursor(vxcsDefault, 0, 0);
  RestoreCursor();
  // 3.
  if (General.Contains(miSmoothZoom)) General.Exclude(miZoom);
  // 4. One exclusive item, the newest first.
  bool chosen = false, selectionFlag = false, toolFlag = false;
  TVXLayerKind kind = vxlkImage;
  const TVXMouseInteractLayers creationItems = [] {
    TVXMouseInteractLayers r;
    for (int i = mlCreateImageLayers; i <= mlClickCreateAngleLayers; ++i) r.Include(TVXMouseInteractLayerItems(i));
    return r;
  }();
  // The first search looks for an item that is requested but not yet active, the second takes any
  // requested one. With miScroll active and both miScroll and miSelect requested, the first search
  // finds miSelect, so the new item replaces the old one instead of losing to it. Ties are settled
  // by enumerator order.
  if (LayersChanged) {
    int32_t pick = -1;
    for (int i = mlCreateImageLayers; i <= mlClickCreateAngleLayers && pick < 0; ++i)
      if (Layers.Contains(TVXMouseInteractLayerItems(i)) && !curLayers.Contains(TVXMouseInteractLayerItems(i)))
        pick = i;
    for (int i = mlCreateImageLayers; i <= mlClickCreateAngleLayers && pick < 0; ++i)
      if (Layers.Contains(TVXMouseInteractLayerItems(i))) pick = i;
    if (pick >= 0) {
      chosen = true;
      // The general set is cut down to its combinable items, then the old creation items leave the
      // layer set and the chosen one is put back. This leaves a single creation item, while layer
      // items outside the creation range, such as moving and resizing, are untouched here.
      General = mouseCombinable(General);
      Layers = Layers - creationItems;
      Layers.Include(TVXMouseInteractLayerItems(pick));
      kind = mouseLayerKindOf(TVXMouseInteractLayerItems(pick));
    }
    // Any layer item, even one that only edits, turns off the exclusive general items. A selection
    // or scroll mode therefore ends when the application switches on layer moving by itself.
    if (!Layers.Empty()) General = mouseCombinable(General);
  } else {
    int32_t pick = -1;
    for (int i = miScroll; i <= miRetouchTool && pick < 0; ++i)
      if (mouseIsExclusiveGeneralItem(TVXMouseInteractItems(i)) && General.Contains(TVXMouseInteractItems(i)) &&
          !curGeneral.Contains(TVXMouseInteractItems(i)))
        pick = i;
    for (int i = miScroll; i <= miRetouchTool && pick < 0; ++i)
      if (mouseIsExclusiveGeneralItem(TVXMouseInteractItems(i)) && General.Contains(TVXMouseInteractItems(i))) pick = i;
    // With an exclusive general item chosen, the creation items go and the general set becomes the
    // combinable items plus this one. The two flags are kept for later steps: they exclude zooming
    // in step 6 and clear the interaction hint in step 14.
    if (pick >= 0) {
      chosen = true;
      Layers = Layers - creationItems;
      General = mouseCombinable(General);
      General.Include(TVXMouseInteractItems(pick));
      selectionFlag = mouseIsSelectionItem(TVXMouseInteractItems(pick));
      toolFlag = mouseIsToolItem(TVXMouseInteractItems(pick));
    }
  }
  // 5. Flags of the result.
  bool dragCreation = false, clickCreation = false;
  // The flags are read from the reconciled layer set, not from the request. They also cover the
  // case where the general set changed without an exclusive item, so that a creation item already
  // on still decides the kind of layer.
  for (int i = mlCreateImageLayers; i <= mlClickCreateAngleLayers; ++i) {
    const auto item = TVXMouseInteractLayerItems(i);
    if (!Layers.Contains(item)) continue;
    if (mouseIsDragCreationItem(item)) dragCreation = true;
    if (mouseIsClickCreationItem(item)) clickCreation = true;
    if (mouseIsCreationItem(item)) kind = mouseLayerKindOf(item);
  }
  const bool layerEditing =
      Layers.Contains(mlMoveLayers) || Layers.Contains(mlResizeLayers) || Layers.Contains(mlRotateLayers);
  if (General.Contains(miMeasureLength)) kind = vxlkLine;
  if (General.Contains(miMeasureAngle)) kind = vxlkAngle;
  if (General.Contains(miMeasureRect) || General.Contains(miMeasureEllipse)) kind = vxlkText;
  // 6.
  if (!LayersChanged) {
    // A click cannot both zoom and drive a selection or a tool, so the side that was changed wins.
    // A new selection or tool item removes zooming, whereas a new zoom item clears the whole layer
    // set.
    if (selectionFlag || toolFlag || General.Contains(miMeasureAngle)) {
      General.Exclude(miZoom);
      General.Exclude(miSmoothZoom);
    } else if (General.Contains(miZoom) || General.Contains(miSmoothZoom)) {
      Layers = TVXMouseInteractLayers();
    }
  } else if (dragCreation || clickCreation || layerEditing) {
    General.Exclude(miZoom);
    General.Exclude(miSmoothZoom);
  }
  // 7.
  if (chosen) {
    // An exclusive general item switches layer editing off, since both would act on the same
    // press. A creation item leaves moving, resizing and point editing on, but keeps rotation only
    // when the rotation grip is shown: without it, layerRotationArea accepts presses outside the
    // layer.
    if (!dragCreation && !clickCreation) {
      Layers.Exclude(mlMoveLayers);
      Layers.Exclude(mlResizeLayers);
      Layers.Exclude(mlRotateLayers);
      Layers.Exclude(mlEditLayerPoints);
    } else if (!fImpl->layers.options.Contains(loShowRotationGrip)) {
      Layers.Exclude(mlRotateLayers);
    }
  } else if (layerEditing) {
    General.Exclude(miScroll);
  }
  // 8. The tools of the list follow the result.
  bool imageToolOn = false;
  if (TVXCropToolInteraction* crop = FindUserInteraction<TVXCropToolInteraction>(tools.userInteractions)) {
    crop->SetEnabled(General.Contains(miCropTool));
    imageToolOn = imageToolOn || crop->Enabled();
  }
  // The mode is set before the tool is enabled. Unlike the tools around it, the fill tool does not
  // set imageToolOn, so step 13 leaves the selection in place for a fill or a colour pick.
  if (TVXFillToolInteraction* fill = FindUserInteraction<TVXFillToolInteraction>(tools.userInteractions)) {
    if (General.Contains(miColorFill))
      fill->SetMode(vxftmColorFill);
    else if (General.Contains(miAlphaFill))
      fill->SetMode(vxftmAlphaFill);
    else if (General.Contains(miColorPicker))
      fill->SetMode(vxftmColorPicker);
    fill->SetEnabled(General.Contains(miColorFill) || General.Contains(miAlphaFill) ||
                     General.Contains(miColorPicker));
  }
  // (brush)
  if (TVXBrushToolInteraction* brush = FindUserInteraction<TVXBrushToolInteraction>(tools.userInteractions)) {
    brush->SetEnabled(General.Contains(miBrushTool));
    imageToolOn = imageToolOn || brush->Enabled();
  }

  // (rotate)
  if (TVXRotateToolInteraction* rotate = FindUserInteraction<TVXRotateToolInteraction>(tools.userInteractions)) {
    rotate->SetEnabled(General.Contains(miRotateTool));
    imageToolOn = imageToolOn || rotate->Enabled();
  }

  // (layer creation)
  if (TVXLayerCreateInteraction* creation = FindUserInteraction<TVXLayerCreateInteraction>(tools.userInteractions)) {
    const bool measuringArea = General.Contains(miMeasureRect) || General.Contains(miMeasureEllipse);
    // Kind and ruler mode are set ahead of SetEnabled. Area measuring uses this same interaction
    // with ruler mode on, so the tool is enabled for measuring even when the layer set has no
    // creation item.
    creation->SetLayerKind(kind);
    creation->SetRulerMode(measuringArea);
    creation->SetEnabled(dragCreation || measuringArea);
    imageToolOn = imageToolOn || creation->Enabled();
    // 14 for this tool: its hint goes with the change of mode.
    if (creation->Enabled() && tools.enableInteractionHints) SetInteractionHint("", 0, 0, "", false);
  }

  // (retouch and clone)
  if (TVXRetouchToolInteraction* retouch = FindUserInteraction<TVXRetouchToolInteraction>(tools.userInteractions)) {
    retouch->SetEnabled(General.Contains(miRetouchTool));
    imageToolOn = imageToolOn || retouch->Enabled();
  }
  if (TVXCloneToolInteraction* clone = FindUserInteraction<TVXCloneToolInteraction>(tools.userInteractions)) {
    clone->SetEnabled(General.Contains(miCloneTool));
    imageToolOn = imageToolOn || clone->Enabled();
  }

  // (layer points)
  if (TVXLayerPointsInteraction* points = FindUserInteraction<TVXLayerPointsInteraction>(tools.userInteractions)) {
    // Points can be created, edited or used for measuring, and one of these is enough to enable
    // the tool. Lengths and angles are measured here, while rectangles and ellipses go to the
    // layer creation tool above.
    const bool measuringLine = General.Contains(miMeasureLength) || General.Contains(miMeasureAngle);
    points->SetLayerKind(kind);
    points->SetRulerMode(measuringLine);
    points->SetContinuous(Layers.Contains(mlDrawCreatePolylineLayers));
    points->SetCanCreate(clickCreation);
    points->SetCanEdit(Layers.Contains(mlEditLayerPoints));
    points->SetEnabled(clickCreation || Layers.Contains(mlEditLayerPoints) || measuringLine);
    imageToolOn = imageToolOn || points->Enabled();
    // 14 for this tool: its hint goes with the change of mode.
    if (points->Enabled() && tools.enableInteractionHints) SetInteractionHint("", 0, 0, "", false);
  }

  // 9.
  if (!General.Contains(miColorPicker)) {
    fImpl->mouse.prevGeneral = General;
    fImpl->mouse.prevLayers = Layers;
  }
  // 11.
  if (curLayers.Contains(mlRotateLayers)) {
    if (!Layers.Contains(mlRotateLayers)) {
      if (fImpl->layers.options.Contains(loAutoFixRotation)) LayersFixRotations(-1);
    } else if (fImpl->layers.options.Contains(loAutoFixBorders)) {
      LayersFixBorders(-1);
    }
  }
  // 12.
  tools.mouseInteractGeneral = General;
  tools.mouseInteractLayers = Layers;
  // The circle is shown only for a wand larger than one pixel. Step 2 has reset the zone cursor,
  // so a mode that needs one must set it again after that point.
  if (General.Contains(miSelectMagicWand) && sel.magicWandSize > 1)
    SetCurrentZoneCursor(vxcsCircle, sel.magicWandSize, sel.magicWandSize);
  // 13. A tool that works on the image or the layers takes the place of the
  // selection.
  if (imageToolOn) Deselect();
  // 14.
  if (tools.enableInteractionHints && (!Layers.Empty() || toolFlag || selectionFlag))
    SetInteractionHint("", 0, 0, "", false);
  // 15.
  Update();
}

// ---- press ------------------------------------------------------------------------------

void TVarnexaView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto& m = fImpl->mouse;
  auto& sel = fImpl->sel;
  // The token is taken before the inherited handler, which may run application code. From here on,
  // a call that can reach a handler is followed by a test of the flag, and the view's fields may
  // be used again only after that test.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  TVXView::MouseDown(Button, Shift, X, Y);
  if (!*alive) return;
  if (CanFocus() && !Focused()) SetFocus();
  // 2. A right press during a left drag is ignored.
  if (Button == mbRight && m.leftHeld) return;
  // The held flags last until the matching release and are what MouseMove uses to tell a drag from
  // hovering. Both are set before the rulers and tools are asked, so the move handling knows of
  // the button even when one of them takes the press.
  if (Button == mbLeft) m.leftHeld = true;
  if (Button == mbRight) m.rightHeld = true;
  MouseSelectionBaseScope baseScope(sel.base, sel.baseSaved, alive);
  // 3.
  m.layerMoved = false;
  m.moved = false;
  m.movResRotStarted = false;
  m.selectionChanged = false;
  // With delayFilter on, the display filter is switched off for the length of the press, and step
  // 8 of MouseUp puts zoom.filter back and repaints.
  if (fImpl->zoom.delayFilter) fImpl->zoom.actualFilter = rfNone;
  m.downX = X;
  m.downY = Y;
  // The selection points are clamped to the image, while predLX and predLY keep the raw mouse
  // position. Layers may be dragged beyond the image, and their step is measured from the raw
  // points.
  m.hsx0 = m.hsx1 = m.mmoveX = m.predX = fImpl->clampToImageX(X);
  m.hsy0 = m.hsy1 = m.mmoveY = m.predY = fImpl->clampToImageY(Y);
  m.predLX = X;
  m.predLY = Y;
  // The view position at the press is the base for drag scrolling and for the band that selects
  // layers. Both work out the distance from here at each move, so rounding does not add up.
  m.hsvx1 = ViewX();
  m.hsvy1 = ViewY();
  // The count marks which polygons existed before this drag. In add or subtract mode dragSelection
  // removes those above it at each move, so only the newest shape of this drag remains.
  sel.startingPolyCount = sel.vectorized->CountPolygons();
  // 4.
  if (Button == mbLeft && fImpl->layers.editingLayer >= 0) LayersCancelEditor(true);
  // 5. The rulers get the press first: a press on a ruler reaches neither
  // the tools nor the view's own handling. A press a tool takes skips the
  // view's own handling; the shared phase still reaches every enabled tool,
  // as it does for moves and releases.
  if (fImpl->rulerParams && fImpl->rulerParams->HandleMouseDown(Button, Shift, X, Y)) return;
  if (!*alive) return;
  const bool taken = fImpl->toolsMouseDownExclusive(Button, Shift, X, Y);
  if (!*alive) return;
  if (!taken) mouseDownOwnHandling(Button, Shift, X, Y);
  if (!*alive) return;
  // 10.
  fImpl->toolsMouseDown(Button, Shift, X, Y);
}

// Steps 6 to 9 of a press: selections, layers, the scroll cursor.
void TVarnexaView::mouseDownOwnHandling(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto& m = fImpl->mouse;
  auto& sel = fImpl->sel;
  auto& tools = fImpl->tools;
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  // The modes are copied once. The events below may change the mode, and the rest of this press
  // should still be handled under the rules it began with.
  const TVXMouseInteractGeneral mi = tools.mouseInteractGeneral;
  const TVXMouseInteractLayers ml = tools.mouseInteractLayers;
  // With vxsoDisableNewSelection set and a selection present, the whole selection part is skipped,
  // including the grip and move tests inside it.
  const bool newSelectionAllowed = !(sel.options.Contains(vxsoDisableNewSelection) && sel.selected);
  const bool adding = fImpl->shiftLike(Shift) && tools.enableShiftKey;
  const bool subtracting = fImpl->ctrlLike(Shift);
  // The grip and move tests of the selection modes: true when the press
  // started resizing or moving the selection.
  auto gripOrMove = [&]() -> bool {
    const TVXGrip grip = SelectionGripHit(X, Y, Shift);
    if (grip != vxNone) {
      // sel.moving carries three states: negative for nothing, 0 for moving the selection, and
      // above 0 for the grip being dragged. The grips are tested before the move area so that a
      // grip wins where the two overlap.
      sel.resizing = true;
      sel.moving = int32_t(grip);
      return true;
    }
    if (SelectionMoveHit(X, Y, Shift) == 0) {
      sel.moving = 0;
      sel.rectMoving = sel.vectorized->IsRectangle();
      return true;
    }
    return false;
  };
  if (Button == mbLeft && newSelectionAllowed) {
    if (mi.Contains(miSelectPolygon) || mi.Contains(miSelectLasso)) {
      if (fImpl->layers.options.Contains(loAutoFixRotation)) LayersFixRotations(-1);
      // The event comes before the grip test and before any change to the outline, so the handler
      // sees the selection as it was. It can free the view, hence the test right after it.
      fImpl->fireSelectionEvent(OnBeforeSelectionChange);
      if (!*alive) return;
      if (!gripOrMove()) {
        // Only the first press of a polygon opens an outline; later presses just add a point,
        // since polySelecting stays set between clicks. Adding puts a break after the existing
        // outline, subtracting opens a polygon with intensity 0, and the plain case empties both
        // outline and mask first.
        if (!sel.polySelecting) {
          if (adding || sel.options.Contains(vxsoDisableOneClickDeselect))
            AddSelBreak();
          else if (subtracting) {
            fImpl->fitMaskToImage();
            sel.vectorized->BeginNewPolygon(0);
          } else {
            sel.vectorized->Clear();
            sel.mask->Empty();
            sel.vectorized->BeginNewPolygon(sel.intensity);
          }
        }
        AddSelPoint(X, Y);
        sel.polySelecting = true;
        sel.lassoSelecting = mi.Contains(miSelectLasso);
        m.selectionChanged = true;
        fImpl->fireSelectionEvent(OnSelectionChanging);
        if (!*alive) return;
      }
    } else if (mi.Contains(miSelect) || mi.Contains(miSelectCircle)) {
      fImpl->fireSelectionEvent(OnBeforeSelectionChange);
      if (!*alive) return;
      if (!gripOrMove()) {
        if (mi.Contains(miSelect))
          sel.rectSelecting = true;
        else
          sel.circSelecting = true;
        // An aspect ratio of 0 stands for the fixed size mode. absWidth and absHeight are in
        // bitmap pixels: a width of 100 at 50 percent zoom is 50 on screen, so hw is 25 and a
        // press at 200 covers columns 175 to 224. The -1 keeps the width at 50.
        if (sel.aspectRatio == 0) {
          // A press makes a selection of the fixed size centred on the mouse.
          const int32_t hw = mouseRound(sel.absWidth * fImpl->zoom.x / 100) / 2;
          const int32_t hh = mouseRound(sel.absHeight * fImpl->zoom.y / 100) / 2;
          const TVXSelOp op = adding ? vxspAdd : (subtracting ? vxspSubtract : vxspReplace);
          if (mi.Contains(miSelect)) {
            fImpl->buildRectangle(X - hw, Y - hh, X + hw - 1, Y + hh - 1, op, fImpl->altLike(Shift), false);
          } else {
            fImpl->startOutline(op);
            const TPoint c = fImpl->selToBitmap(X, Y);
            // The ellipse is built in bitmap coordinates, so the half sizes are turned back from
            // screen pixels by the zoom: 25 at 50 percent becomes 50. The rectangle above is given
            // in client coordinates, which is why the two branches differ.
            fImpl->addEllipseOutline(c.X, c.Y, mouseRound(hw * 100 / fImpl->zoom.x),
                                     mouseRound(hh * 100 / fImpl->zoom.y), 0);
            sel.vectorized->OutlineKind = 2;
            sel.selected = true;
            fImpl->showOutline();
          }
        }
        m.selectionChanged = true;
        fImpl->fireSelectionEvent(OnSelectionChanging);
        if (!*alive) return;
      }
    } else if (mi.Contains(miSelectZoom)) {
      // Zoom selection borrows the normal selection. The current one is saved here and the flag
      // makes MouseUp restore it exactly once, after the view has zoomed to the drawn rectangle.
      sel.rectSelecting = true;
      fImpl->fireSelectionEvent(OnSelectionChanging);
      if (!*alive) return;
      SaveSelection();
      m.zoomSelectSaved = true;
    } else if (mi.Contains(miSelectMagicWand) || mi.Contains(miSelectChromaKey)) {
      (void)gripOrMove();
    }
  }
  // 8. Layers.
  const bool layerButton = Button == mbLeft || (Button == mbRight && sel.options.Contains(vxsoRightButtonSelectLayers));
  // Resizing is tried first, then rotation, then moving, and layerTaken stops the later ones.
  // Grips lie over or near the layers, so testing the move first would make a press on a grip drag
  // the layer.
  if (layerButton && (ml.Contains(mlMoveLayers) || ml.Contains(mlResizeLayers) || ml.Contains(mlRotateLayers))) {
    bool layerTaken = false;
    if (ml.Contains(mlResizeLayers)) {
      int32_t idx = -1;
      const TVXGrip grip = FindGripOfAnySelLayer(X, Y, idx, !ml.Contains(mlEditLayerPoints));
      // The two rotation grips are left to the next step. idx is checked against the count because
      // it indexes the layer list further down.
      if (grip != vxNone && grip != vxRotate && grip != vxRotationCenter && idx >= 0 && idx < LayersCount()) {
        layerTaken = true;
        m.layerResizing = grip;
        m.resizingLayer = idx;
        (void)SetLayersCurrentEx(idx, true, false, true);
        if (!*alive) return;
        if (fImpl->layers.options.Contains(loAutoFixRotation)) LayersFixRotations(idx);
        // The client area box is recorded once, at the press. A resize that keeps the aspect ratio
        // derives each position from this fixed box and not from the box that is changing. The
        // count is tested again since the calls above can run handlers that remove layers.
        if (idx < LayersCount()) m.lyrResizingClientAreaBox = fImpl->layers.list[size_t(idx)]->ClientAreaBox();
        DoLayerNotify(idx, vxlBeginResizing);
        if (!*alive) return;
      }
    }
    if (!layerTaken && ml.Contains(mlRotateLayers)) {
      layerTaken = fImpl->startLayerRotation(X, Y);
      // startLayerRotation also returns true when the press took the rotation centre. In that case
      // rotatingLayer is still negative and no begin event is sent.
      if (layerTaken && m.rotatingLayer >= 0) {
        DoLayerNotify(m.rotatingLayer, vxlBeginRotating);
        if (!*alive) return;
      }
    }
    if (!layerTaken && ml.Contains(mlMoveLayers)) {
      int32_t hit = FindLayerAt(X, Y, true);
      // Ctrl and a press on an unlocked layer drags a copy and leaves the original where it is.
      // hit is replaced by the index of the copy, so the selection and move code below works on
      // the copy.
      if (hit >= 0 && fImpl->layers.options.Contains(loCtrlClickToCopy) && Shift.Contains(ssCtrl) &&
          !fImpl->layers.list[size_t(hit)]->Locked()) {
        hit = fImpl->copyLayerForMove(hit);
        if (!*alive) return;
      }
      const bool addSel = Shift.Contains(ssShift) || tools.shiftKeyLock.Contains(vxssShift_AddLyrSel);
      // A press on empty space without an adding modifier clears the selection. Without multiple
      // selection there has to be a current layer, so layer 0 becomes current instead and its
      // selection is notified.
      if (hit < 0 && fImpl->layers.editingLayer < 0 && !addSel) {
        if (fImpl->layers.options.Contains(loAllowMultiSelect)) {
          LayersDeselectAll();
        } else if (SetLayersCurrentEx(0, true, false, true)) {
          if (!*alive) return;
          DoLayerNotify(0, vxlSelected);
        }
        if (!*alive) return;
      }
      if (hit >= 0) {
        LayersSelectEx(hit, Shift.Contains(ssShift));
        if (!*alive) return;
      }
      // A Shift press that took the layer out of the selection moves nothing.
      if (hit >= 0 && hit < LayersCount()) {
        m.movingLayer = hit;
        DoLayerNotify(hit, vxlBeginMoving);
        if (!*alive) return;
        // With fast drawing the view is marked unstable for the drag. MouseMove repeats this call
        // after each step.
        if (fImpl->layers.fastDrawing == vxfFast) SetViewStable(false);
        if (hit < LayersCount() && !fImpl->layers.list[size_t(hit)]->Locked()) SetTempCursor(kMouseMoveCursor, true);
      } else if (fImpl->layers.options.Contains(loAllowMultiSelect) &&
                 fImpl->layers.options.Contains(loDragSelection)) {
        m.dragSelectingLayers = true;
      }
    } else if (!layerTaken) {
      const int32_t hit = FindLayerAt(X, Y, true);
      if (hit >= 0) (void)SetLayersCurrentEx(hit, true, true, true);
      if (!*alive) return;
    }
  }
  // 9.
  if (Button == mbLeft && mi.Contains(miScroll)) {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    GetMinViewXY(minX, minY);
    GetMaxViewXY(maxX, maxY);
    if (maxX > minX || maxY > minY) SetTempCursor(kMouseHandCursor, true);
  }
}

TRect TVarnexaView::Impl::layerSelectionBand() const {
  // The press point is shifted by how far the view has scrolled since then, so the band stays
  // attached to the image. Pressed at column 100 with the view at 0, and now at 30, the corner is
  // drawn at 70. The other corner is the last mouse position, and min and max put the corners in
  // order whichever way the drag went.
  const int32_t x0 = mouse.downX + (mouse.hsvx1 - owner->ViewX());
  const int32_t y0 = mouse.downY + (mouse.hsvy1 - owner->ViewY());
  return TRect{std::min(x0, mouse.predLX), std::min(y0, mouse.predLY), std::max(x0, mouse.predLX),
               std::max(y0, mouse.predLY)};
}

int32_t TVarnexaView::Impl::copyLayerForMove(int32_t Index) {
  // Returns the index of the layer to drag: the copy if it could be made, otherwise the original.
  // The caller can use the result without a special case for failure.
  TVXLayer* source = owner->Layer(Index);
  if (!source) return Index;
  const bool saveUndo = owner->ProcAutoUndo() && layers.options.Contains(loAutoUndoChangesByUser);
  TVXBitmap* bitmap = source->Kind() == vxlkImage ? source->GetBitmap() : nullptr;
  // The copy is requested one place above the source, with each size at least 1. The bitmap is
  // passed only for image layers; the other properties come from Assign below.
  const int32_t copy = owner->LayersInsertEx(Index + 1, source->Kind(), source->PosX(), source->PosY(),
                                             std::max(source->Width(), 1), std::max(source->Height(), 1), bitmap,
                                             true, saveUndo, false, false);
  TVXLayer* made = owner->Layer(copy);
  // The source may have moved down the list if the copy went below it.
  TVXLayer* original = owner->Layer(copy <= Index ? Index + 1 : Index);
  // Assign is skipped unless both layers are found where they are expected. Inserting shifts the
  // list: for a source at 2, a copy at 3 leaves it at 2, whereas a copy at 2 pushes it to 3.
  if (!made || original != source) return copy >= 0 ? copy : Index;
  made->Assign(source);
  // The copy takes the source's selected flag with the rest: cleared, the
  // selection below makes the copy the one layer that moves (a set flag
  // would keep the original selected, and moving with it).
  made->SetSelected(false);
  return copy;
}

// ---- move -------------------------------------------------------------------------------

void TVarnexaView::Impl::dragSelection(TShiftState Shift, int32_t X, int32_t Y) {
  const bool adding = shiftLike(Shift) && tools.enableShiftKey;
  const bool subtracting = ctrlLike(Shift);
  // The operation is worked out again at each move, so pressing or releasing a modifier during the
  // drag changes the shape in progress. Shift wins over Ctrl when both are held.
  const TVXSelOp op = adding ? vxspAdd : (subtracting ? vxspSubtract : vxspReplace);
  if (sel.resizing && sel.moving > 0) {
    // The grip returned by ResizeSelectionByGrip is the one the next move continues with, so the
    // stored grip can change during a single drag.
    sel.moving = int32_t(owner->ResizeSelectionByGrip(TVXGrip(sel.moving), X, Y, altLike(Shift)));
  } else if (sel.moving == 0) {
    // Both points are converted to bitmap pixels before they are subtracted, not the other way
    // round. At 400 percent a one pixel move often gives 0, yet the steps of a drag still add up
    // to the distance between the converted end points.
    const int32_t dx = owner->XScr2Bmp(X, true) - owner->XScr2Bmp(mouse.predX, true);
    const int32_t dy = owner->YScr2Bmp(Y, true) - owner->YScr2Bmp(mouse.predY, true);
    if (dx != 0 || dy != 0) owner->MoveSelection(dx, dy, false);
    sel.rectMoving = sel.vectorized->IsRectangle();
  } else if (sel.rectSelecting || sel.circSelecting) {
    // The shape drawn since the press is replaced by the one to the mouse.
    while (op != vxspReplace && sel.vectorized->CountPolygons() > sel.startingPolyCount)
      sel.vectorized->RemoveLastPolygon();
    if (sel.rectSelecting) {
      buildRectangle(mouse.hsx0, mouse.hsy0, X, Y, op, altLike(Shift), false);
    } else {
      const TPoint a = selToBitmap(mouse.hsx0, mouse.hsy0), b = selToBitmap(X, Y);
      // An ellipse with no width or height is not drawn, and the move then leaves the outline as
      // it was. The centre and half sizes come from the two corners: (10, 10) and (50, 30) give
      // centre (30, 20) and half sizes 20 and 10.
      if (a.X != b.X && a.Y != b.Y) {
        sel.selected = true;
        startOutline(op);
        const int32_t w = std::abs(b.X - a.X), h = std::abs(b.Y - a.Y);
        addEllipseOutline((a.X + b.X) / 2, (a.Y + b.Y) / 2, w / 2, h / 2, 0);
        sel.vectorized->OutlineKind = 2;
        showOutline();
        repaintSelection();
      }
    }
  } else if (sel.lassoSelecting) {
    owner->AddSelPoint(X, Y);
  } else {
    // No drag of the selection is active, so the change flag must stay unset. If it were set here,
    // the release would fire OnSelectionChange for nothing.
    return;
  }
  mouse.selectionChanged = true;
  owner->Invalidate();
}

void TVarnexaView::Impl::scrollWhileDragging(int32_t X, int32_t Y) {
  // A rotating layer follows the angle round a centre fixed on screen at the press. Scrolling
  // under it would separate the two.
  if (mouse.rotatingLayer >= 0) return;
  // The flag is set for the length of the loop and cleared by the destructor, so an early exit or
  // an exception does not leave mouseMoveScrolling on.
  struct Flag {
    bool& f;
    explicit Flag(bool& v) : f(v) { f = true; }
    ~Flag() { f = false; }
  } scrolling(sel.mouseMoveScrolling);
  // The loop reads the drag's position, which stays where it is while the
  // loop runs (no messages are processed): the view scrolls until the mouse
  // is over the image again or it cannot scroll further.
  for (int32_t step = 0; step < kMouseMaxAutoScrollSteps; ++step) {
    // The distance beyond the image edge is the size of the step: with offset 0 and extent 100, a
    // mouse at 120 gives 21 and one at -5 gives -5. Over the image both values are 0 and the loop
    // ends.
    const int32_t dx = X < scroll.offX ? X - scroll.offX
                                       : (X > scroll.offX + scroll.extX - 1 ? X - (scroll.offX + scroll.extX - 1) : 0);
    const int32_t dy = Y < scroll.offY ? Y - scroll.offY
                                       : (Y > scroll.offY + scroll.extY - 1 ? Y - (scroll.offY + scroll.extY - 1) : 0);
    if (dx == 0 && dy == 0) break;
    const int32_t ovx = owner->ViewX(), ovy = owner->ViewY();
    owner->SetViewXY(ovx + dx, ovy + dy);
    // The movement is measured from the view position before and after, since SetViewXY may stop
    // at a limit. A step that moved nothing ends the loop; otherwise the selection points are
    // shifted by the real movement. When the view goes from 100 to 110, cx is -10 and the start
    // corner moves 10 columns left with the image.
    const int32_t cx = ovx - owner->ViewX(), cy = ovy - owner->ViewY();
    if (cx == 0 && cy == 0) break;
    mouse.hsx0 += cx;
    mouse.hsy0 += cy;
    mouse.hsx1 += cx;
    mouse.hsy1 += cy;
    owner->ShiftInteractionPoints(-cx, -cy);
  }
}

void TVarnexaView::ScrollWhileDragging(int32_t X, int32_t Y) { fImpl->scrollWhileDragging(X, Y); }

void TVarnexaView::Impl::moveLayersStep(int32_t X, int32_t Y) {
  // A handler that removed layers meanwhile ends the drag.
  if (mouse.movingLayer >= int32_t(layers.list.size())) {
    mouse.movingLayer = -1;
    return;
  }
  // predLX and predLY are the raw position of the previous move, and converting both points first
  // avoids losing fractions of a pixel. Moves too small to cross a bitmap pixel return without a
  // repaint.
  const int32_t dx = owner->XScr2Bmp(X, false) - owner->XScr2Bmp(mouse.predLX, false);
  const int32_t dy = owner->YScr2Bmp(Y, false) - owner->YScr2Bmp(mouse.predLY, false);
  if (dx == 0 && dy == 0) return;
  const std::shared_ptr<bool> alive = links.aliveToken;
  for (int32_t i = 0; i < int32_t(layers.list.size()); ++i) {
    TVXLayer* layer = layers.list[size_t(i)].get();
    // The dragged layer moves even when it is not selected, and the selected ones go with it. A
    // locked layer stays put in either case.
    if (layer->Locked() || !(layer->Selected() || i == mouse.movingLayer)) continue;
    double px = layer->PosXD() + dx, py = layer->PosYD() + dy, w = layer->WidthD(), h = layer->HeightD();
    // Layer 0 is the frame and is not limited itself. Only the side being moved towards is
    // checked: with a frame 800 wide at 0 and a layer 200 wide, a move right from 590 by 20 stops
    // at 600, while a move left is held only at 0. A frame of 1 pixel or less in either direction
    // sets no limit.
    if (layers.options.Contains(loPreventOutOfBounds) && i > 0) {
      TVXLayer* bg = layers.list.front().get();
      if (bg->WidthD() > 1 && bg->HeightD() > 1) {
        if (dx < 0) px = std::max(px, bg->PosXD());
        if (dx > 0) px = std::min(px, bg->PosXD() + bg->WidthD() - w);
        if (dy < 0) py = std::max(py, bg->PosYD());
        if (dy > 0) py = std::min(py, bg->PosYD() + bg->HeightD() - h);
      }
    }
    if (owner->OnLayerMoveSize) {
      const TVXLayerMoveSizeEvent handler = owner->OnLayerMoveSize;
      handler(owner, i, vxlMoving, px, py, w, h);
      // The handler may have removed layers or freed the view, so the index is checked and the
      // layer pointer is fetched again before the bounds are set.
      if (!*alive || i >= int32_t(layers.list.size())) return;
      layer = layers.list[size_t(i)].get();
    }
    // Marks a real change of position. The release sends vxlMoved only when this is set, so a drag
    // held back by the limits does not report a move.
    if (px != layer->PosXD() || py != layer->PosYD()) mouse.layerMoved = true;
    layer->SetBounds(px, py, w, h);
  }
  owner->ImageChange(0);
  if (!*alive) return;
  owner->SetInteractionHint("X:" + std::to_string(dx) + "  Y:" + std::to_string(dy), mouse.predLX, mouse.predLY,
                            "X:000  Y:000", false);
}

TVarnexaView::Impl::ResizedBounds TVarnexaView::Impl::applyResizedBounds(int32_t Index, double X, double Y, double W,
                                                                      double H, bool Keep) {
  // The event is raised before the bounds are applied, and the result tells the caller how to go
  // on. After ViewFreed it must return without touching a member; after ListShrank it leaves its
  // loop, but may still repaint.
  if (owner->OnLayerMoveSize) {
    const std::shared_ptr<bool> alive = links.aliveToken;
    const TVXLayerMoveSizeEvent handler = owner->OnLayerMoveSize;
    handler(owner, Index, vxlResizing, X, Y, W, H);
    if (!*alive) return ResizedBounds::ViewFreed;
    if (Index >= int32_t(layers.list.size())) return ResizedBounds::ListShrank;
  }
  TVXLayer* layer = layers.list[size_t(Index)].get();
  layer->SetBounds(X, Y, W, H);
  // The ratio is recorded only after a free resize. Under a kept ratio the stored value stays as
  // it was, so rounding in the drag does not creep into it.
  if (!Keep) layer->RecordAspectRatio();
  return ResizedBounds::Done;
}

void TVarnexaView::Impl::resizeLayersStep(TShiftState Shift, int32_t X, int32_t Y) {
  const int32_t idx = mouse.resizingLayer;
  // A handler that removed the layer ends the resize here. Both fields are reset together, since
  // the index and the grip describe the same drag.
  if (idx < 0 || idx >= int32_t(layers.list.size())) {
    mouse.resizingLayer = -1;
    mouse.layerResizing = vxNone;
    return;
  }
  TVXLayer* layer = layers.list[size_t(idx)].get();
  TVXGrip grip = mouse.layerResizing;
  const bool corner = grip == vxTopLeft || grip == vxTopRight || grip == vxBottomRight || grip == vxBottomLeft;
  const bool altKey = altLike(Shift);
  bool keep = false;
  // A ratio locked on the layer itself overrides the global setting, but only at the corner grips.
  // Otherwise the setting decides, and in three of its modes Alt has a part: alone, or as an
  // addition to the corners.
  if (layer->AspectRatioLocked() && corner) {
    keep = true;
  } else {
    switch (layers.resizeAspectRatio) {
      case vxarALTKey:
        keep = altKey;
        break;
      case vxarAlways:
        keep = true;
        break;
      case vxarAlwaysOnCornerGrip:
        keep = corner || altKey;
        break;
      case vxarLayerDefaultOnCornerGrip:
        keep = (corner && layer->PreferredAspectRatio() != 0) || altKey;
        break;
      default:
        keep = false;
        break;
    }
  }
  // A line has no meaningful proportions, so its ends stay free to move whatever was chosen above.
  if (layer->Kind() == vxlkLine) keep = false;
  // The ratio is height divided by width and is taken before the first change of the drag.
  // MouseMove sets movResRotStarted only after this function returns, so this runs on the first
  // step alone.
  if (!mouse.movResRotStarted) {
    mouse.layersResizingAR = layer->WidthD() > 0 ? layer->HeightD() / layer->WidthD() : 1;
  }
  if (layer->ImageDrawingIsRotated()) {
    resizeRotatedImageLayer(idx, grip, keep, X, Y);
    return;
  }
  // The mouse is moved onto the diagonal that keeps the ratio, measured from the box stored at the
  // press. With the left edge at 100, the top at 50 and a ratio of 0.5, a bottom right drag to X =
  // 300 gives Y = 50 + 200 * 0.5 = 150.
  if (keep && mouse.layersResizingAR > 0) {
    const TRect& b = mouse.lyrResizingClientAreaBox;
    const double ar = mouse.layersResizingAR;
    switch (grip) {
      case vxTopLeft:
        Y = b.Top + int32_t(Trunc((X - b.Left) * ar));
        break;
      case vxTopRight:
        Y = b.Top + int32_t(Trunc((b.Right - X) * ar));
        break;
      case vxBottomRight:
        Y = b.Top + int32_t(Trunc((X - b.Left) * ar));
        break;
      case vxBottomLeft:
        Y = b.Bottom + int32_t(Trunc((b.Left - X) * ar));
        break;
      // A side grip under a kept ratio turns into a corner grip for this step, because the other
      // dimension has to change too. mouse.layerResizing keeps the original side, so the ratio can
      // be released again during the drag.
      case vxLeftSide:
        Y = b.Bottom + int32_t(Trunc((b.Left - X) * ar));
        grip = vxBottomLeft;
        break;
      case vxRightSide:
        Y = b.Top + int32_t(Trunc((X - b.Left) * ar));
        grip = vxBottomRight;
        break;
      case vxTopSide:
        X = b.Left + int32_t(Trunc((Y - b.Top) / ar));
        grip = vxTopLeft;
        break;
      case vxBottomSide:
        X = b.Left + int32_t(Trunc((Y - b.Top) / ar));
        grip = vxBottomRight;
        break;
      default:
        break;
    }
  }
  const bool movesLeft = grip == vxTopLeft || grip == vxBottomLeft || grip == vxLeftSide;
  const bool movesRight = grip == vxTopRight || grip == vxBottomRight || grip == vxRightSide;
  const bool movesTop = grip == vxTopLeft || grip == vxTopRight || grip == vxTopSide;
  const bool movesBottom = grip == vxBottomLeft || grip == vxBottomRight || grip == vxBottomSide;
  const double bx = owner->XScr2Bmp(X, false), by = owner->YScr2Bmp(Y, false);
  const double oldL = layer->PosXD(), oldT = layer->PosYD();
  const double oldR = oldL + layer->WidthD(), oldB = oldT + layer->HeightD();
  const double minW = std::max(1, layer->MinWidth()), minH = std::max(1, layer->MinHeight());
  double L = oldL, T = oldT, R = oldR, B = oldB;
  // Each moving edge stops at the minimum size from the edge that stays, so the edges cannot
  // cross: with the right edge at 200 and a minimum of 10, the left edge goes no further than 190.
  if (movesLeft) L = std::min(bx, R - minW);
  if (movesRight) R = std::max(bx, L + minW);
  if (movesTop) T = std::min(by, B - minH);
  if (movesBottom) B = std::max(by, T + minH);
  // The frame limit comes after the minimum size and touches only the edges being dragged. Layer
  // 0, being the frame, is exempt.
  if (layers.options.Contains(loPreventOutOfBounds) && idx > 0) {
    TVXLayer* bg = layers.list.front().get();
    const double bgL = bg->PosXD(), bgT = bg->PosYD(), bgR = bgL + bg->WidthD(), bgB = bgT + bg->HeightD();
    if (movesLeft) L = std::max(L, bgL);
    if (movesRight) R = std::min(R, bgR);
    if (movesTop) T = std::max(T, bgT);
    if (movesBottom) B = std::min(B, bgB);
  }
  const double oldW = oldR - oldL, oldH = oldB - oldT;
  // The factors compare the new size with the size before this step, not with the size at the
  // press, because each step scales the layers from where the last one left them. A size of 0
  // gives a factor of 1 to avoid a division by zero.
  const double fx = oldW > 0 ? (R - L) / oldW : 1, fy = oldH > 0 ? (B - T) / oldH : 1;
  // The edges that stay are the anchors every selected layer scales from.
  const double anchorX = movesLeft ? oldR : oldL, anchorY = movesTop ? oldB : oldT;
  const std::shared_ptr<bool> alive = links.aliveToken;
  for (int32_t i = 0; i < int32_t(layers.list.size()); ++i) {
    TVXLayer* l = layers.list[size_t(i)].get();
    if (l->Locked() || !(l->Selected() || i == idx)) continue;
    double px = l->PosXD(), py = l->PosYD(), w = l->WidthD(), h = l->HeightD();
    if (i == idx) {
      px = L;
      py = T;
      w = R - L;
      h = B - T;
    } else {
      // The other selected layers scale about the fixed edge: with the anchor at 0 and a factor of
      // 1.5, a layer at 40 with width 20 goes to 60 with width 30. A layer 1 pixel wide or less
      // keeps its position and width on that axis, and the same holds for height.
      if (fx != 1 && w > 1) {
        px = anchorX + (px - anchorX) * fx;
        w *= fx;
      }
      if (fy != 1 && h > 1) {
        py = anchorY + (py - anchorY) * fy;
        h *= fy;
      }
    }
    const ResizedBounds outcome = applyResizedBounds(i, px, py, w, h, keep);
    if (outcome == ResizedBounds::ViewFreed) return;
    if (outcome == ResizedBounds::ListShrank) break;
  }
  // After a free step the current proportions become the new reference. Pressing Alt later in the
  // same drag then holds the shape reached so far, not the one at the press.
  if (!keep && R - L > 0) mouse.layersResizingAR = (B - T) / (R - L);
  owner->ImageChange(0);
  if (!*alive) return;
  owner->SetInteractionHint(std::to_string(mouseRound(R - L)) + " x " + std::to_string(mouseRound(B - T)), X, Y,
                            "0000 x 0000", false);
}

void TVarnexaView::Impl::resizeRotatedImageLayer(int32_t Index, TVXGrip Grip, bool Keep, int32_t X, int32_t Y) {
  TVXLayer* layer = layers.list[size_t(Index)].get();
  // The resize works in the layer's own frame: the mouse delta is projected on the turned axes,
  // the size changes along them, and the position is then solved so that the opposite corner does
  // not move on screen.
  const double angle = layer->Rotate();
  // The layer's own axes as drawn (bitmap pixels).
  double uxX = 1, uxY = 0, uyX = 0, uyY = 1;
  VXRotateDPoint(uxX, uxY, angle, 0, 0);
  VXRotateDPoint(uyX, uyY, angle, 0, 0);
  // The grip's direction from the box centre, on screen, read in the layer's
  // frame with the axes snapped to the nearest quarter turn: the roles turn
  // in steps of 90 degrees as the layer does.
  int32_t gx = 0, gy = 0;
  switch (Grip) {
    case vxTopLeft: gx = -1, gy = -1; break;
    case vxTopRight: gx = 1, gy = -1; break;
    case vxBottomRight: gx = 1, gy = 1; break;
    case vxBottomLeft: gx = -1, gy = 1; break;
    case vxLeftSide: gx = -1; break;
    case vxRightSide: gx = 1; break;
    case vxTopSide: gy = -1; break;
    case vxBottomSide: gy = 1; break;
    default: return;
  }
  // The quarter: up to 45 degrees (or above 315) the roles are unturned,
  // up to 135 a quarter on, and so on; the eighth turns themselves belong
  // to the quarter below.
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360;
  // Worked values: 30 degrees gives quarter 0, 46 gives 1, 200 gives 2 and 300 gives 3. A negative
  // angle such as -30 has become 330 by now and gives 0.
  const int32_t quarter = turn <= 45 || turn > 315 ? 0 : (turn <= 135 ? 1 : (turn <= 225 ? 2 : 3));
  double sxX = 1, sxY = 0, syX = 0, syY = 1;
  VXRotateDPoint(sxX, sxY, quarter * 90.0, 0, 0);
  VXRotateDPoint(syX, syY, quarter * 90.0, 0, 0);
  sxX = std::round(sxX), sxY = std::round(sxY), syX = std::round(syX), syY = std::round(syY);
  // The grip's direction is projected on the snapped axes, and the signs tell which edges of the
  // unrotated layer it drags. For a layer turned by about 90 degrees, a grip at the left of the
  // drawn box thus changes the height. The snapped axes are whole numbers, so comparing with 0 is
  // exact.
  const double along = gx * sxX + gy * sxY, across = gx * syX + gy * syY;
  const bool movesLeft = along < 0, movesRight = along > 0, movesTop = across < 0, movesBottom = across > 0;
  // The mouse delta since the last step, in the layer's frame.
  const double dx = owner->XScr2Bmp(X, false) - owner->XScr2Bmp(mouse.predLX, false);
  const double dy = owner->YScr2Bmp(Y, false) - owner->YScr2Bmp(mouse.predLY, false);
  // These are dot products with the true axes of the layer, so a mouse movement across an edge
  // changes the size in full and one along it not at all. The snapped axes only choose the edge;
  // they are not used for the amount.
  const double du = dx * uxX + dy * uxY, dv = dx * uyX + dy * uyY;
  const double w = layer->WidthD(), h = layer->HeightD();
  const double minW = std::max(1, layer->MinWidth()), minH = std::max(1, layer->MinHeight());
  double nw = w, nh = h;
  if (movesRight) nw = w + du;
  if (movesLeft) nw = w - du;
  if (movesBottom) nh = h + dv;
  if (movesTop) nh = h - dv;
  // With a kept ratio the width leads whenever a width edge is dragged, corners included; for a
  // pure height grip the height leads. The minimum sizes are applied afterwards and can therefore
  // break the ratio for very small layers.
  if (Keep && mouse.layersResizingAR > 0) {
    if (movesLeft || movesRight)
      nh = nw * mouse.layersResizingAR;
    else
      nw = nh / mouse.layersResizingAR;
  }
  nw = std::max(nw, minW);
  nh = std::max(nh, minH);
  if (nw == w && nh == h) return;
  // The corner opposite the grip stays where it is drawn: the layer turns
  // about (RotateCenterX, RotateCenterY) of its size.
  const double rcx = layer->RotateCenterX(), rcy = layer->RotateCenterY();
  // As the drawing does it: the centre on whole pixels of the size.
  auto drawnAt = [&](double PosX, double PosY, double W, double H, double LocalX, double LocalY) {
    const double cx = Trunc(W * rcx), cy = Trunc(H * rcy);
    double px = LocalX - cx, py = LocalY - cy;
    VXRotateDPoint(px, py, angle, 0, 0);
    return std::pair{PosX + cx + px, PosY + cy + py};
  };
  const double px0 = layer->PosXD(), py0 = layer->PosYD();
  // The kept corner is computed as it is drawn now, then for the new size at position (0, 0).
  // Position only adds an offset, so the difference between the two is where the layer has to go.
  // When the left edge moves the kept corner is on the right, hence w for the old size and nw for
  // the new.
  const auto [sx, sy] = drawnAt(px0, py0, w, h, movesLeft ? w : 0, movesTop ? h : 0);
  const auto [nx, ny] = drawnAt(0, 0, nw, nh, movesLeft ? nw : 0, movesTop ? nh : 0);
  // Whole pixels stay whole (the turn leaves traces like 9.9999999).
  auto tidy = [](double v) {
    const double r = std::round(v);
    return std::abs(v - r) < 1e-6 ? r : v;
  };
  double px = tidy(sx - nx), py = tidy(sy - ny), pw = tidy(nw), ph = tidy(nh);
  const std::shared_ptr<bool> alive = links.aliveToken;
  const double fx = nw / w, fy = nh / h;
  for (int32_t i = 0; i < int32_t(layers.list.size()); ++i) {
    TVXLayer* l = layers.list[size_t(i)].get();
    if (l->Locked() || !(l->Selected() || i == Index)) continue;
    double lx = px, ly = py, lw = pw, lh = ph;
    if (i != Index) {
      // The other selected layers scale alike about the kept corner.
      lx = l->PosXD(), ly = l->PosYD(), lw = l->WidthD(), lh = l->HeightD();
      // The position is scaled before lw is multiplied, and the untidied factors are used, so the
      // group keeps its arrangement round the drawn corner.
      if (fx != 1 && lw > 1) lx = sx + (lx - sx) * fx, lw *= fx;
      if (fy != 1 && lh > 1) ly = sy + (ly - sy) * fy, lh *= fy;
    }
    const ResizedBounds outcome = applyResizedBounds(i, lx, ly, lw, lh, Keep);
    if (outcome == ResizedBounds::ViewFreed) return;
    if (outcome == ResizedBounds::ListShrank) break;
  }
  // As in the unrotated case, a free resize makes the new proportions the reference for a ratio
  // that is switched on later in the drag.
  if (!Keep) mouse.layersResizingAR = nh / nw;
  owner->ImageChange(0);
  if (!*alive) return;
  owner->SetInteractionHint(std::to_string(mouseRound(nw)) + " x " + std::to_string(mouseRound(nh)), X, Y,
                            "0000 x 0000", false);
}

bool TVarnexaView::Impl::layerRotationArea(int32_t X, int32_t Y, TVXGrip GripThere) {
  const int32_t cur = layers.current;
  if (cur < 0 || cur >= int32_t(layers.list.size())) return false;
  TVXLayer* layer = layers.list[size_t(cur)].get();
  if (!layer->SupportsFeature(vxlfRotation) || layer->Locked()) return false;
  // With the grip shown only the grip itself starts a rotation. Without it, the area is a band
  // round the current layer: nearer to a grip than the configured distance, but not over the layer
  // itself, where a press should move it.
  if (layers.options.Contains(loShowRotationGrip)) return GripThere == vxRotate;
  double distance = 0;
  (void)owner->DistToGripOfCurrentLayer(X, Y, distance);
  return distance < VXGetGlobalSettings()->LayerRotationGripMaxDist && owner->FindLayerAt(X, Y, true) != cur;
}

TPoint TVarnexaView::Impl::rotationCentreOnScreen(int32_t Index) {
  std::array<TRect, 10> coords;
  owner->CalcLayerGripCoords(Index, coords);
  // Entry 8 of the grip rectangles is the one used as the rotation centre, and its middle is the
  // point that angles are measured from.
  const TRect& c = coords[8];
  return TPoint{(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2};
}

bool TVarnexaView::Impl::startLayerRotation(int32_t X, int32_t Y) {
  const int32_t cur = layers.current;
  if (cur < 0 || cur >= int32_t(layers.list.size())) return false;
  TVXLayer* layer = layers.list[size_t(cur)].get();
  const TVXGrip grip = owner->FindGripOfCurrentLayer(X, Y);
  // Dragging the centre is set up apart from the rotation: only movingRotationCenter is set, and
  // MouseMove uses it to choose rotationCenterStep.
  if (grip == vxRotationCenter && layer->SupportsFeature(vxlfMoveRotationCenter)) {
    mouse.movingRotationCenter = cur;
    return true;
  }
  if (!layerRotationArea(X, Y, grip)) return false;
  const bool withGrip = layers.options.Contains(loShowRotationGrip);
  mouse.rotatingLayerCenter = rotationCentreOnScreen(cur);
  // The comparison acts as an exclusive or: rotatingLayerAlternate turns the configured way of
  // rotating into the other one. rotateLayersStep has to build the flag in the same way, or the
  // start value and the steps would describe different angles.
  const bool alt = layers.alternativeRotation != mouse.rotatingLayerAlternate;
  if (withGrip) {
    // The grip of an unrotated layer lies at -90, so this offset makes the grip position read as
    // angle 0. A mouse directly to the right of the centre then gives 0 + 90 = 90 degrees.
    mouse.rotatingLayerOffset = -90;
    layer->SetSelected(true);
  } else {
    // Without a grip the drag can start at any direction, and the offset makes the first step
    // return the present angle. Pressed at 30 degrees on a layer turned by 10, the offset is 20;
    // moving to 50 gives 30.
    mouse.rotatingLayerOffset = mouseAngleFrom(mouse.rotatingLayerCenter, X, Y) - layer->GetUIRotateValue(alt);
  }
  // The sizes of all layers that will turn are recorded before the first step, because the steps
  // change the rotation and the layers would no longer give their starting state.
  for (int32_t i = 0; i < int32_t(layers.list.size()); ++i)
    if (i == cur || layers.list[size_t(i)]->Selected()) layers.list[size_t(i)]->RecordUnrotatedSize();
  mouse.rotatingLayer = cur;
  if (layers.fastDrawing == vxfFast) owner->SetViewStable(false);
  return true;
}

void TVarnexaView::Impl::rotateLayersStep(TShiftState Shift, int32_t X, int32_t Y) {
  if (mouse.rotatingLayer >= int32_t(layers.list.size())) {
    mouse.rotatingLayer = -1;
    return;
  }
  // The angle is absolute, counted from the offset set at the press. With the lock it snaps to
  // multiples of rotateStep, so with a step of 45 an angle of 100 becomes 90. The two loops then
  // keep it between -360 and 360, both ends excluded.
  double angle = mouseAngleFrom(mouse.rotatingLayerCenter, X, Y) - mouse.rotatingLayerOffset;
  if ((Shift.Contains(ssShift) || tools.shiftKeyLock.Contains(vxssShift_RotateLock)) && layers.rotateStep > 0)
    angle = double(Round(angle / layers.rotateStep)) * layers.rotateStep;
  while (angle <= -360) angle += 360;
  while (angle >= 360) angle -= 360;
  owner->SetInteractionHint(std::to_string(mouseRound(angle)) + "\u00B0", X, Y, "0000\u00B0", false);
  const bool alt = layers.alternativeRotation != mouse.rotatingLayerAlternate;
  for (int32_t i = 0; i < int32_t(layers.list.size()); ++i) {
    TVXLayer* l = layers.list[size_t(i)].get();
    if (l->Locked() || !(l->Selected() || i == mouse.rotatingLayer)) continue;
    // Each layer gets the difference between the target and its own value, so the selected layers
    // head for one common angle and do not just turn by the same amount.
    l->SetUIRotateChange(angle - l->GetUIRotateValue(alt), alt);
  }
  owner->ImageChange(0);
}

void TVarnexaView::Impl::rotationCenterStep(int32_t X, int32_t Y) {
  const int32_t idx = mouse.movingRotationCenter;
  if (idx < 0 || idx >= int32_t(layers.list.size())) {
    mouse.movingRotationCenter = -1;
    return;
  }
  TVXLayer* l = layers.list[size_t(idx)].get();
  const int32_t w = l->OriginalWidth(), h = l->OriginalHeight();
  // The centre is stored as a fraction of the original size, so an empty layer has none and the
  // step is dropped. On a layer 200 wide, a mouse at column 50 gives 0.25. The fraction is not
  // limited to the range 0 to 1 here.
  if (w <= 0 || h <= 0) return;
  const double cx = double(l->ConvXScr2Bmp(X)) / w, cy = double(l->ConvYScr2Bmp(Y)) / h;
  l->SetRotateCenterX(cx);
  l->SetRotateCenterY(cy);
  char text[64];
  std::snprintf(text, sizeof(text), "%.2f, %.2f", cx, cy);
  owner->SetInteractionHint(text, X, Y, "0.00, 0.00", false);
  owner->Invalidate();
}

void TVarnexaView::Impl::hoverCursors(TShiftState Shift, int32_t X, int32_t Y) {
  const TVXMouseInteractGeneral mi = tools.mouseInteractGeneral;
  const bool selectionMode = mi.Contains(miSelect) || mi.Contains(miSelectPolygon) || mi.Contains(miSelectCircle) ||
                             mi.Contains(miSelectMagicWand) || mi.Contains(miSelectChromaKey) ||
                             mi.Contains(miSelectLasso);
  if (!selectionMode) return;
  const TVXGrip grip = owner->SelectionGripHit(X, Y, Shift);
  owner->DoMouseInResizingGrip(grip);
  // The base cursor decides which variant is shown for a modifier and is what the hover returns
  // to. A grip takes precedence over the move area, and the modifier cursors come last.
  const TCursor base = tools.baseCursor;
  if (const TCursor gripCursor = mouseGripCursor(grip); gripCursor != 0) {
    owner->SetTempCursor(gripCursor, false);
    return;
  }
  if (owner->SelectionMoveHit(X, Y, Shift) == 0)
    owner->SetTempCursor(kMouseMoveCursor, false);
  else if (shiftLike(Shift) && tools.enableShiftKey && (base == kMouseCrossCursor || base == kMouseCross2Cursor))
    owner->SetTempCursor(base == kMouseCrossCursor ? kMouseCrossPlusCursor : kMouseCross2PlusCursor, false);
  else if (ctrlLike(Shift) && base == kMouseCrossCursor)
    owner->SetTempCursor(kMouseCrossMinusCursor, false);
  else
    owner->SetTempCursor(base, false);
}

void TVarnexaView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  auto& m = fImpl->mouse;
  auto& sel = fImpl->sel;
  auto& tools = fImpl->tools;
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  TVXView::MouseMove(Shift, X, Y);
  if (!*alive) return;
  MouseSelectionBaseScope baseScope(sel.base, sel.baseSaved, alive);
  // These flags come from presses this view received, not from Shift, so a button pressed
  // elsewhere and dragged in counts as hovering.
  const bool captured = m.leftHeld || m.rightHeld;
  // The flag stays set until the next press. A drag that returns to its starting pixel is still a
  // drag, and its release is not treated as a click.
  if (captured && (X != m.downX || Y != m.downY)) m.moved = true;
  // 2. The rulers get the move first (over a ruler the view's own cursor
  // shows), then the exclusive phase of the tools; a move either takes
  // skips steps 3 to 6.
  const bool rulerTook = fImpl->rulerParams && fImpl->rulerParams->HandleMouseMove(Shift, X, Y);
  if (!*alive) return;
  if (rulerTook) RestoreCursor();
  // The tools' call stands first in the expression so that it runs even when a ruler took the
  // move; the other order would skip it by short circuit. A press differs here: one taken by a
  // ruler returns before the tools are asked.
  const bool taken = fImpl->toolsMouseMoveExclusive(Shift, X, Y, captured) || rulerTook;
  if (!*alive) return;
  const TVXMouseInteractGeneral mi = tools.mouseInteractGeneral;
  bool layerUpdated = false;
  if (taken) {
    // The tool handled the move; only the shared phase follows.
  } else if (m.leftHeld) {
    // 3.
    if (mi.Contains(miScroll) && !fImpl->selectionInProgress() && sel.moving < 0 && m.movingLayer < 0) {
      SetViewXY(m.hsvx1 - mouseRound((X - m.downX) * fImpl->scroll.mouseScrollRate),
                m.hsvy1 - mouseRound((Y - m.downY) * fImpl->scroll.mouseScrollRate));
      if (!*alive) return;
    } else if (sel.moving >= 0 || sel.rectSelecting || sel.circSelecting || sel.lassoSelecting) {
      if (sel.options.Contains(vxsoCanScroll)) {
        // The mouse stays on its client pixel while the image moves under
        // it: the drag goes on to the bitmap point that is there now.
        fImpl->scrollWhileDragging(X, Y);
        if (!*alive) return;
      }
      fImpl->dragSelection(Shift, X, Y);
      if (!*alive) return;
      fImpl->fireSelectionEvent(OnSelectionChanging);
      if (!*alive) return;
    } else if (m.rotatingLayer >= 0 || m.movingRotationCenter >= 0) {
      const bool rotating = m.rotatingLayer >= 0;
      // Undo is saved once, before the first change, and not at the press, so a plain click leaves
      // no undo entry. The flag is set right after it, and the later moves of the same drag skip
      // this.
      if (!m.movResRotStarted && rotating && fImpl->layers.options.Contains(loAutoUndoChangesByUser) && ProcAutoUndo())
        fImpl->saveLayersUndo(VXMsg_RotateLayers, vxuLayer, 0);
      m.movResRotStarted = true;
      if (rotating)
        fImpl->rotateLayersStep(Shift, X, Y);
      else
        fImpl->rotationCenterStep(X, Y);
      if (!*alive) return;
      // The index is read after the step, which resets it to -1 if the layer has gone. The
      // notification below is then skipped.
      const int32_t layer = rotating ? m.rotatingLayer : m.movingRotationCenter;
      fImpl->paint.maskCache = layer;
      if (fImpl->layers.fastDrawing == vxfFast) SetViewStable(false);
      Update();
      layerUpdated = true;
      if (rotating && layer >= 0) DoLayerNotify(layer, vxlRotating);
      if (!*alive) return;
    } else if (m.resizingLayer >= 0) {
      if (!m.movResRotStarted) {
        if (fImpl->layers.options.Contains(loAutoUndoChangesByUser) && ProcAutoUndo())
          fImpl->saveLayersUndo(VXMsg_ResizeLayers, vxuLayer, 0);
      }
      fImpl->resizeLayersStep(Shift, X, Y);
      // Set after the step, unlike in the rotation and move branches, because resizeLayersStep
      // reads the flag to know when to record the starting ratio.
      m.movResRotStarted = true;
      if (!*alive) return;
      fImpl->paint.maskCache = m.resizingLayer;
      if (fImpl->layers.fastDrawing == vxfFast) SetViewStable(false);
      Update();
      // Update has just been called for this step, so the pending rectangle in step 9 is not
      // invalidated as well.
      layerUpdated = true;
      if (m.resizingLayer >= 0) DoLayerNotify(m.resizingLayer, vxlResizing);
      if (!*alive) return;
    } else if (m.movingLayer >= 0) {
      if (!m.movResRotStarted) {
        m.movResRotStarted = true;
        if (fImpl->layers.options.Contains(loAutoUndoChangesByUser) && ProcAutoUndo())
          fImpl->saveLayersUndo(VXMsg_MoveLayers, vxuLayer, 0);
      }
      fImpl->moveLayersStep(X, Y);
      if (!*alive) return;
      fImpl->paint.maskCache = m.movingLayer;
      if (fImpl->layers.fastDrawing == vxfFast) SetViewStable(false);
      Update();
      layerUpdated = true;
      if (m.movingLayer >= 0) DoLayerNotify(m.movingLayer, vxlMoving);
      if (!*alive) return;
    }
  } else {
    // 4. The rubber band of a polygon being drawn follows the mouse.
    if (sel.polySelecting && !sel.lassoSelecting) Invalidate();
    // 5.
    fImpl->hoverCursors(Shift, X, Y);
    if (!*alive) return;
    // 6.
    const TVXMouseInteractLayers ml = tools.mouseInteractLayers;
    if (ml.Contains(mlMoveLayers) || ml.Contains(mlResizeLayers)) {
      // hit is -1 when no layer is under the mouse. It is still passed to the notification below,
      // so a handler has to expect a negative index for empty space.
      const int32_t hit = FindLayerAt(X, Y, true);
      int32_t gripLayer = -1;
      const TVXGrip grip = ml.Contains(mlResizeLayers)
                               ? FindGripOfAnySelLayer(X, Y, gripLayer, !ml.Contains(mlEditLayerPoints))
                               : vxNone;
      const TCursor gripCursor = mouseGripCursor(grip);
      const bool rotationArea =
          ml.Contains(mlRotateLayers) && fImpl->layerRotationArea(X, Y, FindGripOfCurrentLayer(X, Y));
      // The order matches that of the press: resize grip, rotation area, then moving. The cursor
      // therefore announces what a press at this point would do.
      if (gripCursor != 0) {
        SetTempCursor(gripCursor, false);
      } else if (rotationArea) {
        // By the quadrant round the rotation centre; on either axis the
        // cursor stays as it is.
        const TPoint c = fImpl->rotationCentreOnScreen(fImpl->layers.current);
        if (X != c.X && Y != c.Y) SetTempCursor(X < c.X ? (Y < c.Y ? 1814 : 1811) : (Y < c.Y ? 1812 : 1813), false);
      } else if (ml.Contains(mlMoveLayers) && hit >= 0 && !fImpl->layers.list[size_t(hit)]->Locked()) {
        SetTempCursor(kMouseMoveCursor, false);
      } else if (!mi.Contains(miSelect) && !mi.Contains(miSelectPolygon) && !mi.Contains(miSelectCircle) &&
                 !mi.Contains(miSelectLasso) && !mi.Contains(miSelectMagicWand) && !mi.Contains(miSelectChromaKey)) {
        SetTempCursor(tools.baseCursor, false);
      }
      if (OnLayerNotify || OnLayerNotifyEx) DoLayerNotify(hit, vxlMouseOver);
      if (!*alive) return;
    }
  }
  // 7.
  fImpl->toolsMouseMove(Shift, X, Y, captured);
  if (!*alive) return;
  // 8. The brush outline drawn as the cursor is repainted where it was and
  // where it is now.
  if (tools.currentZoneCursor != vxcsDefault && (X != m.lastMoveX || Y != m.lastMoveY)) {
    // The half size is the cursor's width on screen plus a margin of 1: a width of 20 at 200
    // percent is 40 on screen, which gives 21. A negative lastMoveX means there is no earlier
    // outline to clear.
    const int32_t hw = mouseRound(tools.currentZoneCursorWidth * fImpl->zoom.x / 100) / 2 + 1;
    const int32_t hh = mouseRound(tools.currentZoneCursorHeight * fImpl->zoom.y / 100) / 2 + 1;
    if (m.lastMoveX >= 0)
      AddToPendingInvalidateRect(TRect{m.lastMoveX - hw, m.lastMoveY - hh, m.lastMoveX + hw + 1, m.lastMoveY + hh + 1},
                                 false);
    AddToPendingInvalidateRect(TRect{X - hw, Y - hh, X + hw + 1, Y + hh + 1}, false);
  }
  // 9.
  if (!layerUpdated) InvalidatePendingRect();
  // 10.
  if (mi.Contains(miMovingScroll) && !captured) {
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    GetMinViewXY(minX, minY);
    GetMaxViewXY(maxX, maxY);
    // The last pixel of the area has to map to the far limit, hence the -1, and the max avoids a
    // division by zero in a tiny window. With an area 401 wide and view limits of 0 and 1000, a
    // mouse at 200 scrolls to 500.
    const int32_t w = std::max(1, fImpl->imageAreaWidth() - 1), h = std::max(1, fImpl->imageAreaHeight() - 1);
    const double fx = std::clamp(double(X) / w, 0.0, 1.0), fy = std::clamp(double(Y) / h, 0.0, 1.0);
    SetViewXYSmooth(minX + mouseRound((maxX - minX) * fx), minY + mouseRound((maxY - minY) * fy));
    if (!*alive) return;
  }
  // 11.
  if (OnMouseInSel && IsPointInsideSelection(X, Y)) {
    DoMouseInSel();
    if (!*alive) return;
  }
  // 12.
  m.lastMoveX = X;
  m.lastMoveY = Y;
  m.mmoveX = m.predX = m.hsx1 = fImpl->clampToImageX(X);
  m.mmoveY = m.predY = m.hsy1 = fImpl->clampToImageY(Y);
  m.predLX = X;
  m.predLY = Y;
  // The band is drawn over the image while layers are being selected, so each move asks for a new
  // back buffer as well as a repaint.
  if (m.dragSelectingLayers) {
    fImpl->paint.updateBackBuffer = true;
    Invalidate();
  }
}

// ---- release ----------------------------------------------------------------------------

void TVarnexaView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto& m = fImpl->mouse;
  auto& sel = fImpl->sel;
  auto& tools = fImpl->tools;
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  TVXView::MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  // Mirrors the press: a right button used during a left drag is ignored at both ends, and the
  // drag goes on undisturbed.
  if (Button == mbRight && m.leftHeld) return;
  if (Button == mbLeft) m.leftHeld = false;
  if (Button == mbRight) m.rightHeld = false;
  MouseSelectionBaseScope baseScope(sel.base, sel.baseSaved, alive);
  const int32_t cx = fImpl->clampToImageX(X), cy = fImpl->clampToImageY(Y);
  // Modes and modifiers are read at the release, so the operation used to finish a selection
  // follows the keys held now, not those at the press.
  const TVXMouseInteractGeneral mi = tools.mouseInteractGeneral;
  const bool adding = fImpl->shiftLike(Shift) && tools.enableShiftKey;
  const bool subtracting = fImpl->ctrlLike(Shift);
  const TVXSelOp op = adding ? vxspAdd : (subtracting ? vxspSubtract : vxspReplace);
  // 2. The rulers get the release first, then the exclusive phase of the
  // tools; a release either takes skips steps 3 and 4.
  const bool rulerTook = fImpl->rulerParams && fImpl->rulerParams->HandleMouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  const bool taken = fImpl->toolsMouseUpExclusive(Button, Shift, X, Y) || rulerTook;
  if (!*alive) return;
  if (!taken) {
    // 3.
    if (OnLayerNotify || OnLayerNotifyEx) {
      const int32_t hit = FindLayerAt(X, Y, true);
      if (Button == mbLeft) DoLayerNotify(hit, vxlLeftClicked);
      if (Button == mbRight) DoLayerNotify(hit, vxlRightClicked);
      if (!*alive) return;
    }
    // 4.
    if (!m.moved && (mi.Contains(miZoom) || mi.Contains(miSmoothZoom)) && (Button == mbLeft || Button == mbRight)) {
      const bool in = Button == mbLeft;
      double z = VXNextZoom(in, Zoom(), GetIdealZoom());
      if (in)
        DoZoomIn(z);
      else
        DoZoomOut(z);
      if (!*alive) return;
      if (mi.Contains(miSmoothZoom))
        SetZoomSmooth(z, X, Y);
      else
        ZoomAt(X, Y, z, false);
      if (!*alive) return;
    } else if (Button == mbLeft) {
      if (mi.Contains(miScroll) && sel.moving < 0 && !fImpl->selectionInProgress()) {
        // The view is placed once more for the release position, which can differ from that of the
        // last move. The formula is the one in MouseMove, so nothing jumps if the two are equal.
        SetViewXY(m.hsvx1 - mouseRound((X - m.downX) * fImpl->scroll.mouseScrollRate),
                  m.hsvy1 - mouseRound((Y - m.downY) * fImpl->scroll.mouseScrollRate));
        if (!*alive) return;
        RestoreCursor();
      } else if (mi.Contains(miSelectZoom) && sel.rectSelecting) {
        // The rectangle serves only to find the area to zoom to. A click without movement skips
        // the zoom but still restores the selection saved at the press.
        sel.rectSelecting = false;
        if (m.moved) {
          fImpl->buildRectangle(m.hsx0, m.hsy0, cx, cy, vxspReplace, false, false);
          EndSelect();
          if (sel.selected) ZoomSelection(fImpl->paint.displayOptions.Contains(vxdoMaintainAROnZoomSelect));
          if (!*alive) return;
        }
        if (m.zoomSelectSaved) {
          m.zoomSelectSaved = false;
          (void)RestoreSelection(true, vxrsNone);
        }
      } else if ((sel.rectSelecting || sel.circSelecting || sel.lassoSelecting) && sel.moving < 0) {
        if (!m.moved && !sel.options.Contains(vxsoDisableOneClickDeselect)) {
          // A click without movement deselects.
          sel.rectSelecting = sel.circSelecting = sel.lassoSelecting = sel.polySelecting = false;
          // With a fixed size, shown by an aspect ratio of 0, the press has already made the
          // selection, so the click completes it. In the other modes nothing has been drawn and
          // the click removes the selection.
          if (sel.aspectRatio != 0)
            Deselect();
          else
            EndSelect();
        } else {
          // The shape is drawn once more up to the release point, while rectSelecting is still
          // set, because dragSelection chooses its branch by that flag. Clearing the flags first
          // would lose the last bit of movement.
          if (sel.rectSelecting && m.moved) fImpl->dragSelection(Shift, X, Y);
          sel.rectSelecting = sel.circSelecting = false;
          // A lasso is also a polygon selection and ends with the release. Without this line step
          // 7 would take it for a polygon still waiting for points.
          if (sel.lassoSelecting) sel.polySelecting = false;
          sel.lassoSelecting = false;
          // When replacing, the mask is emptied before EndSelect so that nothing of the old
          // selection stays. Adding and subtracting need the old mask and leave it alone.
          if (op == vxspReplace) sel.mask->Empty();
          EndSelect();
        }
        m.selectionChanged = true;
      } else if ((mi.Contains(miSelectMagicWand) || mi.Contains(miSelectChromaKey)) && sel.moving < 0 && !m.moved) {
        SetTempCursor(kMouseBusyCursor, false);
        if (mi.Contains(miSelectMagicWand))
          SelectMagicWand(X, Y, op);
        else
          SelectChromaKey(X, Y, op);
        if (!*alive) return;
        RestoreCursor();
        m.selectionChanged = true;
      }
    }
  }
  // 5.
  fImpl->toolsMouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  // 6.
  if (Button == mbLeft) {
    // Steps 6 to 8 run even if a tool took the release, so a drag that the view had begun is
    // closed in any case.
    if (sel.moving >= 0) {
      if (sel.resizing || m.moved) m.selectionChanged = true;
      EndSelect();
      sel.moving = -1;
      sel.resizing = false;
      sel.rectMoving = false;
      RestoreCursor();
    }
    if (m.movingLayer >= 0) {
      const int32_t layer = m.movingLayer;
      // The index is cleared before the notification, so a handler that asks MovingLayer is told
      // that the drag is over. The local copy is checked against the count because earlier
      // handlers may have removed layers.
      m.movingLayer = -1;
      RestoreCursor();
      if (m.layerMoved && layer < LayersCount()) DoLayerNotify(layer, vxlMoved);
      if (!*alive) return;
      if (fImpl->layers.fastDrawing == vxfFast || m.layerMoved)
        Update();
      else
        Invalidate();
    }
    if (m.rotatingLayer >= 0) {
      const int32_t layer = m.rotatingLayer;
      m.rotatingLayer = -1;
      if (m.moved && layer < LayersCount()) DoLayerNotify(layer, vxlRotated);
      if (!*alive) return;
      Update();
    }
    m.movingRotationCenter = -1;
    // In rotation mode a click that turned nothing selects the layer under the mouse, so that
    // layer can be rotated next.
    if (tools.mouseInteractLayers.Contains(mlRotateLayers) && !m.moved) {
      const int32_t hit = FindLayerAt(X, Y, true);
      if (hit >= 0) (void)SetLayersCurrentEx(hit, true, true, true);
      if (!*alive) return;
    }
    if (m.resizingLayer >= 0) {
      const int32_t layer = m.resizingLayer;
      m.resizingLayer = -1;
      m.layerResizing = vxNone;
      if (m.moved && layer < LayersCount()) DoLayerNotify(layer, vxlResized);
      if (!*alive) return;
      Update();
    }
    sel.rectSelecting = sel.circSelecting = sel.lassoSelecting = false;
    // The flag gathers all ways in which this press changed the selection, and OnSelectionChange
    // is fired once for them. It is cleared first, so a mouse handler entered again from the event
    // does not repeat it.
    if (m.selectionChanged) {
      m.selectionChanged = false;
      fUpdateReason = vxurSelectionChanged;
      Update();
      fImpl->fireSelectionEvent(OnSelectionChange);
      if (!*alive) return;
    }
  }
  // 7.
  if (sel.polySelecting && !sel.lassoSelecting) {
    // The press has already added its point, so the last entry is the one just clicked. The search
    // walks back to the entry after the nearest break: with points at 0 to 2, a break at 3 and
    // points at 4 to 6, first ends at 4.
    const int32_t count = sel.vectorized->Count();
    bool terminate = Button == mbRight && sel.options.Contains(vxsoRightButtonTerminatePolySelect);
    if (!terminate && Button == mbLeft && sel.options.Contains(vxsoAutoTerminatePolySelect) && count > 1) {
      // The first point of the polygon being drawn, on screen.
      int32_t first = count - 1;
      while (first > 0 && !sel.vectorized->IsBreak(first - 1)) --first;
      const TPoint p = sel.vectorized->Point(first);
      const int32_t fx = XBmp2Scr(p.X, true), fy = YBmp2Scr(p.Y, true);
      const int32_t d = VXGetGlobalSettings()->PolygonAutoCloseDistance;
      // The polygon closes when the click lies in a square round its first point: with a distance
      // of 5, up to 5 pixels off in each direction. The test first < count - 1 keeps the very
      // first click from closing the polygon on itself when earlier polygons already fill the
      // list.
      terminate = first < count - 1 && std::abs(X - fx) <= d && std::abs(Y - fy) <= d;
    }
    if (terminate) {
      EndSelect();
      sel.polySelecting = false;
      fUpdateReason = vxurSelectionChanged;
      Update();
      fImpl->fireSelectionEvent(OnSelectionChange);
      if (!*alive) return;
    }
  }
  // 8.
  if (fImpl->zoom.delayFilter && fImpl->zoom.actualFilter != fImpl->zoom.filter) {
    fImpl->zoom.actualFilter = fImpl->zoom.filter;
    Update();
  }
  if (m.dragSelectingLayers) {
    // The flag is cleared before the layers are selected, as LayersSelectRange may run handlers.
    // The band is computed from the last mouse move, since this function does not update predLX
    // and predLY.
    m.dragSelectingLayers = false;
    fImpl->paint.updateBackBuffer = true;
    LayersSelectRange(fImpl->layerSelectionBand());
    if (!*alive) return;
    Invalidate();
  }
}

}  // namespace varnexa
