#include "viewer/fill_tool.h"

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "procfront/proc_component.h"
#include "viewer/brush_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {

namespace {

// Cursors of the picker and of the fills (resources "1796" and "1797").
constexpr TCursor kFillToolPickerCursor = 1798;
constexpr TCursor kFillToolFillCursor = 1799;
// What Shift adds to the fill tolerance.
constexpr int32_t kFillToolShiftTolerance = 10;

// The processing component's flood-fill settings, put back on every path.
class FillToolProcSettingsScope {
public:
  FillToolProcSettingsScope(TVarnexaProc& Proc, int32_t SampleSize, bool MaxFilter, std::shared_ptr<bool> Alive)
      : fProc(Proc), fSampleSize(Proc.floodFillValue()), fMaxFilter(Proc.floodFillFlag()), fAlive(std::move(Alive)) {
    Proc.setFloodFillValue(SampleSize);
    Proc.setFloodFillFlag(MaxFilter);
  }
  ~FillToolProcSettingsScope() {
    // The view (and with it the component) may have gone in a handler.
    if (fAlive && !*fAlive) return;
    fProc.setFloodFillValue(fSampleSize);
    fProc.setFloodFillFlag(fMaxFilter);
  }
  FillToolProcSettingsScope(const FillToolProcSettingsScope&) = delete;
  FillToolProcSettingsScope& operator=(const FillToolProcSettingsScope&) = delete;

private:
  TVarnexaProc& fProc;
  int32_t fSampleSize;
  bool fMaxFilter;
  std::shared_ptr<bool> fAlive;
};

// The colour of a pixel of any format as a platform colour.
TColor fillToolPixelColor(TVXBitmap& Bitmap, int32_t X, int32_t Y) { return VXSwapRedBlue(Bitmap.GetPixels(X, Y)); }

// The processing component fills a copy of the selection mask's box when
// the view has a selection: the seed is moved into that copy's pixels (a
// point outside the box then fills nothing).
TPoint fillToolSeedInProcessedBitmap(TVarnexaView& View, int32_t X, int32_t Y) {
  TVXMask* mask = View.SelectionMask();
  if (mask == nullptr || mask->IsEmpty()) return TPoint{X, Y};
  return TPoint{X - mask->X1(), Y - mask->Y1()};
}

}  // namespace

TVXFillToolInteraction::TVXFillToolInteraction(TVarnexaView* Owner) : TVXUserInteraction(Owner) {}

void TVXFillToolInteraction::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  TVXUserInteraction::SetEnabled(Value);
  RestoreToolCursor();
  fLastX = -1;
  fLastY = -1;
}

void TVXFillToolInteraction::SetMode(TVXFillToolMode Value) {
  if (Value == fMode) return;
  fMode = Value;
  RestoreToolCursor();
}

bool TVXFillToolInteraction::findTarget(int32_t X, int32_t Y, Target& Result) {
  TVarnexaView* view = Owner();
  if (view == nullptr) return false;
  int32_t idx = view->FindLayerAt(X, Y, false);
  if (idx < 0) return false;
  TVXLayer* layer = view->Layer(idx);
  if (layer == nullptr) return false;
  if (idx != 0 && layer->Kind() != vxlkImage) {
    if (fMode != vxftmColorPicker) return false;
    // The picker reads the image under such a layer: the point in layer 0's
    // pixels, not in the layer's own box.
    idx = 0;
    layer = view->Layer(0);
    if (layer == nullptr) return false;
  }
  TVXBitmap* bitmap = layer->Bitmap();
  if (bitmap == nullptr || bitmap->IsEmpty()) return false;
  // The layer hit test allows a margin of two pixels, and the conversion
  // truncates toward zero: a point just left of or above the layer would
  // land on its first column or row. Only points on the layer count.
  const TRect box = layer->ClientAreaBox();
  if (X < box.Left || X >= box.Right || Y < box.Top || Y >= box.Bottom) return false;
  const int32_t bx = layer->ConvXScr2Bmp(X);
  const int32_t by = layer->ConvYScr2Bmp(Y);
  if (bx < 0 || by < 0 || bx >= bitmap->Width() || by >= bitmap->Height()) return false;
  Result.layer = idx;
  Result.x = bx;
  Result.y = by;
  Result.bitmap = bitmap;
  return true;
}

bool TVXFillToolInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  (void)Shift, (void)Captured;
  if (X == fLastX && Y == fLastY) return false;
  fLastX = X;
  fLastY = Y;
  Target target;
  if (!findTarget(X, Y, target)) {
    RestoreToolCursor();
    return false;
  }
  if (fMode == vxftmColorPicker) {
    SetToolCursor(kFillToolPickerCursor);
    DoInteractionNotify(vxiColorPickerHover, fillToolPixelColor(*target.bitmap, target.x, target.y));
    return true;
  }
  SetToolCursor(kFillToolFillCursor);
  return true;
}

void TVXFillToolInteraction::applyPickedColor(TColor Color) {
  TVarnexaView* view = Owner();
  const TVXColorSelectActions actions = fColorSelectActions;
  if (actions.Contains(vxccBackground)) view->SetBackground(Color);
  if (actions.Contains(vxccChromaKeyColor)) view->ChromaKeyOptions()->SetKeyColor(Color);
  if (actions.Contains(vxccBrushColor))
    if (auto* brush = FindUserInteraction<TVXBrushToolInteraction>(view->UserInteractions()))
      brush->SetBrushColor(Color);
  if (actions.Contains(vxccRotateBackground))
    if (auto* rotate = FindUserInteraction<TVXRotateToolInteraction>(view->UserInteractions()))
      rotate->SetBackgroundColor(Color);
  if (actions.Contains(vxccFillColor)) fColorFillValue = Color;
  if (actions.Contains(vxccLayerBorder) || actions.Contains(vxccLayerFill)) {
    if (view->LayersCurrent() > 0) {
      if (TVXLayer* layer = view->CurrentLayer()) {
        if (actions.Contains(vxccLayerBorder)) layer->SetBorderColor(Color);
        if (actions.Contains(vxccLayerFill)) layer->SetFillColor(Color);
        view->Update();
      }
    }
  }
}

bool TVXFillToolInteraction::MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Target target;
  if (!findTarget(X, Y, target)) {
    RestoreToolCursor();
    return false;
  }
  TVarnexaView* view = Owner();
  // A handler fired below may free the view and with it this tool: what is
  // needed afterwards is read first, and nothing is touched once it went.
  const std::shared_ptr<bool> alive = view->AliveToken();
  const bool shift = Shift.Contains(ssShift);
  TVarnexaProc* proc = view->Proc();
  FillToolProcSettingsScope procSettings(*proc, fSampleSize, fMaxFilter || shift, alive);
  const int32_t tolerance = fTolerance + (shift ? kFillToolShiftTolerance : 0);
  switch (fMode) {
    case vxftmColorPicker: {
      if (Button != mbLeft) break;
      const TColor color = fillToolPixelColor(*target.bitmap, target.x, target.y);
      const bool restoreModes = fResetAfterColorSelect;
      applyPickedColor(color);
      if (!*alive) return true;
      DoInteractionNotify(vxiColorPickerClick, color);
      if (!*alive) return true;
      if (restoreModes) view->RestorePrevMouseInteractions();
      VXGetGlobalSettings()->UpdateToolbars(false);
      break;
    }
    case vxftmAlphaFill: {
      const int32_t alpha = fAlphaFillValue;
      view->SetLayersCurrent(target.layer);
      if (!*alive) return true;
      const TPoint seed = fillToolSeedInProcessedBitmap(*view, target.x, target.y);
      proc->CastAlpha(seed.X, seed.Y, alpha, tolerance);
      if (!*alive) return true;
      DoInteractionNotify(vxiAlphaFill, alpha);
      break;
    }
    case vxftmColorFill: {
      const TColor color = fColorFillValue;
      view->SetLayersCurrent(target.layer);
      if (!*alive) return true;
      const TPoint seed = fillToolSeedInProcessedBitmap(*view, target.x, target.y);
      proc->CastColor(seed.X, seed.Y, color, tolerance);
      if (!*alive) return true;
      DoInteractionNotify(vxiColorFill, color);
      break;
    }
  }
  return true;
}

}  // namespace varnexa
