// The grid's mouse: selecting by click, Shift and Ctrl clicks, the rubber
// band of a region selection, dragging across images to select a range,
// scrolling by dragging (mmiScroll), automatic scrolling at the edges during
// a selection drag, clicks on check boxes, thumbnail buttons and the column
// header, the hover cell, and the delayed in-place editing of the image that
// was alone selected.
//
// Each handler runs the platform's handler (the control's mouse events)
// first and ends with DoAfterEvent. A handler of any event raised on the way
// may free the grid: nothing is touched after that.
//
// Without vxmoRegion, a drag that starts on an image (EnableMultiSelect,
// mmiSelect) selects the range from that image to the one under the mouse,
// keeping the rest of the selection with Ctrl. The automatic scrolling of
// such a drag moves a quarter of a cell per step, at most one step every
// kMouseAutoScrollPeriod milliseconds; the posted kMsgDragScroll keeps it
// going while the button is held at the edge.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/system_info.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// The margin of the client area where a selection drag scrolls, the distance
// the mouse must have moved from its press first, and the pace.
constexpr int32_t kMouseAutoScrollEdge = 20;
constexpr int32_t kMouseAutoScrollMove = 10;
constexpr uint32_t kMouseAutoScrollPeriod = 20;

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------------

void TVXCustomMView::userViewChange(int32_t Change) {
  const std::shared_ptr<bool> alive = fAlive;
  const bool was = fUserAction;
  fUserAction = true;
  DoViewChange(Change);
  if (*alive) fUserAction = was;
}

void TVXCustomMView::dragViewTo(int32_t X, int32_t Y) {
  auto follow = [](int32_t View, int32_t Down, int32_t Now) {
    return int32_t(std::clamp<int64_t>(int64_t(View) - (int64_t(Now) - Down), 0, INT32_MAX));
  };
  SetViewXY(follow(fMouseDownViewX, fMouseDownPoint.X, X), follow(fMouseDownViewY, fMouseDownPoint.Y, Y));
}

bool TVXCustomMView::mouseSelectionAllowed(int32_t idx) {
  if (idx < 0) return true;
  if (idx == fMouseDownThumbIndex && fMouseDownAsked) return fMouseDownAllowed;
  const std::shared_ptr<bool> alive = fAlive;
  const bool allowed = selectionChangingAllowed(idx);
  if (!*alive) return false;
  if (idx == fMouseDownThumbIndex) {
    fMouseDownAsked = true;
    fMouseDownAllowed = allowed;
  }
  return allowed;
}

void TVXCustomMView::setHoverIndex(int32_t idx) {
  if (idx == fHoverIndex) return;
  const int32_t old = fHoverIndex;
  fHoverIndex = idx;
  // Only what the painting shows of the hover needs a repaint.
  if (fCheckboxes != vxcbShowOnHover && fThumbnailsBackgroundHover == clNone) return;
  InvalidateImage(old);
  InvalidateImage(idx);
}

void TVXCustomMView::invalidateRubberBand() {
  if (!fRubberBandVisible || fLockPaintCount > 0 || fDestroying || !HandleAllocated()) return;
  // The band's outline lies on its edges.
  const TRect area{fRubberBand.Left - 1, fRubberBand.Top - 1, fRubberBand.Right + 1, fRubberBand.Bottom + 1};
  InvalidateRect(Handle(), &area, false);
}

// ---- selecting at a point ------------------------------------------------------------------------------

void TVXCustomMView::SelectAt(int32_t X, int32_t Y, TShiftState Shift) {
  const std::shared_ptr<bool> alive = fAlive;
  const bool shiftHeld = Shift.Contains(ssShift);
  const bool savedMulti = fMultiSelecting;
  const bool savedKeep = fKeepSelectedOnToggle;
  if (Shift.Contains(ssCtrl) || fMultiSelectionOptions.Contains(vxmoForceCTRLKey) || shiftHeld)
    fMultiSelecting = true;
  if (shiftHeld) fKeepSelectedOnToggle = true;
  bool any = false;
  auto select = [&](int32_t idx, bool Invalidate) {
    SelectInternal(idx, Invalidate);
    if (!*alive) return false;
    any = any || fSelectionChangedFlag;
    return true;
  };
  auto done = [&] {
    fMultiSelecting = savedMulti;
    fKeepSelectedOnToggle = savedKeep;
    fSelectionChangedFlag = any;
    if (any) selectionChangedNotify();
  };

  if (fMultiSelectionOptions.Contains(vxmoRegion) && (X != fMouseDownPoint.X || Y != fMouseDownPoint.Y)) {
    // The rubber band: every image whose cell meets the rectangle from the
    // press (where it lies now after scrolling) to here.
    if (!shiftHeld && !VXIsKeyDown(VK_SHIFT)) {
      fSelectionChangedFlag = false;
      DeselectAll(true);
      if (!*alive) return;
      any = fSelectionChangedFlag;
    }
    const int64_t ax = int64_t(fMouseDownPoint.X) + fMouseDownViewX, ay = int64_t(fMouseDownPoint.Y) + fMouseDownViewY;
    const int64_t bx = int64_t(X) + fViewX, by = int64_t(Y) + fViewY;
    const int64_t x1 = std::min(ax, bx), x2 = std::max(ax, bx), y1 = std::min(ay, by), y2 = std::max(ay, by);
    const TPoint cell = ThumbSizeInfo(itsCell);
    fMultiSelecting = true;
    for (int32_t i = 0; i < GetImageCount(); ++i) {
      const TVXImageInfo* info = entry(i);
      if (info->Filtered || info->Row < 0 || listedAsSelected(i)) continue;
      if (fDisplayMode == mdSingle && i != fVisibleFrame) continue;
      if (int64_t(info->X) > x2 || int64_t(info->X) + cell.X - 1 < x1 || int64_t(info->Y) > y2 ||
          int64_t(info->Y) + cell.Y - 1 < y1) {
        continue;
      }
      if (!select(i, true)) return;
    }
    done();
    return;
  }

  const int32_t idx = DoImageAtPos(X, Y, true, fCheckThumbBoundsOnSelect);
  if (!*alive) return;
  const int32_t from = fSelectedImage;
  if (multiSelectEnabled() && shiftHeld && validIndex(idx) && validIndex(from) &&
      (idx != from || fMultiSelecting)) {
    // The images between the selected one and this one join.
    const TVXImageInfo* a = entry(from);
    const TVXImageInfo* b = entry(idx);
    if (fMultiSelectionOptions.Contains(vxmoRegionOnShift)) {
      const int32_t r1 = std::min(a->Row, b->Row), r2 = std::max(a->Row, b->Row);
      const int32_t c1 = std::min(a->Col, b->Col), c2 = std::max(a->Col, b->Col);
      for (int32_t i = 0; i < GetImageCount(); ++i) {
        const TVXImageInfo* info = entry(i);
        if (i == from || i == idx || info->Filtered || listedAsSelected(i)) continue;
        if (info->Row < r1 || info->Row > r2 || info->Col < c1 || info->Col > c2) continue;
        if (!select(i, true)) return;
      }
    } else {
      const int32_t lo = std::min(from, idx), hi = std::max(from, idx);
      for (int32_t i = lo + 1; i < hi && i < GetImageCount(); ++i) {
        if (entry(i)->Filtered || listedAsSelected(i)) continue;
        if (!select(i, true)) return;
      }
    }
  }
  if (!select(idx, true)) return;
  done();
}

// ---- the handlers ----------------------------------------------------------------------------------------

void TVXCustomMView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = fAlive;
  TVXView::MouseDown(Button, Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = true;
  fPendingSingleSelect = -1;
  handleMousePress(Button, Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = false;
  DoAfterEvent(vxaeMouseDown);
}

void TVXCustomMView::handleMousePress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  fClickHandled = false;
  fSelectionChangedFlag = false;
  fMouseDownOnControl = false;
  // The second press of a double click: the first click did the work.
  if (Shift.Contains(ssDouble)) return;
  const bool ctrlHeld = Shift.Contains(ssCtrl);
  bool shiftHeld = Shift.Contains(ssShift);
  bool ctrlKey = ctrlHeld || fMultiSelectionOptions.Contains(vxmoForceCTRLKey);
  fSelectedAtMouseDown = fMultiSelectedImages.size() == 1 && !ctrlHeld && !shiftHeld ? fMultiSelectedImages[0] : -1;
  // A press on a column boundary starts resizing the column.
  if (columnHeaderMouseDown(X, Y)) return;
  invalidateRubberBand();
  fRubberBandVisible = false;
  const std::shared_ptr<bool> alive = fAlive;
  HideTextEditor(true);
  if (!*alive) return;
  if (CanFocus() && !Focused()) {
    SetFocus();
    if (!*alive) return;
  }

  fMouseDownPoint = TPoint{X, Y};
  fMouseDownViewX = fViewX;
  fMouseDownViewY = fViewY;
  fMouseDownThumbIndex = DoImageAtPos(X, Y, true, fCheckThumbBoundsOnSelect);
  if (!*alive) return;
  const int32_t bounded = ImageAtPosEx(X, Y, true, true);
  fMouseDownWasSelected = bounded >= 0 && IsSelected(bounded);
  fMouseDownImageNoBounds = ImageAtPosEx(X, Y, true, false);
  fDragLastIndex = fMouseDownThumbIndex;
  fMouseDownAllowed = true;
  fMouseDownAsked = false;
  if (fMouseDownWasSelected && !ctrlKey && !shiftHeld) fPendingSingleSelect = fMouseDownThumbIndex;
  if (Button == mbRight && fMultiSelectionOptions.Contains(vxmoSelectOnRightClick) && fMouseDownThumbIndex >= 0 &&
      !IsSelected(fMouseDownThumbIndex) && !Dragging()) {
    Button = mbLeft;
    shiftHeld = false;
    ctrlKey = false;
    Shift = TShiftState();
  }
  fMouseDownButton = Button;
  fMouseIsDown = true;
  int32_t button = -1;
  fMouseDownOnControl = CheckboxAtPos(X, Y) >= 0 || ButtonAtPos(X, Y, button) >= 0;

  if (fAnimation != nullptr) {
    if (Button == mbLeft) animationMousePress(X, Y);
    return;
  }
  if (fMultiSelectionOptions.Contains(vxmoSelectOnMouseUp) || Button != mbLeft) return;
  if (CheckboxAtPos(X, Y) >= 0) {
    ClickCheckbox(X, Y);
    return;
  }
  if (ButtonAtPos(X, Y, button) >= 0) {
    ClickButton(X, Y);
    return;
  }
  if (!fMouseInteract.Contains(mmiSelect)) return;
  const int32_t idx = fMouseDownThumbIndex;
  if (!mouseSelectionAllowed(idx)) return;
  if (shiftHeld && multiSelectEnabled()) {
    // The range from the anchor (the first image when there is none) to
    // here becomes the selection.
    const int32_t anchor = validIndex(fSelectionAnchor) ? fSelectionAnchor : 0;
    selectRange(anchor, idx >= 0 ? idx : anchor, false);
    if (!*alive) return;
    fClickHandled = true;
    if (fSelectionChangedFlag) selectionChangedNotify();
  } else if (idx < 0 || !IsSelected(idx)) {
    if (idx >= 0) fSelectionAnchor = idx;
    SelectAt(X, Y, Shift);
  } else {
    fSelectionAnchor = idx;
    // A selected image stays selected so that a drag can start, unless
    // Ctrl takes it out at once.
    if (ctrlKey && fMultiSelectionOptions.Contains(vxmoOptimizeForDragging) && fMultiSelectedImages.size() > 1) {
      TShiftState s = Shift;
      s.Include(ssCtrl);
      SelectAt(X, Y, s);
    }
  }
}

void TVXCustomMView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = fAlive;
  TVXView::MouseMove(Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = true;
  handleMouseMotion(Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = false;
}

void TVXCustomMView::handleMouseMotion(TShiftState Shift, int32_t X, int32_t Y) {
  // A column boundary being dragged takes the move.
  if (columnHeaderMouseMove(X, Y)) return;
  if (fAnimation != nullptr) {
    animationMouseMove(X, Y);
    return;
  }
  const std::shared_ptr<bool> alive = fAlive;
  const bool moved = X != fMouseDownPoint.X || Y != fMouseDownPoint.Y;
  if (fMouseIsDown && fMouseDownButton == mbLeft && !fMouseDownOnControl && !playing()) {
    if (fMouseInteract.Contains(mmiScroll)) {
      // The view follows the drag.
      if (moved) {
        dragViewTo(X, Y);
        userViewChange(0);
        if (!*alive) return;
      }
    } else if (fMouseInteract.Contains(mmiSelect) && multiSelectEnabled() && fMouseDownAllowed && !Dragging() &&
               !(fMouseDownWasSelected && fMultiSelectionOptions.Contains(vxmoOptimizeForDragging))) {
      const bool region = fMultiSelectionOptions.Contains(vxmoRegion);
      const int32_t idx = DoImageAtPos(X, Y, true, fCheckThumbBoundsOnSelect);
      if (!*alive) return;
      if (idx != fDragLastIndex && (region || fMouseDownThumbIndex >= 0)) {
        fDragLastIndex = idx;
        const bool keep = Shift.Contains(ssCtrl) || fMultiSelectionOptions.Contains(vxmoForceCTRLKey);
        if (region) {
          SelectAt(X, Y, Shift);
        } else if (validIndex(fMouseDownThumbIndex)) {
          selectRange(fMouseDownThumbIndex, idx >= 0 ? idx : fMouseDownThumbIndex, keep);
          if (!*alive) return;
          if (fSelectionChangedFlag) selectionChangedNotify();
        }
        if (!*alive) return;
        fClickHandled = true;
      }
      autoScrollDuringDrag(X, Y);
      if (!*alive) return;
      if (region && moved && !fMultiSelectionOptions.Contains(vxmoHideSelectionRect)) {
        // The band from the press (where it lies now) to here, within the
        // client area.
        const int32_t cw = ClientWidth(), ch = ClientHeight();
        const int64_t ax = int64_t(fMouseDownPoint.X) + fMouseDownViewX - fViewX;
        const int64_t ay = int64_t(fMouseDownPoint.Y) + fMouseDownViewY - fViewY;
        auto inX = [&](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, std::max(0, cw - 1))); };
        auto inY = [&](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, std::max(0, ch - 1))); };
        const int32_t x1 = inX(std::min<int64_t>(ax, X)), x2 = inX(std::max<int64_t>(ax, X));
        const int32_t y1 = inY(std::min<int64_t>(ay, Y)), y2 = inY(std::max<int64_t>(ay, Y));
        invalidateRubberBand();
        fRubberBand = TRect{x1, y1, x2 + 1, y2 + 1};
        fRubberBandVisible = true;
        invalidateRubberBand();
      }
    }
  }
  setHoverIndex(fDisplayMode == mdSingle ? -1 : ImageAtPosEx(X, Y, true, true));
}

void TVXCustomMView::autoScrollDuringDrag(int32_t X, int32_t Y) {
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  const TPoint outer = ThumbSizeInfo(itsOuter);
  const int32_t stepX = std::max(1, outer.X / 4), stepY = std::max(1, outer.Y / 4);
  int32_t dx = 0, dy = 0;
  if (std::abs(int64_t(Y) - fMouseDownPoint.Y) > kMouseAutoScrollMove) {
    if (Y < kMouseAutoScrollEdge && fViewY > 0)
      dy = -stepY;
    else if (Y > ch - kMouseAutoScrollEdge && fViewY < MaximumViewY())
      dy = stepY;
  }
  if (std::abs(int64_t(X) - fMouseDownPoint.X) > kMouseAutoScrollMove) {
    if (X < kMouseAutoScrollEdge && fViewX > 0)
      dx = -stepX;
    else if (X > cw - kMouseAutoScrollEdge && fViewX < MaximumViewX())
      dx = stepX;
  }
  if ((dx == 0 && dy == 0) || !HandleAllocated()) return;
  const uint32_t now = GetTickCount();
  if (now - fLastAutoScrollTick >= kMouseAutoScrollPeriod) {
    fLastAutoScrollTick = now;
    const int32_t oldX = fViewX, oldY = fViewY;
    SetViewXY(std::max(0, fViewX + dx), std::max(0, fViewY + dy));
    if (fViewX != oldX || fViewY != oldY) {
      const std::shared_ptr<bool> alive = fAlive;
      userViewChange(0);
      if (!*alive) return;
      if (fMultiSelectionOptions.Contains(vxmoHideSelectionRect)) Invalidate();
    }
  }
  // The scrolling goes on while the button is held at the edge.
  (void)PostMessage(Handle(), kMsgDragScroll, 0, 0);
}

void TVXCustomMView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = fAlive;
  TVXView::MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = true;
  handleMouseRelease(Button, Shift, X, Y);
  if (!*alive) return;
  fInsideMouseHandler = false;
  DoAfterEvent(vxaeMouseUp);
}

void TVXCustomMView::handleMouseRelease(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = fAlive;
  const bool wasDown = fMouseIsDown;
  fMouseIsDown = false;
  // A column resize ends.
  if (ColumnHeaderDragging()) {
    (void)columnHeaderMouseUp(X, Y);
    return;
  }
  if (fRubberBandVisible) {
    invalidateRubberBand();
    fRubberBandVisible = false;
  }
  if (!wasDown || TextEditorShowing() || playing()) return;
  if (Button == mbRight && fMultiSelectionOptions.Contains(vxmoSelectOnRightClick) && fMouseDownThumbIndex >= 0 &&
      !IsSelected(fMouseDownThumbIndex) && !Dragging()) {
    Button = mbLeft;
    Shift = TShiftState();
  }
  if (Button != mbLeft) return;
  if (fAnimation != nullptr) {
    fAnimationSliderDragging = false;
    return;
  }
  int32_t button = -1;
  const bool onCheckbox = CheckboxAtPos(X, Y) >= 0;
  const bool onButton = !onCheckbox && ButtonAtPos(X, Y, button) >= 0;
  if (fMultiSelectionOptions.Contains(vxmoSelectOnMouseUp)) {
    if (onCheckbox) {
      ClickCheckbox(X, Y);
    } else if (onButton) {
      ClickButton(X, Y);
    } else if (!fClickHandled && fMouseInteract.Contains(mmiSelect)) {
      const int32_t idx = DoImageAtPos(X, Y, true, fCheckThumbBoundsOnSelect);
      if (!*alive) return;
      if (mouseSelectionAllowed(idx)) SelectAt(X, Y, Shift);
    }
    if (!*alive) return;
  } else if (!fSelectionChangedFlag && !fClickHandled && !fMouseDownOnControl && !onCheckbox && !onButton &&
             fMouseInteract.Contains(mmiSelect)) {
    if (!fMouseDownWasSelected || !fMultiSelectionOptions.Contains(vxmoOptimizeForDragging)) {
      const int32_t idx = DoImageAtPos(X, Y, true, fCheckThumbBoundsOnSelect);
      if (!*alive) return;
      if (mouseSelectionAllowed(idx)) SelectAt(X, Y, Shift);
    } else if (validIndex(fPendingSingleSelect)) {
      // A click on one image of a multiple selection, without a drag,
      // selects it alone.
      const int32_t pending = fPendingSingleSelect;
      DeselectAll(true);
      if (!*alive) return;
      SetSelectedImageEx(pending, true);
    }
    if (!*alive) return;
  }
  if (fMouseInteract.Contains(mmiScroll) && (X != fMouseDownPoint.X || Y != fMouseDownPoint.Y)) {
    dragViewTo(X, Y);
    userViewChange(0);
    if (!*alive) return;
  }
  // A release in the column header clicks its column.
  if (columnHeaderMouseUp(X, Y)) return;
  if (!*alive) return;
  // The image that was alone selected was clicked again: its text may be
  // edited in place after the click.
  if (fSelectedAtMouseDown != -1 && fSelectedImage == fSelectedAtMouseDown &&
      fMouseDownThumbIndex == fSelectedImage && !fMouseDownOnControl && !Shift.Contains(ssCtrl) &&
      !Shift.Contains(ssShift) && !fReadOnly && HandleAllocated()) {
    (void)PostMessage(Handle(), kMsgDelayedEdit, 0, 0);
  }
}

// ---- the mouse while an animation is attached ----------------------------------------------

void TVXCustomMView::animationMousePress(int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = fAlive;
  int32_t chosen = -1;
  fAnimationSliderDragging = false;
  if (fAnimation->IsInsideScrollbarSlider(X, Y)) {
    fAnimationSliderDragging = true;
    return;
  }
  if (fAnimation->IsInsideScrollbar(X, Y)) {
    fAnimation->MoveScrollbarSliderTo(X);
    chosen = fAnimation->CurrentImage();
  } else {
    chosen = fAnimation->FindImageAt(X, Y);
    if (chosen >= 0) fAnimation->SetCurrentImage(chosen);
  }
  if (chosen >= 0 && chosen != SelectedImage()) {
    SetSelectedImage(chosen);
    if (!*alive) return;
  }
  if (fAnimation != nullptr && fAnimation->NeedRefresh()) Invalidate();
}

void TVXCustomMView::animationMouseMove(int32_t X, int32_t Y) {
  // The hand shows over the slider and while it is dragged.
  const bool onSlider = fAnimationSliderDragging || fAnimation->IsInsideScrollbarSlider(X, Y);
  if (onSlider)
    SetCursor(crHandPoint);
  else if (Cursor() == crHandPoint)
    SetCursor(crDefault);
  if (fAnimationSliderDragging && fMouseIsDown) {
    const std::shared_ptr<bool> alive = fAlive;
    fAnimation->MoveScrollbarSliderTo(X);
    const int32_t chosen = fAnimation->CurrentImage();
    if (chosen >= 0 && chosen != SelectedImage()) {
      SetSelectedImage(chosen);
      if (!*alive) return;
    }
    if (fAnimation != nullptr && fAnimation->NeedRefresh()) Invalidate();
  }
}

}  // namespace varnexa
