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
#include "io/varnexa_io.h"
#include "platform/gui/cursors.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/timers.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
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
  // The cast to unsigned char is needed because std::tolower has no defined result for a negative
  // char, which a byte above 127 can be.
  for (char& c : Value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (Value == "true") return true;
  if (Value == "false") return false;
  // The whole string must match: "TRUE" passes after lowering, but "1", " true" and an empty value
  // end here.
  throw EVXException("Invalid property value");
}

}  // namespace

// ---- resolution and measuring scale ---------------------------------------------------

int32_t TVarnexaView::DpiX() { return IO()->Params()->DpiX(); }
// Resolution lives in the parameters of the IO object; the four accessors and SetDPI all go there,
// so the view has no copy to keep in step.
int32_t TVarnexaView::DpiY() { return IO()->Params()->DpiY(); }
void TVarnexaView::SetDpiX(int32_t Value) { IO()->Params()->SetDpiX(Value); }
void TVarnexaView::SetDpiY(int32_t Value) { IO()->Params()->SetDpiY(Value); }

void TVarnexaView::SetDPI(int32_t dpiX, int32_t dpiY) {
  IO()->Params()->SetDpiX(dpiX);
  IO()->Params()->SetDpiY(dpiY);
}

// An exact comparison is enough here: it skips the repaint when the same value is assigned again,
// and even a tiny difference counts as a change.
void TVarnexaView::SetScaleX(double Value) {
  if (Value == fImpl->image.scaleX) return;
  fImpl->image.scaleX = Value;
  Invalidate();
}

void TVarnexaView::SetScaleY(double Value) {
  if (Value == fImpl->image.scaleY) return;
  fImpl->image.scaleY = Value;
  Invalidate();
}

// Uses one measured length for both axes. The two scales then differ only when DpiX and DpiY
// differ.
void TVarnexaView::SetScale(int32_t Pixels, double Value, TVXUnits Units) {
  SetScale(Pixels, Value, Pixels, Value, Units);
}

void TVarnexaView::SetScale(int32_t PixelsX, double ValueX, int32_t PixelsY, double ValueY, TVXUnits Units) {
  const double unitsPerInch = detail::unitsPerInch(Units);
  // Without a resolution or a length there is no scale to compute: the
  // scales stay as they are.
  const auto scaleX = detail::measuringScale(PixelsX, ValueX, DpiX(), unitsPerInch);
  const auto scaleY = detail::measuringScale(PixelsY, ValueY, DpiY(), unitsPerInch);
  // One axis without a result rejects the whole call. Both scales are computed before either is
  // stored, so a good X is never paired with a Y from an earlier call.
  if (!scaleX || !scaleY) return;
  fImpl->image.scaleX = *scaleX;
  fImpl->image.scaleY = *scaleY;
  Update();
}

// ---- settings forwarded elsewhere ------------------------------------------------------

bool TVarnexaView::LayersRotationAntialias() const noexcept { return fImpl->layers.rotationFilter != vxrNone; }

// True only means "some filter". If a filter other than vxrFast is already chosen, setting true
// changes nothing and keeps it; vxrFast is applied only when coming from vxrNone.
void TVarnexaView::SetLayersRotationAntialias(bool Value) {
  if (Value != LayersRotationAntialias()) SetLayersRotationFilter(Value ? vxrFast : vxrNone);
}

bool TVarnexaView::LayersRotationDelayFilterOnPreview() const noexcept {
  return fImpl->layers.fastDrawing == vxfDelayed;
}

// The flag covers one value of the fast-drawing mode. False writes vxfNormal without looking at
// the mode set before.
void TVarnexaView::SetLayersRotationDelayFilterOnPreview(bool Value) {
  SetLayersFastDrawing(Value ? vxfDelayed : vxfNormal);
}

// The buttons shown are those of the button tool while it is enabled.
TVXVButtons TVarnexaView::ShowButtons() const {
  TVXButtonInteraction* buttons = ButtonParams();
  if (buttons != nullptr && buttons->Enabled()) return buttons->Buttons();
  return TVXVButtons();
}

// The comparison is with ShowButtons, which is empty for a disabled tool. Assigning an empty set
// to a disabled tool therefore returns early, while assigning the set it still holds gets through
// and enables it again.
void TVarnexaView::SetShowButtons(TVXVButtons Value) {
  TVXButtonInteraction* buttons = ButtonParams();
  if (buttons == nullptr || Value == ShowButtons()) return;
  buttons->SetButtons(Value);
  // The set decides the enabled state: an empty set turns the tool off and a set with members
  // turns it on.
  buttons->SetEnabled(!Value.Empty());
  // Clears the hint before the repaint, so a text set for the former buttons does not stay behind.
  SetInteractionHint("", 0, 0, "", false);
  Update();
}

TVXButtonInteraction::TButtonClickEvent TVarnexaView::GetOnButtonClick() const {
  TVXButtonInteraction* buttons = ButtonParams();
  return buttons != nullptr ? buttons->OnButtonClick : TVXButtonInteraction::TButtonClickEvent();
}

// The handler is stored in the button tool itself. Without a tool the value is dropped, and
// GetOnButtonClick then returns an empty event.
void TVarnexaView::SetOnButtonClick(TVXButtonInteraction::TButtonClickEvent Value) {
  if (TVXButtonInteraction* buttons = ButtonParams()) buttons->OnButtonClick = std::move(Value);
}

TVXButtonInteraction::TButtonStateEvent TVarnexaView::GetOnButtonState() const {
  TVXButtonInteraction* buttons = ButtonParams();
  return buttons != nullptr ? buttons->OnButtonState : TVXButtonInteraction::TButtonStateEvent();
}

void TVarnexaView::SetOnButtonState(TVXButtonInteraction::TButtonStateEvent Value) {
  if (TVXButtonInteraction* buttons = ButtonParams()) buttons->OnButtonState = std::move(Value);
}

// Stores the three values without asking for a repaint, unlike SetShowLegacyWarning below.
void TVarnexaView::SetSelectionMarkOuterStyle(int32_t Alpha, TColor Color, bool LiveUpdate) {
  fImpl->sel.markOuterAlpha = Alpha;
  fImpl->sel.markOuterColor = Color;
  fImpl->sel.markOuterLive = LiveUpdate;
}

void TVarnexaView::SetShowLegacyWarning(bool Value) {
  fImpl->image.showLegacyWarning = Value;
  Invalidate();
}

// ---- cursors -------------------------------------------------------------------------

void TVarnexaView::SetCursor(TCursor Value) {
  // The event runs before baseCursor is stored, so a handler that reads BaseCursor still gets the
  // former one.
  if (OnSetCursor) OnSetCursor(this, Value);
  fImpl->tools.baseCursor = Value;
  TVXView::SetCursor(Value);
}

// Shows a cursor without touching baseCursor, which is what lets RestoreCursor go back to it. With
// bOnMouseDown the screen cursor is replaced too, and its former value is kept in
// savedScreenCursor, where -1 means that nothing is saved.
void TVarnexaView::SetTempCursor(TCursor Value, bool bOnMouseDown) {
  auto& tools = fImpl->tools;
  // The brush outline the view draws itself replaces the pointer.
  if (tools.currentZoneCursor != vxcsDefault) Value = -1;
  // The application is told before the autoCursors test, so it still hears of cursor changes when
  // the view itself does not apply them. It receives -1 while a zone cursor is in use.
  if (OnSetCursor) OnSetCursor(this, Value);
  if (!tools.autoCursors) return;
  TVXView::SetCursor(Value);
  if (bOnMouseDown) {
    // Keep the application's own cursor: a second mouse-down before the
    // restore must not save the temporary one in its place.
    if (tools.savedScreenCursor == -1) tools.savedScreenCursor = ScreenCursor();
    SetScreenCursor(Value);
  }
}

// Passing false puts the base cursor back on the view without saving or setting the screen cursor,
// which is handled separately below. The call still applies the zone-cursor rule, so with a zone
// cursor in use the view gets -1 and not the base cursor.
void TVarnexaView::RestoreCursor() {
  auto& tools = fImpl->tools;
  SetTempCursor(tools.baseCursor, false);
  // While a zone cursor is in use the saved screen cursor is kept, and a later call made with
  // vxcsDefault in force gives it back.
  if (tools.savedScreenCursor != -1 && tools.currentZoneCursor == vxcsDefault) {
    SetScreenCursor(tools.savedScreenCursor);
    // Marks the slot as empty, so that the next mouse-down saves the screen cursor afresh.
    tools.savedScreenCursor = -1;
  }
}

// A cursor given through SetCursor is also the base cursor, so it does not count as custom. What
// counts is a current cursor that is neither the base, the default, nor one of the viewer's own
// three.
bool TVarnexaView::IsCursorCustom() const {
  const TCursor current = Cursor();
  return !(current == fImpl->tools.baseCursor || current == crDefault || current == kMoveCursor ||
           current == kZoomInCursor || current == kZoomOutCursor);
}

void TVarnexaView::SetZoneCursor(TVXCursorShape Value) {
  fImpl->tools.zoneCursor = Value;
  // vxcsDefault makes SetCurrentZoneCursor copy the configured shape and size, so the new shape
  // takes effect at once.
  SetCurrentZoneCursor(vxcsDefault, 0, 0);
}

int32_t TVarnexaView::ZoneCursorSize() const noexcept {
  return detail::packZoneCursorSize(fImpl->tools.zoneCursorWidth, fImpl->tools.zoneCursorHeight);
}

// Reverses the packing of ZoneCursorSize, then reapplies the configured zone cursor because the
// current size is held in separate fields.
void TVarnexaView::SetZoneCursorSize(int32_t Value) {
  const detail::ZoneCursorExtent extent = detail::unpackZoneCursorSize(Value);
  fImpl->tools.zoneCursorWidth = extent.Width;
  fImpl->tools.zoneCursorHeight = extent.Height;
  SetCurrentZoneCursor(vxcsDefault, 0, 0);
}

// Chooses between a temporary zone cursor and the configured one. A width below 1 selects the
// configured one, whatever shape was passed. A height below 1 takes the width: a shape with 20 and
// 0 becomes 20 x 20, while 0 and 30 falls back to the configured shape and size.
void TVarnexaView::SetCurrentZoneCursor(TVXCursorShape Value, int32_t Width, int32_t Height) {
  auto& tools = fImpl->tools;
  if (Width < 1) Value = vxcsDefault;
  if (Height < 1) Height = Width;
  if (Value == vxcsDefault) {
    tools.currentZoneCursor = tools.zoneCursor;
    tools.currentZoneCursorWidth = tools.zoneCursorWidth;
    tools.currentZoneCursorHeight = tools.zoneCursorHeight;
  } else {
    tools.currentZoneCursor = Value;
    tools.currentZoneCursorWidth = Width;
    tools.currentZoneCursorHeight = Height;
  }
  // Must follow the assignments: RestoreCursor reads currentZoneCursor to decide between the base
  // cursor and -1, and whether the saved screen cursor may return.
  RestoreCursor();
}

// ---- outline timer, centring, selection mask ------------------------------------------

void TVarnexaView::SetDelayTimer(int32_t Value) {
  fImpl->timers.delayTimer = Value;
  // Zero or less is stored but leaves an existing timer at its present interval; a timer made
  // later then starts with kOutlineInterval.
  if (Value <= 0) return;
  fImpl->ensureOutlineTimer();
  fImpl->timers.animPoly->SetInterval(static_cast<uint32_t>(Value));
}

// A view made without an owner has no outline timer yet; without it nothing
// would count the view stable again after a move.
void TVarnexaView::Impl::ensureOutlineTimer() {
  // No timer is made or enabled in design mode, or once the alive token has been cleared.
  if (owner->designing() || !*links.aliveToken) return;
  if (!timers.animPoly) {
    timers.animPoly = std::make_unique<TTimer>(nullptr);
    // Kept off until the interval and the handler are in place; the last line of the method turns
    // it on.
    timers.animPoly->SetEnabled(false);
    // A delayTimer of 50 gives 50 ms; 0 or a negative value gives the 210 ms default, which also
    // avoids casting a negative number to unsigned.
    timers.animPoly->SetInterval(timers.delayTimer > 0 ? static_cast<uint32_t>(timers.delayTimer) : kOutlineInterval);
    timers.animPoly->OnTimer = [this](TObject* Sender) { owner->AnimPolyStep(Sender); };
  }
  // Runs for an existing timer as well, so calling this method also restarts one that was switched
  // off.
  timers.animPoly->SetEnabled(true);
}

// The view position is half of what the zoomed layer exceeds the client area by. A layer 1000 wide
// at zoom 50 in a client 300 wide gives (500 - 300) / 2 = 100; in a client 800 wide the result is
// -150, which is passed on to SetViewXY as it is.
void TVarnexaView::CenterImage() {
  const double x = (DefaultLayerWidth() * fImpl->zoom.x / 100.0 - GetClientWidth()) / 2.0;
  const double y = (DefaultLayerHeight() * fImpl->zoom.y / 100.0 - GetClientHeight()) / 2.0;
  SetViewXY(static_cast<int32_t>(Round(x)), static_cast<int32_t>(Round(y)));
}

void TVarnexaView::SetSelectionMaskDepth(int32_t Value) {
  auto& sel = fImpl->sel;
  // Depths other than 1 and 8 are ignored without an error, and an unchanged depth must not cost
  // the user the selection.
  if (Value == sel.maskDepth || (Value != 1 && Value != 8)) return;
  // The selection is dropped while the mask still has its old depth, before the mask is allocated
  // again for the new one.
  if (sel.selected) Deselect();
  sel.maskDepth = Value;
  if (sel.mask)
    sel.mask->AllocateBits(sel.mask->Width(), sel.mask->Height(), sel.maskDepth);
  // The full value for the new depth; it replaces an intensity set earlier.
  sel.intensity = Value == 1 ? 1 : 255;
}

// The value is stored in every case, but existing pixels are rewritten only for a selected,
// non-empty 8-bit mask. There, each non-zero pixel takes the same value, so graded edges become
// uniform: 40 and 255 both turn into the new intensity. Zero pixels stay unselected.
void TVarnexaView::SetSelectionIntensity(int32_t Value) {
  fImpl->sel.intensity = Value;
  TVXMask* mask = fImpl->sel.mask.get();
  if (!fImpl->sel.selected || !mask || mask->BitsPerPixel() != 8 || mask->IsEmpty()) return;
  // The bounding box is kept by the selection code; stay inside the rows
  // whatever it says.
  const int32_t x1 = std::max(mask->X1(), 0), y1 = std::max(mask->Y1(), 0);
  // X2 and Y2 are inclusive, hence the limit of size - 1 and the <= in both loops.
  const int32_t x2 = std::min(mask->X2(), mask->Width() - 1), y2 = std::min(mask->Y2(), mask->Height() - 1);
  const uint8_t intensity = static_cast<uint8_t>(Value);
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* row = mask->GetScanLine(y);
    for (int32_t x = x1; x <= x2; ++x)
      if (row[x] != 0) row[x] = intensity;
  }
}

// Keeps vxsoSizeable in step with the ratio: 0 removes the option and any other value adds it. The
// options are changed in a copy and handed over in one SetSelectionOptions call.
void TVarnexaView::SetSelectionAspectRatio(double Value) {
  if (Value == fImpl->sel.aspectRatio) return;
  fImpl->sel.aspectRatio = Value;
  TVXSelectionOptions options = fImpl->sel.options;
  if (Value == 0)
    options.Exclude(vxsoSizeable);
  else
    options.Include(vxsoSizeable);
  SetSelectionOptions(options);
}

// ---- capture notifications ---------------------------------------------------------------

// The capture objects post these from their own threads with themselves in
// LParam; by the time a message arrives the object may be gone, so it is
// used only while it is registered as alive (its readiness test).
namespace {

// Returns the graph a message refers to, or nullptr if it is gone, is another kind of object or is
// not connected. The registration test has to come before dynamic_cast, because the cast reads the
// object itself.
IVXIODirectShow* vvsLiveGraph(const TMessage& Message) {
  auto* object = reinterpret_cast<TObject*>(Message.LParam);
  if (!captureObjectAlive(object)) return nullptr;
  auto* graph = dynamic_cast<IVXIODirectShow*>(object);
  return graph != nullptr && graph->Connected() ? graph : nullptr;
}

// The completion event of a graph.
constexpr int32_t kVvsEventComplete = 1;

}  // namespace

// Acceptance is closed around the handler and opened again afterwards, also when no handler is
// assigned. The second registration test uses the address in the message and does not touch the
// graph.
void TVarnexaView::Impl::handleDShowNewFrame(TMessage& Message) {
  IVXIODirectShow* graph = vvsLiveGraph(Message);
  if (graph == nullptr) return;
  // Frames that come while the handler runs are dropped by the graph, not
  // queued.
  graph->SetAcceptNextFrame(false);
  if (owner->OnDShowNewFrame) owner->OnDShowNewFrame(owner);
  // The handler may have freed the graph.
  if (captureObjectAlive(reinterpret_cast<TObject*>(Message.LParam))) graph->SetAcceptNextFrame(true);
}

void TVarnexaView::Impl::handleDShowEvent(TMessage& Message) {
  IVXIODirectShow* graph = vvsLiveGraph(Message);
  if (graph == nullptr) return;
  // An assigned handler takes over completely: the view then neither reads the event code nor
  // marks the end of the stream.
  if (owner->OnDShowEvent) {
    owner->OnDShowEvent(owner);
    return;
  }
  // Starts at 0, which differs from the completion code, so a call that leaves it unset is not
  // taken for completion.
  int32_t event = 0;
  graph->GetEventCode(event);
  if (event == kVvsEventComplete) graph->SetEndOfStream(true);
}

// The sender is passed on as a plain TObject, without the type and connection tests of
// vvsLiveGraph. The notification type is the low byte of WParam: 0x0103 gives 3.
void TVarnexaView::Impl::handleMediaFoundationNotify(TMessage& Message) {
  auto* object = reinterpret_cast<TObject*>(Message.LParam);
  if (Message.LParam == 0 || !owner->OnMediaFoundationNotify || !captureObjectAlive(object)) return;
  owner->OnMediaFoundationNotify(owner, object, static_cast<TVXMediaFountationNotifyType>(Message.WParam & 0xFF));
}

void TVarnexaView::CreateWnd() {
  TVXView::CreateWnd();
  auto& links = fImpl->links;
  // The first window only sets the flag. On later calls the IO object is told that the handle was
  // recreated, after the base class has made the new window.
  if (links.windowMade && links.io != nullptr) links.io->RecreatedTVarnexaViewHandle();
  links.windowMade = true;
}

// ---- legacy stored properties ------------------------------------------------------------

bool TVarnexaView::ReadLegacyProperty(const std::string& Name, const std::string& StoredValue) {
  // Returns true when the name is one handled here, even if its value changed nothing, and false
  // for other names. A malformed Boolean throws.
  if (Name == "MouseInteract") {
    TVXMouseInteractGeneral general;
    TVXMouseInteractLayers layers;
    // One stored set is split over two present ones: each member name is looked up by checksum,
    // and the result says which set it belongs to and its ordinal there. Names without a match are
    // skipped, so the rest of the set still loads.
    for (const std::string& member : detail::legacySetMembers(StoredValue)) {
      const auto mode = detail::legacyMouseModeByChecksum(detail::legacyNameChecksum(member));
      if (!mode) continue;
      if (mode->Layer)
        layers.Include(static_cast<TVXMouseInteractLayerItems>(mode->Ordinal));
      else
        general.Include(static_cast<TVXMouseInteractItems>(mode->Ordinal));
    }
    // An empty result is not applied, so a stored value without modes of one kind leaves the
    // current modes of that kind alone.
    if (!general.Empty()) SetMouseInteract(general);
    if (!layers.Empty()) SetMouseInteractLayers(layers);
    return true;
  }
  if (Name == "AutoFit") {
    // A stored false is checked but not applied; the present AutoFit setting stays.
    if (readStoredBoolean(StoredValue)) SetAutoFit(true);
    return true;
  }
  // These values have no effect on the view, but they are still parsed, so a malformed one is
  // reported.
  if (Name == "FlatScrollBars" || Name == "LegacyBitmap") {
    (void)readStoredBoolean(StoredValue);
    return true;
  }
  return false;
}

// ---- simple properties --------------------------------------------------------------

bool TVarnexaView::ForceALTkey() const noexcept {
  // Has no field of its own: it follows the lock set through SetShiftKeyLock.
  return fImpl->tools.shiftKeyLock.Contains(vxssAlt_MaintainAR);
}

TRulerDirs TVarnexaView::ShowRulers() const noexcept {
  return fImpl->tools.showRulers;
}

// Gives out the view's own list, not a copy. Changes made by the caller act on the view directly,
// including on what ButtonParams finds.
std::vector<std::unique_ptr<TVXUserInteraction>>& TVarnexaView::UserInteractions() noexcept {
  return fImpl->tools.userInteractions;
}

// nullptr only while the view is being destroyed.
TVXButtonInteraction* TVarnexaView::ButtonParams() const noexcept {
  // Searches the list on each call, so callers should test the result and not keep it across
  // changes to the list.
  return FindUserInteraction<TVXButtonInteraction>(fImpl->tools.userInteractions);
}

TVXMouseInteractGeneral TVarnexaView::MouseInteractGeneral() const noexcept {
  return fImpl->tools.mouseInteractGeneral;
}

TVXMouseInteractLayers TVarnexaView::MouseInteractLayers() const noexcept {
  return fImpl->tools.mouseInteractLayers;
}

TVXShiftLock TVarnexaView::ShiftKeyLock() const noexcept {
  return fImpl->tools.shiftKeyLock;
}

void TVarnexaView::SetShiftKeyLock(TVXShiftLock Value) noexcept {
  fImpl->tools.shiftKeyLock = Value;
}

bool TVarnexaView::EnableShiftKey() const noexcept {
  return fImpl->tools.enableShiftKey;
}

bool TVarnexaView::KeyboardShortcuts() const noexcept {
  return fImpl->tools.keyboardShortcuts;
}

void TVarnexaView::SetKeyboardShortcuts(bool Value) noexcept {
  fImpl->tools.keyboardShortcuts = Value;
}

bool TVarnexaView::AutoCursors() const noexcept {
  return fImpl->tools.autoCursors;
}

// Only stores the flag; a cursor already shown stays. While it is false, SetTempCursor does no
// more than raise OnSetCursor.
void TVarnexaView::SetAutoCursors(bool Value) noexcept {
  fImpl->tools.autoCursors = Value;
}

bool TVarnexaView::EnableInteractionHints() const noexcept {
  return fImpl->tools.enableInteractionHints;
}

void TVarnexaView::SetEnableInteractionHints(bool Value) noexcept {
  fImpl->tools.enableInteractionHints = Value;
}

// The reference follows the stored text, so the next SetInteractionHint changes what it shows;
// copy it to keep the old text.
const std::string& TVarnexaView::InteractionHint() const noexcept {
  return fImpl->tools.hint;
}

// The configured shape. CurrentZoneCursor gives the one in use, which differs while a temporary
// shape is set.
TVXCursorShape TVarnexaView::ZoneCursor() const noexcept {
  return fImpl->tools.zoneCursor;
}

// The ruler handlers are kept in rulerParams, and the accessors from here to OnRulerGripPosChange
// pass straight through to it.
TVarnexaView::TRulerClickEvent TVarnexaView::GetOnRulerClick() const {
  return fImpl->rulerParams->OnRulerClick();
}

void TVarnexaView::SetOnRulerClick(TRulerClickEvent Value) {
  fImpl->rulerParams->SetOnRulerClick(std::move(Value));
}

TVarnexaView::TRulerGetTextEvent TVarnexaView::GetOnRulerGetText() const {
  return fImpl->rulerParams->OnRulerGetText();
}

void TVarnexaView::SetOnRulerGetText(TRulerGetTextEvent Value) {
  fImpl->rulerParams->SetOnRulerGetText(std::move(Value));
}

TVarnexaView::TRulerGripClickEvent TVarnexaView::GetOnRulerGripClick() const {
  return fImpl->rulerParams->OnRulerGripClick();
}

void TVarnexaView::SetOnRulerGripClick(TRulerGripClickEvent Value) {
  fImpl->rulerParams->SetOnRulerGripClick(std::move(Value));
}

TVarnexaView::TRulerGripClickEvent TVarnexaView::GetOnRulerGripDblClick() const {
  return fImpl->rulerParams->OnRulerGripDblClick();
}

void TVarnexaView::SetOnRulerGripDblClick(TRulerGripClickEvent Value) {
  fImpl->rulerParams->SetOnRulerGripDblClick(std::move(Value));
}

TVarnexaView::TRulerGripPosChangeEvent TVarnexaView::GetOnRulerGripPosChange() const {
  return fImpl->rulerParams->OnRulerGripPosChange();
}

void TVarnexaView::SetOnRulerGripPosChange(TRulerGripPosChangeEvent Value) {
  fImpl->rulerParams->SetOnRulerGripPosChange(std::move(Value));
}

TVXCursorShape TVarnexaView::CurrentZoneCursor() const noexcept {
  return fImpl->tools.currentZoneCursor;
}

int32_t TVarnexaView::CurrentZoneCursorWidth() const noexcept {
  return fImpl->tools.currentZoneCursorWidth;
}

int32_t TVarnexaView::CurrentZoneCursorHeight() const noexcept {
  return fImpl->tools.currentZoneCursorHeight;
}

TCursor TVarnexaView::BaseCursor() const noexcept {
  return fImpl->tools.baseCursor;
}

// -1 means that no screen cursor is waiting to be restored.
TCursor TVarnexaView::SavedScreenCursor() const noexcept {
  return fImpl->tools.savedScreenCursor;
}
}  // namespace varnexa
