// TVarnexaVect: construction, destruction, assignment, the properties and
// the change and object events.

#include "vect/varnexa_vect.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/colour_spaces.h"
#include "foundation/measure_units.h"
#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/timers.h"
#include "vect/text_control.h"
#include "vect/vect_store_p.h"

namespace varnexa {

namespace {

// The interval of the timer that notices the mouse standing still.
constexpr uint32_t kVectMouseStillInterval = 50;

}  // namespace

// Both constructors share construct(). This one raises the pack-wide flag only after construct()
// has returned, so an exception in there leaves the flag as it was.
TVarnexaVect::TVarnexaVect(TComponent* Owner) : TVarnexaView(Owner) {
  construct();
  VXGetGlobalSettings()->VXVectBeingUsed = true;
}

TVarnexaVect::TVarnexaVect(TComponent* Owner, int32_t dummy) : TVarnexaView(Owner) {
  (void)dummy;
  construct();
}

// Builds what both constructors need: the two hidden editors, the pens and brushes, the measure
// coefficients and the new-object template. The interaction fields then get their resting values,
// where -1 stands for no object or no point.
void TVarnexaVect::construct() {
  fTextEditing = -1;
  fTextEdit = new TVXEdit(this);
  fTextEdit->SetVisible(false);
  fMemoEdit = new TVXTextControl(this);
  fMemoEdit->SetVisible(false);
  // OnTextEditCursorMoved is looked up at each call, so the application can assign or replace it
  // after construction.
  fMemoEdit->OnCursorMoved = [this](TObject* Sender) {
    if (OnTextEditCursorMoved) OnTextEditCursorMoved(Sender);
  };

  fObjGripImage = std::make_unique<TPicture>();
  fMeasureHintFont = std::make_unique<TFont>();
  fMeasureHintFont->SetColor(clBlack);
  fMeasureHintFont->SetStyle(TFontStyles{fsBold});
  fMeasureHintBrush = std::make_unique<TBrush>();
  fMeasureHintBrush->SetColor(0x60FFFF);
  fMeasureHintBrush->SetStyle(bsSolid);
  fInsertingPen = std::make_unique<TPen>();
  fInsertingPen->SetColor(clBlack);
  // Drawing the same line twice in this mode restores the pixels. toggleInsertingBand tests for
  // this mode to decide whether a call shows and hides the band or merely repaints its place.
  fInsertingPen->SetMode(pmNot);
  fInsertingPen->SetWidth(1);
  fInsertingPen->SetStyle(psSolid);
  fObjGripPen = std::make_unique<TPen>();
  fObjGripPen->SetColor(clBlack);
  fObjGripPen->SetStyle(psSolid);
  fObjGripPen->SetMode(pmCopy);
  fObjGripPen->SetWidth(1);
  fObjGripBrush = std::make_unique<TBrush>();
  fObjGripBrush->SetColor(0xBAFFFF);
  fObjGripBrush->SetStyle(bsSolid);
  recomputeMeasureCoefs();

  fillTemplate();

  fMouseOver = -1;
  fPolylineGrip = -1;
  fPolylineIntraGrip = -1;
  fInserting = vxkNONE;
  // Made without an owner, so the unique_ptr alone deletes it. Passing this viewer as owner would
  // give the timer a second one.
  fMouseStillTimer = std::make_unique<TTimer>(nullptr);
  fMouseStillTimer->SetEnabled(false);
  fMouseStillTimer->SetInterval(kVectMouseStillInterval);
}

TVarnexaVect::~TVarnexaVect() {
  // Raised first, so that whatever the steps below reach can tell that the viewer is going away.
  fDestroying = true;
  // Ending an edit writes the edited text into its object, so it has to come before the heap is
  // emptied.
  endTextEditing();
  fTextEditing = -1;
  if (fMouseStillTimer) fMouseStillTimer->SetEnabled(false);
  // Only the handles in the drawing order are live objects. A heap of 5 records with fObj {3, 0}
  // releases records 3 and 0. The template lies outside the heap and is released on its own below,
  // while the picture list that counts its users still exists.
  for (int32_t h : fObj) releaseObjectData(fObjHeap[static_cast<size_t>(h)]);
  fObj.clear();
  releaseObjectData(fNewObj);
  fObjHeap.clear();
  fObjHeapExists = false;
  fBitmaps.clear();
  fSelObj.clear();
  // The two editors are components of this viewer and go with it.
}

// Sets geometry and appearance only. Kind, text, font, picture, points, style and user data are
// left as they are, and fillTemplate sets those for the template.
void TVarnexaVect::fillObjectDefaults(TVXVObject& Obj) {
  Obj.x1 = 0;
  Obj.y1 = 0;
  // Both end pixels count, so corners 0 and 63 make an object 64 pixels wide and high.
  Obj.x2 = 63;
  Obj.y2 = 63;
  Obj.a1 = 0.0;
  // Two pi: together with a1 = 0 the arc runs the full circle, in radians.
  Obj.a2 = 6.283185307179586;
  Obj.PenColor = 0xFFFFFF;
  Obj.PenStyle = psSolid;
  Obj.PenWidth = 1;
  Obj.BrushColor = 0xFFFFFF;
  Obj.BrushStyle = bsClear;
  Obj.BoxHighlight = false;
  Obj.LabelBrushColor = 0xFFFFFF;
  Obj.LabelBrushStyle = bsSolid;
  Obj.BeginShape = vxsNone;
  Obj.EndShape = vxsNone;
  Obj.ShapeWidth = 10;
  Obj.ShapeHeight = 20;
  Obj.LabelPosition = vxlEnd;
  Obj.LabelBorder = vxlRectangle;
  Obj.TextAlign = vxjLeft;
  Obj.TextAutoSize = false;
  Obj.LineSpace = 0;
  Obj.MemoBorderColor = 0xFFFFFF;
  Obj.MemoBorderStyle = psSolid;
  Obj.MemoFixedHeight = 0;
  Obj.MemoHasBitmap = false;
  Obj.MemoMarginLeft = 0.0;
  Obj.MemoMarginTop = 0.0;
  Obj.MemoMarginRight = 0.0;
  Obj.MemoMarginBottom = 0.0;
  Obj.MemoCharsBrushStyle = bsSolid;
  Obj.CurvedCharRot = -10;
  Obj.CurvedStretch = true;
  Obj.MaintainTextAlignmentOnRotate = false;
  Obj.FontLocked = true;
  Obj.FontQuality = vxfqAntialiased;
  Obj.BitmapBorder = false;
  Obj.GroupIndex = 0;
}

// Brings the template, the record behind handle -1, to its initial state. It reads fMUnit for the
// ruler unit and the canvas for the font.
void TVarnexaVect::fillTemplate() {
  TVXVObject& t = fNewObj;
  fillObjectDefaults(t);
  t.Kind = vxkNONE;
  t.DrawnLabelBox = TRect{0, 0, 0, 0};
  // -1 means no entry of the picture list. It is set before setPicture, so the record holds no
  // leftover index when the icon is attached.
  t.BitmapIdx = -1;
  {
    // The icon is destroyed at the end of this block, so setPicture must not keep the pointer it
    // is given.
    TVXBitmap icon;
    vectdetail::renderErrorIcon(icon, 64);
    setPicture(t, &icon);
  }
  t.Text.reset();
  // Without a canvas the font starts from an all-zero LOGFONT; otherwise size and style come from
  // the canvas font and only the face is replaced.
  LOGFONT font = GetCanvas() != nullptr ? GetCanvas()->Font()->LogFont() : LOGFONT{};
  // The face name is cleared first because the copy below brings five characters without a
  // terminator; the zeros left behind end the string.
  std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
  std::memcpy(font.lfFaceName, "Arial", 5);
  t.LogFont = font;
  t.Name.reset();
  t.ID = 0;
  t.Style = TVXVStyle{vxvsSelectable, vxvsMoveable, vxvsSizeable, vxvsVisible};
  t.RulerUnit = fMUnit;
  t.RulerType = vxrtQuoteCenter;
  t.PolyPoints.clear();
  t.PolyPointsCount = 0;
  t.PolyPointsAllocated = 0;
  t.PolyBaseX1 = t.PolyBaseY1 = t.PolyBaseX2 = t.PolyBaseY2 = 0;
  t.PolyClosed = false;
  t.AnglePoints[0] = TPoint{0, 0};
  // The middle point is the vertex. From (50, 0) the arms go to (0, 0) and (50, 50), which is a
  // right angle.
  t.AnglePoints[1] = TPoint{50, 0};
  t.AnglePoints[2] = TPoint{50, 50};
  t.Transparency = 255;
  t.softShadow.emplace();
  t.softShadow->OffsetX = 0;
  t.softShadow->OffsetY = 0;
  t.extendedObject.reset();
  t.UserData = nullptr;
  t.UserDataLength = 0;
  t.Layer = 0;
  t.BlendOperation = vxlNormal;
  t.AspectRatio = false;
  t.TextEditable = true;
}

void TVarnexaVect::Assign(TPersistent* Source) {
  // The token outlives the viewer. Steps that can run application handlers may free this object,
  // so *alive is tested before members are touched again.
  const std::shared_ptr<bool> alive = AliveToken();
  if (Source == nullptr) {
    // The base refuses a nil source; for the objects it means "remove all".
    CancelInteracts();
    if (*alive) RemoveAllObjects();
    return;
  }
  TVarnexaView::Assign(Source);
  auto* other = dynamic_cast<TVarnexaVect*>(Source);
  // A plain viewer as source has no objects to copy, so the objects here stay. Assigning a viewer
  // to itself must stop here too, or RemoveAllObjects would destroy the very objects to be copied.
  if (other == nullptr || other == this) return;
  CancelInteracts();
  if (!*alive) return;
  RemoveAllObjects();
  if (!*alive) return;
  other->CopyAllObjectsTo(this);
  // Goes through the setter, so that the view scales and the measure coefficients follow the
  // copied factor.
  SetScaleFactor(other->ScaleFactor());
  DoVectorialChanged();
  Update();
}

// UpdateObjectText runs on each update, even with no edit in progress, so it has to cope with
// fTextEditing being -1.
void TVarnexaVect::Update() {
  TVarnexaView::Update();
  UpdateObjectText();
}

// Brings the mouse tools and in-place editing to rest. The tool state is reset before
// endTextEditing, so a handler called from there finds no half-finished interaction.
void TVarnexaVect::CancelInteracts() {
  const std::shared_ptr<bool> alive = AliveToken();
  fMouseOver = -1;
  // Erased while fInserting and the press and current points still describe the band that is on
  // the screen.
  if (fBandShown) {
    // The band of the interaction goes with it.
    mouseEraseBand();
    // Cleared outright, because toggleInsertingBand flips the flag only with an inverting pen.
    fBandShown = false;
  }
  fInserting = vxkNONE;
  fGripping = vxgrNone;
  fPolylineMaking = -1;
  fAngleMaking = -1;
  fRangeSelecting = false;
  fObjDragging = false;
  fPolylineGrip = -1;
  fPolylineIntraGrip = -1;
  fPolylinePointMoved = false;
  // Ending the edit tells the application, which may free this viewer.
  endTextEditing();
  if (!*alive) return;
  // endTextEditing leaves resetting the handle to its caller. It becomes -1 before Update, which
  // calls UpdateObjectText and would otherwise still see an edit.
  if (fTextEditing != -1) {
    fTextEditing = -1;
    Update();
  }
}

// ---------------------------------------------------------------------------
// measuring

void TVarnexaVect::recomputeMeasureCoefs() { CalcUnitScale(fMUnit, fCoefX, fCoefY); }

void TVarnexaVect::refreshMeasureHint() {
  // The two arguments keep the last position, so the hint is worked out again in place with the
  // new unit, digits or scale.
  if (fMeasureHintVisible) showMeasureHint(-1000000, -1000000);
}

// The units per pixel depend on the resolution, so the coefficients are computed before the hint
// that shows values made with them.
void TVarnexaVect::UpdateDpi() {
  recomputeMeasureCoefs();
  refreshMeasureHint();
  Update();
}

// The template takes the unit too, so rulers inserted from now on use it. Objects already in the
// store keep their own RulerUnit.
void TVarnexaVect::SetMUnit(TVXUnits Value) {
  fMUnit = Value;
  fNewObj.RulerUnit = Value;
  recomputeMeasureCoefs();
  refreshMeasureHint();
}

void TVarnexaVect::SetFloatDigits(int32_t Value) {
  fFloatDigits = Value;
  refreshMeasureHint();
}

void TVarnexaVect::SetFloatPrecision(int32_t Value) {
  fFloatPrecision = Value;
  refreshMeasureHint();
}

void TVarnexaVect::SetScaleFactor(double Value) {
  // Stored before recomputeMeasureCoefs, whose result depends on the scale factor.
  fScale = Value;
  SetScaleX(Value);
  SetScaleY(Value);
  recomputeMeasureCoefs();
  refreshMeasureHint();
  Update();
}

// ---------------------------------------------------------------------------
// properties

void TVarnexaVect::SetMouseInteractVt(TVXMouseInteractVt Value) {
  const std::shared_ptr<bool> alive = AliveToken();
  CancelInteracts();
  if (!*alive) return;
  const TVXMouseInteractVt old = fMouseInteractVt;
  // The viewer's own tools are switched off only when a vector tool is added. From {miArea} to
  // {miArea, miObjectSelect} the difference is {miObjectSelect} and they go off; from {miArea} to
  // the empty set nothing is added and they stay. The empty value passed here skips the trimming
  // in SetMouseInteract.
  if (!(Value - old).Empty()) SetMouseInteract(TVXMouseInteractGeneral{});
  fMouseInteractVt = Value;
  // The old hint is erased before the flag changes; a hint that stays enabled is shown again just
  // below.
  eraseMeasureHint();
  fMeasureHintVisible = Value.Contains(miArea) || Value.Contains(miLineLen);
  refreshMeasureHint();
  // True when miEditPolyline is in the old or the new set. The points of the edited polyline are
  // painted only while that tool is on, so they must appear or vanish.
  if (old.Contains(miEditPolyline) || (Value.Contains(miEditPolyline) && !old.Contains(miEditPolyline))) Update();
}

// The viewer's tools and the vector tools exclude each other, apart from the three items kept
// here: with a viewer tool set, {miArea, miPutLine} shrinks to {miArea}. The test reads the value
// the base class stored, not the argument.
void TVarnexaVect::SetMouseInteract(TVXMouseInteractGeneral Value) {
  TVarnexaView::SetMouseInteract(Value);
  if (!MouseInteract().Empty()) {
    fMouseInteractVt = fMouseInteractVt * TVXMouseInteractVt{miArea, miLineLen, miUnStampMode};
    CancelInteracts();
  }
}

void TVarnexaVect::SetZoomObjectsWidth(bool Value) {
  fZoomObjectsWidth = Value;
  Update();
}

void TVarnexaVect::SetBitmapResampleFilter(TResampleFilter Value) {
  fBitmapResampleFilter = Value;
  Update();
}

void TVarnexaVect::SetObjAntialias(bool Value) {
  if (Value == fObjAntialias) return;
  fObjAntialias = Value;
  Update();
}

// Starts from an empty picture, so nil or a picture without a bitmap removes the grip image and
// leaves the grip size alone.
void TVarnexaVect::SetObjGripImage(TPicture* Value) {
  fObjGripImage = std::make_unique<TPicture>();
  if (Value == nullptr || !Value->HasBitmap()) return;
  TBitmap* src = Value->Bitmap();
  fObjGripImage->Bitmap()->Assign(src);
  // The grip size is half the larger side, rounded down: a 16 x 10 image gives 8. An empty bitmap
  // keeps the former size.
  if (!src->Empty()) fObjGripSize = std::max(src->Width(), src->Height()) / 2;
}

void TVarnexaVect::SetObjGraphicRender(bool Value) {
  fObjGraphicRender = Value;
  Update();
}

void TVarnexaVect::SetMaxTextLength(int32_t Value) {
  fMaxTextLength = Value;
  if (fTextEdit) fTextEdit->SetMaxLength(Value);
  fMemoEdit->SetMaxLength(Value);
}

// The box always starts at (0, 0), and its right and bottom edges are exclusive: one object with
// corners 10 and 63 gives 64. Parts at negative coordinates don't extend it, and without objects
// it is empty.
TRect TVarnexaVect::ObjectsExtents() {
  // Coordinates come from files too: an object at the largest coordinate
  // gives that coordinate, not an overflow past it.
  int64_t right = 0;
  int64_t bottom = 0;
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    right = std::max(right, int64_t{std::max(o.x1, o.x2)} + 1);
    bottom = std::max(bottom, int64_t{std::max(o.y1, o.y2)} + 1);
  }
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  // A corner at 2147483647 gives 2147483648 in 64 bits and is cut back to 2147483647 here.
  return TRect{0, 0, static_cast<int32_t>(std::min(right, kLargest)), static_cast<int32_t>(std::min(bottom, kLargest))};
}

void TVarnexaVect::SetObjTextEditMode(int32_t Value) {
  if (Value == fTextEditing) return;
  const std::shared_ptr<bool> alive = AliveToken();
  // Ends any edit in progress first, so its text reaches the old object before fTextEditing names
  // the new one.
  CancelInteracts();
  if (!*alive) return;
  UnSelAllObjects();
  AddSelObject(Value);
  // Set before startTextEditing, which reads the handle and puts it back to -1 when the object
  // cannot be edited.
  fTextEditing = Value;
  startTextEditing();
  Update();
}

void TVarnexaVect::SetAllObjectsHidden(bool Value) {
  if (Value == fAllObjectsHidden) return;
  fAllObjectsHidden = Value;
  Update();
}

void TVarnexaVect::SetObjRulerQuoteHorizon(bool Value) {
  fObjRulerQuoteHorizon = Value;
  Update();
}

void TVarnexaVect::SetObjAngleShowSmall(bool Value) {
  fObjAngleShowSmall = Value;
  Update();
}

// ---------------------------------------------------------------------------
// operations of this class

// The rubber bands run from the press point to the current point. With the
// inverting pen a call shows or hides the band (drawing twice erases): the
// window is drawn only while it paints, so the call marks the band and
// repaints its place, and the paint draws it. With any other pen the place
// is repainted from the back buffer.
void TVarnexaVect::toggleInsertingBand() {
  int32_t l = fMouseDownPoint.X, t = fMouseDownPoint.Y, r = fMouseMovePoint.X, b = fMouseMovePoint.Y;
  // The drag can go in any direction, while the rectangle to repaint needs ordered corners.
  VXOrderCorners(l, t, r, b);
  if (fInsertingPen->Mode() == pmNot) fBandShown = !fBandShown;
  // Room for the pen's thickness around the band. With width 1 the margin is 2, so a band from
  // (10, 10) to (30, 20) repaints (8, 8) to (33, 23), right and bottom exclusive.
  const int32_t m = fInsertingPen->Mode() == pmNot ? std::max(fInsertingPen->Width(), 1) + 1 : 0;
  if (HandleAllocated()) UpdateRect(TRect{l - m, t - m, r + 1 + m, b + 1 + m}, false);
}

// Works in two ways, as do the box and the ellipse. Outside the paint it only toggles the band and
// asks for a repaint; while fBandPainting is set it does the actual drawing, in client
// coordinates.
void TVarnexaVect::DrawInsertingLine() {
  TCanvas* c = Canvas();
  if (!fBandPainting || c == nullptr) {
    toggleInsertingBand();
    return;
  }
  c->Pen()->Assign(fInsertingPen.get());
  c->MoveTo(fMouseDownPoint.X, fMouseDownPoint.Y);
  c->LineTo(fMouseMovePoint.X, fMouseMovePoint.Y);
}

void TVarnexaVect::DrawInsertingBox() {
  TCanvas* c = Canvas();
  if (!fBandPainting || c == nullptr) {
    toggleInsertingBand();
    return;
  }
  const int32_t l = fMouseDownPoint.X, t = fMouseDownPoint.Y, r = fMouseMovePoint.X, b = fMouseMovePoint.Y;
  c->Pen()->Assign(fInsertingPen.get());
  // Four lines instead of a rectangle call: nothing is filled and the corners need no ordering.
  c->MoveTo(l, t);
  c->LineTo(r, t);
  c->LineTo(r, b);
  c->LineTo(l, b);
  c->LineTo(l, t);
}

void TVarnexaVect::DrawInsertingEllipse() {
  TCanvas* c = Canvas();
  if (!fBandPainting || c == nullptr) {
    toggleInsertingBand();
    return;
  }
  int32_t l = fMouseDownPoint.X, t = fMouseDownPoint.Y, r = fMouseMovePoint.X, b = fMouseMovePoint.Y;
  VXOrderCorners(l, t, r, b);
  c->Pen()->Assign(fInsertingPen.get());
  // A clear brush keeps the inside of the ellipse untouched; the canvas gets its former style back
  // afterwards.
  const TBrushStyle was = c->Brush()->Style();
  c->Brush()->SetStyle(bsClear);
  c->Ellipse(l, t, r + 1, b + 1);
  c->Brush()->SetStyle(was);
}

// The ruler and the angle being inserted are drawn, smoothed, by the paint
// over everything else; a call outside the paint repaints the view.
void TVarnexaVect::DrawInsertingRuler() {
  TCanvas* c = Canvas();
  if (!fBandPainting || c == nullptr) {
    if (HandleAllocated()) Invalidate();
    return;
  }
  // A copy, so that the template keeps its kind and corners.
  TVXVObject ruler = fNewObj;
  ruler.Kind = vxkRULER;
  // The record holds bitmap coordinates, while the ends passed for drawing are the client points
  // themselves.
  const TPoint a = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y);
  const TPoint b = mouseToBitmap(fMouseMovePoint.X, fMouseMovePoint.Y);
  ruler.x1 = a.X;
  ruler.y1 = a.Y;
  ruler.x2 = b.X;
  ruler.y2 = b.Y;
  TVXCanvas smooth(c, true, true);
  TRect drawn{0, 0, 0, 0};
  // The zoom is a percentage and its inverse is passed: 200 gives 0.5. A zoom of 0 gives 1.0
  // instead of a division by zero.
  drawRulerObject(&smooth, false, ruler, fMouseDownPoint, fMouseMovePoint, ZoomX() > 0 ? 100.0 / ZoomX() : 1.0,
                  ZoomY() > 0 ? 100.0 / ZoomY() : 1.0, drawn);
}

void TVarnexaVect::DrawInsertingAngle() {
  TCanvas* c = Canvas();
  if (!fBandPainting || c == nullptr) {
    if (HandleAllocated()) Invalidate();
    return;
  }
  // The handle must still be in the drawing order before it is used as a heap index, as the object
  // may have been removed meanwhile.
  if (fAngleMaking < 0 || GetIndexFromObj(fAngleMaking) < 0) return;
  // The placed points, and the mouse in the first free place.
  TVXVObject angle = fObjHeap[static_cast<size_t>(fAngleMaking)];
  const int32_t placed = mouseAnglePlaced(angle);
  if (placed == 0) return;
  // With one point placed the mouse stands in for AnglePoints[1], with two for AnglePoints[2].
  // This changes only the copy, not the stored angle.
  if (placed < 3) angle.AnglePoints[placed] = mouseToBitmap(fMouseMovePoint.X, fMouseMovePoint.Y);
  TVXCanvas smooth(c, true, true);
  TRect drawn{0, 0, 0, 0};
  drawAngleObject(&smooth, false, angle, ZoomX() > 0 ? 100.0 / ZoomX() : 1.0, ZoomY() > 0 ? 100.0 / ZoomY() : 1.0,
                  ObjDrawMapping{1, true}, drawn);
}

// Closes the change that DoBeforeVectorialChanged opened. Both flags are set before the event, so
// a handler can read VectorialChanged and clear it.
void TVarnexaVect::DoVectorialChanged() {
  fVectorialChanged = true;
  fVectorialChanging = false;
  if (OnVectorialChanged) OnVectorialChanged(this);
}

// The offsets are passed by reference, so a handler can alter the move or resize. Without a
// handler they stay as given.
void TVarnexaVect::DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY) {
  if (OnObjectMoveResize) OnObjectMoveResize(this, hobj, Grip, OffsetX, OffsetY);
}

void TVarnexaVect::DoObjectClick(int32_t hobj) {
  if (OnObjectClick) OnObjectClick(this, hobj);
}

void TVarnexaVect::DoObjectDblClick(int32_t hobj) {
  if (OnObjectDblClick) OnObjectDblClick(this, hobj);
}

void TVarnexaVect::DoObjectOver(int32_t hobj) {
  if (OnObjectOver) OnObjectOver(this, hobj);
}

// Fires once per change: further calls are ignored until DoVectorialChanged clears
// fVectorialChanging.
void TVarnexaVect::DoBeforeVectorialChanged() {
  if (fVectorialChanging) return;
  if (OnBeforeVectorialChanged) OnBeforeVectorialChanged(this);
  fVectorialChanging = true;
}

void TVarnexaVect::DoNewObject(int32_t hobj) {
  if (OnNewObject) OnNewObject(this, hobj);
  MarkImageSet();
}

void TVarnexaVect::DoUserSelectObject(int32_t hobj) {
  if (OnUserSelectObject) OnUserSelectObject(this, hobj);
}

void TVarnexaVect::DoUserDeselectObject(int32_t hobj) {
  if (OnUserDeselectObject) OnUserDeselectObject(this, hobj);
}

// ---------------------------------------------------------------------------
// inherited operations

void TVarnexaVect::AfterLayerPaint(int32_t Index, TVXBitmap* ABitmap, const TRect* UpdRect) {
  TVarnexaView::AfterLayerPaint(Index, ABitmap, UpdRect);
  // Objects anchored to layers are drawn over their own layer, under the
  // layers above it.
  if (fObjAnchorToLayers && fObjLockPaint == 0 && ABitmap != nullptr && !fObj.empty())
    DrawObjects(false, ABitmap, fObjAntialias, -3, Index, false);
}

void TVarnexaVect::DoViewChange(int32_t Change) {
  TVarnexaView::DoViewChange(Change);
  // The in-place editor has to follow its object when the view scrolls or zooms.
  if (fTextEditing != -1) UpdateObjectText();
}

// All three points shift by the same amount, so a drag in progress keeps its size. With dx = 20, a
// press at x = 100 and a current point at 150 become 80 and 130, still 50 apart.
void TVarnexaVect::ShiftInteractionPoints(int32_t dx, int32_t dy) {
  TVarnexaView::ShiftInteractionPoints(dx, dy);
  // The points move with the image, as the view's own do.
  fMouseDownPoint.X -= dx;
  fMouseDownPoint.Y -= dy;
  fMouseMovePoint.X -= dx;
  fMouseMovePoint.Y -= dy;
  fMousePressRaw.X -= dx;
  fMousePressRaw.Y -= dy;
}

void TVarnexaVect::Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op) {
  TVarnexaView::Select(x1, y1, x2, y2, Op);
}

void TVarnexaVect::AddSelPoint(int32_t x, int32_t y) { TVarnexaView::AddSelPoint(x, y); }

void TVarnexaVect::LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps) {
  // Runs backwards because a removal takes the handle out of fObj, which would make a forward loop
  // skip the next one.
  for (int32_t i = ObjectsCount() - 1; i >= 0; --i) {
    const int32_t h = fObj[static_cast<size_t>(i)];
    if (fObjHeap[static_cast<size_t>(h)].Layer == LyrIndex) removeOneObject(h);
  }
  // The layer goes only after its objects, while the Layer numbers compared above still refer to
  // the layers as they were.
  TVarnexaView::LayersRemove(LyrIndex, SwapBackgroundProps);
  Update();
}

}  // namespace varnexa
