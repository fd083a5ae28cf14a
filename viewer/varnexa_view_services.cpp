// The view's small services: resolution and measuring scale, the settings
// forwarded to the layer drawing and the button tool, cursors and the zone
// cursor, the outline timer interval, centring, the selection-mask depth,
// the capture notifications and the readers of legacy stored properties.
// The navigator, external bitmap and resolution change live in
// varnexa_view_navigator.cpp; smooth scroll and zoom, hints and delayed
// frames in varnexa_view_smooth.cpp.

#include <algorithm>
#include <cctype>
#include <string>

#include "io/io_params.h"
#include "platform/gui/cursors.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/timers.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_service_rules.h"

namespace varnexa {

namespace {

// The viewer's own move and zoom cursors are not ones an application chose.
constexpr TCursor kMoveCursor = 1790;
constexpr TCursor kZoomInCursor = 1791;
constexpr TCursor kZoomOutCursor = 1792;
// Interval the outline animation timer starts with.
constexpr uint32_t kOutlineInterval = 210;

// A stored Boolean: its identifier, in any letter case.
bool readStoredBoolean(std::string Value) {
  for (char& c : Value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (Value == "true") return true;
  if (Value == "false") return false;
  throw EVXException("Invalid property value");
}

}  // namespace

// ---- resolution and measuring scale ---------------------------------------------------

int32_t TVarnexaView::DpiX() { return IO()->Params()->DpiX(); }
int32_t TVarnexaView::DpiY() { return IO()->Params()->DpiY(); }
void TVarnexaView::SetDpiX(int32_t Value) { IO()->Params()->SetDpiX(Value); }
void TVarnexaView::SetDpiY(int32_t Value) { IO()->Params()->SetDpiY(Value); }

void TVarnexaView::SetDPI(int32_t dpiX, int32_t dpiY) {
  IO()->Params()->SetDpiX(dpiX);
  IO()->Params()->SetDpiY(dpiY);
}

void TVarnexaView::SetScaleX(double Value) {
  if (Value == fScaleX) return;
  fScaleX = Value;
  Invalidate();
}

void TVarnexaView::SetScaleY(double Value) {
  if (Value == fScaleY) return;
  fScaleY = Value;
  Invalidate();
}

void TVarnexaView::SetScale(int32_t Pixels, double Value, TVXUnits Units) {
  SetScale(Pixels, Value, Pixels, Value, Units);
}

void TVarnexaView::SetScale(int32_t PixelsX, double ValueX, int32_t PixelsY, double ValueY, TVXUnits Units) {
  const double unitsPerInch = detail::unitsPerInch(Units);
  // Without a resolution or a length there is no scale to compute: the
  // scales stay as they are.
  const auto scaleX = detail::measuringScale(PixelsX, ValueX, DpiX(), unitsPerInch);
  const auto scaleY = detail::measuringScale(PixelsY, ValueY, DpiY(), unitsPerInch);
  if (!scaleX || !scaleY) return;
  fScaleX = *scaleX;
  fScaleY = *scaleY;
  Update();
}

// ---- settings forwarded elsewhere ------------------------------------------------------

bool TVarnexaView::LayersRotationAntialias() const noexcept { return fLayersRotationFilter != vxrNone; }

void TVarnexaView::SetLayersRotationAntialias(bool Value) {
  if (Value != LayersRotationAntialias()) SetLayersRotationFilter(Value ? vxrFast : vxrNone);
}

bool TVarnexaView::LayersRotationDelayFilterOnPreview() const noexcept { return fLayersFastDrawing == vxfDelayed; }

void TVarnexaView::SetLayersRotationDelayFilterOnPreview(bool Value) {
  SetLayersFastDrawing(Value ? vxfDelayed : vxfNormal);
}

// The button tool's drawing and clicks are not built yet (incomplete: they
// belong to the mouse tools); its settings already follow these rules.
TVXVButtons TVarnexaView::ShowButtons() const {
  if (fButtonParams && fButtonParams->Enabled()) return fButtonParams->Buttons();
  return TVXVButtons();
}

void TVarnexaView::SetShowButtons(TVXVButtons Value) {
  if (!fButtonParams || Value == ShowButtons()) return;
  fButtonParams->SetButtons(Value);
  fButtonParams->SetEnabled(!Value.Empty());
  SetInteractionHint("", 0, 0, "", false);
  Update();
}

TVXButtonInteraction::TButtonClickEvent TVarnexaView::GetOnButtonClick() const {
  return fButtonParams ? fButtonParams->OnButtonClick : TVXButtonInteraction::TButtonClickEvent();
}

void TVarnexaView::SetOnButtonClick(TVXButtonInteraction::TButtonClickEvent Value) {
  if (fButtonParams) fButtonParams->OnButtonClick = std::move(Value);
}

TVXButtonInteraction::TButtonStateEvent TVarnexaView::GetOnButtonState() const {
  return fButtonParams ? fButtonParams->OnButtonState : TVXButtonInteraction::TButtonStateEvent();
}

void TVarnexaView::SetOnButtonState(TVXButtonInteraction::TButtonStateEvent Value) {
  if (fButtonParams) fButtonParams->OnButtonState = std::move(Value);
}

void TVarnexaView::SetSelectionMarkOuterStyle(int32_t Alpha, TColor Color, bool LiveUpdate) {
  fMarkOuterAlpha = Alpha;
  fMarkOuterColor = Color;
  fMarkOuterLive = LiveUpdate;
}

void TVarnexaView::SetShowLegacyWarning(bool Value) {
  fShowLegacyWarning = Value;
  Invalidate();
}

// ---- cursors -------------------------------------------------------------------------

void TVarnexaView::SetCursor(TCursor Value) {
  if (OnSetCursor) OnSetCursor(this, Value);
  fBaseCursor = Value;
  TVXView::SetCursor(Value);
}

void TVarnexaView::SetTempCursor(TCursor Value, bool bOnMouseDown) {
  // The brush outline the view draws itself replaces the pointer.
  if (fCurrentZoneCursor != vxcsDefault) Value = -1;
  if (OnSetCursor) OnSetCursor(this, Value);
  if (!fAutoCursors) return;
  TVXView::SetCursor(Value);
  if (bOnMouseDown) {
    // Keep the application's own cursor: a second mouse-down before the
    // restore must not save the temporary one in its place.
    if (fSavedScreenCursor == -1) fSavedScreenCursor = ScreenCursor();
    SetScreenCursor(Value);
  }
}

void TVarnexaView::RestoreCursor() {
  SetTempCursor(fBaseCursor, false);
  if (fSavedScreenCursor != -1 && fCurrentZoneCursor == vxcsDefault) {
    SetScreenCursor(fSavedScreenCursor);
    fSavedScreenCursor = -1;
  }
}

bool TVarnexaView::IsCursorCustom() const {
  const TCursor current = Cursor();
  return !(current == fBaseCursor || current == crDefault || current == kMoveCursor || current == kZoomInCursor ||
           current == kZoomOutCursor);
}

void TVarnexaView::SetZoneCursor(TVXCursorShape Value) {
  fZoneCursor = Value;
  SetCurrentZoneCursor(vxcsDefault, 0, 0);
}

int32_t TVarnexaView::ZoneCursorSize() const noexcept {
  return detail::packZoneCursorSize(fZoneCursorWidth, fZoneCursorHeight);
}

void TVarnexaView::SetZoneCursorSize(int32_t Value) {
  const detail::ZoneCursorExtent extent = detail::unpackZoneCursorSize(Value);
  fZoneCursorWidth = extent.Width;
  fZoneCursorHeight = extent.Height;
  SetCurrentZoneCursor(vxcsDefault, 0, 0);
}

void TVarnexaView::SetCurrentZoneCursor(TVXCursorShape Value, int32_t Width, int32_t Height) {
  if (Width < 1) Value = vxcsDefault;
  if (Height < 1) Height = Width;
  if (Value == vxcsDefault) {
    fCurrentZoneCursor = fZoneCursor;
    fCurrentZoneCursorWidth = fZoneCursorWidth;
    fCurrentZoneCursorHeight = fZoneCursorHeight;
  } else {
    fCurrentZoneCursor = Value;
    fCurrentZoneCursorWidth = Width;
    fCurrentZoneCursorHeight = Height;
  }
  RestoreCursor();
}

// ---- outline timer, centring, selection mask ------------------------------------------

void TVarnexaView::SetDelayTimer(int32_t Value) {
  fDelayTimer = Value;
  if (Value <= 0) return;
  ensureOutlineTimer();
  fAnimPolyTimer->SetInterval(static_cast<uint32_t>(Value));
}

// A view made without an owner has no outline timer yet; without it nothing
// would count the view stable again after a move.
void TVarnexaView::ensureOutlineTimer() {
  if (designing() || !*fAliveToken) return;
  if (!fAnimPolyTimer) {
    fAnimPolyTimer = std::make_unique<TTimer>(nullptr);
    fAnimPolyTimer->SetEnabled(false);
    fAnimPolyTimer->SetInterval(fDelayTimer > 0 ? static_cast<uint32_t>(fDelayTimer) : kOutlineInterval);
    fAnimPolyTimer->OnTimer = [this](TObject* Sender) { AnimPolyStep(Sender); };
  }
  fAnimPolyTimer->SetEnabled(true);
}

void TVarnexaView::CenterImage() {
  const double x = (DefaultLayerWidth() * fZoomX / 100.0 - GetClientWidth()) / 2.0;
  const double y = (DefaultLayerHeight() * fZoomY / 100.0 - GetClientHeight()) / 2.0;
  SetViewXY(static_cast<int32_t>(Round(x)), static_cast<int32_t>(Round(y)));
}

void TVarnexaView::SetSelectionMaskDepth(int32_t Value) {
  if (Value == fSelectionMaskDepth || (Value != 1 && Value != 8)) return;
  if (fSelected) Deselect();
  fSelectionMaskDepth = Value;
  if (fSelectionMask)
    fSelectionMask->AllocateBits(fSelectionMask->Width(), fSelectionMask->Height(), fSelectionMaskDepth);
  fSelectionIntensity = Value == 1 ? 1 : 255;
}

void TVarnexaView::SetSelectionIntensity(int32_t Value) {
  fSelectionIntensity = Value;
  TVXMask* mask = fSelectionMask.get();
  if (!fSelected || !mask || mask->BitsPerPixel() != 8 || mask->IsEmpty()) return;
  // The bounding box is kept by the selection code; stay inside the rows
  // whatever it says.
  const int32_t x1 = std::max(mask->X1(), 0), y1 = std::max(mask->Y1(), 0);
  const int32_t x2 = std::min(mask->X2(), mask->Width() - 1), y2 = std::min(mask->Y2(), mask->Height() - 1);
  const uint8_t intensity = static_cast<uint8_t>(Value);
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* row = mask->GetScanLine(y);
    for (int32_t x = x1; x <= x2; ++x)
      if (row[x] != 0) row[x] = intensity;
  }
}

void TVarnexaView::SetSelectionAspectRatio(double Value) {
  if (Value == fSelectionAspectRatio) return;
  fSelectionAspectRatio = Value;
  TVXSelectionOptions options = fSelectionOptions;
  if (Value == 0)
    options.Exclude(vxsoSizeable);
  else
    options.Include(vxsoSizeable);
  SetSelectionOptions(options);
}

// ---- capture notifications ---------------------------------------------------------------

// The capture components (DirectShow and Media Foundation stand-ins) are not
// built yet (incomplete): the io front end has no capture object, so there
// is no readiness test, frame-notification flag or event code to handle.
// The view raises its events, which is all it does for a ready object.
void TVarnexaView::handleDShowNewFrame(TMessage& Message) {
  (void)Message;
  if (OnDShowNewFrame) OnDShowNewFrame(this);
}

void TVarnexaView::handleDShowEvent(TMessage& Message) {
  (void)Message;
  if (OnDShowEvent) OnDShowEvent(this);
}

void TVarnexaView::handleMediaFoundationNotify(TMessage& Message) {
  if (Message.LParam == 0 || !OnMediaFoundationNotify) return;
  OnMediaFoundationNotify(this, reinterpret_cast<TObject*>(Message.LParam),
                          static_cast<TVXMediaFountationNotifyType>(Message.WParam & 0xFF));
}

// ---- legacy stored properties ------------------------------------------------------------

bool TVarnexaView::ReadLegacyProperty(const std::string& Name, const std::string& StoredValue) {
  if (Name == "MouseInteract") {
    TVXMouseInteractGeneral general;
    TVXMouseInteractLayers layers;
    for (const std::string& member : detail::legacySetMembers(StoredValue)) {
      const auto mode = detail::legacyMouseModeByChecksum(detail::legacyNameChecksum(member));
      if (!mode) continue;
      if (mode->Layer)
        layers.Include(static_cast<TVXMouseInteractLayerItems>(mode->Ordinal));
      else
        general.Include(static_cast<TVXMouseInteractItems>(mode->Ordinal));
    }
    if (!general.Empty()) SetMouseInteract(general);
    if (!layers.Empty()) SetMouseInteractLayers(layers);
    return true;
  }
  if (Name == "AutoFit") {
    if (readStoredBoolean(StoredValue)) SetAutoFit(true);
    return true;
  }
  if (Name == "FlatScrollBars" || Name == "LegacyBitmap") {
    (void)readStoredBoolean(StoredValue);
    return true;
  }
  return false;
}

}  // namespace varnexa
