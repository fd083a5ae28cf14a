// TVarnexaView: the keyboard and the left double click. Cursor feedback for
// adding to or subtracting from a selection, the Alt key during layer
// rotation, the layer shortcuts, and the double click that ends a polygon
// selection or edits the layer under the mouse.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/layer.h"
#include "layers/line_layer.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/proc_component.h"
#include "viewer/layer_points_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {

namespace {

// KeyDown and KeyUp compare the current cursor with these values. The shift-like state turns 1785
// into 1791 and 1793 into 1794, the ctrl-like state turns 1785 into 1792, and a view showing
// another cursor is left as it is.
constexpr TCursor kKeysCrossCursor = 1785;
constexpr TCursor kKeysCrossPlusCursor = 1791;
constexpr TCursor kKeysCrossMinusCursor = 1792;
constexpr TCursor kKeysCross2Cursor = 1793;
constexpr TCursor kKeysCross2PlusCursor = 1794;

// These are virtual-key codes, not characters. Letter keys arrive as their capital ASCII codes
// whatever the Shift state, which is why the shortcuts can compare Key with 'A' or 'I'.
constexpr uint16_t kShortcutKeyTab = 9;
constexpr uint16_t kShortcutKeyEnter = 13;
constexpr uint16_t kShortcutKeyAlt = 18;
constexpr uint16_t kShortcutKeyDelete = 46;
constexpr uint16_t kShortcutKeyF2 = 113;
constexpr uint16_t kShortcutKeyComma = 188;
constexpr uint16_t kShortcutKeyPeriod = 190;
constexpr uint16_t kShortcutKeyOpenBracket = 219;
constexpr uint16_t kShortcutKeyCloseBracket = 221;

// One selection mode in the set is enough; outside these modes KeyDown leaves the cursor alone.
bool keysSelectionMode(TVXMouseInteractGeneral mi) {
  return mi.Contains(miSelect) || mi.Contains(miSelectPolygon) || mi.Contains(miSelectCircle) ||
         mi.Contains(miSelectMagicWand) || mi.Contains(miSelectLasso) || mi.Contains(miSelectChromaKey);
}

}  // namespace

void TVarnexaView::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The inherited handler can run application code that frees the view. This local copy keeps the
  // flag readable afterwards, whereas members may be touched only while it is still true.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  TVXView::KeyDown(Key, Shift);
  if (!*alive) return;
  auto& tools = fImpl->tools;
  const bool shiftLike = fImpl->shiftLike(Shift), ctrlLike = fImpl->ctrlLike(Shift);
  if (keysSelectionMode(tools.mouseInteractGeneral)) {
    const TCursor cursor = Cursor();
    // Adding wins when both states hold. With enableShiftKey off, the test falls through to the
    // subtracting cursor instead.
    if (shiftLike && tools.enableShiftKey) {
      if (cursor == kKeysCrossCursor)
        SetTempCursor(kKeysCrossPlusCursor, false);
      else if (cursor == kKeysCross2Cursor)
        SetTempCursor(kKeysCross2PlusCursor, false);
    } else if (ctrlLike && cursor == kKeysCrossCursor) {
      SetTempCursor(kKeysCrossMinusCursor, false);
    }
  }
  // Alt counts only while no layer is being rotated, so the alternate state cannot flip in the
  // middle of a drag. It also needs a layer besides the background.
  if (fImpl->mouse.rotatingLayer < 0 && tools.mouseInteractLayers.Contains(mlRotateLayers) && Key == kShortcutKeyAlt &&
      LayersCount() > 1) {
    fImpl->mouse.rotatingLayerAlternate = Shift.Contains(ssAlt);
    Update();
  }
  // Key goes on by reference, so a Delete consumed there reaches the caller of KeyDown as 0.
  LayersProcessKeyDown(Key, Shift, true, true, true);
}

void TVarnexaView::KeyUp(uint16_t& Key, TShiftState Shift) {
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  TVXView::KeyUp(Key, Shift);
  if (!*alive) return;
  auto& tools = fImpl->tools;
  const bool shiftLike = fImpl->shiftLike(Shift), ctrlLike = fImpl->ctrlLike(Shift);
  const TCursor cursor = Cursor();
  // The cursor on show tells which swap is to be undone, so releasing an unrelated key restores
  // nothing.
  if (!shiftLike && (cursor == kKeysCrossPlusCursor || cursor == kKeysCross2PlusCursor))
    RestoreCursor();
  else if (!ctrlLike && cursor == kKeysCrossMinusCursor)
    RestoreCursor();
  if (fImpl->mouse.rotatingLayer < 0 && tools.mouseInteractLayers.Contains(mlRotateLayers) && Key == kShortcutKeyAlt &&
      LayersCount() > 1) {
    fImpl->mouse.rotatingLayerAlternate = Shift.Contains(ssAlt);
    Update();
  }
}

// The order of the tests matters: Delete and F2 work with or without modifiers, then everything
// with Alt ends in its own branch, and only then do the Ctrl shortcuts follow. Ctrl+Alt
// combinations therefore never trigger a Ctrl shortcut.
void TVarnexaView::LayersProcessKeyDown(uint16_t& Key, TShiftState Shift, bool AllowDelete, bool AllowArrange,
                                        bool AllowTextChanges) {
  auto& layers = fImpl->layers;
  const TVXLayerOptions opts = layers.options;
  if (!opts.Contains(loKeyboardShortcuts)) return;
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  const int32_t cur = layers.current;
  // An index outside the list gives null, which makes supports() answer false for every feature.
  TVXLayer* current = cur >= 0 && cur < LayersCount() ? layers.list[size_t(cur)].get() : nullptr;
  const bool autoUndo = opts.Contains(loAutoUndoChangesByUser);
  // False when the application's OnSaveUndo freed the view.
  auto undoStep = [&] {
    // A step is saved only when both the processing component and the layer option ask for
    // automatic undo.
    if (ProcAutoUndo() && autoUndo) fImpl->saveLayersUndo(VXMsg_EditLayerText, vxuLayer, 125);
    return *alive;
  };
  // The notification runs application code, so the redraw waits for the check that the view still
  // exists.
  auto edited = [&] {
    DoLayerNotify(cur, vxlEdited);
    if (*alive) Update();
  };
  auto supports = [&](TVXLayerFeatures f) { return current && current->SupportsFeature(f); };
  const bool layer0Selected = LayersCount() > 0 && layers.list.front()->Selected();
  if (Key == kShortcutKeyDelete && AllowDelete) {
    // Delete is consumed before the protection checks, so it counts as handled even when no layer
    // is removed.
    Key = 0;
    if (opts.Contains(loProtectBackground) && (layer0Selected || cur == 0)) return;
    // While the layer-points tool works on a layer, Delete is its own (it
    // removes a point), not the layers'.
    const TVXLayerPointsInteraction* points =
        FindUserInteraction<TVXLayerPointsInteraction>(fImpl->tools.userInteractions);
    if (points != nullptr && points->Enabled() && points->Active()) return;
    // At least two layers are needed, so Delete cannot remove the only one.
    if (cur >= 0 && LayersCount() > 1) LayersRemoveEx(-2, autoUndo, true, opts.Contains(loSwapBackgroundProps), true);
    return;
  }
  if (Key == kShortcutKeyF2) {
    if (supports(vxlfTextEditing)) LayersActivateTextEditor(cur);
    return;
  }
  if (Shift.Contains(ssAlt)) {
    if (Key == kShortcutKeyEnter) {
      if (LayersShowPropertiesDialog(-2) && *alive) DoLayerNotify(cur, vxlEditedProps);
    } else if (Key == 'I' && current && current->Kind() == vxlkAngle) {
      static_cast<TVXAngleLayer*>(current)->InvertAngle();
      Update();
    }
    return;
  }
  if (!Shift.Contains(ssCtrl)) return;
  switch (Key) {
    case 'A':
      LayersSelectAll(true);
      return;
    case 'C':
      (void)Proc()->CopyToClipboard(vxcpAuto);
      return;
    case 'X':
      (void)Proc()->CutToClipboard(vxcpAuto, false, false);
      return;
    case 'V':
      (void)Proc()->PasteFromClipboard(vxcpAuto, true, true, true);
      return;
    case kShortcutKeyTab: {
      int32_t idx = Shift.Contains(ssShift) ? kVXLayerPrevious : kVXLayerNext;
      LayersSelectEx(idx, false);
      return;
    }
    case kShortcutKeyEnter:
      if (LayersShowPropertiesDialog(-2) && *alive) DoLayerNotify(cur, vxlEditedProps);
      return;
    default:
      break;
  }
  // Without AllowTextChanges this is false even for a text layer, and comma and period then fall
  // through to the border width.
  const bool fontLayer = AllowTextChanges && supports(vxlfFont);
  if (fontLayer && (Key == 'B' || Key == 'I' || Key == 'U')) {
    if (!undoStep()) return;
    current->SetTextProperties(vxtaToggleStyle, Key == 'B' ? 0 : (Key == 'I' ? 1 : 2));
    edited();
    return;
  }
  if (fontLayer && (Key == 'D' || Key == 'F')) {
    if (!undoStep()) return;
    current->SetTextProperties(vxtaPromptForFont, 0);
    edited();
    return;
  }
  if (Key == kShortcutKeyComma || Key == kShortcutKeyPeriod) {
    if (fontLayer) {
      if (!undoStep()) return;
      current->SetTextProperties(vxtaAdjustFontSize, Key == kShortcutKeyComma ? -1 : 1);
      edited();
    } else if (supports(vxlfBorder)) {
      if (!undoStep()) return;
      // The width stops at 0 going down: 1 becomes 0, and 0 stays 0.
      current->SetBorderWidth(Key == kShortcutKeyComma ? std::max(0, current->BorderWidth() - 1)
                                                       : current->BorderWidth() + 1);
      edited();
    }
    return;
  }
  if (AllowTextChanges && supports(vxlfTextEditing) && (Key == 'L' || Key == 'E' || Key == 'M' || Key == 'R')) {
    if (!undoStep()) return;
    // L gives 0, R gives 1, and E and M both give 2. Shift sends the same value to the layout
    // instead of the alignment.
    const int32_t value = Key == 'L' ? 0 : (Key == 'R' ? 1 : 2);
    current->SetTextProperties(Shift.Contains(ssShift) ? vxtaSetLayout : vxtaSetAlignment, value);
    edited();
    return;
  }
  const bool swap = opts.Contains(loSwapBackgroundProps);
  if (Key == kShortcutKeyOpenBracket && AllowArrange) {
    // Moving down must not push a layer into the background's place. With three layers, layer 2
    // may move to 1, but layer 1 would change places with layer 0 and is refused.
    if (opts.Contains(loProtectBackground) &&
        !(LayersCount() >= 2 && !layer0Selected && !layers.list[1]->Selected() && cur > 1))
      return;
    LayersArrangeEx(-2, Shift.Contains(ssShift) ? -9 : -8, autoUndo, true, swap);
    return;
  }
  if (Key == kShortcutKeyCloseBracket && AllowArrange) {
    // Moving up can disturb the background only if the background itself moves, so this test is
    // simpler than the one for moving down.
    if (opts.Contains(loProtectBackground) && (layer0Selected || cur == 0)) return;
    LayersArrangeEx(-2, Shift.Contains(ssShift) ? -6 : -7, autoUndo, true, swap);
  }
}

// The cases are tried in order and the first that applies ends the handling: an open polygon
// selection, a tool that claims the double click, then the layers. The layer part uses the
// position of the last press, not X and Y.
void TVarnexaView::HandleDblClick(int32_t X, int32_t Y, bool ShiftHeld) {
  (void)X;
  (void)Y;
  auto& sel = fImpl->sel;
  auto& m = fImpl->mouse;
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  // 1.
  if (sel.polySelecting && !sel.lassoSelecting) {
    EndPolySelectByDoubleClick(ShiftHeld || fImpl->tools.shiftKeyLock.Contains(vxssShift_AddToSel));
    fImpl->fireSelectionEvent(OnSelectionChange);
    return;
  }
  // 2.
  if (fImpl->toolsDoubleClickExclusive()) return;
  if (!*alive) return;
  // 3.
  if (!(LayersCount() > 1 || OnLayerNotify || OnLayerNotifyEx)) return;
  const int32_t px = m.downX, py = m.downY;
  // The pending press is finished before an editor or dialog opens. Its handlers may change the
  // view, so the position is copied beforehand and the layer is looked up afterwards.
  MouseUp(mbLeft, TShiftState(), px, py);
  if (!*alive) return;
  const int32_t i = FindLayerAt(px, py, true);
  bool noPoint = true;
  const TVXMouseInteractLayers ml = fImpl->tools.mouseInteractLayers;
  if (i >= 0 && (ml.Contains(mlClickCreatePolylineLayers) || ml.Contains(mlDrawCreatePolylineLayers))) {
    int32_t found = -1, point = -1, before = -1;
    FindLayerPointAt(px, py, i, found, point, false, before, false);
    // In the polyline creation modes, a double click on one of the layer's points does not open
    // the property dialog.
    noPoint = point < 0;
  }
  TVXLayer* layer = i >= 0 && i < LayersCount() ? fImpl->layers.list[size_t(i)].get() : nullptr;
  bool onText = false;
  if (layer && layer->SupportsFeature(vxlfTextEditing) &&
      !fImpl->layers.options.Contains(loDisableTextEditOnDblClick)) {
    onText = true;
    if (layer->Kind() == vxlkLine) {
      const TRect box = layer->ClientAreaBox();
      const TRect label = static_cast<TVXLineLayer*>(layer)->LabelRect();
      // The label rectangle is in unzoomed units relative to the layer's box. With box.Left 100,
      // label.Left 20 and a zoom of 150, the left edge lies at 100 + 20 * 150 / 100 = 130.
      const int32_t l = box.Left + int32_t(Round(label.Left * ZoomX() / 100));
      const int32_t r = box.Left + int32_t(Round(label.Right * ZoomX() / 100));
      const int32_t t = box.Top + int32_t(Round(label.Top * ZoomY() / 100));
      const int32_t b = box.Top + int32_t(Round(label.Bottom * ZoomY() / 100));
      onText = px >= l && px <= r && py >= t && py <= b;
    }
  }
  if (onText) {
    LayersActivateTextEditor(i);
  } else if (i > 0 && fImpl->layers.options.Contains(loPropsOnDblClick) && noPoint) {
    if (LayersShowPropertiesDialog(i) && *alive) DoLayerNotify(i, vxlEditedProps);
  }
  if (!*alive) return;
  // This is sent whether or not an editor or dialog was opened, and i is negative when no layer
  // was found.
  DoLayerNotify(i, vxlDblClicked);
}

}  // namespace varnexa
